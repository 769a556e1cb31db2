#pragma once
// The pages of a PS2 card file, reached with file calls on an open descriptor. The file is treated
// as the flash it stands for, so that the file system's rewrite protocol does on it what it does on
// a card: an erase sets a block to FFh and a program can only clear bits. In 528-byte records a
// program writes the page's ECC into its spare bytes as a console does; raw 512-byte pages keep data
// alone, and a read gives them the ECC their data would have. Before each erase the changes made so
// far are flushed to the disk, so a block is never erased while the copy the protocol made of it
// could still be lost with the power.

#include <cstdint>
#include <string>

#include "core/cardfile/card_file_kind.h"
#include "core/link/page_device.h"

namespace tq::cardfile {

class Ps2FilePages final : public link::PageDevice {
 public:
  // `fd` stays the caller's; `path` only for the messages.
  // `writable`: the descriptor was opened for writing; else every change is refused as the user's
  // permissions refuse it.
  Ps2FilePages(int fd, bool writable, std::string path, CardFileLayout layout, const link::CardGeometry& geometry);

  link::LinkStatus ReadPage(link::PageNo page, link::PageRecord& out) override;
  link::LinkStatus ProgramPage(link::PageNo page, const link::PageRecord& record) override;
  link::LinkStatus EraseBlock(link::BlockNo block) override;
  // Flushes what was written to the disk.
  link::LinkStatus Sync();

 private:
  link::LinkStatus Failed(const std::string& what, link::PageNo page) const;
  link::LinkStatus RefuseChange() const;
  std::int64_t Offset(link::PageNo page) const { return static_cast<std::int64_t>(page.value) * page_bytes_; }

  int fd_;
  bool writable_;
  std::string path_;
  std::size_t page_bytes_;
  std::int32_t pages_;
  std::int32_t pages_per_block_;
  bool unsynced_ = false;
};

}  // namespace tq::cardfile
