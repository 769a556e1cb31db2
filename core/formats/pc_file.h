#pragma once
// PC files of the formats layer: a file read whole or by its head (with a size limit, so a huge file
// is refused before it is loaded) and a file written whole before it is put in place (unnamed_files.h),
// so a failed or killed write never leaves half a file where a good one was.

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/format_error.h"

namespace tq::formats {

// No save file or card image of any format comes near this size (a PS2 card holds 8 MiB).
inline constexpr std::uint64_t kLargestSaveFile = 64ull << 20;

FormatResult<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path,
                                                      std::uint64_t limit = kLargestSaveFile);
// The first `head_bytes` bytes of a file (all of a shorter one) and its size, refused as ReadWholeFile
// refuses a file: enough to tell a file's format without loading it.
struct FileHead {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
};
FormatResult<FileHead> ReadFileHead(const std::string& path, std::size_t head_bytes,
                                    std::uint64_t limit = kLargestSaveFile);
FormatStatus WriteFileAtomically(const std::string& path, Bytes content);

// The extension of `path` in lower case, with its dot (".psu"); empty when there is none.
std::string LowerExtension(const std::string& path);

}  // namespace tq::formats
