#pragma once
// What the card-file tests share: a raw image made readable to the independent image check, and a
// backed-up save without what belongs to the card it was on.

#include <cstdint>
#include <vector>

#include "tests/cli/psu_without_positions.h"

namespace tq::testing {

// Raw 512-byte pages padded with erased spare bytes, as a SmartMedia card holds a PS2 card image.
inline std::vector<std::uint8_t> PaddedWithErasedSpare(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> records;
  records.reserve(raw.size() / 512 * 528);
  for (std::size_t page = 0; page < raw.size() / 512; ++page) {
    records.insert(records.end(), raw.begin() + static_cast<std::ptrdiff_t>(page * 512),
                   raw.begin() + static_cast<std::ptrdiff_t>(page * 512 + 512));
    records.insert(records.end(), 16, 0xFF);
  }
  return records;
}

// A PS2 backup without its entries' card positions; a PS1 backup without its directory frame (its
// link to the next block is the card's): two backups of one save from two cards compare equal.
inline std::vector<std::uint8_t> ComparableSave(bool ps1, const std::vector<std::uint8_t>& save) {
  if (!ps1) return WithoutCardPositions(save);
  return std::vector<std::uint8_t>(save.begin() + 128, save.end());
}

}  // namespace tq::testing
