#include "core/formats/max.h"

#include <zlib.h>

#include <cstring>

#include "core/formats/byte_io.h"
#include "core/formats/lzari.h"
#include "core/formats/save_title.h"

namespace tq::formats::max {
namespace {

constexpr char kMagic[] = "Ps2PowerSave";
constexpr std::size_t kMagicBytes = 12;
constexpr std::size_t kCrcOffset = 0x0C;
constexpr std::size_t kStreamOffset = 0x5C;
constexpr std::size_t kRecordHead = 36;  // size and name
// Nothing larger fits on any card; a header declaring more is damaged.
constexpr std::uint32_t kLargestPayload = 16u << 20;

std::uint32_t Crc32(Bytes content) {
  std::vector<std::uint8_t> copy(content.begin(), content.end());
  std::memset(copy.data() + kCrcOffset, 0, 4);
  return static_cast<std::uint32_t>(crc32(0L, copy.data(), static_cast<uInt>(copy.size())));
}

// Records start 8 bytes before a 16-byte boundary.
std::size_t NextRecord(std::size_t end) { return (end + 8 + 15) / 16 * 16 - 8; }

}  // namespace

bool Recognise(Bytes content) {
  return content.size() >= kMagicBytes && std::memcmp(content.data(), kMagic, kMagicBytes) == 0;
}

FormatResult<Ps2Save> Read(Bytes content) {
  ByteReader reader(content, ".max");
  if (auto header = reader.Skip(kStreamOffset, "the header"); !header) return header.failure();
  const std::uint32_t stored_crc = LoadLe32(content.data() + kCrcOffset);
  const std::uint32_t crc = Crc32(content);
  // Some tools leave the field 0 for "not set".
  if (stored_crc != 0 && stored_crc != crc) {
    return Fail(FormatError::ChecksumMismatch, "The .max file's CRC-32 is " + std::to_string(stored_crc) +
                                                   " but its content gives " + std::to_string(crc) +
                                                   "; the file is damaged.");
  }
  const std::uint32_t count = LoadLe32(content.data() + 0x54);
  const std::uint32_t size = LoadLe32(content.data() + 0x58);
  if (size > kLargestPayload) {
    return reader.Corrupt("it declares " + std::to_string(size) + " bytes of files, more than any card holds.");
  }
  if (count > size / kRecordHead) {
    return reader.Corrupt("it announces " + std::to_string(count) + " files, more than its " + std::to_string(size) +
                          " bytes of files can hold.");
  }
  Ps2Save save;
  save.name = FieldText(content.subspan(0x10, 32));
  if (!IsUsableSaveName(save.name)) return reader.Corrupt("its save name \"" + ShownName(save.name) + "\" is no name a card can hold.");

  auto payload = lzari::Decode(content.subspan(kStreamOffset), size);
  if (!payload) return Fail(payload.code(), "The .max file: " + payload.message());
  ByteReader records(*payload, ".max");
  for (std::uint32_t i = 0; i < count; ++i) {
    auto length = records.U32("the size of file " + std::to_string(i + 1));
    if (!length) return length.failure();
    auto name = records.Take(32, "the name of file " + std::to_string(i + 1));
    if (!name) return name.failure();
    Ps2File file;
    file.name = FieldText(*name);
    if (!IsUsableSaveName(file.name)) {
      return records.Corrupt("file " + std::to_string(i + 1) + " has the unusable name \"" + ShownName(file.name) + "\".");
    }
    auto data = records.Take(*length, "the data of \"" + file.name + "\"");
    if (!data) return data.failure();
    file.data.assign(data->begin(), data->end());
    save.files.push_back(std::move(file));
    if (auto next = records.Seek(std::min(NextRecord(records.offset()), payload->size()), "the next file"); !next) {
      return next.failure();
    }
  }
  if (auto checked = CheckPs2Save(save, ".max"); !checked) return checked.failure();
  return save;
}

std::vector<std::uint8_t> Write(const Ps2Save& save) {
  ByteWriter payload;
  for (const Ps2File& file : save.files) {
    payload.U32(static_cast<std::uint32_t>(file.data.size()));
    payload.Field(file.name, 32);
    payload.Append(file.data);
    payload.PadTo(NextRecord(payload.size()));
  }
  const auto stream = lzari::Encode(payload.bytes());

  ByteWriter out;
  out.Append(Bytes(reinterpret_cast<const std::uint8_t*>(kMagic), kMagicBytes));
  out.U32(0);
  out.Field(save.name, 32);
  // Other tools want a title here; the save's name stands in for one without an icon.sys.
  std::string title = AsciiTitleOf(save);
  if (title.empty()) title = save.name;
  out.Field(title, 32);
  out.U32(static_cast<std::uint32_t>(stream.size() + 4));
  out.U32(static_cast<std::uint32_t>(save.files.size()));
  out.U32(static_cast<std::uint32_t>(payload.size()));
  out.Append(stream);
  auto file = out.Take();
  StoreLe32(file.data() + kCrcOffset, Crc32(file));
  return file;
}

}  // namespace tq::formats::max
