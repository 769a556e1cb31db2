/*
 * Reads a format's fields from a ByteSource one at a time, tracking the offset against a size
 * known up front. Take, U16 and U32 check the remaining length first, then Fill loops on the
 * source until the field is whole. Pass and Skip move longer runs through one buffer of at most 64
 * KiB. Seek moves the source and sets the offset to match. Every error names the format, the field
 * and the offsets.
 */
#include "core/formats/stream_reader.h"

#include <algorithm>

namespace tq::formats {
namespace {

// The most Pass holds at once: a 200000-byte run goes out as three pieces of 65536 bytes and one
// of 3392.
constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

Failure<FormatError> StreamReader::Short(std::uint64_t needed, const std::string& what) const {
  return Fail(FormatError::TooShort, "The " + format_ + " file ends at byte " + std::to_string(size_) + ", inside " +
                                         what + " (" + std::to_string(needed) + " bytes from byte " +
                                         std::to_string(offset_) + "); the file is cut short.");
}

Failure<FormatError> StreamReader::Corrupt(const std::string& problem) const {
  return Fail(FormatError::Corrupt, "The " + format_ + " file is damaged: " + problem);
}

FormatStatus StreamReader::Fill(MutableBytes into) {
  std::size_t filled = 0;
  // A source may return fewer bytes than asked, so reading repeats until the span is full; the
  // offset moves only after that, so a failure leaves it at the field's start.
  while (filled < into.size()) {
    auto got = source_.Read(into.subspan(filled));
    if (!got) return got.failure();
    // The size was known up front; a source that ends sooner changed under the reader.
    if (*got == 0) {
      return Fail(FormatError::TooShort, "The " + format_ + " file ended at byte " + std::to_string(offset_ + filled) +
                                             " while it was read, before its " + std::to_string(size_) +
                                             " bytes; it was changed or cut short meanwhile.");
    }
    filled += *got;
  }
  offset_ += into.size();
  return {};
}

FormatResult<std::vector<std::uint8_t>> StreamReader::Take(std::size_t count, const std::string& what) {
  if (count > remaining()) return Short(count, what);
  std::vector<std::uint8_t> bytes(count);
  if (auto filled = Fill(bytes); !filled) return filled.failure();
  return bytes;
}

FormatResult<std::uint16_t> StreamReader::U16(const std::string& what) {
  auto bytes = Take(2, what);
  if (!bytes) return bytes.failure();
  // Fields are little-endian: the bytes 34 12 give 0x1234.
  return LoadLe16(bytes->data());
}

FormatResult<std::uint32_t> StreamReader::U32(const std::string& what) {
  auto bytes = Take(4, what);
  if (!bytes) return bytes.failure();
  return LoadLe32(bytes->data());
}

FormatStatus StreamReader::Pass(std::uint64_t count, const std::string& what,
                                const std::function<FormatStatus(Bytes)>& take) {
  if (count > remaining()) return Short(count, what);
  // Sized to the first piece, so a short run allocates only what it needs; each later piece reuses
  // the same buffer.
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(count, kPiece)));
  while (count > 0) {
    const MutableBytes into = MutableBytes(piece).first(static_cast<std::size_t>(std::min<std::uint64_t>(count, kPiece)));
    if (auto filled = Fill(into); !filled) return filled.failure();
    if (auto taken = take(into); !taken) return taken.failure();
    count -= into.size();
  }
  return {};
}

FormatStatus StreamReader::Skip(std::uint64_t count, const std::string& what) {
  return Pass(count, what, [](Bytes) -> FormatStatus { return {}; });
}

FormatStatus StreamReader::Seek(std::uint64_t offset, const std::string& what) {
  // Only the known size is checked; an offset equal to the size is allowed and leaves nothing to
  // read.
  if (offset > size_) {
    return Fail(FormatError::TooShort, "The " + format_ + " file places " + what + " at byte " + std::to_string(offset) +
                                           ", beyond its end at byte " + std::to_string(size_) +
                                           "; the file is cut short or damaged.");
  }
  if (auto moved = source_.SeekTo(offset); !moved) return moved.failure();
  offset_ = offset;
  return {};
}

}  // namespace tq::formats
