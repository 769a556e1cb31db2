#pragma once
// A ".psu" backup without the fields that say where its entries lie on the card (bytes 16 to 23 of
// each entry's header: first cluster and directory entry), which belong to the card, not the save:
// two backups of one save from two cards, or from one card before and after a rewrite, compare equal.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tq::testing {

inline std::vector<std::uint8_t> WithoutCardPositions(std::vector<std::uint8_t> psu) {
  auto le = [&](std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | psu.at(at + static_cast<std::size_t>(i));
    return value;
  };
  if (psu.size() < 512) return psu;
  const std::uint32_t entries = le(4, 4);
  std::size_t at = 0;
  for (std::uint32_t i = 0; i <= entries && at + 512 <= psu.size(); ++i) {
    std::fill_n(psu.begin() + static_cast<std::ptrdiff_t>(at + 16), 8, 0);
    const bool file = i > 0 && (le(at, 2) & 0x0010) != 0;
    const std::size_t length = le(at + 4, 4);
    at += 512 + (file ? (length + 1023) / 1024 * 1024 : 0);
  }
  return psu;
}

}  // namespace tq::testing
