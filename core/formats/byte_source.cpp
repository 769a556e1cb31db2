/*
 * Sources in memory and on disk can seek back; a limited source keeps the base SeekTo, which
 * always fails. A short read comes back as a smaller count, not a failure, and only a bad file
 * state becomes one.
 */
#include "core/formats/byte_source.h"

#include <algorithm>
#include <filesystem>

namespace tq::formats {

FormatStatus ByteSource::SeekTo(std::uint64_t) {
  return Fail(FormatError::Unsupported, "This stream of bytes cannot be read out of order.");
}

FormatResult<std::size_t> MemorySource::Read(MutableBytes into) {
  // Copies at most what is left, so at the end the count is 0, which ReadToEnd takes as the
  // source's end.
  const std::size_t count = std::min(into.size(), bytes_.size() - offset_);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_), count, into.begin());
  offset_ += count;
  return count;
}

FormatStatus MemorySource::SeekTo(std::uint64_t offset) {
  offset_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
  return {};
}

FormatResult<std::size_t> LimitedSource::Read(MutableBytes into) {
  // Asks the inner source for no more than left_ bytes: with left_ 10 and a 64 KiB buffer it reads
  // at most 10, then 0 once left_ is zero. A failed read leaves left_ as it was.
  auto got = source_.Read(into.first(static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), left_))));
  if (got) left_ -= *got;
  return got;
}

FormatResult<FileSource> FileSource::Open(const std::string& path) {
  FileSource source;
  source.path_ = path;
  std::error_code error;
  source.size_ = std::filesystem::file_size(path, error);
  source.file_.open(path, std::ios::binary);
  if (error || !source.file_.is_open()) {
    return Fail(FormatError::FileIo, "\"" + path + "\" cannot be opened for reading.");
  }
  return source;
}

FormatResult<std::size_t> FileSource::Read(MutableBytes into) {
  file_.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
  const auto count = static_cast<std::size_t>(file_.gcount());
  if (file_.bad()) return Fail(FormatError::FileIo, "\"" + path_ + "\" cannot be read.");
  // A short read sets eofbit and failbit; clearing them lets the next Read report 0 and the next
  // seek go through.
  if (count < into.size()) file_.clear();
  return count;
}

FormatStatus FileSource::SeekTo(std::uint64_t offset) {
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(std::min(offset, size_)));
  if (!file_) return Fail(FormatError::FileIo, "\"" + path_ + "\" cannot be read.");
  return {};
}

}  // namespace tq::formats
