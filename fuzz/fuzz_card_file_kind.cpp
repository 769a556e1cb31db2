// A card file of any size and start: recognised as a kind whose layout accounts for every byte of
// the file, or refused with a reason; never a geometry the file system cannot serve.
#include <cstdlib>
#include <cstring>

#include "core/cardfile/card_file_kind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq::cardfile;
  if (size < 1) return 0;
  // The first byte picks the file's size among the sizes that matter and their neighbours; the rest
  // is the file's start.
  static constexpr std::uint64_t kSizes[] = {
      131072, 134976, 131200, 131136, 131071, 8650752, 8388608, 17301504, 16777216, 34603008, 33554432,
      69206016, 67108864, 8650751, 8388609, 0, 512, 270336 * 32};
  const std::uint64_t file_size = kSizes[data[0] % (sizeof kSizes / sizeof kSizes[0])];
  const tq::Bytes head(data + 1, size - 1);
  if (head.size() < 512 && head.size() < file_size) return 0;  // the caller always reads a whole page
  const auto kind = RecogniseCardFile("fuzzed", file_size, head);
  if (!kind) {
    if (kind.message().empty()) std::abort();
    return 0;
  }
  if (IsPs2Layout(kind->layout)) {
    const auto pages = static_cast<std::uint64_t>(kind->geometry.pages);
    if (pages == 0 || pages > 65536 || pages * PageBytesIn(kind->layout) != file_size) std::abort();
    if (kind->geometry.pages_per_block != 16 && kind->geometry.pages_per_block != 32) std::abort();
  } else if (file_size < 131072 || file_size > head.size()) {
    std::abort();
  }
  (void)DescribeKind(*kind);
  return 0;
}
