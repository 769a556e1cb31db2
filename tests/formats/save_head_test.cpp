// A save file's format is told from its first bytes and its size exactly as from its whole content,
// so a file on its way to the card need not be loaded to be recognised; and the head of a PC file is
// read, and refused, as the whole file is.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/formats/pc_file.h"
#include "core/formats/save_files.h"
#include "tests/formats/formats_test_support.h"

namespace tq::formats {
namespace {
using testing::SmallPs1Save;
using testing::SmallPs2Save;

// The writer is chosen by the extension of `file_name`, so "a.max" gives a Max file of the same
// small PS2 save.
std::vector<std::uint8_t> Ps2File(const char* file_name) { return WritePs2Save(SmallPs2Save(), file_name).value(); }
std::vector<std::uint8_t> Ps1File(const char* file_name) {
  // A three-block PS1 save, written in the format that `file_name`'s extension picks.
  return WritePs1Save(SmallPs1Save("BASLUS-01066TNHXG01", 3), file_name).value();
}

// Bytes following i*7+1 modulo 256 (1, 8, 15, ...), which no format's head matches, so only a file
// name can give such content a format.
std::vector<std::uint8_t> Filler(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

TEST(SaveFileHeads, TellTheFormatAsTheWholeContentDoes) {
  std::vector<std::uint8_t> raw_plus_one = Ps1File("x.srm");
  // One byte past whole blocks, so the size alone can no longer call it a raw PS1 save.
  raw_plus_one.push_back(0);
  // Content that no reader recognises takes its format from the name's extension (.psu, .max);
  // with ".dat" it has none. Each case must give the same answer from its head and from its whole
  // content.
  const struct Case {
    const char* what;
    std::vector<std::uint8_t> content;
    std::string file_name;
    std::optional<SaveFormat> format;
  } cases[] = {
      {".psu", Ps2File("a.psu"), "a.psu", SaveFormat::Psu},
      {".psu under another name", Ps2File("a.psu"), "a.dat", SaveFormat::Psu},
      {".max", Ps2File("a.max"), "a.dat", SaveFormat::Max},
      {".cbs", Ps2File("a.cbs"), "a.dat", SaveFormat::Cbs},
      {".sps", Ps2File("a.sps"), "a.dat", SaveFormat::Sps},
      {".psv", Ps2File("a.psv"), "a.dat", SaveFormat::Psv},
      {".mcs", Ps1File("a.mcs"), "a.dat", SaveFormat::Ps1File},
      {"54-byte header", Ps1File("a.mcb"), "a.dat", SaveFormat::Ps1Header54},
      // Past the head: only the size says the file is whole blocks.
      {"raw PS1 save", Ps1File("x.srm"), "a.dat", SaveFormat::RawPs1},
      {"raw PS1 save and a byte", raw_plus_one, "a.dat", std::nullopt},
      {"no format, named .psu", Filler(5000), "a.psu", SaveFormat::Psu},
      {"no format, named .max", Filler(5000), "a.max", SaveFormat::Max},
      {"no format, no known name", Filler(5000), "a.dat", std::nullopt},
      {"shorter than a head", Filler(40), "a.bin", SaveFormat::RawPs1},
      {"empty", {}, "a.dat", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes content(c.content);
    // The head is at most `kSaveHeadBytes` long; shorter content is passed whole, so the 40-byte
    // filler gives a 40-byte head and the empty case gives an empty one.
    const Bytes head = content.first(std::min(content.size(), kSaveHeadBytes));
    // The full size goes along with the head, because some cases, such as the raw PS1 save, are
    // decided by size alone.
    EXPECT_EQ(RecogniseSaveHead(head, content.size(), c.file_name), c.format);
    EXPECT_EQ(RecogniseSave(content, c.file_name), c.format);
  }
}

// Each test gets a folder named after the test; `remove_all` first clears what an earlier,
// interrupted run may have left in it.
class FileHeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tq-head-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (folder_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::filesystem::path folder_;
};

TEST_F(FileHeadTest, HoldsTheFirstBytesAndTheSize) {
  const std::vector<std::uint8_t> bytes = Filler(5000);
  const std::string path = Write("a.psu", bytes);
  // The requested head sizes are none, less than the file, exactly the file, and more than the
  // file.
  for (const std::size_t head_bytes : {std::size_t{0}, std::size_t{1536}, std::size_t{5000}, std::size_t{9000}}) {
    SCOPED_TRACE(head_bytes);
    const auto head = ReadFileHead(path, head_bytes);
    ASSERT_TRUE(head) << head.message();
    EXPECT_EQ(head->size, 5000u);
    // A request past the end keeps only the file's 5000 bytes (9000 gives 5000), while `size`
    // always reports the whole file.
    const std::size_t kept = std::min<std::size_t>(head_bytes, 5000);
    EXPECT_EQ(head->bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept)));
  }
}

TEST_F(FileHeadTest, IsRefusedAsTheWholeFileIs) {
  const std::string large = Write("large.psu", Filler(3000));
  const std::string missing = (folder_ / "missing.psu").string();
  const struct Case {
    const char* what;
    std::string path;
    std::uint64_t limit;
    FormatError code;
    std::string message;
  } cases[] = {
      {"no file", missing, kLargestSaveFile, FormatError::FileIo,
       "\"" + missing + "\" does not exist or is not a file."},
      {"a folder", folder_.string(), kLargestSaveFile, FormatError::FileIo,
       "\"" + folder_.string() + "\" does not exist or is not a file."},
      {"over the limit", large, 2999, FormatError::Unrecognised,
       "\"" + large + "\" holds 3000 bytes, far more than any save file or card image."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both readers get the same limit and must refuse with the same message; the error code is
    // checked on the head result only.
    const auto head = ReadFileHead(c.path, kSaveHeadBytes, c.limit);
    const auto whole = ReadWholeFile(c.path, c.limit);
    ASSERT_FALSE(head);
    ASSERT_FALSE(whole);
    EXPECT_EQ(head.code(), c.code);
    EXPECT_EQ(head.message(), c.message);
    EXPECT_EQ(whole.message(), c.message);
  }
}

}  // namespace
}  // namespace tq::formats
