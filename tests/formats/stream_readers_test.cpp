// The streaming readers give the same save, or the same refusal, whatever pieces their input comes in
// and whatever pieces their output is taken in: a decoder's state must carry over every boundary (a
// match straddling two reads, a bit register between two input pieces, RC4 across pieces).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/formats/byte_source.h"
#include "core/formats/cbs.h"
#include "core/formats/lzari.h"
#include "core/formats/max.h"
#include "core/formats/psv.h"
#include "core/formats/save_files.h"
#include "core/formats/sps.h"
#include "tests/formats/formats_test_support.h"

namespace tq::formats {
namespace {

// Hands out at most `piece` bytes a read, as a pipe or a slow file would.
class ChoppedSource final : public ByteSource {
 public:
  ChoppedSource(Bytes bytes, std::size_t piece) : inner_(bytes), piece_(piece) {}
  FormatResult<std::size_t> Read(MutableBytes into) override {
    return inner_.Read(into.first(std::min(into.size(), piece_)));
  }
  FormatStatus SeekTo(std::uint64_t offset) override { return inner_.SeekTo(offset); }

 private:
  MemorySource inner_;
  std::size_t piece_;
};

constexpr std::size_t kPieces[] = {1, 2, 7, 4095, 4096, 4097, 65535, 65537, 1u << 20};

// A save whose large file spans many pieces of every size above, with a repeating part so LZARI
// matches cross read boundaries.
Ps2Save LargerSave() {
  Ps2Save save = testing::SmallPs2Save();
  std::vector<std::uint8_t> big(200003);
  std::uint32_t state = 7;
  for (std::size_t i = 0; i < big.size(); ++i) {
    if (i % 16 == 0) state = state * 1103515245u + 12345u;
    big[i] = static_cast<std::uint8_t>(i % 4096 < 2048 ? (state >> 20) : i % 61);
  }
  save.files.push_back(Ps2File{"BIG", kDefaultFileMode, {}, {}, big});
  return save;
}

using StreamRead = std::function<FormatResult<Ps2Save>(ByteSource&, std::uint64_t, Ps2SaveSink&)>;

struct FormatCase {
  const char* file_name;
  StreamRead read;
};

const FormatCase kFormats[] = {
    {"a.max", max::ReadStream},
    {"a.cbs", cbs::ReadStream},
    {"a.sps", sps::ReadStream},
    {"a.psv", psv::ReadPs2Stream},
};

// What a streaming reader makes of `bytes` handed out in pieces of `piece` bytes.
FormatResult<Ps2Save> ReadInPieces(const FormatCase& format, Bytes bytes, std::size_t piece) {
  ChoppedSource source(bytes, piece);
  Ps2DataCollector collector;
  auto save = format.read(source, bytes.size(), collector);
  if (!save) return save.failure();
  return collector.Complete(std::move(*save));
}

TEST(StreamReaders, InputInAnyPiecesGivesTheSameSave) {
  const Ps2Save save = LargerSave();
  for (const FormatCase& format : kFormats) {
    const auto bytes = WritePs2Save(save, format.file_name);
    ASSERT_TRUE(bytes) << bytes.message();
    const auto whole = ReadSave(*bytes, format.file_name);
    ASSERT_TRUE(whole) << format.file_name << ": " << whole.message();
    for (const std::size_t piece : kPieces) {
      SCOPED_TRACE(std::string(format.file_name) + " in pieces of " + std::to_string(piece));
      const auto streamed = ReadInPieces(format, *bytes, piece);
      ASSERT_TRUE(streamed) << streamed.message();
      EXPECT_TRUE(*streamed == whole->ps2());
    }
  }
}

TEST(StreamReaders, LzariOutputTakenInAnyPiecesIsTheSame) {
  const auto data = LargerSave().files.back().data;
  const auto stream = lzari::Encode(data);
  for (const std::size_t in_piece : {std::size_t{1}, std::size_t{4097}, stream.size()}) {
    for (const std::size_t out_piece : {1, 59, 60, 61, 4095, 4096, 4097, 100000}) {
      SCOPED_TRACE("input pieces " + std::to_string(in_piece) + ", output pieces " + std::to_string(out_piece));
      ChoppedSource source(stream, in_piece);
      lzari::StreamDecoder decoder(source, stream.size(), data.size());
      std::vector<std::uint8_t> out;
      const auto read = ReadToEnd(
          decoder,
          [&](Bytes piece) -> FormatStatus {
            out.insert(out.end(), piece.begin(), piece.end());
            return {};
          },
          out_piece);
      ASSERT_TRUE(read) << read.message();
      EXPECT_TRUE(out == data);
    }
  }
}

TEST(StreamReaders, DamagedFilesAreRefusedAlikeInAnyPieces) {
  const Ps2Save save = LargerSave();
  struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    bool psv_notices;  // a .psv carries no checksum of its data
  };
  const Damage damages[] = {
      {"cut in half", [](auto& b) { b.resize(b.size() / 2); }, true},
      {"cut by one byte", [](auto& b) { b.pop_back(); }, true},
      {"a byte changed in the middle", [](auto& b) { b[b.size() / 2] ^= 0x10; }, false},
      {"cut to its first 200 bytes", [](auto& b) { b.resize(200); }, true},
  };
  for (const FormatCase& format : kFormats) {
    const auto bytes = WritePs2Save(save, format.file_name);
    ASSERT_TRUE(bytes);
    for (const Damage& damage : damages) {
      if (!damage.psv_notices && std::string(format.file_name) == "a.psv") continue;
      auto damaged = *bytes;
      damage.change(damaged);
      const auto whole = ReadInPieces(format, damaged, damaged.size());
      ASSERT_FALSE(whole) << format.file_name << " " << damage.what << " was read";
      for (const std::size_t piece : kPieces) {
        SCOPED_TRACE(std::string(format.file_name) + " " + damage.what + ", pieces of " + std::to_string(piece));
        const auto streamed = ReadInPieces(format, damaged, piece);
        ASSERT_FALSE(streamed);
        EXPECT_EQ(streamed.code(), whole.code());
        EXPECT_EQ(streamed.message(), whole.message());
      }
    }
  }
}

}  // namespace
}  // namespace tq::formats
