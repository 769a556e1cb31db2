#pragma once
// Reading and building the bytes of a format. The reader checks every length before it reads and
// turns a short file into a "too short" failure naming what was missing; the writer appends.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/shown_name.h"
#include "core/formats/format_error.h"

namespace tq::formats {

class ByteReader {
 public:
  ByteReader(Bytes content, std::string format) : content_(content), format_(std::move(format)) {}

  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return content_.size() - offset_; }
  Bytes content() const { return content_; }

  // Each fails with a message naming the format and `what` when the content ends first.
  FormatResult<Bytes> Take(std::size_t count, const std::string& what);
  FormatResult<std::uint8_t> U8(const std::string& what);
  FormatResult<std::uint16_t> U16(const std::string& what);
  FormatResult<std::uint32_t> U32(const std::string& what);
  FormatStatus Skip(std::size_t count, const std::string& what);
  FormatStatus Seek(std::size_t offset, const std::string& what);

  Failure<FormatError> Corrupt(const std::string& problem) const;

 private:
  Failure<FormatError> Short(std::size_t needed, const std::string& what) const;

  Bytes content_;
  std::string format_;
  std::size_t offset_ = 0;
};

class ByteWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void Append(Bytes bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  // `text` in a field of `size` bytes, cut to fit and padded with zeros.
  void Field(std::string_view text, std::size_t size);
  void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  void PadTo(std::size_t size, std::uint8_t fill = 0) {
    if (bytes_.size() < size) bytes_.insert(bytes_.end(), size - bytes_.size(), fill);
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The text of a fixed-size name field: the bytes up to the first zero byte.
std::string FieldText(Bytes field);
// True when `name` can name a save or a file on a card: 1 to 31 characters, not "." or "..",
// printable ASCII without '/' or '\'.
bool IsUsableSaveName(std::string_view name);
// What every PS2 reader checks last, so that a save it gives can go onto a card: the directory's
// mode is a directory's, every file's a file's, and no file name is unusable or repeated.
FormatStatus CheckPs2Save(const struct Ps2Save& save, const std::string& format);

}  // namespace tq::formats
