/*
 * Reads and writes ".sps"/".xps" saves: a header of magic and three length-prefixed texts, a body
 * length, a body of descriptors each followed by its file's data, then a checksum over the body.
 * ReadStream passes over the body once only to check the checksum, then seeks back and reads the
 * entries from a source bounded to the body, handing each file's data to the sink. WriteTo works
 * out the body size from the source's file sizes before writing anything, so header, body and
 * checksum go out in one pass.
 */
#include "core/formats/sps.h"

#include <algorithm>
#include <cstring>

#include "core/formats/byte_io.h"
#include "core/formats/stream_reader.h"
#include "core/formats/save_title.h"

namespace tq::formats::sps {
namespace {

constexpr char kMagic[] = "SharkPortSave";
constexpr std::size_t kMagicBytes = 13;
// Writers emit descriptors of this size; readers follow the length stored in each.
constexpr std::size_t kDescriptorBytes = 250;
// The fields every reader needs lie in a descriptor's first 98 bytes.
constexpr std::size_t kDescriptorKnown = 98;

struct Descriptor {
  std::string name;
  std::uint32_t length = 0;
  std::uint16_t mode = 0;
  TimeOfDay created{};
  TimeOfDay modified{};
};

FormatResult<Descriptor> ReadDescriptor(StreamReader& reader, const std::string& what) {
  auto length = reader.U16("the descriptor length of " + what);
  if (!length) return length.failure();
  // The stored length counts its own two bytes, hence Take(length - 2); below 98 the fixed offsets
  // read next would fall outside.
  if (*length < kDescriptorKnown) {
    return reader.Corrupt("the descriptor of " + what + " is " + std::to_string(*length) + " bytes long, fewer than " +
                          std::to_string(kDescriptorKnown) + ".");
  }
  auto bytes = reader.Take(*length - 2u, "the descriptor of " + what);
  if (!bytes) return bytes.failure();
  Descriptor descriptor;
  descriptor.name = FieldText(Bytes(*bytes).subspan(0, 64));
  descriptor.length = LoadLe32(bytes->data() + 64);
  // Offsets count from after the length field; the mode is stored high byte first, unlike the
  // other numbers.
  descriptor.mode = static_cast<std::uint16_t>(((*bytes)[76] << 8) | (*bytes)[77]);
  std::copy_n(bytes->begin() + 80, 8, descriptor.created.begin());
  std::copy_n(bytes->begin() + 88, 8, descriptor.modified.begin());
  return descriptor;
}

void WriteDescriptor(ByteWriter& out, const std::string& name, std::uint32_t length, std::uint16_t mode,
                     const TimeOfDay& created, const TimeOfDay& modified, std::uint32_t count,
                     const std::string& ascii, const std::string& shift_jis) {
  const std::size_t start = out.size();
  out.U16(kDescriptorBytes);
  out.Field(name, 64);
  out.U32(length);
  out.Zeros(8);
  out.U8(static_cast<std::uint8_t>(mode >> 8));
  out.U8(static_cast<std::uint8_t>(mode));
  out.U16(0);
  out.Append(created);
  out.Append(modified);
  out.Zeros(4);
  // The directory's descriptor carries the file count here; each file's carries 1.
  out.U32(count);
  out.Append(created);
  out.Field(ascii, 64);
  out.Field(shift_jis, 64);
  // The ASCII and Shift-JIS fields end at 240, so padding fills the descriptor out to 250.
  out.PadTo(start + kDescriptorBytes);
}

void WriteString(ByteWriter& out, const std::string& text) {
  out.U32(static_cast<std::uint32_t>(text.size()));
  out.Append(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FormatResult<std::string> ReadString(StreamReader& reader, const std::string& what) {
  auto length = reader.U32("the length of " + what);
  if (!length) return length.failure();
  auto text = reader.Take(*length, what);
  if (!text) return text.failure();
  return std::string(text->begin(), text->end());
}

}  // namespace

std::uint32_t ChecksumOn(std::uint32_t checksum, Bytes more) {
  // Each byte is shifted by the running sum mod 24 and added, so the result depends only on the
  // sum so far and pieces fed in order give the whole body's value. Example: 05h from 0 gives 5;
  // then 01h shifted by 5 gives 37.
  for (const std::uint8_t byte : more) checksum += static_cast<std::uint32_t>(byte) << (checksum % 24);
  return checksum;
}

std::uint32_t Checksum(Bytes body) { return ChecksumOn(0, body); }

bool Recognise(Bytes content) {
  return content.size() >= 4 + kMagicBytes && LoadLe32(content.data()) == kMagicBytes &&
         std::memcmp(content.data() + 4, kMagic, kMagicBytes) == 0;
}

FormatResult<Ps2Save> Read(Bytes content) {
  return ReadWholeWith(ReadStream, content);
}

FormatResult<Ps2Save> ReadStream(ByteSource& source, std::uint64_t size, Ps2SaveSink& sink) {
  StreamReader reader(source, size, ".sps/.xps");
  // Skips the magic length, the 13 magic bytes and the word after them.
  if (auto skipped = reader.Skip(4 + kMagicBytes + 4, "the header"); !skipped) return skipped.failure();
  // These texts are read only to move past them.
  for (const char* what : {"the title", "the second header text", "the comment"}) {
    if (auto text = ReadString(reader, what); !text) return text.failure();
  }
  auto body_length = reader.U32("the body length");
  if (!body_length) return body_length.failure();
  const std::uint64_t body_start = reader.offset();
  std::uint32_t computed = 0;
  // The first pass feeds only the checksum, so no data reaches the sink before the checksum
  // matches.
  if (auto body = reader.Pass(*body_length, "the body", [&](Bytes piece) -> FormatStatus {
        computed = ChecksumOn(computed, piece);
        return {};
      });
      !body) {
    return body.failure();
  }
  auto stored = reader.U32("the checksum");
  if (!stored) return stored.failure();
  if (*stored != computed) {
    return Fail(FormatError::ChecksumMismatch, "The .sps/.xps file's checksum is " + std::to_string(*stored) +
                                                   " but its body gives " + std::to_string(computed) +
                                                   "; the file is damaged.");
  }

  if (auto back = reader.Seek(body_start, "the body"); !back) return back.failure();
  // The second pass reads through a source limited to the body, so descriptors and data cannot run
  // into the checksum.
  LimitedSource body(source, *body_length);
  StreamReader entries(body, *body_length, ".sps/.xps");
  auto root = ReadDescriptor(entries, "the save directory");
  if (!root) return root.failure();
  // The count is files plus 2, and each file needs a descriptor of at least 98 bytes, so a
  // 980-byte body holds at most 10 files; larger counts are rejected before any file is read.
  if (root->length < 2 || root->length - 2 > *body_length / kDescriptorKnown) {
    return entries.Corrupt("the directory announces " + std::to_string(root->length) +
                           " entries, which its body cannot hold.");
  }
  Ps2Save save;
  save.name = root->name;
  if (!IsUsableSaveName(save.name)) return entries.Corrupt("its save name \"" + ShownName(save.name) + "\" is no name a card can hold.");
  save.mode = root->mode;
  save.created = root->created;
  save.modified = root->modified;
  for (std::uint32_t i = 0; i + 2 < root->length; ++i) {
    auto descriptor = ReadDescriptor(entries, "file " + std::to_string(i + 1));
    if (!descriptor) return descriptor.failure();
    if (!IsUsableSaveName(descriptor->name)) {
      return entries.Corrupt("file " + std::to_string(i + 1) + " has the unusable name \"" +
                             ShownName(descriptor->name) + "\".");
    }
    Ps2File file{descriptor->name, descriptor->mode, descriptor->created, descriptor->modified, {}};
    // The file joins save.files only after its data passed, keeping save.files in step with the
    // sink's order, which Ps2DataCollector pairs by index.
    if (auto begun = sink.BeginFile(file, descriptor->length); !begun) return begun.failure();
    auto data = entries.Pass(descriptor->length, "the data of \"" + descriptor->name + "\"",
                             [&](Bytes piece) { return sink.FileData(piece); });
    if (!data) return data.failure();
    save.files.push_back(std::move(file));
  }
  if (auto checked = CheckPs2Save(save, ".sps/.xps"); !checked) return checked.failure();
  return save;
}

FormatStatus WriteTo(Ps2SaveSource& source, ByteSink& sink) {
  const Ps2Save& save = source.Outline();
  std::string title = AsciiTitleOf(save);
  // Without an icon.sys title the directory name is the title.
  if (title.empty()) title = save.name;
  std::size_t body_size = kDescriptorBytes;
  // This size goes into the header before the body, so it must equal what is written: files of 100
  // and 300 bytes give 250 + 350 + 550 = 1150.
  for (std::size_t i = 0; i < save.files.size(); ++i) body_size += kDescriptorBytes + source.FileSize(i);

  ByteWriter header;
  header.U32(kMagicBytes);
  header.Append(Bytes(reinterpret_cast<const std::uint8_t*>(kMagic), kMagicBytes));
  header.U32(0);
  WriteString(header, title);
  WriteString(header, "Made with Tessa Quillon");
  // The three texts ReadStream skips: title, a fixed text and an empty comment.
  WriteString(header, "");
  header.U32(static_cast<std::uint32_t>(body_size));
  sink.Append(header.bytes());

  std::uint32_t checksum = 0;
  // Every body byte, descriptor or file data, is appended and counted in the same order the reader
  // checks it.
  auto body = [&](Bytes bytes) {
    sink.Append(bytes);
    checksum = ChecksumOn(checksum, bytes);
  };
  ByteWriter descriptor;
  // The length field holds files + 2, mirroring what ReadStream expects of the directory.
  WriteDescriptor(descriptor, save.name, static_cast<std::uint32_t>(save.files.size() + 2), save.mode, save.created,
                  save.modified, static_cast<std::uint32_t>(save.files.size()), title, title);
  body(descriptor.bytes());
  for (std::size_t i = 0; i < save.files.size(); ++i) {
    const Ps2File& file = save.files[i];
    descriptor = ByteWriter();
    WriteDescriptor(descriptor, file.name, static_cast<std::uint32_t>(source.FileSize(i)), file.mode, file.created,
                    file.modified, 1, file.name, file.name);
    body(descriptor.bytes());
    // A failed read returns at once, leaving the sink with a partial body and no checksum.
    if (auto read = source.ReadFile(i, body); !read) return read;
  }
  ByteWriter trailer;
  trailer.U32(checksum);
  sink.Append(trailer.bytes());
  return {};
}

std::vector<std::uint8_t> Write(const Ps2Save& save) {
  return WriteWholeWith(WriteTo, save);
}

}  // namespace tq::formats::sps
