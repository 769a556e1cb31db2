#pragma once
// ByteReader's checks and messages for a source read in pieces: the fields of a format are taken one
// by one, and the data between them is handed on in pieces instead of being held. `size` is the
// source's whole length, so a field that would run past it is refused before it is read, naming what
// was missing, as ByteReader does.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/formats/byte_source.h"
#include "core/formats/format_error.h"

namespace tq::formats {

class StreamReader {
 public:
  StreamReader(ByteSource& source, std::uint64_t size, std::string format)
      : source_(source), size_(size), format_(std::move(format)) {}

  std::uint64_t offset() const { return offset_; }
  std::uint64_t remaining() const { return size_ - offset_; }
  std::uint64_t size() const { return size_; }

  // A field small enough to hold.
  FormatResult<std::vector<std::uint8_t>> Take(std::size_t count, const std::string& what);
  FormatResult<std::uint16_t> U16(const std::string& what);
  FormatResult<std::uint32_t> U32(const std::string& what);
  FormatStatus Skip(std::uint64_t count, const std::string& what);
  // Only for sources that can go back (files and memory).
  FormatStatus Seek(std::uint64_t offset, const std::string& what);
  // `count` bytes handed to `take` in pieces.
  FormatStatus Pass(std::uint64_t count, const std::string& what, const std::function<FormatStatus(Bytes)>& take);

  Failure<FormatError> Corrupt(const std::string& problem) const;

 private:
  Failure<FormatError> Short(std::uint64_t needed, const std::string& what) const;
  FormatStatus Fill(MutableBytes into);

  ByteSource& source_;
  std::uint64_t size_;
  std::string format_;
  std::uint64_t offset_ = 0;
};

}  // namespace tq::formats
