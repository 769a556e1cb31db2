// The writers of other tools' formats make their files from a save read in pieces: whatever the pieces
// (one byte, just under or over the compressor's window, the whole file), and whether the save is in
// memory or a ".psu" file on disk, the bytes are those of the save written whole.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/formats/byte_sink.h"
#include "core/formats/lzari.h"
#include "core/formats/ps2_save_source.h"
#include "core/formats/psu.h"
#include "core/formats/save_files.h"
#include "tests/formats/formats_test_support.h"

namespace tq::formats {
namespace {
namespace fs = std::filesystem;
using testing::SmallPs2Save;

// Pieces around the sizes the encoders work in: their window (4096), their output pieces, the ring of
// text the LZARI encoder keeps (8192), and odd sizes that straddle them.
constexpr std::size_t kPieceSizes[] = {1, 3, 61, 4095, 4096, 4097, 8191, 8193, 65537};

// Runs of repeats at distances near and beyond the window, with patterned stretches between, so that
// matches reach back across the encoder's ring and the chain links it overwrites.
std::vector<std::uint8_t> AwkwardData(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t stretch = i / 1500;
    if (stretch % 3 == 0) {
      data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 5));
    } else if (stretch % 3 == 1 && i >= 4030) {
      data[i] = data[i - 4030 + (i % 7)];
    } else {
      data[i] = static_cast<std::uint8_t>("LONG RUN OF TEXT "[i % 17]);
    }
  }
  return data;
}

Ps2Save SaveWithALargeFile() {
  Ps2Save save = SmallPs2Save();
  save.files.push_back(Ps2File{"LARGE.BIN", kDefaultFileMode, save.created, save.modified, AwkwardData(70001)});
  // An empty file still has its record in every format.
  save.files.push_back(Ps2File{"EMPTY", kDefaultFileMode, save.created, save.modified, {}});
  return save;
}

const char* const kOtherToolsFormats[] = {"a.max", "a.pws", "a.cbs", "a.sps", "a.xps", "a.psv"};

TEST(StreamingWriters, LzariGivesTheSameStreamForAnyPieces) {
  const auto data = AwkwardData(50000);
  const auto whole = lzari::Encode(data);
  for (const std::size_t piece : kPieceSizes) {
    SCOPED_TRACE(piece);
    MemorySink sink;
    lzari::StreamEncoder encoder(sink);
    for (std::size_t at = 0; at < data.size(); at += piece) {
      encoder.Feed(Bytes(data).subspan(at, std::min(piece, data.size() - at)));
    }
    encoder.Finish();
    EXPECT_EQ(sink.Take(), whole);
  }
  const auto decoded = lzari::Decode(whole, data.size());
  ASSERT_TRUE(decoded) << decoded.message();
  EXPECT_EQ(*decoded, data);
}

TEST(StreamingWriters, LzariCodesDataShorterThanAMatch) {
  for (const std::size_t size : {0u, 1u, 2u, 3u, 62u, 63u, 64u}) {
    SCOPED_TRACE(size);
    const auto data = AwkwardData(size);
    const auto decoded = lzari::Decode(lzari::Encode(data), size);
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(*decoded, data);
  }
}

TEST(StreamingWriters, EveryFormatGivesTheSameFileForAnyPieces) {
  const Ps2Save save = SaveWithALargeFile();
  for (const char* file_name : kOtherToolsFormats) {
    SCOPED_TRACE(file_name);
    const auto whole = WritePs2Save(save, file_name);
    ASSERT_TRUE(whole) << whole.message();
    const auto loaded = ReadSave(*whole, file_name);
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(loaded->ps2().files.back().data, save.files.back().data);
    for (const std::size_t piece : kPieceSizes) {
      SCOPED_TRACE(piece);
      Ps2SaveInMemory source(save, piece);
      MemorySink sink;
      ASSERT_TRUE(WritePs2SaveTo(source, file_name, sink));
      EXPECT_EQ(sink.Take(), *whole);
    }
  }
}

class PsuFileSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tq-psu-source-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string PsuFile(const std::vector<std::uint8_t>& bytes) {
    const std::string path = (folder_ / "save.psu").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path folder_;
};

TEST_F(PsuFileSourceTest, GivesEveryFormatTheFileOfTheSaveInMemory) {
  const Ps2Save save = SaveWithALargeFile();
  const std::string path = PsuFile(psu::Write(save));
  for (const char* file_name : kOtherToolsFormats) {
    SCOPED_TRACE(file_name);
    auto source = OpenPsuFileSource(path);
    ASSERT_TRUE(source) << source.message();
    MemorySink sink;
    const auto written = WritePs2SaveTo(**source, file_name, sink);
    ASSERT_TRUE(written) << written.message();
    EXPECT_EQ(sink.Take(), *WritePs2Save(save, file_name));
  }
}

TEST_F(PsuFileSourceTest, RefusesAFileCutShortWithItsReason) {
  const auto whole = psu::Write(SaveWithALargeFile());
  const struct {
    std::size_t kept;
    const char* reason;
  } cases[] = {{100, "the save directory's entry"},
               {3 * psu::kEntryBytes + 10, "the entry of file 1"},
               {4 * psu::kEntryBytes + 100, "the data of \"icon.sys\""},
               {whole.size() - 2 * psu::kEntryBytes - 40000, "the data of \"LARGE.BIN\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    const std::string path = PsuFile(std::vector<std::uint8_t>(whole.begin(), whole.begin() + c.kept));
    auto source = OpenPsuFileSource(path);
    FormatStatus outcome = source ? FormatStatus{} : FormatStatus(source.failure());
    if (source) {
      MemorySink sink;
      outcome = WritePs2SaveTo(**source, "a.sps", sink);
    }
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.message().find(c.reason), std::string::npos) << outcome.message();
  }
}

}  // namespace
}  // namespace tq::formats
