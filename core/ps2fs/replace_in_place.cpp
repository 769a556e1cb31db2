/*
 * Replaces a file in two commits and frees the clusters of a directory that no entry reaches any
 * more. ReplaceFile writes the new file into the old one's slot and commits, then frees the old
 * chain, writes the FAT back and commits again. A failure in that second step only fills the
 * report. ReleaseUnreachableDirectory frees a directory tree in the in-memory FAT and leaves the
 * writing and the commit to its caller.
 */
#include "core/ps2fs/replace_in_place.h"

#include <istream>

#include "core/common/bytes.h"

namespace tq::ps2fs {
using namespace layout;

namespace {

// Each cluster of the chain holds two entries, and `index` counts slots across the whole chain, so
// only the chain's first two slots are skipped. Subdirectories are freed before the directory's
// own chain. The first failure is returned, and any chains already freed stay freed in memory.
FsStatus ReleaseDirectory(TCardVolume& volume, std::uint32_t first_cluster, std::size_t depth) {
  // The depth limit also ends a directory that contains itself.
  if (depth > TCardVolume::kMaxDirDepth) {
    return Fail(FsError::Corrupt, "The replaced saver's directories nest deeper than " +
                                      std::to_string(TCardVolume::kMaxDirDepth) + " levels; the card's file system is damaged.");
  }
  TFatTable& fat = volume.Fat();
  auto chain = fat.FollowChain(first_cluster);
  if (!chain) return chain.failure();
  ClusterBuffer buffer{};
  std::uint32_t index = 0;
  for (const std::uint32_t cluster : *chain) {
    if (auto read = volume.CachedRead(cluster, buffer); !read) return read;
    for (const std::size_t offset : {std::size_t{0}, kEntryBytes}) {
      const EntryBytes entry(buffer.data() + offset, kEntryBytes);
      // Slots 0 and 1 are "." and "..", which own no chain.
      if (index++ < 2 || !IsLiveSlot(entry)) continue;
      const std::uint16_t mode = LoadLe16(entry.data());
      const std::uint32_t first = LoadLe32(entry.data() + kFirstClusterOffset);
      if (first >= fat.ClusterLimit()) continue;  // an empty file, or nothing this card holds
      if ((mode & kModeDirectory) != 0) {
        if (auto released = ReleaseDirectory(volume, first, depth + 1); !released) return released;
      } else if (auto freed = fat.FreeChain(first); !freed) {
        return freed;
      }
    }
  }
  // The directory's own chain is freed last, after every entry in it has been read.
  return fat.FreeChain(first_cluster);
}

}  // namespace

FsStatus ReleaseUnreachableDirectory(TCardVolume& volume, std::uint32_t first_cluster) {
  return ReleaseDirectory(volume, first_cluster, 0);
}

FsResult<ReplaceReport> ReplaceFile(TCardVolume& volume, std::istream& stream, const TfileIP& old, TfileIP& context) {
  if (auto written = WriteReplacementFile(volume, stream, old, context); !written) return written.failure();
  ReplaceReport report;
  // By this point the new file is already committed, so a failure to free the old clusters is
  // reported but does not fail the replace.
  if (auto released = ReleaseReplacedFile(volume, old); !released) report.old_space_problem = released.message();
  return report;
}

FsStatus WriteReplacementFile(TCardVolume& volume, std::istream& stream, const TfileIP& old, TfileIP& context) {
  // Nothing reaches the card before the commit; a failure here leaves it as it was.
  if (auto created = volume.CreateFileInPlaceOf(stream, old, context); !created) return created;
  return volume.Commit();
}

FsStatus ReleaseReplacedFile(TCardVolume& volume, const TfileIP& old) {
  if (auto freed = volume.Fat().FreeChain(old.firstCluster); !freed) return freed;
  if (auto written = volume.WriteFatBack(); !written) return written;
  return volume.Commit();
}

}  // namespace tq::ps2fs
