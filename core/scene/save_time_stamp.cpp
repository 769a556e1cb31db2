/*
 * Reads a directory entry's modified-time bytes into a SaveTimeStamp and formats one as
 * fixed-width text.
 */
#include "core/scene/save_time_stamp.h"

#include <cstdio>

namespace tq::scene {

std::optional<SaveTimeStamp> ModifiedTimeFromEntryHead(Bytes entry_head) {
  // The 32-byte minimum covers the two year bytes at offsets 30 and 31.
  if (entry_head.size() < kModifiedTimeEndOffset) return std::nullopt;
  const std::uint8_t* at = entry_head.data() + kModifiedTimeSecondsOffset;
  SaveTimeStamp stamp;
  stamp.seconds = at[0];
  stamp.minutes = at[1];
  stamp.hours = at[2];
  stamp.day = at[3];
  stamp.month = at[4];
  // The year is two bytes, low byte first.
  stamp.year = LoadLe16(entry_head.data() + kModifiedTimeYearOffset);
  return stamp;
}

std::string FormatTimeStamp(const SaveTimeStamp& stamp) {
  // Widest case: 65535/255/255 255:255:255 is 25 characters.
  char text[32];
  // %2d and %4d pad with spaces; a value wider than its field widens the text.
  std::snprintf(text, sizeof text, "%4d/%2d/%2d %2d:%2d:%2d", stamp.year, stamp.month, stamp.day,
                stamp.hours, stamp.minutes, stamp.seconds);
  return text;
}

}  // namespace tq::scene
