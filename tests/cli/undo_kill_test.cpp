// tq killed (SIGKILL: no handler runs) in the middle of card writes that undo is about: an undo
// killed at any transfer of its writes is completed by running it again, the card then byte for byte
// as before the command it takes back; and a command killed in the middle of its writes leaves no
// undo of the command before it, which would now be put back over a card it no longer describes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/kill_points.h"
#include "tests/cli/tq_runner.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

constexpr int kKilledByTheShell = 128 + 9;

bool WasKilled(const TqRun& run) { return run.exit_code == -1 || run.exit_code == kKilledByTheShell; }

// The 528-byte page records in which two card images differ (PS1: 128-byte frames), for a message.
std::string DifferingPages(const Bytes& a, const Bytes& b, std::size_t record) {
  std::string pages;
  for (std::size_t at = 0; at < std::min(a.size(), b.size()); at += record) {
    if (!std::equal(a.begin() + at, a.begin() + std::min(a.size(), at + record), b.begin() + at)) {
      pages += " " + std::to_string(at / record);
      if (pages.size() > 200) return pages + " ...";
    }
  }
  return pages;
}

struct KilledUndoCase {
  const char* medium;
  const char* action;  // what the undo takes back: "delete" or "replace"
};
void PrintTo(const KilledUndoCase& c, std::ostream* out) { *out << c.medium << ' ' << c.action; }

class TqUndoKilled : public ::testing::TestWithParam<KilledUndoCase> {
 protected:
  TqUndoKilled() { fs::create_directories(temp.file("adapter")); }
  TqRun Tq(std::vector<std::string> arguments, const std::string& environment = "") const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return RunTq(arguments, environment);
  }
  std::string CardFile(const std::string& medium) const {
    return temp.file(medium == "sm" ? "adapter/smartmedia.img" : "adapter/card-port.img");
  }
  std::string UndoFile() const { return temp.file("work/last-write.undo"); }
  std::string SaveFile(const std::string& medium, const std::string& name, std::uint8_t seed) {
    const std::string path = temp.file(name + std::to_string(seed) + (medium == "ps1" ? ".ps1" : ".psu"));
    if (medium == "ps1") {
      WriteFileBytes(path, ps1::testing::MakeSaverFile(name, 3 * 8192, 3, seed));
    } else {
      ps2fs::fstest::SaverContents saver;
      saver.name = name;
      saver.files = {{"icon.sys", ps2fs::fstest::Pattern(964, seed)}, {"DATA", ps2fs::fstest::Pattern(30000, seed)}};
      WriteFileBytes(path, ps2fs::fstest::BuildSaverFile(saver));
    }
    return path;
  }
  // A card of `medium` holding three savers.
  void MakeCard(const std::string& medium) {
    if (medium == "sm") {
      ASSERT_EQ(RunTq({"mkcard", "sm", CardFile("sm"), "--size", "8M"}).exit_code, 0);
      ASSERT_EQ(Tq({"--yes", "--medium", "sm", "format"}).exit_code, 0);
    } else {
      ASSERT_EQ(RunTq({"mkcard", medium, CardFile(medium)}).exit_code, 0);
    }
    const TqRun restored = Tq({"--medium", medium, "restore", SaveFile(medium, "BASLUS-20001A", 1),
                               SaveFile(medium, "BASLUS-20002B", 2), SaveFile(medium, "BASLUS-20003C", 3)});
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
  }

  TempDir temp;
};

TEST_P(TqUndoKilled, RunAgainAfterAKillAtAnyWriteItCompletes) {
  const KilledUndoCase& c = GetParam();
  const std::string medium = c.medium;
  MakeCard(medium);
  const Bytes before = ReadFileBytes(CardFile(medium));
  const std::string action = c.action;
  const TqRun changed = action == "delete"
                            ? Tq({"--yes", "--medium", medium, "delete", "BASLUS-20002B"})
                            : Tq({"--yes", "--medium", medium, "restore", SaveFile(medium, "BASLUS-20002B", 9)});
  ASSERT_EQ(changed.exit_code, 0) << changed.output;
  const Bytes after = ReadFileBytes(CardFile(medium));
  const Bytes undo_file = ReadFileBytes(UndoFile());
  ASSERT_FALSE(after == before);

  // Made whole once, the undo shows where its writes lie.
  const std::string trace = temp.file("undo.trace");
  const TqRun whole = Tq({"--yes", "undo"}, "TQ_TRACE=" + ShellQuote(trace));
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  ASSERT_TRUE(ReadFileBytes(CardFile(medium)) == before);
  const WritePhase phase = WritePhaseOfTrace(trace);
  const std::vector<std::int64_t> points = KillPointsOf(phase);
  ASSERT_GE(points.size(), std::min<std::size_t>(8, kMostKillPoints));

  int cut_in_the_middle = 0;
  for (const std::int64_t at : points) {
    SCOPED_TRACE("undo killed at transfer " + std::to_string(at) + " of " + std::to_string(phase.transfers));
    WriteFileBytes(CardFile(medium), after);
    WriteFileBytes(UndoFile(), undo_file);
    const TqRun killed = Tq({"--yes", "undo"}, "TQ_VIRTUAL_KILL_AT=" + std::to_string(at));
    ASSERT_TRUE(WasKilled(killed)) << killed.output;
    const Bytes left = ReadFileBytes(CardFile(medium));
    if (left != after && left != before) ++cut_in_the_middle;
    if (!fs::exists(UndoFile())) {
      // Killed after the undo was complete: its file goes last.
      EXPECT_TRUE(left == before);
      continue;
    }

    const TqRun again = Tq({"--yes", "undo"});
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_THAT(again.output, HasSubstr("Undone: "));
    const Bytes undone = ReadFileBytes(CardFile(medium));
    ASSERT_TRUE(undone == before) << "the card is not as it was before the " << action << "; pages differ:"
                                  << DifferingPages(undone, before, medium == "ps1" ? 128 : 528);
    EXPECT_FALSE(fs::exists(UndoFile()));
  }
  // The sweep reached undos cut with some units back and others not.
  EXPECT_GT(cut_in_the_middle, 0);
}

INSTANTIATE_TEST_SUITE_P(Cards, TqUndoKilled,
                         ::testing::Values(KilledUndoCase{"ps2", "delete"}, KilledUndoCase{"ps2", "replace"},
                                           KilledUndoCase{"sm", "delete"}, KilledUndoCase{"ps1", "replace"}),
                         [](const auto& info) { return std::string(info.param.medium) + "_" + info.param.action; });

// A delete killed part way: the restore before it can no longer be taken back (its undo describes a
// card the delete has begun to change), and tq says there is nothing to undo rather than putting
// the restore's blocks back beside half a delete. A delete run whole afterwards is undone as usual.
TEST_F(TqUndoKilled, ACommandKilledInItsWritesLeavesNoUndoOfTheOneBefore) {
  MakeCard("ps2");
  ASSERT_TRUE(fs::exists(UndoFile())) << "the restore keeps its undo";
  const Bytes restored = ReadFileBytes(CardFile("ps2"));
  const Bytes restore_undo = ReadFileBytes(UndoFile());

  const std::string trace = temp.file("delete.trace");
  ASSERT_EQ(Tq({"--yes", "delete", "BASLUS-20001A"}, "TQ_TRACE=" + ShellQuote(trace)).exit_code, 0);
  const WritePhase phase = WritePhaseOfTrace(trace);
  ASSERT_GT(phase.first_change, 0);

  for (const std::int64_t at : {phase.first_change + 1, (phase.first_change + phase.last_change) / 2, phase.last_change}) {
    SCOPED_TRACE("delete killed at transfer " + std::to_string(at));
    WriteFileBytes(CardFile("ps2"), restored);
    WriteFileBytes(UndoFile(), restore_undo);
    ASSERT_TRUE(WasKilled(Tq({"--yes", "delete", "BASLUS-20001A"}, "TQ_VIRTUAL_KILL_AT=" + std::to_string(at))));
    const Bytes left = ReadFileBytes(CardFile("ps2"));
    ASSERT_FALSE(left == restored) << "the kill came after the delete's first write";

    const TqRun undo = Tq({"--yes", "undo"});
    EXPECT_EQ(undo.exit_code, 1) << undo.output;
    EXPECT_THAT(undo.output, HasSubstr("there is no write to undo"));
    EXPECT_TRUE(ReadFileBytes(CardFile("ps2")) == left);
  }
}

}  // namespace
}  // namespace tq::testing
