// What a backup's file name asks for is what is written: a raw PS1 save for ".srm", ".bin" and a name
// without extension (the 8192-byte blocks alone, no 128-byte header), and such a file restores under
// the name typed; an extension that names no format this program writes is refused before anything is
// written, with the extensions it does write.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/tq_runner.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr std::uintmax_t kPs1Block = 8192;
constexpr std::uintmax_t kPs1HeaderBytes = 128;

class SaveFileNames : public ::testing::Test {
 protected:
  SaveFileNames() { fs::create_directories(temp.file("adapter")); }
  TqRun Tq(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work"), "--yes"});
    return RunTq(arguments);
  }
  // A card of `medium` holding one save of two blocks (PS1) or a few clusters (PS2).
  void CardWithOneSave(const std::string& medium) {
    ASSERT_EQ(RunTq({"mkcard", medium, temp.file("adapter/card-port.img")}).exit_code, 0);
    const std::string file = temp.file(medium == "ps1" ? "in.ps1" : "in.psu");
    if (medium == "ps1") {
      auto save = ps1::testing::MakeSaverFile("BESLES-00001RAW", 2 * kPs1Block, 2, 3);
      // A save's first block begins with its icon header, "SC".
      save[kPs1HeaderBytes] = 'S';
      save[kPs1HeaderBytes + 1] = 'C';
      WriteFileBytes(file, save);
    } else {
      WriteFileBytes(file, ps2fs::fstest::BuildSaverFile({"BASLUS-20001NAMES", {{"icon.sys", ps2fs::fstest::Pattern(964, 1)}}}));
    }
    ASSERT_EQ(Tq({"restore", file}).exit_code, 0);
  }
  TempDir temp;
};

struct WrittenCase {
  const char* name;       // the file name given to the backup
  std::uintmax_t bytes;   // what the file holds
};

class Ps1BackupNames : public SaveFileNames, public ::testing::WithParamInterface<WrittenCase> {};

TEST_P(Ps1BackupNames, WriteTheFormatTheNameAsksForAndRestore) {
  const WrittenCase& c = GetParam();
  CardWithOneSave("ps1");
  const std::string file = temp.file(c.name);
  const TqRun backup = Tq({"backup", "1", file});
  ASSERT_EQ(backup.exit_code, 0) << backup.output;
  ASSERT_TRUE(fs::exists(file)) << "the backup went elsewhere than the name given";
  EXPECT_EQ(fs::file_size(file), c.bytes);
  EXPECT_FALSE(fs::exists(file + ".ps1"));

  ASSERT_EQ(Tq({"delete", "1"}).exit_code, 0);
  const TqRun restore = Tq({"restore", file});
  EXPECT_EQ(restore.exit_code, 0) << restore.output;
  EXPECT_THAT(Tq({"ls"}).output, HasSubstr("1 savers"));
}

INSTANTIATE_TEST_SUITE_P(Names, Ps1BackupNames,
                         ::testing::Values(WrittenCase{"save.ps1", kPs1HeaderBytes + 2 * kPs1Block},
                                           WrittenCase{"save.srm", 2 * kPs1Block}, WrittenCase{"save.bin", 2 * kPs1Block},
                                           WrittenCase{"save.BIN", 2 * kPs1Block}, WrittenCase{"rawsave", 2 * kPs1Block}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) ch = ch == '.' ? '_' : ch;
                           return name;
                         });

struct RefusedCase {
  const char* medium;
  const char* name;
  const char* listed;  // a part of the list of extensions the message gives
};

class UnknownExtensions : public SaveFileNames, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(UnknownExtensions, AreRefusedAndNothingIsWritten) {
  const RefusedCase& c = GetParam();
  CardWithOneSave(c.medium);
  const std::string file = temp.file(c.name);
  const TqRun backup = Tq({"backup", "1", file});
  EXPECT_EQ(backup.exit_code, 1) << backup.output;
  EXPECT_THAT(backup.output, HasSubstr("names no"));
  EXPECT_THAT(backup.output, HasSubstr(c.listed));
  EXPECT_FALSE(fs::exists(file));
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(c.name)) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Names, UnknownExtensions,
                         ::testing::Values(RefusedCase{"ps1", "x.xyz", ".ps1, .mcs, .psv, .srm, .bin, none"},
                                           RefusedCase{"ps2", "x.xyz", ".psu, .psd"},
                                           RefusedCase{"ps2", "x.ps1", ".max, .pws, .cbs"},
                                           RefusedCase{"ps1", "x.psu", ".mcb, .mcx"}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.medium) + "_" + info.param.name;
                           for (char& ch : name) ch = ch == '.' ? '_' : ch;
                           return name;
                         });

}  // namespace
}  // namespace tq::testing
