// tq killed (SIGKILL: no handler runs, nothing is cleaned up) at points spread over a restore from
// another tool's format and over backups into two of them and into a ".psu", then run once more: no file of tq's is
// left in the working folder, in the temporary folder or beside the target, a file the backup would
// have replaced is as it was, and the files of the user's named like tq's files (now or in earlier
// builds) come through untouched. Run with the file system's unnamed files, and the way of file
// systems without them (TQ_NO_UNNAMED_FILES), where the next run's sweep removes what was left.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;

constexpr int kPointsPerOperation = 8;
constexpr int kKilledByTheShell = 128 + 9;

// Every file below `folder`, by its path relative to it.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

// The number of a process that has ended, for names a killed run of tq would give its files.
std::string EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}

struct Operation {
  const char* name;
  std::vector<std::string> command;  // "{out}" is the folder beside the target
  const char* card;                  // the card image it starts from, in the suite's folder
  const char* target;                // the file a backup writes, in "{out}"; "" for a restore
  bool target_there = false;         // a file of the user's is at the target, replaced only when done
};

enum class Way { Unnamed, Named };

class TqKilled : public ::testing::TestWithParam<Way> {
 protected:
  static void SetUpTestSuite() {
    suite_ = std::make_unique<TempDir>();
    const auto file = [](const std::string& name) { return suite_->file(name); };
    fs::create_directories(file("adapter"));
    ASSERT_EQ(RunTq({"mkcard", "ps2", file("adapter/card-port.img")}).exit_code, 0);
    WriteFileBytes(file("small.psu"),
                   BuildSaverFile({"BASLUS-20001SMALL", {{"icon.sys", Pattern(964, 1)}, {"DATA", Pattern(5000, 2)}}}));
    WriteFileBytes(file("big.psu"),
                   BuildSaverFile({"BASLUS-20001BIG", {{"icon.sys", Pattern(964, 3)}, {"DATA", Pattern(90000, 4)}}}));
    const std::vector<std::string> on_suite_card = {"--adapter", "virtual:" + file("adapter"), "--workdir",
                                                    file("work"), "--yes"};
    const auto run = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(), on_suite_card.begin(), on_suite_card.end());
      const TqRun done = RunTq(arguments);
      EXPECT_EQ(done.exit_code, 0) << done.output;
    };
    run({"restore", file("small.psu")});
    fs::copy_file(file("adapter/card-port.img"), file("without-big.img"));
    run({"restore", file("big.psu")});
    fs::copy_file(file("adapter/card-port.img"), file("with-big.img"));
    run({"backup", "BASLUS-20001BIG", file("big.max")});
  }
  static void TearDownTestSuite() { suite_.reset(); }

  TqKilled() {
    for (const char* folder : {"adapter", "out", "tmp"}) fs::create_directories(temp.file(folder));
  }

  std::string Out() const { return temp.file("out"); }
  std::string Temporary() const { return temp.file("tmp"); }
  std::string Work() const { return temp.file("work"); }

  std::vector<std::string> Command(const Operation& operation) const {
    std::vector<std::string> command = {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", Work(), "--yes"};
    for (const std::string& argument : operation.command) {
      command.push_back(argument == "{in}" ? suite_->file("big.max") : std::regex_replace(argument, std::regex("\\{out\\}"), Out()));
    }
    return command;
  }
  TqRun Tq(const std::vector<std::string>& arguments, const std::string& environment = "") const {
    std::string with = "TMPDIR=" + ShellQuote(Temporary()) + " " + environment;
    if (GetParam() == Way::Named) with += " TQ_NO_UNNAMED_FILES=1";
    return RunTq(arguments, with);
  }

  // The card as the operation finds it, and beside the target the user's files named like tq's
  // own: as its temporary files were named before, and exactly as a killed run's would be named
  // now; in the temporary folder the same, and a file named as a record of a killed run.
  void Prepare(const Operation& operation) {
    fs::copy_file(suite_->file(operation.card), temp.file("adapter/card-port.img"), fs::copy_options::overwrite_existing);
    fs::remove_all(Out());
    fs::remove_all(Temporary());
    fs::create_directories(Out());
    fs::create_directories(Temporary());
    const std::string target = operation.target[0] != '\0' ? operation.target : "backup.max";
    const std::string dead = EndedProcess();
    for (const std::string& name : {target + ".part", target + ".spool.psu", target + ".Ab12Cd.spool.psu",
                                    target + ".Ab12Cd.spool.psu.part", target + ".tq" + dead + "-Ab12Cd.part"}) {
      WriteFileBytes(Out() + "/" + name, Pattern(77, 5));
    }
    for (const std::string& name : std::vector<std::string>{"tq-converted-Ab12Cd.psu", "tq-record.tq" + dead + "-Ab12Cd.part"}) {
      WriteFileBytes(Temporary() + "/" + name, Pattern(77, 5));
    }
    if (operation.target_there) WriteFileBytes(Out() + "/" + operation.target, Pattern(300, 6));
    user_out_ = FilesBelow(Out());
    user_temporary_ = FilesBelow(Temporary());
  }
  // Only the user's files are beside the target and in the temporary folder, and each as it was.
  void ExpectOnlyTheUsersFiles(const Operation& operation) {
    EXPECT_EQ(FilesBelow(Out()), user_out_);
    EXPECT_EQ(FilesBelow(Temporary()), user_temporary_);
    for (const std::string& name : user_out_) {
      const Bytes expected = name == operation.target ? Pattern(300, 6) : Pattern(77, 5);
      EXPECT_TRUE(ReadFileBytes(Out() + "/" + name) == expected) << name << " was changed";
    }
    for (const std::string& name : user_temporary_) {
      EXPECT_TRUE(ReadFileBytes(Temporary() + "/" + name) == Pattern(77, 5)) << name << " was changed";
    }
  }

  static std::unique_ptr<TempDir> suite_;
  TempDir temp;
  std::set<std::string> user_out_;
  std::set<std::string> user_temporary_;
};

std::unique_ptr<TempDir> TqKilled::suite_;

TEST_P(TqKilled, AKilledRunLeavesNoFileOfTqsOnceTqRunsAgain) {
  const std::vector<Operation> operations = {
      {"restore from .max", {"restore", "{in}"}, "without-big.img", ""},
      {"backup into .max", {"backup", "BASLUS-20001BIG", "{out}/backup.max"}, "with-big.img", "backup.max"},
      {"backup into .psv over a file", {"backup", "BASLUS-20001BIG", "{out}/backup.psv"}, "with-big.img", "backup.psv", true},
      // Written while the card is read: the file made is open through every transfer.
      {"backup into .psu over a file", {"backup", "BASLUS-20001BIG", "{out}/backup.psu"}, "with-big.img", "backup.psu", true},
  };
  // Any command: this one reads nothing of the card.
  const std::vector<std::string> once_more = {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", Work(),
                                              "identify"};
  // Kills after which a file of tq's was there until tq ran again.
  int left_for_the_next_run = 0;
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    // Whole, the operation shows how many transfers it makes and what the working folder then holds.
    Prepare(operation);
    std::vector<std::string> whole = Command(operation);
    whole.insert(whole.begin(), "--stats");
    const TqRun run = Tq(whole);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::smatch match;
    const std::regex stats("link: ([0-9]+) packets, ([0-9]+) reads \\([0-9]+ bytes\\), ([0-9]+) writes");
    ASSERT_TRUE(std::regex_search(run.output, match, stats)) << run.output;
    const std::int64_t transfers = std::stoll(match[1]) + std::stoll(match[2]) + std::stoll(match[3]);
    ASSERT_GT(transfers, kPointsPerOperation);
    EXPECT_EQ(FilesBelow(Temporary()), user_temporary_);
    for (const std::string& name : user_out_) {
      if (name != operation.target) {
        EXPECT_TRUE(ReadFileBytes(Out() + "/" + name) == Pattern(77, 5)) << name;
      }
    }
    ASSERT_EQ(Tq(once_more).exit_code, 0);
    const std::set<std::string> work_after_whole = FilesBelow(Work());

    for (int i = 0; i < kPointsPerOperation; ++i) {
      const std::int64_t at = 1 + transfers * i / kPointsPerOperation;
      SCOPED_TRACE("killed with transfer " + std::to_string(at) + " of " + std::to_string(transfers));
      Prepare(operation);
      const TqRun killed = Tq(Command(operation), "TQ_VIRTUAL_KILL_AT=" + std::to_string(at));
      ASSERT_TRUE(killed.exit_code == -1 || killed.exit_code == kKilledByTheShell) << killed.output;

      if (FilesBelow(Out()) != user_out_ || FilesBelow(Temporary()) != user_temporary_) ++left_for_the_next_run;
      const TqRun again = Tq(once_more);
      EXPECT_EQ(again.exit_code, 0) << again.output;
      ExpectOnlyTheUsersFiles(operation);
      for (const std::string& file : FilesBelow(Work())) {
        EXPECT_TRUE(work_after_whole.count(file)) << file << " was left in the working folder";
      }
    }
  }
  if (GetParam() == Way::Unnamed) {
    EXPECT_EQ(left_for_the_next_run, 0) << "unnamed files leave nothing, not even until the next run";
  } else {
    EXPECT_GT(left_for_the_next_run, 0) << "the named way leaves files only the next run's sweep removes";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, TqKilled, ::testing::Values(Way::Unnamed, Way::Named),
                         [](const auto& info) { return info.param == Way::Unnamed ? "Unnamed" : "Named"; });

}  // namespace
}  // namespace tq::testing
