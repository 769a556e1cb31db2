// PS2 save files of every format this program writes read back as the save they were made from, and
// damaged ones are refused with their reason.

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/formats/cbs.h"
#include "core/formats/lzari.h"
#include "core/formats/psv_signature.h"
#include "core/formats/save_files.h"
#include "core/formats/sps.h"
#include "tests/formats/formats_test_support.h"

namespace tq::formats {
namespace {
using testing::SmallPs2Save;

// What a format without modes and time stamps keeps of a save.
Ps2Save NamesAndData(Ps2Save save) {
  // Resets the directory's and every file's mode to the defaults and clears their time stamps, so
  // a save read back from a format that stores neither can be compared whole.
  save.mode = kDefaultDirectoryMode;
  save.created = save.modified = TimeOfDay{};
  for (auto& file : save.files) {
    file.mode = kDefaultFileMode;
    file.created = file.modified = TimeOfDay{};
  }
  return save;
}

// Eight file names across five formats; .max and .pws keep only names and data.
TEST(Ps2SaveFiles, EveryWrittenFormatReadsBackAsTheSameSave) {
  const Ps2Save save = SmallPs2Save();
  struct Case {
    const char* file_name;
    SaveFormat format;
    bool keeps_modes_and_stamps;
  };
  const Case cases[] = {{"a.psu", SaveFormat::Psu, true}, {"a.psd", SaveFormat::Psu, true},
                        {"a.max", SaveFormat::Max, false}, {"a.pws", SaveFormat::Max, false},
                        {"a.cbs", SaveFormat::Cbs, true}, {"a.sps", SaveFormat::Sps, true},
                        {"a.xps", SaveFormat::Sps, true}, {"a.psv", SaveFormat::Psv, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    const auto bytes = WritePs2Save(save, c.file_name);
    ASSERT_TRUE(bytes) << bytes.message();
    // Content decides, not the name.
    const auto loaded = ReadSave(*bytes, "renamed.bin");
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(loaded->format, c.format);
    // The whole save is compared, modes and time stamps included, for every format that keeps
    // them.
    EXPECT_EQ(loaded->ps2(), c.keeps_modes_and_stamps ? save : NamesAndData(save));
  }
}

TEST(Ps2SaveFiles, WrittenPsvIsSignedAndPointsAtItsIcons) {
  const auto bytes = WritePs2Save(SmallPs2Save(), "a.psv");
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(SignatureMatches(SignatureKind::Ps2Psv, *bytes, 0x08, 0x1C));
  // A table of 60 bytes for each of the three files follows the 0xA0-byte header, so it ends at
  // 340.
  const std::uint32_t table_end = 0xA0 + 3 * 60;
  EXPECT_EQ(LoadLe32(bytes->data() + 0x44), table_end);       // icon.sys first
  EXPECT_EQ(LoadLe32(bytes->data() + 0x48), 964u);
  // list.ico comes right after icon.sys's 964 bytes, at 1304.
  EXPECT_EQ(LoadLe32(bytes->data() + 0x4C), table_end + 964);  // list.ico for all three views
  EXPECT_EQ(LoadLe32(bytes->data() + 0x5C), table_end + 964);
  // Clusters of the files (1 + 2 + 3) and of the five directory entries (3).
  EXPECT_EQ(LoadLe32(bytes->data() + 0x40), 9u * 1024);
}

TEST(Ps2SaveFiles, TitleFieldsCarryTheIconSysTitleInAscii) {
  Ps2Save save = SmallPs2Save();
  // "Ｒｅｚ" on line 1, "２" on line 2 at byte 6 of the title.
  const std::uint8_t title[] = {0x82, 0x71, 0x82, 0x85, 0x82, 0x9A, 0x82, 0x51};
  std::copy(std::begin(title), std::end(title), save.files[0].data.begin() + 0xC0);
  StoreLe16(save.files[0].data.data() + 6, 6);
  const auto max = *WritePs2Save(save, "a.max");
  // The two lines come out joined by a space in the ASCII field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(max.data() + 0x30), 5), "Rez 2");
  const auto cbs = *WritePs2Save(save, "a.cbs");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cbs.data() + 0x5C)), "Rez 2");
}

TEST(Ps2SaveFiles, LzariRoundTripsEdgeCases) {
  // Covers empty input, a single byte, long runs of one value and, below, pseudo-random noise that
  // gives the coder few matches.
  std::vector<std::vector<std::uint8_t>> inputs = {{}, {'x'}, std::vector<std::uint8_t>(5000, ' '),
                                                   std::vector<std::uint8_t>(70000, 0xAB)};
  std::vector<std::uint8_t> noise(20000);
  std::uint32_t state = 1;
  // Each noise byte is the top byte of a linear congruential state, so the input is the same on
  // every run.
  for (auto& byte : noise) byte = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
  inputs.push_back(noise);
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.size());
    // The decoder is given the expected length, as the container formats store it.
    const auto decoded = lzari::Decode(lzari::Encode(input), input.size());
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(*decoded, input);
  }
}

void FixMaxCrc(std::vector<std::uint8_t>& file) {
  // The CRC is computed over the whole file, field included, so the field is zeroed first; an
  // edited .max then fails for its edit and not for its checksum.
  StoreLe32(file.data() + 0x0C, 0);
  StoreLe32(file.data() + 0x0C, static_cast<std::uint32_t>(crc32(0L, file.data(), static_cast<uInt>(file.size()))));
}

TEST(Ps2SaveFiles, DamagedFilesAreRefusedWithTheirReason) {
  // One file of 100 bytes ends its record on a padding boundary, so the stream ends in a match.
  Ps2Save one;
  one.name = "BASLUS-99999RUN";
  one.files.push_back(Ps2File{"run", kDefaultFileMode, {}, {}, std::vector<std::uint8_t>(100, 'A')});
  const auto max = *WritePs2Save(one, "a.max");
  const auto cbs = *WritePs2Save(SmallPs2Save(), "a.cbs");
  const auto sps = *WritePs2Save(SmallPs2Save(), "a.sps");
  const auto psv = *WritePs2Save(SmallPs2Save(), "a.psv");

  auto edit = [](std::vector<std::uint8_t> bytes, auto change) {
    change(bytes);
    return bytes;
  };
  // Keeps the header and only 2 bytes of the compressed stream.
  auto max_cut = edit(max, [](auto& b) { b.resize(0x5C + 2); FixMaxCrc(b); });
  // Declares 135 decoded bytes, fewer than the stream yields.
  auto max_short_size = edit(max, [](auto& b) { StoreLe32(b.data() + 0x58, 135); FixMaxCrc(b); });
  auto max_many_files = edit(max, [](auto& b) { StoreLe32(b.data() + 0x54, 1000); FixMaxCrc(b); });
  // No CRC repair here: this case must fail on the checksum itself.
  auto max_flipped = edit(max, [](auto& b) { b.back() ^= 0x40; });
  auto max_huge = edit(max, [](auto& b) { StoreLe32(b.data() + 0x58, 0x7FFFFFFF); FixMaxCrc(b); });
  auto cbs_cut = edit(cbs, [](auto& b) { b.resize(b.size() - 20); });
  // The declared length at 0x0C is moved by one byte in each direction.
  auto cbs_small = edit(cbs, [](auto& b) { StoreLe32(b.data() + 0x0C, LoadLe32(b.data() + 0x0C) - 1); });
  auto cbs_large = edit(cbs, [](auto& b) { StoreLe32(b.data() + 0x0C, LoadLe32(b.data() + 0x0C) + 1); });
  auto sps_flipped = edit(sps, [](auto& b) { b[b.size() - 10] ^= 1; });
  // The root's entry count raised past what the body holds, with the checksum made to match.
  auto sps_count = edit(sps, [](auto& b) {
    // Walks the body: a fixed 21 bytes, then three texts each with a 4-byte length prefix, then 4
    // more bytes.
    std::size_t body = 4 + 13 + 4;
    for (int text = 0; text < 3; ++text) body += 4 + LoadLe32(b.data() + body);
    body += 4;
    // The root's entry count lies 66 bytes past that point.
    StoreLe32(b.data() + body + 66, 100000);
    // The checksum in the last 4 bytes covers everything from that point up to the checksum
    // itself.
    StoreLe32(b.data() + b.size() - 4, sps::Checksum(Bytes(b).subspan(body, b.size() - 4 - body)));
  });
  auto psv_count = edit(psv, [](auto& b) { StoreLe32(b.data() + 0x64, 0x10000000); });
  // The first file entry of the table starts at 0xA0; its data offset at +0x38 is pushed close to
  // 4 GiB.
  auto psv_offset = edit(psv, [](auto& b) { StoreLe32(b.data() + 0xA0 + 0x38, 0xFFFFFF00u); });

  struct Case {
    const char* what;
    std::vector<std::uint8_t> content;
    FormatError code;
    const char* says;
  };
  const Case cases[] = {
      {".max whose stream is cut", max_cut, FormatError::TooShort, "ends after"},
      {".max declaring fewer bytes than it decodes", max_short_size, FormatError::Corrupt, "beyond the 135 bytes"},
      {".max announcing more files than it holds", max_many_files, FormatError::Corrupt, "announces 1000 files"},
      {".max with a changed byte", max_flipped, FormatError::ChecksumMismatch, "CRC-32"},
      {".max declaring 2 GiB", max_huge, FormatError::Corrupt, "more than any card holds"},
      {".cbs cut short", cbs_cut, FormatError::TooShort, "end early"},
      {".cbs declaring one byte less", cbs_small, FormatError::Corrupt, "decode beyond"},
      {".cbs declaring one byte more", cbs_large, FormatError::Corrupt, "end after"},
      {".sps with a changed byte", sps_flipped, FormatError::ChecksumMismatch, "checksum"},
      {".sps announcing more entries than it holds", sps_count, FormatError::Corrupt, "announces 100000 entries"},
      {".psv announcing 2^28 files", psv_count, FormatError::Corrupt, "announces 268435456 files"},
      {".psv placing data past its end", psv_offset, FormatError::TooShort, "beyond its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name "x" has no extension, so each file is recognised from its content alone.
    const auto loaded = ReadSave(c.content, "x");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.code(), c.code) << loaded.message();
    EXPECT_NE(loaded.message().find(c.says), std::string::npos) << loaded.message();
  }
}

}  // namespace
}  // namespace tq::formats
