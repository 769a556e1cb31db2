// tq killed with SIGKILL (no handler runs) while it changes a card file. Two ways: at change points
// spread over every page program, block erase and image write of a restore, a replace and a delete
// (TQ_CARD_FILE_KILL_AT, cut exactly as a change begins), and at moments spread over the whole run
// by the clock, from outside, with no hook at all. Each file a kill leaves is judged as the card
// sweeps judge a card: the independent image check finds nothing but the one allowed leftover of a
// cut (an empty cluster past the root's length), `tq check` finds it sound or mendable, every save the
// command does not touch is as it was and the one it changes old, new or (a new save only) absent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/formats/card_images.h"
#include "tests/cli/card_file_support.h"
#include "tests/cli/tq_runner.h"
#include "tests/ps1/ps1_test_support.h"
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

// check returns this code for a card it finds damaged but mendable. Such runs are counted as
// mendable instead of failing.
constexpr int kExitDamaged = 3;
#ifdef TQ_SANITIZED_BUILD
// Sanitized builds are slower, so they use fewer change points and timed kills.
constexpr int kChangePoints = 8;
constexpr int kTimedKills = 12;
#else
constexpr int kChangePoints = 40;
constexpr int kTimedKills = 100;
#endif

// Bit flags for a save's state after a kill. after_kill ORs together the states allowed for the
// changed save.
enum : int { kOriginal = 1, kWhole = 2, kAbsent = 4 };

struct KilledCommand {
  const char* name;
  const char* card;  // the starting card, made by the suite: card.ps2, card.mcd or card.mcr
  std::vector<std::string> command;
  const char* changed;  // the one save the command may change
  // after_kill is the bitmask of states the changed save may be in; every other save must be
  // kOriginal.
  int after_kill;
};
void PrintTo(const KilledCommand& c, std::ostream* out) { *out << c.name; }

// kPs2Saves[1] is the save the replace targets and kPs2Saves[2] the one the delete targets.
const char* const kPs2Saves[] = {"BASLUS-40001ONE", "BASLUS-40002TWO", "BASLUS-40003THREE", "BASLUS-40004FOUR"};
const char* const kPs1Saves[] = {"BESLES-40001ONE", "BESLES-40002TWO"};

// The layout comes from the extension: .mcr is PS1, .mcd is raw PS2, and anything else (card.ps2)
// is PS2 records.
bool IsPs1(const std::string& card) { return card.ends_with(".mcr"); }
bool IsRaw(const std::string& card) { return card.ends_with(".mcd"); }

class CardFileKills : public ::testing::TestWithParam<KilledCommand> {
 protected:
  // The starting cards are built once per suite, and each run copies one of them in, so every kill
  // starts from identical bytes.
  static void SetUpTestSuite() {
    suite_ = std::make_unique<TempDir>();
    const auto file = [](const std::string& name) { return suite_->file(name); };
    for (const char* card : {"card.ps2", "card.mcd"}) {
      ASSERT_EQ(RunTq({"mkcard", "ps2", file(card)}).exit_code, 0);
      std::vector<std::string> restore = {"--card", file(card), "--workdir", file("work"), "--yes", "restore"};
      // Both PS2 layouts get the same four saves, with DATA sizes 5000, 21000, 9000 and 43000.
      const std::size_t sizes[] = {5000, 21000, 9000, 43000};
      for (int i = 0; i < 4; ++i) {
        restore.push_back(file(std::string(kPs2Saves[i]) + ".psu"));
        WriteFileBytes(restore.back(), BuildSaverFile({kPs2Saves[i], {{"icon.sys", Pattern(964, 10 * i)},
                                                                      {"DATA", Pattern(sizes[i], 10 * i + 1)}}}));
      }
      const TqRun restored = RunTq(restore);
      ASSERT_EQ(restored.exit_code, 0) << restored.output;
    }
    ASSERT_EQ(RunTq({"mkcard", "ps1", file("card.mcr")}).exit_code, 0);
    std::vector<std::string> restore = {"--card", file("card.mcr"), "--workdir", file("work"), "--yes", "restore"};
    for (int i = 0; i < 2; ++i) {
      restore.push_back(file(std::string(kPs1Saves[i]) + ".ps1"));
      WriteFileBytes(restore.back(), ps1::testing::MakeSaverFile(kPs1Saves[i], 2 * 8192, 2, 20 + i));
    }
    ASSERT_EQ(RunTq(restore).exit_code, 0);
    // new.psu is a save on no card. replacing.psu has the name of kPs2Saves[1] but different
    // contents.
    WriteFileBytes(file("new.psu"), BuildSaverFile({"BASLUS-40005NEW", {{"icon.sys", Pattern(964, 50)},
                                                                         {"DATA", Pattern(37000, 51)}}}));
    WriteFileBytes(file("replacing.psu"), BuildSaverFile({kPs2Saves[1], {{"icon.sys", Pattern(964, 60)},
                                                                          {"DATA", Pattern(30000, 61)}}}));
    WriteFileBytes(file("new.ps1"), ps1::testing::MakeSaverFile("BESLES-40003NEW", 3 * 8192, 3, 70));
  }
  static void TearDownTestSuite() { suite_.reset(); }

  // Card is the test's own copy of the starting card. The suite's original is never run on.
  std::string Card() const { return temp.file(GetParam().card); }
  void PutStartingCard() const {
    fs::copy_file(suite_->file(GetParam().card), Card(), fs::copy_options::overwrite_existing);
  }
  std::vector<std::string> Arguments(const std::vector<std::string>& command) const {
    std::vector<std::string> all = {"--card", Card(), "--workdir", temp.file("work"), "--yes"};
    for (const std::string& argument : command) {
      // "{suite}/" is 8 characters, so substr(8) leaves the file name, which is then resolved in
      // the suite directory.
      all.push_back(argument.starts_with("{suite}/") ? suite_->file(argument.substr(8)) : argument);
    }
    return all;
  }
  TqRun Tq(const std::vector<std::string>& command, const std::string& environment = "") const {
    return RunTq(Arguments(command), environment);
  }
  // Works like the other files' backup helpers, but removes its output directory afterwards,
  // because it runs once per kill.
  std::map<std::string, Bytes> Saves() {
    const std::string out = temp.file("saves-" + std::to_string(backups_++));
    fs::create_directories(out);
    const TqRun run = Tq({"backup", "--all", out});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::map<std::string, Bytes> saves;
    for (const auto& entry : fs::directory_iterator(out)) {
      saves[entry.path().stem().string()] = ComparableSave(IsPs1(Card()), ReadFileBytes(entry.path().string()));
    }
    fs::remove_all(out);
    return saves;
  }
  // Judges the card file one kill left, as the card sweeps judge a card.
  void JudgeKilledCard(const std::map<std::string, Bytes>& original, const std::map<std::string, Bytes>& whole,
                       int* mendable) {
    const KilledCommand& c = GetParam();
    // For PS1 the image must read and its saves must list. There is no further image check.
    if (IsPs1(Card())) {
      auto inside = formats::ReadCardImage(ReadFileBytes(Card()));
      ASSERT_TRUE(inside) << inside.message();
      EXPECT_TRUE(formats::SavesOnCard(*inside)) << "the PS1 directory chains";
    } else {
      const Bytes file = ReadFileBytes(Card());
      // The raw pages are padded with erased spare bytes before the check, and the records are
      // checked with ECC, as in the layouts test.
      const auto inserted = IsRaw(Card()) ? CheckPs2ImageAsInserted(PaddedWithErasedSpare(file), ImageSpare::Untouched)
                                          : CheckPs2ImageAsInserted(file, ImageSpare::Ps2Ecc);
      // The only problem allowed is the leftover of a cut: a chain that continues past the end of
      // its entries.
      for (const std::string& problem : inserted.report.problems) {
        EXPECT_THAT(problem, ::testing::HasSubstr("its chain continues after the end of its entries"));
      }
    }
    const TqRun checked = Tq({"check"});
    // Exit 0 means sound and kExitDamaged means mendable. Any other code fails the run.
    EXPECT_TRUE(checked.exit_code == 0 || checked.exit_code == kExitDamaged) << checked.output;
    if (checked.exit_code == kExitDamaged) ++*mendable;
    const auto now = Saves();
    std::set<std::string> names;
    // names holds every original save plus the changed one. Any other name found on the card is a
    // save no command made.
    for (const auto& [name, bytes] : original) names.insert(name);
    names.insert(c.changed);
    for (const auto& [name, bytes] : now) EXPECT_TRUE(names.count(name)) << "a save no command made: " << name;
    for (const std::string& name : names) {
      const int allowed = name == c.changed ? c.after_kill : kOriginal;
      // state starts at kAbsent. A save that is found but matches neither the original nor the
      // whole run gets 0, which no mask allows. An untouched save matches both, giving kOriginal |
      // kWhole.
      int state = kAbsent;
      if (const auto found = now.find(name); found != now.end()) {
        state = 0;
        if (original.count(name) && found->second == original.at(name)) state |= kOriginal;
        if (whole.count(name) && found->second == whole.at(name)) state |= kWhole;
      }
      EXPECT_TRUE((state & allowed) != 0) << name << " is in a state not allowed after a kill (" << state << ")";
    }
  }

  static std::unique_ptr<TempDir> suite_;
  TempDir temp;
  int backups_ = 0;
};

std::unique_ptr<TempDir> CardFileKills::suite_;

// An uninterrupted traced run first counts the changes, and then the same command is killed at
// points spread over them.
TEST_P(CardFileKills, EveryCutAtAChangeLeavesOldOrNew) {
  const KilledCommand& c = GetParam();
  PutStartingCard();
  const auto original = Saves();
  const std::string trace = temp.file("changes.trace");
  // The trace path is passed through ShellQuote in the environment setting.
  const TqRun whole_run = Tq(c.command, "TQ_CARD_FILE_TRACE=" + ShellQuote(trace));
  ASSERT_EQ(whole_run.exit_code, 0) << whole_run.output;
  const auto whole = Saves();
  std::ifstream lines(trace);
  int changes = 0;
  // Each line of the trace counts as one change.
  for (std::string line; std::getline(lines, line);) ++changes;
  ASSERT_GT(changes, 0);
  int mendable = 0;
  const int points = std::min(changes, kChangePoints);
  for (int i = 0; i < points; ++i) {
    // The points spread evenly from change 1 to the last one, using integer division. With changes
    // = 101 and points = 40: i = 0 gives 1, i = 1 gives 1 + 100/39 = 3, and i = 39 gives 101.
    const int at = points == 1 ? 1 : 1 + (changes - 1) * i / (points - 1);
    SCOPED_TRACE("killed at change " + std::to_string(at) + " of " + std::to_string(changes));
    PutStartingCard();
    // The work directory is removed so nothing a previous run left there carries into this one.
    fs::remove_all(temp.file("work"));
    const TqRun killed = Tq(c.command, "TQ_CARD_FILE_KILL_AT=" + std::to_string(at));
    // A run cut at a change must end with a nonzero exit code.
    ASSERT_NE(killed.exit_code, 0) << killed.output;
    JudgeKilledCard(original, whole, &mendable);
    // The loop stops at the first point that fails instead of repeating the same failure.
    if (HasFailure()) break;
  }
  // RecordProperty adds the counts to the test's XML result.
  RecordProperty("change_points", points);
  RecordProperty("mendable", mendable);
}

TEST_P(CardFileKills, KilledFromOutsideAtAnyMomentLeavesOldOrNew) {
  const KilledCommand& c = GetParam();
  PutStartingCard();
  const auto original = Saves();
  const auto started = std::chrono::steady_clock::now();
  // The duration of an uninterrupted run sets the range the kill moments are spread over.
  ASSERT_EQ(Tq(c.command).exit_code, 0);
  const auto run_time = std::chrono::steady_clock::now() - started;
  const auto whole = Saves();
  // The strings live until the function returns, so the argv pointers into them stay valid in the
  // child.
  const std::vector<std::string> arguments = Arguments(c.command);
  // Made before the fork: the child only calls what is safe between fork and exec.
  std::vector<char*> argv = {const_cast<char*>(TQ_EXECUTABLE)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int mendable = 0;
  int before_end = 0;
  // The four commands share the budget: 100 / 4 = 25 kills each, or 12 / 4 = 3 in sanitized
  // builds, and at least 1.
  const int kills = std::max(1, kTimedKills / 4);
  for (int i = 0; i < kills; ++i) {
    PutStartingCard();
    fs::remove_all(temp.file("work"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child sends its stdio to /dev/null. If execv fails it leaves with _exit(127), which
      // runs no atexit handlers.
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execv(TQ_EXECUTABLE, argv.data());
      ::_exit(127);
    }
    // Moments spread over the whole run, start-up included.
    std::this_thread::sleep_for(run_time * i / kills);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Counts the runs that died from the signal, as opposed to those that finished before it came.
    if (WIFSIGNALED(status)) ++before_end;
    SCOPED_TRACE("killed " + std::to_string(i) + "/" + std::to_string(kills) + " through the run");
    // The card is judged whether the run was cut or had already finished.
    JudgeKilledCard(original, whole, &mendable);
    if (HasFailure()) break;
  }
  RecordProperty("kills", kills);
  RecordProperty("killed_before_the_end", before_end);
}

// The cases are: a new save on records, a replace on records, a delete on raw pages, and a new
// save on PS1. Each mask lists the states its changed save may end in.
INSTANTIATE_TEST_SUITE_P(
    Commands, CardFileKills,
    ::testing::Values(
        KilledCommand{"RestoreOnRecords", "card.ps2", {"restore", "{suite}/new.psu"}, "BASLUS-40005NEW", kWhole | kAbsent},
        KilledCommand{"ReplaceOnRecords", "card.ps2", {"restore", "{suite}/replacing.psu"}, kPs2Saves[1], kOriginal | kWhole},
        KilledCommand{"DeleteOnRawPages", "card.mcd", {"delete", kPs2Saves[2]}, kPs2Saves[2], kOriginal | kAbsent},
        KilledCommand{"RestoreOnPs1", "card.mcr", {"restore", "{suite}/new.ps1"}, "BESLES-40003NEW", kWhole | kAbsent}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::testing
