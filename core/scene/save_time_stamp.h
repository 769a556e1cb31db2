#pragma once
// The modified time of a save directory as its PS2 directory entry stores it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/common/bytes.h"

namespace tq::scene {

struct SaveTimeStamp {
  std::uint8_t seconds = 0;
  std::uint8_t minutes = 0;
  std::uint8_t hours = 0;
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::uint16_t year = 0;
  friend bool operator==(const SaveTimeStamp&, const SaveTimeStamp&) = default;
};

// Bytes 24 to 31 of a directory entry: one unused byte, then seconds, minutes, hours, day, month
// (one byte each) and the year, little-endian.
inline constexpr std::size_t kModifiedTimeSecondsOffset = 25;
inline constexpr std::size_t kModifiedTimeYearOffset = 30;
inline constexpr std::size_t kModifiedTimeEndOffset = 32;

// Reads the modified time from the start of a directory entry (the catalog keeps its first 32
// bytes); nothing when fewer bytes are given.
std::optional<SaveTimeStamp> ModifiedTimeFromEntryHead(Bytes entry_head);

// "yyyy/mm/dd hh:mm:ss", each field right-aligned in its width with spaces, not zeros:
// 2003-05-07 09:03:01 reads "2003/ 5/ 7  9: 3: 1".
std::string FormatTimeStamp(const SaveTimeStamp& stamp);

}  // namespace tq::scene
