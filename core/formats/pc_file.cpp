/*
 * Reads and writes whole PC files for the formats layer. A read first checks that the path is a
 * regular file within a size limit, so nothing is loaded from a refused file. It then reads
 * exactly the size it found, so a file that shrank in between fails instead of giving short
 * content. A write fills a StagedFile and puts it in place under the path only after every byte
 * was written.
 */
#include "core/formats/pc_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/common/positioned_io.h"
#include "core/formats/unnamed_files.h"

namespace tq::formats {
namespace fs = std::filesystem;

namespace {

// The size of the file at `path`, or why it is no file a save or card image can be read from.
FormatResult<std::uint64_t> CheckedSize(const std::string& path, std::uint64_t limit) {
  std::error_code error;
  // With the error_code overload, a missing file and one that cannot be examined both give false
  // instead of throwing, and both get this message.
  if (!fs::is_regular_file(path, error)) {
    return Fail(FormatError::FileIo, "\"" + path + "\" does not exist or is not a file.");
  }
  const auto size = fs::file_size(path, error);
  if (error) return Fail(FormatError::FileIo, "Cannot read \"" + path + "\": " + error.message() + ".");
  // An oversized file counts as no save (Unrecognised) rather than an I/O failure.
  if (size > limit) {
    return Fail(FormatError::Unrecognised, "\"" + path + "\" holds " + std::to_string(size) +
                                               " bytes, far more than any save file or card image.");
  }
  return static_cast<std::uint64_t>(size);
}

FormatResult<std::vector<std::uint8_t>> ReadFirstBytes(const std::string& path, std::uint64_t count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(FormatError::FileIo, "Cannot open \"" + path + "\".");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Fewer bytes than the size checked earlier means the file shrank or could not be read, and
  // either is refused.
  if (static_cast<std::uint64_t>(in.gcount()) != count) {
    return Fail(FormatError::FileIo, "Cannot read all of \"" + path + "\".");
  }
  return bytes;
}

}  // namespace

FormatResult<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path, std::uint64_t limit) {
  const auto size = CheckedSize(path, limit);
  if (!size) return size.failure();
  return ReadFirstBytes(path, *size);
}

FormatResult<FileHead> ReadFileHead(const std::string& path, std::size_t head_bytes, std::uint64_t limit) {
  const auto size = CheckedSize(path, limit);
  if (!size) return size.failure();
  // The head is capped at the file's size: a 3000-byte file asked for 4096 bytes gives all 3000,
  // and the size returned is 3000.
  auto head = ReadFirstBytes(path, std::min<std::uint64_t>(*size, head_bytes));
  if (!head) return head.failure();
  return FileHead{std::move(*head), *size};
}

FormatStatus WriteFileAtomically(const std::string& path, Bytes content) {
  std::error_code error;
  // A folder at the path is reported before any staged file is made for it.
  if (fs::is_directory(path, error)) return Fail(FormatError::FileIo, "\"" + path + "\" is a folder, not a file.");
  auto staged = StagedFile::For(path);
  if (!staged) return staged.failure();
  // The message takes errno as the failed write left it. PutInPlace is never reached, so the old
  // file at the path stays.
  if (!PwriteAll(staged->descriptor(), content.data(), content.size(), 0)) {
    return Fail(FormatError::FileIo, "Cannot write \"" + path + "\": " + std::strerror(errno) + ".");
  }
  return staged->PutInPlace();
}

std::string LowerExtension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // The unsigned char cast keeps tolower defined for bytes above 127: "Save.PSU" gives ".psu".
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace tq::formats
