#pragma once
// The directory check of a PS1 card: every save's chain of blocks followed from its first block,
// every check byte of the header and directory frames, and the link blocks no save reaches (what a
// delete or an import cut short leaves). The repair frees those orphans, the one damage whose right
// state is plain: marked in use, reachable from nothing, they hold nothing anyone can read.

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/card_access.h"
#include "core/ps1/card_service_error.h"
#include "core/ps1/ps1_directory.h"

namespace tq::ps1 {

enum class Ps1Damage : std::uint8_t {
  OrphanBlock,    // a link block in use that no save's chain reaches
  BadCheckByte,   // a frame of block 0 whose check byte does not match its bytes
  BrokenChain,    // a chain that loops, leaves the slots 0 to 14, or runs into a free or first block
  CrossLinked,    // a block in the chains of two saves
  SizeMismatch,   // a chain longer or shorter than the save's size says
};

struct Ps1Finding {
  Ps1Damage kind;
  std::string text;
};

struct Ps1CheckReport {
  std::vector<Ps1Finding> findings;
  std::vector<int> orphan_slots;

  bool Clean() const { return findings.empty(); }
  bool Repairable() const;
  std::size_t Count(Ps1Damage kind) const;
};

// The check of a directory already read: the slot table of a scan, whose records keep each slot's
// directory frame as the card holds it.
Ps1CheckReport CheckPs1Directory(const TPs1SlotTable& table);

// Reads block 0's header and directory frames from the card and checks them.
CardServiceResult<Ps1CheckReport> CheckPs1FileSystem(link::TCardAccess& access);

// Marks each orphan's directory frame deleted (A2h, A3h, as a delete does), with a fresh check byte.
CardServiceStatus FreeOrphanBlocks(link::TCardAccess& access, const std::vector<int>& slots);

}  // namespace tq::ps1
