#include "core/formats/max.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/formats/byte_io.h"
#include "core/formats/lzari.h"
#include "core/formats/stream_reader.h"
#include "core/formats/save_title.h"

namespace tq::formats::max {
namespace {

constexpr char kMagic[] = "Ps2PowerSave";
constexpr std::size_t kMagicBytes = 12;
constexpr std::size_t kCrcOffset = 0x0C;
constexpr std::size_t kStreamSizeOffset = 0x50;
constexpr std::size_t kStreamOffset = 0x5C;
constexpr std::size_t kRecordHead = 36;  // size and name
// Nothing larger fits on any card; a header declaring more is damaged.
constexpr std::uint32_t kLargestPayload = 16u << 20;

// The CRC-32 of the whole file with its own field taken as 0, read in pieces from the start.
FormatResult<std::uint32_t> Crc32(StreamReader& reader) {
  uLong crc = crc32(0L, Z_NULL, 0);
  auto read = reader.Pass(reader.size(), "the content", [&](Bytes piece) -> FormatStatus {
    const std::uint64_t start = reader.offset() - piece.size();
    std::vector<std::uint8_t> copy;
    if (start < kCrcOffset + 4) {
      copy.assign(piece.begin(), piece.end());
      for (std::uint64_t at = kCrcOffset; at < kCrcOffset + 4; ++at) {
        if (at >= start && at < start + copy.size()) copy[static_cast<std::size_t>(at - start)] = 0;
      }
      piece = copy;
    }
    crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
    return {};
  });
  if (!read) return read.failure();
  return static_cast<std::uint32_t>(crc);
}

// The stream on its way to the file, its CRC-32 and length kept as it passes.
class Crc32Sink final : public ByteSink {
 public:
  explicit Crc32Sink(ByteSink& out) : out_(out) {}
  void Append(Bytes bytes) override {
    out_.Append(bytes);
    crc_ = crc32(crc_, bytes.data(), static_cast<uInt>(bytes.size()));
    count_ += bytes.size();
  }
  void Overwrite(std::size_t offset, Bytes bytes) override { out_.Overwrite(offset, bytes); }
  std::size_t size() const override { return out_.size(); }
  uLong crc() const { return crc_; }
  std::size_t count() const { return count_; }

 private:
  ByteSink& out_;
  uLong crc_ = crc32(0L, Z_NULL, 0);
  std::size_t count_ = 0;
};

// Records start 8 bytes before a 16-byte boundary.
std::size_t NextRecord(std::size_t end) { return (end + 8 + 15) / 16 * 16 - 8; }

}  // namespace

bool Recognise(Bytes content) {
  return content.size() >= kMagicBytes && std::memcmp(content.data(), kMagic, kMagicBytes) == 0;
}

FormatResult<Ps2Save> Read(Bytes content) {
  return ReadWholeWith(ReadStream, content);
}

FormatResult<Ps2Save> ReadStream(ByteSource& source, std::uint64_t size, Ps2SaveSink& sink) {
  StreamReader reader(source, size, ".max");
  auto header = reader.Take(kStreamOffset, "the header");
  if (!header) return header.failure();
  const std::uint32_t stored_crc = LoadLe32(header->data() + kCrcOffset);
  if (auto back = reader.Seek(0, "the header"); !back) return back.failure();
  auto crc = Crc32(reader);
  if (!crc) return crc.failure();
  // Some tools leave the field 0 for "not set".
  if (stored_crc != 0 && stored_crc != *crc) {
    return Fail(FormatError::ChecksumMismatch, "The .max file's CRC-32 is " + std::to_string(stored_crc) +
                                                   " but its content gives " + std::to_string(*crc) +
                                                   "; the file is damaged.");
  }
  const std::uint32_t count = LoadLe32(header->data() + 0x54);
  const std::uint32_t payload_size = LoadLe32(header->data() + 0x58);
  if (payload_size > kLargestPayload) {
    return reader.Corrupt("it declares " + std::to_string(payload_size) + " bytes of files, more than any card holds.");
  }
  if (count > payload_size / kRecordHead) {
    return reader.Corrupt("it announces " + std::to_string(count) + " files, more than its " +
                          std::to_string(payload_size) + " bytes of files can hold.");
  }
  Ps2Save save;
  save.name = FieldText(Bytes(*header).subspan(0x10, 32));
  if (!IsUsableSaveName(save.name)) return reader.Corrupt("its save name \"" + ShownName(save.name) + "\" is no name a card can hold.");

  if (auto start = reader.Seek(kStreamOffset, "the compressed files"); !start) return start.failure();
  lzari::StreamDecoder payload(source, size - kStreamOffset, payload_size);
  StreamReader records(payload, payload_size, ".max");
  auto read_records = [&]() -> FormatStatus {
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
      if (auto begun = sink.BeginFile(file, *length); !begun) return begun.failure();
      auto data = records.Pass(*length, "the data of \"" + file.name + "\"", [&](Bytes piece) { return sink.FileData(piece); });
      if (!data) return data.failure();
      save.files.push_back(std::move(file));
      const std::uint64_t next = std::min<std::uint64_t>(NextRecord(static_cast<std::size_t>(records.offset())), payload_size);
      if (auto skipped = records.Skip(next - records.offset(), "the next file"); !skipped) return skipped.failure();
    }
    return CheckPs2Save(save, ".max");
  };
  const FormatStatus read = read_records();
  // A damaged stream is told as such even where the files read from it first look wrong: the whole
  // stream is decoded, as when it was decoded before the files were read.
  if (auto rest = ReadToEnd(payload, [](Bytes) -> FormatStatus { return {}; }); !rest) {
    return Fail(rest.code(), "The .max file: " + rest.message());
  }
  if (!read) return read.failure();
  return save;
}

FormatStatus WriteTo(Ps2SaveSource& source, ByteSink& sink) {
  const Ps2Save& save = source.Outline();
  std::size_t payload_size = 0;
  for (std::size_t i = 0; i < save.files.size(); ++i) payload_size = NextRecord(payload_size + kRecordHead + source.FileSize(i));

  ByteWriter header;
  header.Append(Bytes(reinterpret_cast<const std::uint8_t*>(kMagic), kMagicBytes));
  header.U32(0);
  header.Field(save.name, 32);
  // Other tools want a title here; the save's name stands in for one without an icon.sys.
  std::string title = AsciiTitleOf(save);
  if (title.empty()) title = save.name;
  header.Field(title, 32);
  header.U32(0);  // the stream's size, known once it is made
  header.U32(static_cast<std::uint32_t>(save.files.size()));
  header.U32(static_cast<std::uint32_t>(payload_size));
  const std::size_t start = sink.size();
  sink.Append(header.bytes());

  Crc32Sink stream(sink);
  lzari::StreamEncoder encoder(stream);
  std::size_t written = 0;
  for (std::size_t i = 0; i < save.files.size(); ++i) {
    ByteWriter record;
    record.U32(static_cast<std::uint32_t>(source.FileSize(i)));
    record.Field(save.files[i].name, 32);
    encoder.Feed(record.bytes());
    if (auto read = source.ReadFile(i, [&](Bytes piece) { encoder.Feed(piece); }); !read) return read;
    written += kRecordHead + source.FileSize(i);
    const std::array<std::uint8_t, 16> padding{};
    encoder.Feed(Bytes(padding).first(NextRecord(written) - written));
    written = NextRecord(written);
  }
  encoder.Finish();

  // The CRC-32 covers the header with its CRC field zeroed, then the stream: the header's part is
  // joined to the stream's, which was summed as it went out.
  StoreLe32(header.bytes().data() + kStreamSizeOffset, static_cast<std::uint32_t>(stream.count() + 4));
  const uLong header_crc = crc32(0L, header.bytes().data(), static_cast<uInt>(header.size()));
  const auto crc = static_cast<std::uint32_t>(crc32_combine(header_crc, stream.crc(), static_cast<z_off_t>(stream.count())));
  StoreLe32(header.bytes().data() + kCrcOffset, crc);
  sink.Overwrite(start, header.bytes());
  return {};
}

std::vector<std::uint8_t> Write(const Ps2Save& save) {
  return WriteWholeWith(WriteTo, save);
}

}  // namespace tq::formats::max
