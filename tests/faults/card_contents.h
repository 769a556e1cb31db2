#pragma once
// What a card holds, for judging a card after a cut: the role of each erase block (as the card's own
// superblock places its tables) and every save read back through the file-manager component.

#include <string>
#include <vector>

#include "core/ps1/ps1_card.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "tests/faults/fault_sweep.h"

namespace tq::faults {

// Roles of the blocks of a PS2 card image: the tables a block holds joined by "+" ("superblock",
// "indirect FAT", "FAT", "root directory"), else "save clusters" (clusters the FAT marks in use) or
// "unused"; all "unused" without a superblock.
std::vector<std::string> Ps2BlockRoles(const std::string& image, int pages_per_block);

// Roles of the 16 blocks of a PS1 card: block 0 holds the directory, block s + 1 the data of slot s.
std::vector<std::string> Ps1BlockRoles();

// Mounts the PS2 card (or SmartMedia card) of the component's card kind and exports every save
// directory; nullopt when the card does not mount.
CardSaves ReadPs2Saves(ps2fs::TPS2MFMSYS& fm);

// Scans the PS1 card and exports every save through `scratch`; nullopt when the scan fails.
CardSaves ReadPs1Saves(ps1::TPs1Card& card, const std::string& scratch);

}  // namespace tq::faults
