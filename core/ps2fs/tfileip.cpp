/*
 * Reads mode and length from an entry's stored head bytes, gives the zeroed root context, and
 * rebuilds a 512-byte entry header from a record.
 */
#include "core/ps2fs/tfileip.h"

#include <algorithm>

namespace tq::ps2fs {

std::uint16_t TfileIP::Mode() const { return LoadLe16(entryHead.data()); }

std::uint32_t TfileIP::Length() const { return LoadLe32(entryHead.data() + layout::kLengthOffset); }

TfileIP TfileIP::Root() {
  TfileIP root;
  root.isDir = true;
  return root;
}

std::array<std::uint8_t, layout::kEntryBytes> BuildEntryHeader(const TfileIP& record) {
  std::array<std::uint8_t, layout::kEntryBytes> header{};
  std::copy(record.entryHead.begin(), record.entryHead.end(), header.begin());
  const std::size_t chars = std::min(record.name.size(), layout::kEntryBytes - layout::kNameOffset);
  // The name is cut to the room after kNameOffset, so a name that fills all of it has no NUL.
  std::copy_n(record.name.begin(), chars, header.begin() + layout::kNameOffset);
  return header;
}

}  // namespace tq::ps2fs
