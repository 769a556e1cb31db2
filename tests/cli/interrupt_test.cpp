// Ctrl-C during tq's card work, at many points spread over the whole of each operation: restore,
// replace and delete on a PS2 card and an import on a PS1 card. The virtual adapter sends tq the
// SIGINT with a chosen transfer (TQ_VIRTUAL_INTERRUPT_AT), so every run is repeatable. After each the
// card must check sound (or with lost clusters only, which `tq check --repair` frees), every other
// save must back up byte for byte as before, and the operation's own save must be as it was before,
// as the operation makes it, or absent; a replaced save is never absent. A backup, which only reads
// the card, says so when it is stopped.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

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
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::SaverContents;

constexpr int kInterrupted = 128 + 2;
constexpr int kExitDamaged = 3;
constexpr int kPointsPerOperation = 40;

// The saves by file name, as `tq backup --all` writes them.
using Saves = std::map<std::string, Bytes>;

SaverContents Ps2Saver(const std::string& name, std::size_t data_bytes, std::uint8_t seed) {
  return {name, {{"icon.sys", Pattern(964, seed)}, {"DATA", Pattern(data_bytes, static_cast<std::uint8_t>(seed + 1))}}};
}

struct Operation {
  const char* name;
  bool ps1;
  std::vector<std::string> command;  // "{in}" is the operation's input file
  std::string input;                 // in the suite's folder
  std::string own_save;              // the file name `backup --all` gives the operation's save
  bool own_save_stays = false;       // a replace: the save is old or new, never absent
};
void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

class TqInterrupted : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_ = std::make_unique<TempDir>();
    const auto file = [](const std::string& name) { return suite_->file(name); };
    ASSERT_EQ(RunTq({"mkcard", "ps2", file("ps2.img")}).exit_code, 0);
    WriteFileBytes(file("first.psu"), BuildSaverFile(Ps2Saver("BASLUS-20001FIRST", 5000, 10)));
    WriteFileBytes(file("second.psu"), BuildSaverFile(Ps2Saver("BASLUS-20001SECOND", 9000, 20)));
    WriteFileBytes(file("third.psu"), BuildSaverFile(Ps2Saver("BASLUS-20001THIRD", 30000, 30)));
    WriteFileBytes(file("second-later.psu"), BuildSaverFile(Ps2Saver("BASLUS-20001SECOND", 21000, 40)));
    ps2_card_ = CardWith(file("ps2.img"), {file("first.psu"), file("second.psu")});

    ASSERT_EQ(RunTq({"mkcard", "ps1", file("ps1.img")}).exit_code, 0);
    WriteFileBytes(file("keep.ps1"), ps1::testing::MakeSaverFile("BISLPS-00001KEEP", 2 * 8192, 2, 3));
    WriteFileBytes(file("new.ps1"), ps1::testing::MakeSaverFile("BISLPS-00001NEW", 3 * 8192, 3, 5));
    ps1_card_ = CardWith(file("ps1.img"), {file("keep.ps1")});
  }
  static void TearDownTestSuite() { suite_.reset(); }

  static Bytes CardWith(const std::string& image, const std::vector<std::string>& files) {
    const std::string adapter = suite_->file("adapter");
    fs::create_directories(adapter);
    fs::copy_file(image, adapter + "/card-port.img", fs::copy_options::overwrite_existing);
    for (const std::string& f : files) {
      const TqRun restored = RunTq({"--adapter", "virtual:" + adapter, "--workdir", suite_->file("work"), "restore", f});
      EXPECT_EQ(restored.exit_code, 0) << restored.output;
    }
    return ReadFileBytes(adapter + "/card-port.img");
  }

  TqInterrupted() { fs::create_directories(temp.file("adapter")); }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  TqRun Tq(std::vector<std::string> arguments, const std::string& environment = "") const {
    arguments.insert(arguments.begin(),
                     {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return RunTq(arguments, environment + " timeout 60");
  }

  // Every save on the card, by the file name backup --all gives it.
  Saves BackupAll() {
    const std::string folder = temp.file("all");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const TqRun run = Tq({"backup", "--all", folder});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    Saves saves;
    for (const auto& entry : fs::directory_iterator(folder)) {
      saves[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    }
    return saves;
  }

  std::vector<std::string> Command(const Operation& operation) const {
    std::vector<std::string> command;
    for (const std::string& argument : operation.command) {
      command.push_back(argument == "{in}" ? suite_->file(operation.input) : argument);
    }
    return command;
  }

  // Runs the operation uninterrupted: the saves after it and the transfers it makes.
  std::pair<Saves, std::int64_t> RunWhole(const Operation& operation) {
    WriteFileBytes(CardPort(), operation.ps1 ? ps1_card_ : ps2_card_);
    std::vector<std::string> command = Command(operation);
    command.insert(command.begin(), "--stats");
    const TqRun run = Tq(command);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::smatch match;
    const std::regex stats("link: ([0-9]+) packets, ([0-9]+) reads \\([0-9]+ bytes\\), ([0-9]+) writes");
    EXPECT_TRUE(std::regex_search(run.output, match, stats)) << run.output;
    const std::int64_t transfers = std::stoll(match[1]) + std::stoll(match[2]) + std::stoll(match[3]);
    return {BackupAll(), transfers};
  }

  static std::unique_ptr<TempDir> suite_;
  static Bytes ps2_card_;
  static Bytes ps1_card_;
  TempDir temp;
};

std::unique_ptr<TempDir> TqInterrupted::suite_;
Bytes TqInterrupted::ps2_card_;
Bytes TqInterrupted::ps1_card_;

// One test per operation, so that the sweeps (each a few hundred runs of tq) can run side by side.
class TqInterruptedAnywhere : public TqInterrupted, public ::testing::WithParamInterface<Operation> {};

const Operation kSweptOperations[] = {
    {"restore", false, {"--yes", "restore", "{in}"}, "third.psu", "BASLUS-20001THIRD.psu"},
    {"replace", false, {"--yes", "restore", "{in}"}, "second-later.psu", "BASLUS-20001SECOND.psu", true},
    {"delete", false, {"--yes", "delete", "BASLUS-20001SECOND"}, "", "BASLUS-20001SECOND.psu"},
    {"ps1_import", true, {"--yes", "restore", "{in}"}, "new.ps1", "BISLPS-00001NEW.ps1"},
};

INSTANTIATE_TEST_SUITE_P(Operations, TqInterruptedAnywhere, ::testing::ValuesIn(kSweptOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

TEST_P(TqInterruptedAnywhere, CtrlCStopsAtASafePointAndLosesNothing) {
  ASSERT_FALSE(ps2_card_.empty());
  ASSERT_FALSE(ps1_card_.empty());
  const Operation& operation = GetParam();
  {
    WriteFileBytes(CardPort(), operation.ps1 ? ps1_card_ : ps2_card_);
    const Saves before = BackupAll();
    const auto [after, transfers] = RunWhole(operation);
    ASSERT_GT(transfers, kPointsPerOperation);

    std::set<std::int64_t> points;
    for (int i = 0; i < kPointsPerOperation; ++i) points.insert(1 + transfers * i / kPointsPerOperation);
    int left_old = 0;
    int left_new = 0;
    for (std::int64_t at : points) {
      SCOPED_TRACE("SIGINT with transfer " + std::to_string(at) + " of " + std::to_string(transfers));
      WriteFileBytes(CardPort(), operation.ps1 ? ps1_card_ : ps2_card_);
      const TqRun run = Tq(Command(operation), "TQ_VIRTUAL_INTERRUPT_AT=" + std::to_string(at));
      EXPECT_TRUE(run.exit_code == 0 || run.exit_code == kInterrupted) << run.output;
      EXPECT_THAT(run.output, HasSubstr("SIGINT"));
      // A stop is no failure: the flows end as stopped, on a PS2 card as on a PS1 card.
      EXPECT_THAT(run.output, Not(HasSubstr("Fail.")));

      const TqRun check = Tq({"check"});
      if (check.exit_code == kExitDamaged) {
        EXPECT_THAT(check.output, HasSubstr("belong to no file or folder")) << check.output;
        EXPECT_THAT(check.output, HasSubstr("Found 1 problem(s)")) << check.output;
        const TqRun repair = Tq({"--yes", "check", "--repair"});
        EXPECT_EQ(repair.exit_code, 0) << repair.output;
      } else {
        EXPECT_EQ(check.exit_code, 0) << check.output;
      }

      const Saves now = BackupAll();
      for (const auto& [name, bytes] : before) {
        if (name == operation.own_save) continue;
        ASSERT_TRUE(now.count(name)) << name << " is gone";
        EXPECT_TRUE(now.at(name) == bytes) << name << " changed";
      }
      for (const auto& [name, bytes] : now) {
        if (name == operation.own_save) continue;
        EXPECT_TRUE(before.count(name)) << name << " appeared";
      }
      const std::string& own = operation.own_save;
      const auto same = [&now, &own](const Saves& saves) {
        return saves.count(own) ? now.count(own) && now.at(own) == saves.at(own) : !now.count(own);
      };
      const bool as_before = same(before);
      const bool as_after = same(after);
      EXPECT_TRUE(as_before || as_after) << "the operation's save is neither as before, as after, nor absent";
      if (operation.own_save_stays) {
        EXPECT_TRUE(now.count(own)) << "the replaced save is gone";
      }
      left_old += as_before ? 1 : 0;
      left_new += as_after ? 1 : 0;
    }
    // The points reach both sides: work stopped before it changed the card, and work finished first.
    EXPECT_GT(left_old, 0);
    EXPECT_GT(left_new, 0);
  }
}

// A backup only reads the card: a Ctrl-C it finishes in spite of says so, and one it stops at says
// that nothing was lost.
TEST_F(TqInterrupted, CtrlCDuringABackupSaysTheCardWasBeingRead) {
  WriteFileBytes(CardPort(), ps2_card_);
  const std::string file = temp.file("second.psu");
  const TqRun whole = Tq({"--stats", "--yes", "backup", "BASLUS-20001SECOND", file});
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  std::smatch match;
  const std::regex stats("link: ([0-9]+) packets, ([0-9]+) reads \\([0-9]+ bytes\\), ([0-9]+) writes");
  ASSERT_TRUE(std::regex_search(whole.output, match, stats)) << whole.output;
  const std::int64_t transfers = std::stoll(match[1]) + std::stoll(match[2]) + std::stoll(match[3]);
  int finished = 0;
  int stopped = 0;
  for (std::int64_t at : {transfers / 2, transfers - 2, transfers - 1, transfers}) {
    SCOPED_TRACE("SIGINT with transfer " + std::to_string(at) + " of " + std::to_string(transfers));
    const TqRun run = Tq({"--yes", "backup", "BASLUS-20001SECOND", file}, "TQ_VIRTUAL_INTERRUPT_AT=" + std::to_string(at));
    EXPECT_THAT(run.output, Not(HasSubstr("being written")));
    if (run.exit_code == 0) {
      ++finished;
      EXPECT_THAT(run.output, HasSubstr("SIGINT arrived while the card was being read; the work was finished first"));
    } else {
      ++stopped;
      EXPECT_EQ(run.exit_code, kInterrupted) << run.output;
      EXPECT_THAT(run.output, HasSubstr("stopped by SIGINT at a safe point"));
      EXPECT_THAT(run.output, Not(HasSubstr("Fail.")));
    }
  }
  EXPECT_GT(finished, 0);
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace tq::testing
