#pragma once
// Bytes read in pieces: a save file on the PC, bytes in memory, or what a decoder makes of another
// source. The streaming readers take their input from a source, so a save as large as a card is never
// held whole, and the readers of bytes in memory run the same code.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/format_error.h"

namespace tq::formats {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills as much of `into` as the source has left; 0 only at its end. A decoder's failure is
  // returned as the failure of the read that met it.
  virtual FormatResult<std::size_t> Read(MutableBytes into) = 0;
  // Moves to `offset` from the source's start (at most its size); only sources that can go back
  // support it, the others fail.
  virtual FormatStatus SeekTo(std::uint64_t offset);
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(Bytes bytes) : bytes_(bytes) {}
  FormatResult<std::size_t> Read(MutableBytes into) override;
  FormatStatus SeekTo(std::uint64_t offset) override;

 private:
  Bytes bytes_;
  std::size_t offset_ = 0;
};

class FileSource final : public ByteSource {
 public:
  // Fails when `path` cannot be opened.
  static FormatResult<FileSource> Open(const std::string& path);
  FormatResult<std::size_t> Read(MutableBytes into) override;
  FormatStatus SeekTo(std::uint64_t offset) override;
  std::uint64_t size() const { return size_; }

 private:
  FileSource() = default;
  std::string path_;
  std::ifstream file_;
  std::uint64_t size_ = 0;
};

// The next `limit` bytes of another source, as a source of their own: a part of a file that a format
// counts its offsets from.
class LimitedSource final : public ByteSource {
 public:
  LimitedSource(ByteSource& source, std::uint64_t limit) : source_(source), left_(limit) {}
  FormatResult<std::size_t> Read(MutableBytes into) override;

 private:
  ByteSource& source_;
  std::uint64_t left_;
};

// Reads `source` to its end in pieces of at most `piece` bytes, each handed to `take`.
template <typename Take>
FormatStatus ReadToEnd(ByteSource& source, Take&& take, std::size_t piece = 64 * 1024) {
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    auto got = source.Read(buffer);
    if (!got) return got.failure();
    if (*got == 0) return {};
    if (auto taken = take(Bytes(buffer).first(*got)); !taken) return taken.failure();
  }
}

}  // namespace tq::formats
