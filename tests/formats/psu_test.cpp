// ".psu": what this program writes reads back as the same save, and damaged files are refused with
// their reason.

#include <gtest/gtest.h>

#include "core/formats/psu.h"
#include "core/formats/save_files.h"
#include "tests/formats/formats_test_support.h"

namespace tq::formats {
namespace {
using testing::SmallPs2Save;

TEST(Psu, WrittenFileReadsBackAndHasTheCardLayout) {
  const Ps2Save save = SmallPs2Save();
  const auto bytes = psu::Write(save);
  // Three directory entries, then per file an entry and its data padded to 1024.
  EXPECT_EQ(bytes.size(), 1536u + (512 + 1024) + (512 + 2048) + (512 + 3072));
  // Five entries: the three files plus two more, which is why a length below 2 is refused further
  // down.
  EXPECT_EQ(LoadLe32(bytes.data() + 4), 5u);
  // The second directory entry starts at 512 and holds its name at offset 64.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 512 + 64)), ".");
  const auto loaded = ReadSave(bytes, "x.psu");
  ASSERT_TRUE(loaded) << loaded.message();
  EXPECT_EQ(loaded->format, SaveFormat::Psu);
  EXPECT_EQ(loaded->ps2(), save);
}

TEST(Psu, DamagedFilesAreRefusedWithTheirReason) {
  const auto good = psu::Write(SmallPs2Save());
  // Each case writes one little-endian 32-bit value into its own copy of the good file.
  auto with = [&](std::size_t offset, std::uint32_t value) {
    auto bytes = good;
    StoreLe32(bytes.data() + offset, value);
    return bytes;
  };
  auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> content;
    FormatError code;
    const char* says;
  };
  const Case cases[] = {
      {"first entry a file", with(0, 0x8497), FormatError::Corrupt, "not a directory"},
      {"length below 2", with(4, 1), FormatError::Corrupt, "fewer than its"},
      {"a count no file holds", with(4, 0xFFFFFFF0u), FormatError::Corrupt, "more than its"},
      {"one file more than held", with(4, 6), FormatError::TooShort, "entry of file 4"},
      {"cut inside a file's data", cut(1536 + 512 + 1024 + 512 + 100), FormatError::TooShort, "data of \"list.ico\""},
      {"a directory among the files", with(1536, 0x8427), FormatError::Corrupt, "is not a file"},
      {"a file larger than the file", with(1536 + 4, 0x7FFFFFFF), FormatError::TooShort, "data of \"icon.sys\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto loaded = ReadSave(c.content, "x.psu");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.code(), c.code) << loaded.message();
    EXPECT_NE(loaded.message().find(c.says), std::string::npos) << loaded.message();
  }
}

}  // namespace
}  // namespace tq::formats
