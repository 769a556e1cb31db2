#pragma once
// New card files: an erased PS2 card in either layout, and a formatted PS1 card in any image layout.
// Each is written whole under a temporary name and moved into place, so a file that is there is
// complete.

#include <cstdint>
#include <string>
#include <vector>

#include "core/cardfile/card_file_error.h"
#include "core/cardfile/card_file_kind.h"

namespace tq::cardfile {

// The layout a new card file takes from its name: ".mcd" and ".bin" are the raw pages of SD-card
// devices, anything else the 528-byte records of emulators; ".gme", ".vmp", ".mem" their PS1 images.
CardFileLayout Ps2LayoutForName(const std::string& path);
CardFileLayout Ps1LayoutForName(const std::string& path);

// Pages of a PS2 card of `megabytes` MB of data, if it is a size a card file may have (8 to 32).
std::int32_t Ps2CardFilePages(int megabytes);

CardFileStatus CreateErasedPs2CardFile(const std::string& path, CardFileLayout layout, std::int32_t pages);
// `card`: the 131072 bytes of the card, put inside the layout's header.
CardFileStatus CreatePs1CardFile(const std::string& path, CardFileLayout layout, const std::vector<std::uint8_t>& card);

}  // namespace tq::cardfile
