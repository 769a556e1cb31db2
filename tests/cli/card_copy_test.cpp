// tq copy, run as a user runs it: savers go from the PS2 card to the SmartMedia card and back
// through memory and read back byte for byte as the originals' backups; a saver of the same name is
// kept unless the user says yes; a target that would fill up takes the saves that fit, whole, and
// the summary names the others; and a copy stopped by Ctrl-C names what it never started as left out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/cli/psu_without_positions.h"
#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

class TqCopy : public ::testing::Test {
 protected:
  TqCopy() {
    fs::create_directories(temp.file("adapter"));
    EXPECT_EQ(RunTq({"mkcard", "ps2", CardPort()}).exit_code, 0);
    EXPECT_EQ(RunTq({"mkcard", "sm", temp.file("adapter/smartmedia.img"), "--size", "8M"}).exit_code, 0);
    const TqRun formatted = Tq({"--yes", "--medium", "sm", "format"});
    EXPECT_EQ(formatted.exit_code, 0) << formatted.output;
  }
  TqRun Tq(std::vector<std::string> arguments, const std::string& environment = "") const {
    arguments.insert(arguments.begin(),
                     {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return RunTq(arguments, environment);
  }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }

  // A ".psu" file holding an icon.sys and a data file of `bytes` bytes, its contents seeded by `seed`.
  std::string SaveFile(const std::string& name, std::size_t bytes, std::uint8_t seed = 1) {
    ps2fs::fstest::SaverContents saver;
    saver.name = name;
    saver.files = {{"icon.sys", ps2fs::fstest::Pattern(964, seed)},
                   {"DATA", ps2fs::fstest::Pattern(bytes, static_cast<std::uint8_t>(seed + 7))}};
    const std::string path = temp.file("in/" + std::to_string(files_made_++) + ".psu");
    fs::create_directories(temp.file("in"));
    WriteFileBytes(path, ps2fs::fstest::BuildSaverFile(saver));
    return path;
  }
  void Restore(const std::string& medium, const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"--medium", medium, "restore"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const TqRun restored = Tq(arguments);
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
  }
  // Every saver of `medium` backed up into a fresh folder named `folder`.
  std::string BackupAll(const std::string& medium, const std::string& folder) {
    const std::string out = temp.file(folder);
    fs::create_directories(out);
    const TqRun run = Tq({"--medium", medium, "backup", "--all", out});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return out;
  }
  static Bytes Backup(const std::string& folder, const std::string& name) {
    return WithoutCardPositions(ReadFileBytes(folder + "/" + name + ".psu"));
  }

  TempDir temp;
  int files_made_ = 0;
};

TEST_F(TqCopy, EverySaverOfAFullCardArrivesAsItsOwnBackupAndComesBack) {
  std::vector<std::string> files;
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) {
    names.push_back("BASLUS-2" + std::to_string(1000 + i) + "MANY");
    files.push_back(SaveFile(names.back(), 500 + 4100 * static_cast<std::size_t>(i), static_cast<std::uint8_t>(i)));
  }
  Restore("ps2", files);
  const std::string originals = BackupAll("ps2", "originals");

  const TqRun copied = Tq({"copy", "--from", "ps2", "--to", "sm"});
  ASSERT_EQ(copied.exit_code, 0) << copied.output;
  EXPECT_THAT(copied.output, HasSubstr("24 copied, 0 skipped, 0 left out, 0 failed."));
  const std::string on_sm = BackupAll("sm", "on-sm");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(Backup(originals, name).empty());
    EXPECT_TRUE(Backup(on_sm, name) == Backup(originals, name));
  }

  // Back onto an emptied PS2 card: only the two savers named, and a name the card does not hold
  // is reported as left out.
  ASSERT_EQ(Tq({"--yes", "format"}).exit_code, 0);
  const TqRun back = Tq({"copy", "--from", "sm", "--to", "ps2", names[3], names[17], "BASLUS-99999NONE"});
  EXPECT_EQ(back.exit_code, 1) << back.output;
  EXPECT_THAT(back.output, HasSubstr("2 copied, 0 skipped, 1 left out, 0 failed."));
  EXPECT_THAT(back.output, HasSubstr("left out: BASLUS-99999NONE: there is no saver of that name on the SmartMedia card"));
  const std::string back_on_ps2 = BackupAll("ps2", "back");
  EXPECT_TRUE(Backup(back_on_ps2, names[3]) == Backup(originals, names[3]));
  EXPECT_TRUE(Backup(back_on_ps2, names[17]) == Backup(originals, names[17]));
  EXPECT_THAT(Tq({"ls"}).output, HasSubstr("2 savers, "));
}

TEST_F(TqCopy, ASaverOfTheSameNameIsKeptUnlessTheAnswerIsYes) {
  Restore("ps2", {SaveFile("BASLUS-20001SAME", 6000, 1), SaveFile("BASLUS-20002OTHER", 3000, 2)});
  Restore("sm", {SaveFile("BASLUS-20001SAME", 9000, 9)});
  const std::string before = BackupAll("sm", "before");
  const std::string originals = BackupAll("ps2", "originals");

  const TqRun kept = Tq({"copy", "--from", "ps2", "--to", "sm"});
  EXPECT_EQ(kept.exit_code, 0) << kept.output;
  EXPECT_THAT(kept.output, HasSubstr("Do you want to overwrite it ?"));
  EXPECT_THAT(kept.output, HasSubstr("skipped: BASLUS-20001SAME: the saver of that name on the SmartMedia card was kept"));
  EXPECT_THAT(kept.output, HasSubstr("1 copied, 1 skipped, 0 left out, 0 failed."));
  std::string after = BackupAll("sm", "after-no");
  EXPECT_TRUE(Backup(after, "BASLUS-20001SAME") == Backup(before, "BASLUS-20001SAME"));
  EXPECT_TRUE(Backup(after, "BASLUS-20002OTHER") == Backup(originals, "BASLUS-20002OTHER"));

  const TqRun replaced = Tq({"--yes", "copy", "--from", "ps2", "--to", "sm", "BASLUS-20001SAME"});
  EXPECT_EQ(replaced.exit_code, 0) << replaced.output;
  EXPECT_THAT(replaced.output, HasSubstr("1 copied, 0 skipped, 0 left out, 0 failed."));
  after = BackupAll("sm", "after-yes");
  EXPECT_TRUE(Backup(after, "BASLUS-20001SAME") == Backup(originals, "BASLUS-20001SAME"));
  EXPECT_THAT(Tq({"--medium", "sm", "ls"}).output, HasSubstr("2 savers, "));
}

TEST_F(TqCopy, ATargetThatWouldFillUpTakesWhatFitsWholeAndNamesTheRest) {
  // 8 MB cards: the SmartMedia card holds 5 MB already, so of three 2 MB savers only one fits.
  Restore("sm", {SaveFile("BASLUS-20009BIG", 5 * 1024 * 1024, 9)});
  Restore("ps2", {SaveFile("BASLUS-20001FIRST", 2 * 1024 * 1024, 1), SaveFile("BASLUS-20002SECOND", 2 * 1024 * 1024, 2),
                  SaveFile("BASLUS-20003SMALL", 20000, 3)});
  const std::string originals = BackupAll("ps2", "originals");

  const TqRun run = Tq({"copy", "--from", "ps2", "--to", "sm"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("2 copied, 0 skipped, 1 left out, 0 failed."));
  EXPECT_THAT(run.output, HasSubstr("left out: BASLUS-20002SECOND: needs "));
  const TqRun listed = Tq({"--medium", "sm", "ls"});
  EXPECT_THAT(listed.output, HasSubstr("3 savers, "));
  EXPECT_THAT(listed.output, Not(HasSubstr("SECOND")));
  const std::string on_sm = BackupAll("sm", "on-sm");
  EXPECT_TRUE(Backup(on_sm, "BASLUS-20001FIRST") == Backup(originals, "BASLUS-20001FIRST"));
  EXPECT_TRUE(Backup(on_sm, "BASLUS-20003SMALL") == Backup(originals, "BASLUS-20003SMALL"));
}

// Ctrl-C at points spread over the copy. Stopped before the first write, the copy says so and the
// target is untouched; stopped later, a saver it had not begun is left out for the stop, never
// called failed, and every saver is accounted for once.
TEST_F(TqCopy, ACopyStoppedByCtrlCLeavesOutTheSaversItNeverStarted) {
  const std::vector<std::string> names = {"BASLUS-20001ONE", "BASLUS-20002TWO", "BASLUS-20003THREE", "BASLUS-20004FOUR"};
  std::vector<std::string> files;
  for (std::size_t i = 0; i < names.size(); ++i) {
    files.push_back(SaveFile(names[i], 20000 + 7000 * i, static_cast<std::uint8_t>(i + 1)));
  }
  Restore("ps2", files);
  const std::string smart_media = temp.file("adapter/smartmedia.img");
  const Bytes empty_smart_media = ReadFileBytes(smart_media);

  const TqRun whole = Tq({"--stats", "copy", "--from", "ps2", "--to", "sm"});
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  std::smatch match;
  const std::regex stats("link: ([0-9]+) packets, ([0-9]+) reads \\([0-9]+ bytes\\), ([0-9]+) writes");
  ASSERT_TRUE(std::regex_search(whole.output, match, stats)) << whole.output;
  const std::int64_t transfers = std::stoll(match[1]) + std::stoll(match[2]) + std::stoll(match[3]);

  constexpr int kPoints = 24;
  int stopped_before_any_write = 0;
  int left_out_for_the_stop = 0;
  for (int i = 0; i < kPoints; ++i) {
    const std::int64_t at = 1 + transfers * i / kPoints;
    SCOPED_TRACE("SIGINT with transfer " + std::to_string(at) + " of " + std::to_string(transfers));
    WriteFileBytes(smart_media, empty_smart_media);
    const TqRun run = Tq({"copy", "--from", "ps2", "--to", "sm"}, "TQ_VIRTUAL_INTERRUPT_AT=" + std::to_string(at));
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 128 + 2) << run.output;
    if (run.output.find(" copied, ") == std::string::npos) {
      ++stopped_before_any_write;
      EXPECT_EQ(run.exit_code, 128 + 2) << run.output;
      EXPECT_TRUE(ReadFileBytes(smart_media) == empty_smart_media) << "the target was written";
      continue;
    }
    int failed = 0;
    for (const std::string& name : names) {
      int accounted = 0;
      for (const std::string outcome : {"copied: ", "left out: ", "failed: "}) {
        if (run.output.find(outcome + name) == std::string::npos) continue;
        ++accounted;
        failed += outcome == "failed: ";
      }
      EXPECT_EQ(accounted, 1) << name << " in\n" << run.output;
      left_out_for_the_stop +=
          run.output.find("left out: " + name + ": the copy was stopped before it was written") != std::string::npos;
    }
    EXPECT_LE(failed, 1) << "only the saver being written when the stop came may have failed:\n" << run.output;
  }
  // The points reach both sides of the first write, and savers still to go after it.
  EXPECT_GT(stopped_before_any_write, 0);
  EXPECT_GT(left_out_for_the_stop, 0);
}

TEST_F(TqCopy, PS1AndPs2MediaAreNotMixedAndTheSameMediumIsRefused) {
  const TqRun ps1 = Tq({"copy", "--from", "ps1", "--to", "ps2"});
  EXPECT_EQ(ps1.exit_code, 2);
  EXPECT_THAT(ps1.output, HasSubstr("PS1 saves are copied between PS1 cards only"));
  const TqRun same = Tq({"copy", "--from", "sm", "--to", "sm"});
  EXPECT_EQ(same.exit_code, 2);
  fs::remove(CardPort());
  const TqRun missing = Tq({"copy", "--from", "sm", "--to", "ps2"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_THAT(missing.output, HasSubstr("there is no PS2 card in the card port"));
}

}  // namespace
}  // namespace tq::testing
