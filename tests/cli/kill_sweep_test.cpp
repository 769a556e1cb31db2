// tq, a real process, killed with SIGKILL (a crash or a power cut of the PC: no handler runs) at
// every transfer of a command's card writes, or at points spread evenly over them: a restore of a new
// save that grows the root folder by a cluster, a delete, a replace, and a copy onto a SmartMedia
// card. Each card a kill leaves is judged
//   - by the independent image check of the tests, as a console finds the card once it has taken it
//     in (an interrupted block rewrite finished or dropped): nothing but an empty cluster past the
//     root's length (the one moment between the root's FAT link and its new length) is allowed;
//   - by `tq check`: sound, or damaged only in ways `--repair` mends;
//   - by a backup of every save: every save the command does not touch exactly as it was, the one it
//     changes old or new (a replaced save never absent), and no save more;
// and then by a second write of the same kind on that card, after which the independent check finds
// no fault at all (a cross-linked cluster shows there) and the saves are what that write makes them;
// a repair then leaves a card the independent check passes whole.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/kill_points.h"
#include "tests/cli/psu_without_positions.h"
#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ps2_image_check.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;

constexpr int kKilledByTheShell = 128 + 9;
constexpr int kExitDamaged = 3;
// The sweep over a command's writes takes at most this many kill points.
#ifdef TQ_SANITIZED_BUILD
constexpr std::int64_t kSweepPoints = 12;
#else
constexpr std::int64_t kSweepPoints = 200;
#endif

// What a save may be after a kill, and after the second write: bits of these.
enum : int { kOriginal = 1, kWhole = 2, kAbsent = 4 };

struct SaveRule {
  const char* name;
  int after_kill;
  int after_second;
};

struct SweptCommand {
  const char* name;
  const char* medium;  // the card written: "ps2" or "sm"
  std::vector<std::string> command;
  std::vector<std::string> second;  // the second write of the same kind
  std::vector<SaveRule> changed;    // every other save must stay as it was
};
// ctest lists a case by its name, not its bytes.
void PrintTo(const SweptCommand& command, std::ostream* out) { *out << command.name; }

// An 8 MB PS2 card with four saves (the root's three clusters full: a fifth save needs a fourth),
// and a SmartMedia card of 8 MB with three (two more need a new root cluster).
const char* const kPs2Saves[] = {"BASLUS-20001ONE", "BASLUS-20002TWO", "BASLUS-20003THREE", "BASLUS-20004FOUR"};
const char* const kSmSaves[] = {"BASLUS-20011ELEVEN", "BASLUS-20012TWELVE", "BASLUS-20013THIRTEEN"};

Bytes SaveBytes(const std::string& name, std::size_t data_bytes, std::uint8_t seed) {
  return BuildSaverFile({name, {{"icon.sys", Pattern(964, seed)}, {"DATA", Pattern(data_bytes, seed + 1)}}});
}

class TqKillSweep : public ::testing::TestWithParam<SweptCommand> {
 protected:
  static void SetUpTestSuite() {
    suite_ = std::make_unique<TempDir>();
    const auto file = [](const std::string& name) { return suite_->file(name); };
    fs::create_directories(file("adapter"));
    ASSERT_EQ(RunTq({"mkcard", "ps2", file("adapter/card-port.img")}).exit_code, 0);
    ASSERT_EQ(RunTq({"mkcard", "sm", file("adapter/smartmedia.img"), "--size", "8M"}).exit_code, 0);
    const auto tq = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(), {"--adapter", "virtual:" + file("adapter"), "--workdir", file("work"), "--yes"});
      const TqRun run = RunTq(arguments);
      EXPECT_EQ(run.exit_code, 0) << run.output;
    };
    tq({"--medium", "sm", "format"});
    std::vector<std::string> restore = {"--medium", "ps2", "restore"};
    const std::size_t ps2_sizes[] = {5000, 21000, 9000, 43000};
    for (int i = 0; i < 4; ++i) {
      restore.push_back(file(std::string(kPs2Saves[i]) + ".psu"));
      WriteFileBytes(restore.back(), SaveBytes(kPs2Saves[i], ps2_sizes[i], static_cast<std::uint8_t>(10 * i)));
    }
    tq(restore);
    restore = {"--medium", "sm", "restore"};
    for (int i = 0; i < 3; ++i) {
      restore.push_back(file(std::string(kSmSaves[i]) + ".psu"));
      WriteFileBytes(restore.back(), SaveBytes(kSmSaves[i], 7000 + 6000 * static_cast<std::size_t>(i),
                                               static_cast<std::uint8_t>(100 + 10 * i)));
    }
    tq(restore);
    WriteFileBytes(file("new.psu"), SaveBytes("BASLUS-20005NEW", 37000, 200));
    WriteFileBytes(file("replacing.psu"), SaveBytes(kPs2Saves[1], 30000, 210));
    fs::copy_file(file("adapter/card-port.img"), file("ps2.img"));
    fs::copy_file(file("adapter/smartmedia.img"), file("sm.img"));
  }
  static void TearDownTestSuite() { suite_.reset(); }

  TqKillSweep() { fs::create_directories(temp.file("adapter")); }

  std::string Card(const std::string& medium) const {
    return temp.file(medium == "sm" ? "adapter/smartmedia.img" : "adapter/card-port.img");
  }
  void PutStartingCards() const {
    fs::copy_file(suite_->file("ps2.img"), Card("ps2"), fs::copy_options::overwrite_existing);
    fs::copy_file(suite_->file("sm.img"), Card("sm"), fs::copy_options::overwrite_existing);
  }
  TqRun Tq(const std::vector<std::string>& arguments, const std::string& environment = "") const {
    std::vector<std::string> all = {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work"), "--yes"};
    for (const std::string& argument : arguments) {
      all.push_back(argument.starts_with("{suite}/") ? suite_->file(argument.substr(8)) : argument);
    }
    return RunTq(all, environment);
  }
  // Every save of the medium, backed up and stripped of its card positions, by name.
  std::map<std::string, Bytes> Saves(const std::string& medium) {
    const std::string out = temp.file("saves-" + std::to_string(backups_++));
    fs::create_directories(out);
    const TqRun run = Tq({"--medium", medium, "backup", "--all", out});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::map<std::string, Bytes> saves;
    for (const auto& entry : fs::directory_iterator(out)) {
      saves[entry.path().stem().string()] = WithoutCardPositions(ReadFileBytes(entry.path().string()));
    }
    fs::remove_all(out);
    return saves;
  }
  // Problems the independent check finds on the medium's card as a console takes it in; `allowed`
  // problems (a substring of them) are left out.
  std::vector<std::string> IndependentProblems(const std::string& medium, const std::string& allowed = "") const {
    std::vector<std::string> problems;
    const ImageSpare spare = medium == "sm" ? ImageSpare::Untouched : ImageSpare::Ps2Ecc;
    for (const std::string& problem : CheckPs2ImageAsInserted(ReadFileBytes(Card(medium)), spare).report.problems) {
      if (allowed.empty() || problem.find(allowed) == std::string::npos) problems.push_back(problem);
    }
    return problems;
  }
  // Each save as `rule` says it may be, by the bits of the saves' states.
  void ExpectSaves(const std::map<std::string, Bytes>& now, const SweptCommand& command, bool after_second) const {
    std::set<std::string> expected_names;
    for (const auto& [name, bytes] : original_) expected_names.insert(name);
    for (const SaveRule& rule : command.changed) expected_names.insert(rule.name);
    for (const auto& [name, bytes] : now) EXPECT_TRUE(expected_names.count(name)) << "a save no command made: " << name;
    for (const std::string& name : expected_names) {
      int allowed = kOriginal;
      for (const SaveRule& rule : command.changed) {
        if (name == rule.name) allowed = after_second ? rule.after_second : rule.after_kill;
      }
      const auto found = now.find(name);
      int state = kAbsent;
      if (found != now.end()) {
        const auto original = original_.find(name);
        const auto whole = whole_.find(name);
        if (original != original_.end() && found->second == original->second) state = kOriginal;
        else if (whole != whole_.end() && found->second == whole->second) state = kWhole;
        else state = 0;
      }
      EXPECT_TRUE((state & allowed) != 0) << name << (state == kAbsent ? " is missing" : state == 0 ? " holds neither its old nor its new contents" : " is in a state not allowed here");
    }
  }

  static std::unique_ptr<TempDir> suite_;
  TempDir temp;
  int backups_ = 0;
  std::map<std::string, Bytes> original_;  // the written medium's saves before the command
  std::map<std::string, Bytes> whole_;     // and after it, run whole
};

std::unique_ptr<TempDir> TqKillSweep::suite_;

TEST_P(TqKillSweep, EveryKillLeavesOldOrNewAndTheNextWriteLinksNothingTwice) {
  const SweptCommand& c = GetParam();
  const std::string medium = c.medium;
  const std::string trace = temp.file("whole.trace");
  PutStartingCards();
  original_ = Saves(medium);
  ASSERT_FALSE(original_.empty());
  const TqRun whole = Tq(c.command, "TQ_TRACE=" + ShellQuote(trace));
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  whole_ = Saves(medium);
  const WritePhase phase = WritePhaseOfTrace(trace);
  const std::vector<std::int64_t> points = KillPointsOf(phase, kSweepPoints);
  ASSERT_GE(static_cast<std::int64_t>(points.size()), std::min<std::int64_t>(kSweepPoints, 100));
  // The copy writes only the SmartMedia card; its source is read alone.
  const Bytes untouched_ps2 = ReadFileBytes(suite_->file("ps2.img"));

  const std::string long_chain = "its chain continues after the end of its entries";
  int cut_states = 0;
  int long_chains = 0;
  for (const std::int64_t at : points) {
    SCOPED_TRACE("killed at transfer " + std::to_string(at) + " of " + std::to_string(phase.transfers));
    PutStartingCards();
    fs::remove_all(temp.file("work"));
    const TqRun killed = Tq(c.command, "TQ_VIRTUAL_KILL_AT=" + std::to_string(at));
    ASSERT_TRUE(killed.exit_code == -1 || killed.exit_code == kKilledByTheShell) << killed.output;
    if (medium == "sm") {
      EXPECT_TRUE(ReadFileBytes(Card("ps2")) == untouched_ps2);
    }

    const auto problems = IndependentProblems(medium, long_chain);
    EXPECT_THAT(problems, ::testing::IsEmpty());
    if (!IndependentProblems(medium).empty()) ++long_chains;
    const TqRun checked = Tq({"--medium", medium, "check"});
    EXPECT_TRUE(checked.exit_code == 0 || checked.exit_code == kExitDamaged) << checked.output;
    if (checked.exit_code == kExitDamaged) ++cut_states;
    EXPECT_THAT(checked.output, ::testing::Not(::testing::HasSubstr("cross")));
    ExpectSaves(Saves(medium), c, false);

    const TqRun second = Tq(c.second);
    EXPECT_EQ(second.exit_code, 0) << second.output;
    EXPECT_THAT(IndependentProblems(medium, long_chain), ::testing::IsEmpty()) << "after the second write";
    ExpectSaves(Saves(medium), c, true);

    const TqRun repaired = Tq({"--medium", medium, "check", "--repair"});
    EXPECT_EQ(repaired.exit_code, 0) << repaired.output;
    EXPECT_THAT(IndependentProblems(medium), ::testing::IsEmpty()) << "after the repair";
    if (HasFailure()) break;  // one card's story is enough to read
  }
  // The sweep reached cards the kill left damaged in the ways a repair mends (lost clusters, an
  // interrupted rewrite), not only cards before or after the command.
  EXPECT_GT(cut_states, 0);
  RecordProperty("kill_points", static_cast<int>(points.size()));
  RecordProperty("long_chains", long_chains);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TqKillSweep,
    ::testing::Values(
        SweptCommand{"RestoreGrowingTheRoot", "ps2", {"--medium", "ps2", "restore", "{suite}/new.psu"},
                     {"--medium", "ps2", "restore", "{suite}/new.psu"}, {{"BASLUS-20005NEW", kWhole | kAbsent, kWhole}}},
        SweptCommand{"Delete", "ps2", {"--medium", "ps2", "delete", kPs2Saves[1]}, {"--medium", "ps2", "delete", kPs2Saves[2]},
                     {{kPs2Saves[1], kOriginal | kAbsent, kOriginal | kAbsent}, {kPs2Saves[2], kOriginal, kAbsent}}},
        SweptCommand{"Replace", "ps2", {"--medium", "ps2", "restore", "{suite}/replacing.psu"},
                     {"--medium", "ps2", "restore", "{suite}/replacing.psu"}, {{kPs2Saves[1], kOriginal | kWhole, kWhole}}},
        SweptCommand{"CopyToSmartMedia", "sm", {"copy", "--from", "ps2", "--to", "sm", kPs2Saves[0], kPs2Saves[2]},
                     {"copy", "--from", "ps2", "--to", "sm", kPs2Saves[0], kPs2Saves[2]},
                     {{kPs2Saves[0], kWhole | kAbsent, kWhole}, {kPs2Saves[2], kWhole | kAbsent, kWhole}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::testing
