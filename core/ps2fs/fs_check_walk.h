#pragma once
// The parts of the file-system check below its entry point: page reads that may stand the backup
// block in for a block whose rewrite was cut short, the tables read the way a mount reads them, and
// the walk of every chain reachable from the root.

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/page_device.h"
#include "core/ps2fs/fs_check.h"

namespace tq::ps2fs {

class CheckReader {
 public:
  explicit CheckReader(link::PageDevice& pages) : pages_(pages) {}
  // From now on the pages of block `from` are read from block `to`.
  void Redirect(int from, int to) {
    redirect_from_ = from;
    redirect_to_ = to;
  }
  FsStatus Read(int page, link::PageRecord& out);

 private:
  link::PageDevice& pages_;
  int redirect_from_ = -1;
  int redirect_to_ = -1;
};

struct CardTables {
  std::string problem;             // why the tables cannot be walked (the card is damaged), else empty
  std::uint32_t alloc_offset = 0;  // absolute cluster of relative cluster 0
  std::uint32_t cluster_limit = 0; // relative clusters that exist on the card
  std::uint32_t alloc_end = 0;     // relative clusters a file may own; past them the FAT stays in use
  std::uint32_t root_cluster = 0;
  std::vector<std::uint32_t> fat;  // one entry per relative cluster below cluster_limit
};

// The superblock, indirect FAT and FAT, by the mount's rules. Fails when a page cannot be read or
// the card is not formatted; a table placed outside the card is a `problem`.
FsResult<CardTables> LoadCardTables(CheckReader& reader, const link::CardGeometry& geometry);

// Walks the root and everything below it, adding each damage found and the lost clusters. Fails
// only when a page cannot be read.
FsStatus WalkFileSystem(CheckReader& reader, const CardTables& tables, FsCheckReport& report);

}  // namespace tq::ps2fs
