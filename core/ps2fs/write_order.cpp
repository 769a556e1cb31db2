#include "core/ps2fs/write_order.h"

#include <algorithm>

#include "core/common/bytes.h"

namespace tq::ps2fs {
namespace {

bool Live(std::span<const std::uint8_t, layout::kClusterBytes> cluster, std::size_t offset) {
  const std::uint16_t mode = LoadLe16(cluster.data() + offset);
  // Erased flash reads as every mode bit set; it holds no entry.
  return (mode & layout::kModeExists) != 0 && mode != 0xFFFF;
}

}  // namespace

WriteOrder DirectoryWriteOrder(std::span<const std::uint8_t, layout::kClusterBytes> before,
                               std::span<const std::uint8_t, layout::kClusterBytes> after, int depth) {
  const auto clamped = static_cast<WriteOrder>(std::clamp(depth, 0, 99));
  bool links = false;
  for (std::size_t offset : {std::size_t{0}, layout::kEntryBytes}) {
    const bool was = Live(before, offset);
    const bool is = Live(after, offset);
    if (was && !is) return write_order::kUnlink + clamped;
    links = links || (!was && is);
  }
  return links ? static_cast<WriteOrder>(write_order::kLink - clamped) : write_order::kOther;
}

WriteOrder MergeWriteOrder(WriteOrder block, WriteOrder write) {
  const bool block_unlinks = block < write_order::kUnreachable;
  const bool write_unlinks = write < write_order::kUnreachable;
  if (block_unlinks || write_unlinks) {
    if (block_unlinks && write_unlinks) return std::min(block, write);
    return block_unlinks ? block : write;
  }
  // A block that links carries the lengths it holds with it: they belong to the entries it links
  // (a new save's entry takes its final length in the same block), and must not wait behind the
  // length of the directory the entry is linked into.
  const auto links = [](WriteOrder order) { return order > write_order::kFat && order < write_order::kOther; };
  if (links(block) && write == write_order::kOther) return block;
  if (links(write) && block == write_order::kOther) return write;
  return std::max(block, write);
}

}  // namespace tq::ps2fs
