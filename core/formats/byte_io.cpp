/*
 * Reads and writes the little-endian fields of save-file formats, and checks a decoded PS2 save.
 * ByteReader moves a cursor over the file's bytes. Each read either advances the cursor or returns
 * a failure that names the field and where the file ends, leaving the cursor where it was.
 * ByteWriter appends fields in the order it is called. CheckPs2Save checks the save's name, its
 * mode and each file before accepting the save.
 */
#include "core/formats/byte_io.h"

#include <algorithm>
#include <set>

#include "core/formats/save_model.h"

namespace tq::formats {

Failure<FormatError> ByteReader::Short(std::size_t needed, const std::string& what) const {
  // The message gives the file's length, the field, its size and its start; for example, a 4-byte
  // field at byte 10 of a 12-byte file.
  return Fail(FormatError::TooShort, "The " + format_ + " file ends at byte " + std::to_string(content_.size()) +
                                         ", inside " + what + " (" + std::to_string(needed) + " bytes from byte " +
                                         std::to_string(offset_) + "); the file is cut short.");
}

Failure<FormatError> ByteReader::Corrupt(const std::string& problem) const {
  return Fail(FormatError::Corrupt, "The " + format_ + " file is damaged: " + problem);
}

FormatResult<Bytes> ByteReader::Take(std::size_t count, const std::string& what) {
  // Comparing against remaining() rather than computing offset_ + count cannot overflow, and a
  // failure leaves offset_ unchanged.
  if (count > remaining()) return Short(count, what);
  // The span views the reader's content; it stays valid only as long as that content does.
  const Bytes taken = content_.subspan(offset_, count);
  offset_ += count;
  return taken;
}

FormatResult<std::uint8_t> ByteReader::U8(const std::string& what) {
  auto bytes = Take(1, what);
  if (!bytes) return bytes.failure();
  return (*bytes)[0];
}

FormatResult<std::uint16_t> ByteReader::U16(const std::string& what) {
  auto bytes = Take(2, what);
  if (!bytes) return bytes.failure();
  return LoadLe16(bytes->data());
}

FormatResult<std::uint32_t> ByteReader::U32(const std::string& what) {
  auto bytes = Take(4, what);
  if (!bytes) return bytes.failure();
  return LoadLe32(bytes->data());
}

FormatStatus ByteReader::Skip(std::size_t count, const std::string& what) {
  if (count > remaining()) return Short(count, what);
  offset_ += count;
  return {};
}

FormatStatus ByteReader::Seek(std::size_t offset, const std::string& what) {
  // An offset equal to the size is allowed; it leaves nothing to read.
  if (offset > content_.size()) {
    return Fail(FormatError::TooShort, "The " + format_ + " file places " + what + " at byte " +
                                           std::to_string(offset) + ", beyond its end at byte " +
                                           std::to_string(content_.size()) + "; the file is cut short or damaged.");
  }
  offset_ = offset;
  return {};
}

void ByteWriter::U16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::Field(std::string_view text, std::size_t size) {
  // Field("AB", 4) writes 41h 42h 00h 00h. Text longer than size is cut at size, with no closing
  // zero.
  const std::size_t used = std::min(text.size(), size);
  bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(used));
  bytes_.insert(bytes_.end(), size - used, 0);
}

std::string FieldText(Bytes field) {
  // With no zero in it, the whole field becomes the text.
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

bool IsUsableSaveName(std::string_view name) {
  // A card's directory entry holds 31 characters and a closing zero.
  if (name.empty() || name.size() > 31 || name == "." || name == "..") return false;
  // Control bytes, DEL, bytes above 7Fh and both path separators make a name unusable.
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '/' && c != '\\';
  });
}

FormatStatus CheckPs2Save(const Ps2Save& save, const std::string& format) {
  auto damaged = [&](const std::string& problem) {
    return Fail(FormatError::Corrupt, "The " + format + " file is damaged: " + problem);
  };
  if (!IsUsableSaveName(save.name)) return damaged("its save name \"" + ShownName(save.name) + "\" is no name a card can hold.");
  if (!IsDirectoryMode(save.mode)) return damaged("the save directory's mode " + std::to_string(save.mode) + " is no directory's.");
  // The names are compared byte for byte, so "A" and "a" count as two different files.
  std::set<std::string> names;
  for (const Ps2File& file : save.files) {
    if (!IsUsableSaveName(file.name)) return damaged("the file name \"" + ShownName(file.name) + "\" is no name a card can hold.");
    if (!IsFileMode(file.mode)) return damaged("\"" + file.name + "\" has the mode " + std::to_string(file.mode) + ", which is no file's.");
    if (!names.insert(file.name).second) return damaged("it holds two files named \"" + file.name + "\".");
  }
  return {};
}

}  // namespace tq::formats
