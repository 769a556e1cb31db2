#include "core/formats/cbs.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "core/formats/byte_io.h"
#include "core/formats/stream_reader.h"
#include "core/formats/save_title.h"

namespace tq::formats::cbs {
namespace {

constexpr std::uint8_t kMagic[4] = {'C', 'F', 'U', 0};
constexpr std::size_t kHeaderBytes = 0x128;
constexpr std::size_t kRecordHead = 0x40;
constexpr std::size_t kFileSizeOffset = 0x10;
constexpr std::uint32_t kLargestPayload = 16u << 20;

// The fixed initial RC4 state every CodeBreaker file is encrypted with (no key schedule).
constexpr std::array<std::uint8_t, 256> kInitialState{
    0x5F, 0x1F, 0x85, 0x6F, 0x31, 0xAA, 0x3B, 0x18, 0x21, 0xB9, 0xCE, 0x1C, 0x07, 0x4C, 0x9C, 0xB4,
    0x81, 0xB8, 0xEF, 0x98, 0x59, 0xAE, 0xF9, 0x26, 0xE3, 0x80, 0xA3, 0x29, 0x2D, 0x73, 0x51, 0x62,
    0x7C, 0x64, 0x46, 0xF4, 0x34, 0x1A, 0xF6, 0xE1, 0xBA, 0x3A, 0x0D, 0x82, 0x79, 0x0A, 0x5C, 0x16,
    0x71, 0x49, 0x8E, 0xAC, 0x8C, 0x9F, 0x35, 0x19, 0x45, 0x94, 0x3F, 0x56, 0x0C, 0x91, 0x00, 0x0B,
    0xD7, 0xB0, 0xDD, 0x39, 0x66, 0xA1, 0x76, 0x52, 0x13, 0x57, 0xF3, 0xBB, 0x4E, 0xE5, 0xDC, 0xF0,
    0x65, 0x84, 0xB2, 0xD6, 0xDF, 0x15, 0x3C, 0x63, 0x1D, 0x89, 0x14, 0xBD, 0xD2, 0x36, 0xFE, 0xB1,
    0xCA, 0x8B, 0xA4, 0xC6, 0x9E, 0x67, 0x47, 0x37, 0x42, 0x6D, 0x6A, 0x03, 0x92, 0x70, 0x05, 0x7D,
    0x96, 0x2F, 0x40, 0x90, 0xC4, 0xF1, 0x3E, 0x3D, 0x01, 0xF7, 0x68, 0x1E, 0xC3, 0xFC, 0x72, 0xB5,
    0x54, 0xCF, 0xE7, 0x41, 0xE4, 0x4D, 0x83, 0x55, 0x12, 0x22, 0x09, 0x78, 0xFA, 0xDE, 0xA7, 0x06,
    0x08, 0x23, 0xBF, 0x0F, 0xCC, 0xC1, 0x97, 0x61, 0xC5, 0x4A, 0xE6, 0xA0, 0x11, 0xC2, 0xEA, 0x74,
    0x02, 0x87, 0xD5, 0xD1, 0x9D, 0xB7, 0x7E, 0x38, 0x60, 0x53, 0x95, 0x8D, 0x25, 0x77, 0x10, 0x5E,
    0x9B, 0x7F, 0xD8, 0x6E, 0xDA, 0xA2, 0x2E, 0x20, 0x4F, 0xCD, 0x8F, 0xCB, 0xBE, 0x5A, 0xE0, 0xED,
    0x2C, 0x9A, 0xD4, 0xE2, 0xAF, 0xD0, 0xA9, 0xE8, 0xAD, 0x7A, 0xBC, 0xA8, 0xF2, 0xEE, 0xEB, 0xF5,
    0xA6, 0x99, 0x28, 0x24, 0x6C, 0x2B, 0x75, 0x5D, 0xF8, 0xD3, 0x86, 0x17, 0xFB, 0xC0, 0x7B, 0xB3,
    0x58, 0xDB, 0xC7, 0x4B, 0xFF, 0x04, 0x50, 0xE9, 0x88, 0x69, 0xC9, 0x2A, 0xAB, 0xFD, 0x5B, 0x1B,
    0x8A, 0xD9, 0xEC, 0x27, 0x44, 0x0E, 0x33, 0xC8, 0x6B, 0x93, 0x32, 0x48, 0xB6, 0x30, 0x43, 0xA5};

TimeOfDay TodAt(Bytes bytes, std::size_t offset) {
  TimeOfDay tod{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), tod.size(), tod.begin());
  return tod;
}

// The RC4 keystream from the fixed state, carried on from one piece to the next.
class Rc4 {
 public:
  void Apply(MutableBytes bytes) {
    for (std::uint8_t& byte : bytes) {
      i_ = static_cast<std::uint8_t>(i_ + 1);
      j_ = static_cast<std::uint8_t>(j_ + s_[i_]);
      std::swap(s_[i_], s_[j_]);
      byte ^= s_[static_cast<std::uint8_t>(s_[i_] + s_[j_])];
    }
  }

 private:
  std::array<std::uint8_t, 256> s_ = kInitialState;
  std::uint8_t i_ = 0;
  std::uint8_t j_ = 0;
};

// The files of a ".cbs": its encrypted zlib stream decrypted and inflated in pieces, as a source of
// exactly the `size` bytes the header declares. A stream that ends sooner, runs past that size or
// does not end there fails the read that finds it out (and every read after).
class Inflater final : public ByteSource {
 public:
  Inflater(ByteSource& stream, std::uint64_t size) : stream_(stream), size_(size) {
    if (inflateInit(&z_) != Z_OK) failure_ = Fail(FormatError::Corrupt, "zlib cannot start inflating.");
  }
  ~Inflater() override { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  FormatResult<std::size_t> Read(MutableBytes into) override {
    std::size_t filled = 0;
    while (!failure_ && !ended_ && filled < into.size()) {
      if (produced_ == size_) {
        // Nothing more may come: one byte of room shows a stream that runs past its size.
        std::uint8_t beyond = 0;
        while (!failure_ && !ended_) Step(MutableBytes(&beyond, 1));
        break;
      }
      filled += Step(into.subspan(filled, static_cast<std::size_t>(std::min<std::uint64_t>(into.size() - filled, size_ - produced_))));
    }
    if (failure_) return *failure_;
    return filled;
  }

 private:
  // One call of inflate into `out`; the bytes it made.
  std::size_t Step(MutableBytes out) {
    if (z_.avail_in == 0 && !input_ended_) Refill();
    if (failure_) return 0;
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z_, Z_NO_FLUSH);
    const std::size_t made = out.size() - z_.avail_out;
    produced_ += made;
    if (produced_ > size_) {
      failure_ = Fail(FormatError::Corrupt, "The .cbs file's compressed files decode beyond the " + std::to_string(size_) +
                                                " bytes its header declares; the file is damaged.");
    } else if (result == Z_STREAM_END && produced_ == size_) {
      ended_ = true;
    } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_END) {
      failure_ = Fail(FormatError::Corrupt, "The .cbs file's compressed files are damaged (" +
                                                std::string(result == Z_STREAM_END ? "they end after " + std::to_string(produced_) +
                                                                                         " of " + std::to_string(size_) + " bytes"
                                                                                   : z_.msg != nullptr ? z_.msg : "zlib error") +
                                                ").");
    } else if (result != Z_OK || (z_.avail_in == 0 && input_ended_ && made < out.size())) {
      // No input left and no room used: the stream is cut short.
      failure_ = Fail(FormatError::TooShort, "The .cbs file's compressed files end early, after " + std::to_string(produced_) +
                                                 " of the " + std::to_string(size_) + " bytes its header declares; the file is "
                                                 "cut short.");
    }
    return made;
  }

  void Refill() {
    auto got = stream_.Read(input_);
    if (!got) {
      failure_ = got.failure();
      return;
    }
    if (*got == 0) {
      input_ended_ = true;
      return;
    }
    rc4_.Apply(MutableBytes(input_).first(*got));
    z_.next_in = input_.data();
    z_.avail_in = static_cast<uInt>(*got);
  }

  ByteSource& stream_;
  std::uint64_t size_;
  z_stream z_{};
  Rc4 rc4_;
  std::array<std::uint8_t, 64 * 1024> input_{};
  bool input_ended_ = false;
  bool ended_ = false;
  std::uint64_t produced_ = 0;
  std::optional<Failure<FormatError>> failure_;
};

// The files compressed as compress2 does at level 9, encrypted, and given to the sink as they come.
class EncryptedDeflate {
 public:
  explicit EncryptedDeflate(ByteSink& sink) : sink_(sink), out_(kOutputPiece) {
    failed_ = deflateInit(&z_, 9) != Z_OK;
  }
  ~EncryptedDeflate() { deflateEnd(&z_); }
  EncryptedDeflate(const EncryptedDeflate&) = delete;
  EncryptedDeflate& operator=(const EncryptedDeflate&) = delete;

  void Feed(Bytes bytes) { Run(bytes, Z_NO_FLUSH); }
  void Finish() { Run({}, Z_FINISH); }
  // zlib could not start or go on (it had no memory): what was made is no stream.
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kOutputPiece = 64 * 1024;

  void Run(Bytes bytes, int flush) {
    if (failed_) return;
    z_.next_in = const_cast<Bytef*>(bytes.data());
    z_.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    do {
      z_.next_out = out_.data();
      z_.avail_out = static_cast<uInt>(out_.size());
      result = deflate(&z_, flush);
      // Z_BUF_ERROR only says no progress was possible this call; any other error ends the stream.
      if (result < 0 && result != Z_BUF_ERROR) {
        failed_ = true;
        return;
      }
      const MutableBytes made(out_.data(), out_.size() - z_.avail_out);
      cipher_.Apply(made);
      sink_.Append(made);
    } while (z_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }

  ByteSink& sink_;
  z_stream z_{};
  Rc4 cipher_;
  std::vector<std::uint8_t> out_;
  bool failed_ = false;
};

}  // namespace

void Crypt(MutableBytes bytes) { Rc4().Apply(bytes); }

bool Recognise(Bytes content) { return content.size() >= 4 && std::memcmp(content.data(), kMagic, 4) == 0; }

FormatResult<Ps2Save> Read(Bytes content) {
  return ReadWholeWith(ReadStream, content);
}

FormatResult<Ps2Save> ReadStream(ByteSource& source, std::uint64_t size, Ps2SaveSink& sink) {
  StreamReader reader(source, size, ".cbs");
  auto header = reader.Take(kHeaderBytes, "the header");
  if (!header) return header.failure();
  const std::uint32_t payload_size = LoadLe32(header->data() + 0x0C);
  if (payload_size > kLargestPayload) {
    return reader.Corrupt("it declares " + std::to_string(payload_size) + " bytes of files, more than any card holds.");
  }
  Ps2Save save;
  save.name = FieldText(Bytes(*header).subspan(0x14, 32));
  if (!IsUsableSaveName(save.name)) return reader.Corrupt("its save name \"" + ShownName(save.name) + "\" is no name a card can hold.");
  save.created = TodAt(*header, 0x34);
  save.modified = TodAt(*header, 0x3C);
  const auto mode = static_cast<std::uint16_t>(LoadLe32(header->data() + 0x48));
  // Some writers leave the mode out; a save directory then gets the console's.
  save.mode = (mode & (kModeExists | kModeDirectory | kModeFile)) == (kModeExists | kModeDirectory) ? mode
                                                                                                    : kDefaultDirectoryMode;

  // The size field of the compressed part is not trusted: everything after the header is the stream.
  Inflater payload(source, payload_size);
  StreamReader records(payload, payload_size, ".cbs");
  auto read_records = [&]() -> FormatStatus {
    while (records.remaining() > 0) {
      const std::string which = "file " + std::to_string(save.files.size() + 1);
      auto head = records.Take(kRecordHead, "the header of " + which);
      if (!head) return head.failure();
      Ps2File file;
      file.created = TodAt(*head, 0x00);
      file.modified = TodAt(*head, 0x08);
      const std::uint32_t length = LoadLe32(head->data() + 0x10);
      file.mode = static_cast<std::uint16_t>(LoadLe32(head->data() + 0x14));
      file.name = FieldText(Bytes(*head).subspan(0x20, 32));
      if (!IsUsableSaveName(file.name)) {
        return records.Corrupt(which + " has the unusable name \"" + ShownName(file.name) + "\".");
      }
      if (auto begun = sink.BeginFile(file, length); !begun) return begun.failure();
      auto data = records.Pass(length, "the data of \"" + file.name + "\"", [&](Bytes piece) { return sink.FileData(piece); });
      if (!data) return data.failure();
      save.files.push_back(std::move(file));
    }
    return CheckPs2Save(save, ".cbs");
  };
  const FormatStatus read = read_records();
  // A damaged stream is told as such even where the files read from it first look wrong: the whole
  // stream is inflated, as when it was inflated before the files were read.
  if (auto rest = ReadToEnd(payload, [](Bytes) -> FormatStatus { return {}; }); !rest) return rest.failure();
  if (!read) return read.failure();
  return save;
}

FormatStatus WriteTo(Ps2SaveSource& source, ByteSink& sink) {
  const Ps2Save& save = source.Outline();
  std::size_t payload_size = 0;
  for (std::size_t i = 0; i < save.files.size(); ++i) payload_size += kRecordHead + source.FileSize(i);

  ByteWriter header;
  header.Append(Bytes(kMagic, 4));
  header.U32(0x1F40);
  header.U32(kHeaderBytes);
  header.U32(static_cast<std::uint32_t>(payload_size));
  header.U32(0);  // the file's size, known once the files are compressed
  header.Field(save.name, 32);
  header.Append(save.created);
  header.Append(save.modified);
  header.U32(0);
  header.U32(save.mode);
  header.Zeros(16);
  std::string title = AsciiTitleOf(save);
  if (title.empty()) title = save.name;
  header.Field(title, 72);
  header.Zeros(132);
  const std::size_t start = sink.size();
  sink.Append(header.bytes());

  EncryptedDeflate compressed(sink);
  for (std::size_t i = 0; i < save.files.size(); ++i) {
    const Ps2File& file = save.files[i];
    ByteWriter record;
    record.Append(file.created);
    record.Append(file.modified);
    record.U32(static_cast<std::uint32_t>(source.FileSize(i)));
    record.U32(file.mode);
    record.Zeros(8);
    record.Field(file.name, 32);
    compressed.Feed(record.bytes());
    if (auto read = source.ReadFile(i, [&](Bytes piece) { compressed.Feed(piece); }); !read) return read;
  }
  compressed.Finish();
  if (compressed.failed()) {
    return Fail(FormatError::FileIo, "The .cbs file cannot be made: zlib could not compress the files (out of memory?).");
  }

  std::array<std::uint8_t, 4> file_size{};
  StoreLe32(file_size.data(), static_cast<std::uint32_t>(sink.size() - start));
  sink.Overwrite(start + kFileSizeOffset, file_size);
  return {};
}

std::vector<std::uint8_t> Write(const Ps2Save& save) {
  return WriteWholeWith(WriteTo, save);
}

}  // namespace tq::formats::cbs
