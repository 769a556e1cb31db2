// The time stamps a restored save gets, format by format: a format that carries them brings them onto
// the card as they are; a ".max" (which carries none) and entries some tools write with all-zero
// stamps get the save file's own modification time in the console's time zone (Japan, UTC + 9), never
// a stamp of day 0, month 0.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <array>
#include <filesystem>

#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Stamp = std::array<std::uint8_t, 8>;

// The stamps BuildSaverFile gives every entry.
constexpr Stamp kCreated = {0, 7, 6, 5, 4, 3, 0xE9, 0x07};
constexpr Stamp kModified = {0, 12, 11, 10, 9, 8, 0xE9, 0x07};
// 2024-05-06 07:08:09 UTC, the save file's modification time, is 16:08:09 in Japan.
constexpr std::time_t kFileTime = 1714979289;
constexpr Stamp kFileTimeInJapan = {0, 9, 8, 16, 6, 5, 0xE8, 0x07};

struct EntryStamps {
  std::string name;
  Stamp created;
  Stamp modified;
};

// The saver's and its files' stamps in a ".psu" ("." and ".." left out).
std::vector<EntryStamps> StampsOf(const Bytes& psu) {
  std::vector<EntryStamps> entries;
  const auto le32 = [&](std::size_t at) {
    return std::uint32_t{psu.at(at)} | psu.at(at + 1) << 8 | psu.at(at + 2) << 16 | std::uint32_t{psu.at(at + 3)} << 24;
  };
  const std::uint32_t count = psu.size() >= 512 ? le32(4) : 0;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i <= count && at + 512 <= psu.size(); ++i) {
    EntryStamps entry;
    entry.name = reinterpret_cast<const char*>(psu.data() + at + 64);
    std::copy_n(psu.begin() + static_cast<std::ptrdiff_t>(at + 8), 8, entry.created.begin());
    std::copy_n(psu.begin() + static_cast<std::ptrdiff_t>(at + 24), 8, entry.modified.begin());
    if (entry.name != "." && entry.name != "..") entries.push_back(entry);
    const bool file = i > 0 && (psu.at(at) & 0x10) != 0;
    at += 512 + (file ? (le32(at + 4) + 1023) / 1024 * 1024 : 0);
  }
  return entries;
}

struct DatesCase {
  const char* extension;
  bool undated_source;  // the save on the card, and so the file, carries all-zero stamps
  bool file_time;       // the restored entries get the file's time, else the stamps the save carried
};

class RestoredDates : public ::testing::TestWithParam<DatesCase> {
 protected:
  RestoredDates() { fs::create_directories(temp.file("adapter")); }
  TqRun Tq(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work"), "--yes"});
    return RunTq(arguments);
  }
  TempDir temp;
};

TEST_P(RestoredDates, EveryEntryGetsASaneStamp) {
  const DatesCase& c = GetParam();
  ASSERT_EQ(RunTq({"mkcard", "ps2", temp.file("adapter/card-port.img")}).exit_code, 0);
  Bytes psu = ps2fs::fstest::BuildSaverFile(
      {"BASLUS-20001DATES", {{"icon.sys", ps2fs::fstest::Pattern(964, 1)}, {"DATA", ps2fs::fstest::Pattern(3000, 2)}}});
  if (c.undated_source) {
    // Every entry's stamps zeroed, as some tools leave them.
    for (std::size_t at : {std::size_t{0}, std::size_t{512}, std::size_t{1024}, std::size_t{1536}, std::size_t{3072}}) {
      std::fill_n(psu.begin() + static_cast<std::ptrdiff_t>(at + 8), 8, 0);
      std::fill_n(psu.begin() + static_cast<std::ptrdiff_t>(at + 24), 8, 0);
    }
  }
  WriteFileBytes(temp.file("original.psu"), psu);
  ASSERT_EQ(Tq({"restore", temp.file("original.psu")}).exit_code, 0);
  const std::string file = temp.file(std::string("save") + c.extension);
  const TqRun written = Tq({"backup", "BASLUS-20001DATES", file});
  ASSERT_EQ(written.exit_code, 0) << written.output;
  const utimbuf times{kFileTime, kFileTime};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);

  ASSERT_EQ(Tq({"delete", "BASLUS-20001DATES"}).exit_code, 0);
  const TqRun restored = Tq({"restore", file});
  ASSERT_EQ(restored.exit_code, 0) << restored.output;
  ASSERT_EQ(Tq({"backup", "BASLUS-20001DATES", temp.file("back.psu")}).exit_code, 0);

  const auto entries = StampsOf(ReadFileBytes(temp.file("back.psu")));
  ASSERT_EQ(entries.size(), 3u);
  for (const EntryStamps& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.created, c.file_time ? kFileTimeInJapan : kCreated);
    EXPECT_EQ(entry.modified, c.file_time ? kFileTimeInJapan : kModified);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RestoredDates,
    ::testing::Values(DatesCase{".psu", false, false}, DatesCase{".psv", false, false}, DatesCase{".cbs", false, false},
                      DatesCase{".sps", false, false}, DatesCase{".xps", false, false}, DatesCase{".max", false, true},
                      DatesCase{".pws", false, true}, DatesCase{".cbs", true, true}, DatesCase{".sps", true, true},
                      DatesCase{".psv", true, true}),
    [](const auto& info) {
      return std::string(info.param.extension + 1) + (info.param.undated_source ? "_Undated" : "");
    });

}  // namespace
}  // namespace tq::testing
