// tq backup --all and tq restore of several files, run as a user runs them: every saver into a folder
// under a name the PC takes, nothing replaced without --yes, several saves restored after one free-
// space check, and a card that fills up leaves the files it has no room for out, untouched.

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
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

// Each test gets its own temporary folder holding the virtual adapter's folder and an output
// folder for backups.
class TqBatch : public ::testing::Test {
 protected:
  // The folders exist before any run, since mkcard writes its image into the adapter folder.
  TqBatch() {
    fs::create_directories(temp.file("adapter"));
    fs::create_directories(temp.file("out"));
  }
  // The arguments are taken by value, so the adapter and workdir options are put in front without
  // touching the caller's list; mkcard runs go through RunTq directly and need neither.
  TqRun Tq(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return RunTq(arguments);
  }
  // The card image inside the adapter folder, which the virtual adapter reads as the card in the
  // port.
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }

  // A ".psu" file in the temporary folder holding one file of `bytes` bytes.
  std::string Ps2SaveFile(const std::string& name, std::size_t bytes) {
    ps2fs::fstest::SaverContents saver;
    saver.name = name;
    // The pattern seed is the size cut to a byte, e.g. 3000 gives 184 and 7000 gives 88, so saves
    // of different sizes hold different bytes.
    saver.files = {{"DATA", ps2fs::fstest::Pattern(bytes, static_cast<std::uint8_t>(bytes))}};
    // The counter gives each save file a fresh name: 0.psu, 1.psu and so on.
    const std::string path = temp.file(std::to_string(files_made_++) + ".psu");
    WriteFileBytes(path, ps2fs::fstest::BuildSaverFile(saver));
    return path;
  }

  TempDir temp;
  int files_made_ = 0;
};

TEST_F(TqBatch, BackupAllWritesEverySaverUnderASafeNameAndReplacesNothingUnasked) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort()}).exit_code, 0);
  // The second name holds ':' and '|'; the test expects both to become '_' in its backup's file
  // name.
  const TqRun restored = Tq({"restore", Ps2SaveFile("BASLUS-20001ONE", 3000), Ps2SaveFile("BESLES-5000:TWO|", 7000)});
  ASSERT_EQ(restored.exit_code, 0) << restored.output;
  const std::string out = temp.file("out");

  const TqRun all = Tq({"backup", "--all", out});
  ASSERT_EQ(all.exit_code, 0) << all.output;
  EXPECT_THAT(all.output, HasSubstr("2 backed up, 0 skipped, 0 left out, 0 failed."));
  const std::string one = out + "/BASLUS-20001ONE.psu";
  const std::string two = out + "/BESLES-5000_TWO_.psu";
  ASSERT_TRUE(fs::exists(one) && fs::exists(two)) << all.output;
  // Each file is what the single backup of that saver writes.
  ASSERT_EQ(Tq({"backup", "2", temp.file("single.psu")}).exit_code, 0);
  EXPECT_EQ(ReadFileBytes(two), ReadFileBytes(temp.file("single.psu")));

  // A one-byte file in place of a backup shows afterwards whether anything replaced it.
  WriteFileBytes(one, Bytes{7});
  const TqRun again = Tq({"backup", "--all", out});
  EXPECT_EQ(again.exit_code, 0) << again.output;
  // The unchanged second backup is skipped too, so skipping depends only on a file of that name
  // being there.
  EXPECT_THAT(again.output, HasSubstr("0 backed up, 2 skipped, 0 left out, 0 failed."));
  EXPECT_THAT(again.output, HasSubstr("is there already (--yes replaces it)"));
  EXPECT_EQ(ReadFileBytes(one), Bytes{7});

  // --yes is placed before the command, as a global option.
  const TqRun replaced = Tq({"--yes", "backup", "--all", out});
  EXPECT_EQ(replaced.exit_code, 0) << replaced.output;
  EXPECT_THAT(replaced.output, HasSubstr("2 backed up"));
  EXPECT_NE(ReadFileBytes(one), Bytes{7});
}

TEST_F(TqBatch, RestoreLeavesOutWhatThePs2CardHasNoRoomForAndRestoresTheRest) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort()}).exit_code, 0);
  const std::string small = Ps2SaveFile("BASLUS-20001SMALL", 2000);
  const std::string huge = Ps2SaveFile("BASLUS-20002HUGE", 9 * 1024 * 1024);
  const std::string last = Ps2SaveFile("BASLUS-20003LAST", 5000);
  const Bytes card_before = ReadFileBytes(CardPort());

  // A missing file and one too large for the card sit between two that fit; the run goes on past
  // both, and the exit code 1 reports what was left out.
  const TqRun run = Tq({"restore", small, huge, temp.file("missing.psu"), last});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("2 restored, 0 skipped, 2 left out, 0 failed."));
  EXPECT_THAT(run.output, HasSubstr("left out: " + huge + ": needs "));
  EXPECT_THAT(run.output, HasSubstr("left out: " + temp.file("missing.psu") + ": there is no such file"));
  const TqRun listed = Tq({"ls"});
  EXPECT_THAT(listed.output, HasSubstr("BASLUS-20001SMALL"));
  EXPECT_THAT(listed.output, HasSubstr("BASLUS-20003LAST"));
  // The huge saver is absent altogether, not written in part.
  EXPECT_THAT(listed.output, Not(HasSubstr("HUGE")));
  EXPECT_THAT(listed.output, HasSubstr("2 savers, "));
}

TEST_F(TqBatch, APs1CardThatFillsUpMidwayTakesWhatFitsWhole) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  std::vector<std::string> files;
  const char* names[] = {"BASLUS-00001AAA", "BASLUS-00002BBB", "BASLUS-00003CCC"};
  for (int i = 0; i < 3; ++i) {
    files.push_back(temp.file(std::string(names[i]) + ".ps1"));
    // Each saver is 6 * 8192 = 49152 bytes, the 6 blocks the message below reports.
    WriteFileBytes(files.back(), ps1::testing::MakeSaverFile(names[i], 6 * 8192, 6, i + 1));
  }
  const TqRun run = Tq({"restore", files[0], files[1], files[2]});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  // After two savers of 6 blocks, 3 of the card's 15 blocks are left, so the third one is left out
  // whole.
  EXPECT_THAT(run.output, HasSubstr("left out: " + files[2] + ": needs 6 blocks, 3 left on the card"));
  EXPECT_THAT(run.output, HasSubstr("2 restored, 0 skipped, 1 left out, 0 failed."));
  const TqRun listed = Tq({"ls"});
  EXPECT_THAT(listed.output, HasSubstr("2 savers, 3 of 15 blocks free."));
}

}  // namespace
}  // namespace tq::testing
