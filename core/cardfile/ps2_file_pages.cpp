/*
 * Makes a card file behave as flash. A read of a raw page adds the spare its data would carry. A
 * program ANDs the new bytes into those already stored. An erase writes FFh over a whole block. A
 * program or erase is refused on a read-only descriptor, and BeforeCardFileChange is called before
 * either touches the file. unsynced_ records writes not yet flushed; Sync flushes them with
 * fdatasync, and EraseBlock calls Sync before erasing.
 */
#include "core/cardfile/ps2_file_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/cardfile/change_hook.h"
#include "core/common/positioned_io.h"
#include "core/link/ps2_page_ecc.h"

namespace tq::cardfile {

using link::LinkError;
using link::LinkStatus;

Ps2FilePages::Ps2FilePages(int fd, bool writable, std::string path, CardFileLayout layout,
                           const link::CardGeometry& geometry)
    : fd_(fd), writable_(writable), path_(std::move(path)), page_bytes_(PageBytesIn(layout)), pages_(geometry.pages),
      pages_per_block_(geometry.pages_per_block) {
  // geometry_ is not declared by this class, so it is the base class's member and cannot appear in
  // this initializer list; it is assigned here instead.
  geometry_ = geometry;
}

LinkStatus Ps2FilePages::Failed(const std::string& what, link::PageNo page) const {
  // errno is read when the message is built, so this must be called straight after the failing
  // call, before anything else can change errno.
  return Fail(LinkError::TransferFailed, "cannot " + what + " page " + std::to_string(page.value) + " of the card file '" +
                                             path_ + "': " + std::strerror(errno));
}

LinkStatus Ps2FilePages::RefuseChange() const {
  return Fail(LinkError::TransferFailed, "the card file '" + path_ + "' is read-only; changing the card (finishing a "
                                         "rewrite a cut left in it included) needs write permission on the file");
}

LinkStatus Ps2FilePages::ReadPage(link::PageNo page, link::PageRecord& out) {
  if (page.value >= static_cast<std::uint32_t>(pages_)) {
    return Fail(LinkError::ShortTransfer, "page " + std::to_string(page.value) + " lies beyond the card file '" + path_ + "'");
  }
  // A page sits at page times page_bytes_: page 3 starts at byte 1584 in 528-byte records and at
  // byte 1536 in raw pages.
  if (!PreadAll(fd_, out.data(), page_bytes_, Offset(page))) return Failed("read", page);
  // A raw file stores no spare, so the spare is computed from the data just read. The caller then
  // gets a full record, as a card would return it.
  if (page_bytes_ == link::kPageDataBytes) {
    const auto spare = link::Ps2PageSpare(std::span<const std::uint8_t, 512>(out.data(), 512));
    std::copy(spare.begin(), spare.end(), out.begin() + link::kPageDataBytes);
  }
  return LinkStatus::Ok();
}

LinkStatus Ps2FilePages::ProgramPage(link::PageNo page, const link::PageRecord& record) {
  if (page.value >= static_cast<std::uint32_t>(pages_)) {
    return Fail(LinkError::ShortTransfer, "page " + std::to_string(page.value) + " lies beyond the card file '" + path_ + "'");
  }
  if (!writable_) return RefuseChange();
  BeforeCardFileChange("program");
  link::PageRecord stored{};
  // The stored bytes are read first because a program may only clear bits of what is already
  // there.
  if (!PreadAll(fd_, stored.data(), page_bytes_, Offset(page))) return Failed("read", page);
  const auto spare = link::Ps2PageSpare(std::span<const std::uint8_t, 512>(record.data(), 512));
  // AND models flash programming: a stored F0h programmed with 3Ch leaves 30h. The spare is
  // recomputed from the record's data, and the caller's spare bytes are ignored.
  for (std::size_t i = 0; i < link::kPageDataBytes; ++i) stored[i] &= record[i];
  // In the raw layout page_bytes_ is 512, so the spare bytes changed here are never written back.
  for (std::size_t i = 0; i < spare.size(); ++i) stored[link::kPageDataBytes + i] &= spare[i];
  if (!PwriteAll(fd_, stored.data(), page_bytes_, Offset(page))) return Failed("write", page);
  unsynced_ = true;
  return LinkStatus::Ok();
}

LinkStatus Ps2FilePages::EraseBlock(link::BlockNo block) {
  // The first page of a block is block times pages_per_block: block 2 with 16 pages per block
  // starts at page 32.
  const link::PageNo first{block.value * static_cast<std::uint32_t>(pages_per_block_)};
  // Only the block's first page is checked against the page count.
  if (first.value >= static_cast<std::uint32_t>(pages_)) {
    return Fail(LinkError::ShortTransfer, "block " + std::to_string(block.value) + " lies beyond the card file '" + path_ + "'");
  }
  if (!writable_) return RefuseChange();
  // A failed flush stops the erase before any byte of the block is overwritten.
  if (auto synced = Sync(); !synced) return synced;
  BeforeCardFileChange("erase");
  // A block of FFh is page_bytes_ times pages_per_block bytes, written in one call.
  const std::vector<std::uint8_t> erased(page_bytes_ * static_cast<std::size_t>(pages_per_block_), 0xFF);
  if (!PwriteAll(fd_, erased.data(), erased.size(), Offset(first))) return Failed("erase the block of", first);
  unsynced_ = true;
  return LinkStatus::Ok();
}

LinkStatus Ps2FilePages::Sync() {
  // With nothing written since the last flush, fdatasync is not called at all.
  if (!unsynced_) return LinkStatus::Ok();
  if (::fdatasync(fd_) != 0) {
    return Fail(LinkError::TransferFailed, "cannot flush the card file '" + path_ + "' to the disk: " + std::strerror(errno));
  }
  unsynced_ = false;
  return LinkStatus::Ok();
}

}  // namespace tq::cardfile
