// Files tq writes for itself, with the process killed or not. A staged file is at its path whole or
// not at all, and a file it replaces stays whole until then; a scratch file is never seen. Where the
// file system has no unnamed files (the way TQ_NO_UNNAMED_FILES takes on any disk), a killed run's own
// named files are removed by the next run's sweep, while files of the user's that look alike, and
// the files of runs still going, stay.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/common/positioned_io.h"
#include "core/formats/leftover_records.h"
#include "core/formats/own_file_names.h"
#include "core/formats/unnamed_files.h"

namespace tq::formats {
namespace {
namespace fs = std::filesystem;

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

bool Write(int descriptor, const std::string& content) {
  return PwriteAll(descriptor, reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), 0);
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// The number of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

enum class Way { Unnamed, Named };

class OwnFilesTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tq-own-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(Folder());
    fs::create_directories(Temporary());
    previous_tmpdir_ = Environment("TMPDIR");
    previous_way_ = Environment("TQ_NO_UNNAMED_FILES");
    ::setenv("TMPDIR", Temporary().c_str(), 1);
    if (GetParam() == Way::Named) {
      ::setenv("TQ_NO_UNNAMED_FILES", "1", 1);
    } else {
      ::unsetenv("TQ_NO_UNNAMED_FILES");
    }
    PutDecoys();
  }
  void TearDown() override {
    Restore("TMPDIR", previous_tmpdir_);
    Restore("TQ_NO_UNNAMED_FILES", previous_way_);
    fs::remove_all(root_);
  }

  std::string Folder() const { return (root_ / "saves").string(); }
  std::string Temporary() const { return (root_ / "tmp").string(); }
  std::string Target() const { return Folder() + "/x.max"; }

  // Files of the user's named as tq's files are or were, one named exactly as a killed run's would
  // be, a record of a killed run pointing at a file of the user's, and a file and its record of a
  // run still going (this one): every case and every sweep leaves them all as they are.
  void PutDecoys() {
    const std::string dead = std::to_string(EndedProcess());
    const std::string alive = std::to_string(::getpid());
    for (const std::string& name : std::vector<std::string>{"x.max.part", "x.max.XXXXXX.spool.psu", "x.max.tq" + dead + "-abcdef.part",
                                   "x.max.tq" + alive + "-Ghijk7.part", "notes.txt"}) {
      Put(Folder() + "/" + name, "the user's " + name);
    }
    Put(Temporary() + "/tq-converted-Ab12Cd.psu", "the user's");
    ASSERT_EQ(::symlink((Folder() + "/notes.txt").c_str(), (Temporary() + "/tq-record.tq" + dead + "-Zz9Yy8.part").c_str()), 0);
    ASSERT_EQ(::symlink((Folder() + "/x.max.tq" + alive + "-Ghijk7.part").c_str(),
                        (Temporary() + "/tq-record.tq" + alive + "-Qq1Ww2.part").c_str()),
              0);
    folder_decoys_ = Names(Folder());
    temporary_decoys_ = Names(Temporary());
    temporary_decoys_.erase(std::find(temporary_decoys_.begin(), temporary_decoys_.end(),
                                      "tq-record.tq" + dead + "-Zz9Yy8.part"));
  }
  void ExpectDecoysKept() {
    for (const std::string& name : folder_decoys_) {
      if (name == "x.max") continue;
      EXPECT_EQ(Content(Folder() + "/" + name), "the user's " + name);
    }
  }
  // The folders as they must be once a sweep has run: the decoys and, when there is one, the target.
  void ExpectOnlyDecoysAfterASweep(bool target) {
    RemoveLeftoversOfEndedRuns();
    std::vector<std::string> expected = folder_decoys_;
    if (target) expected.push_back("x.max");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Folder()), expected);
    EXPECT_EQ(Names(Temporary()), temporary_decoys_) << "the record of the killed run went, the others stay";
    ExpectDecoysKept();
  }

  fs::path root_;
  std::optional<std::string> previous_tmpdir_;
  std::optional<std::string> previous_way_;
  std::vector<std::string> folder_decoys_;
  std::vector<std::string> temporary_decoys_;
};

TEST_P(OwnFilesTest, AStagedFileIsAtItsPathWholeOrNotAtAll) {
  const struct Case {
    const char* what;
    bool existing;
    bool put_in_place;
  } cases[] = {
      {"a new file", false, true},
      {"a file replacing another", true, true},
      {"a new file dropped before it was put in place", false, false},
      {"a file dropped that would have replaced another", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Target());
    if (c.existing) Put(Target(), "old");
    {
      auto staged = StagedFile::For(Target());
      ASSERT_TRUE(staged) << staged.message();
      ASSERT_TRUE(Write(staged->descriptor(), "new and complete"));
      // Nothing of it is seen before it is put in place.
      EXPECT_EQ(Content(Target()), c.existing ? "old" : "");
      EXPECT_EQ(fs::exists(Target()), c.existing);
      if (c.put_in_place) {
        auto placed = staged->PutInPlace();
        ASSERT_TRUE(placed) << placed.message();
      }
    }
    const bool there = c.put_in_place || c.existing;
    EXPECT_EQ(Content(Target()), c.put_in_place ? "new and complete" : c.existing ? "old" : "");
    std::vector<std::string> expected = folder_decoys_;
    if (there) expected.push_back("x.max");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Folder()), expected) << "no temporary file is left";
    EXPECT_EQ(Names(Temporary()).size(), temporary_decoys_.size() + 1) << "no record is left";
    ExpectDecoysKept();
  }
}

TEST_P(OwnFilesTest, AKilledRunLeavesNothingTheNextRunDoesNotRemove) {
  Put(Target(), "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed while the staged file and both scratch files are open and half written.
    auto staged = StagedFile::For(Target());
    auto scratch_beside = ScratchFile::In(Folder(), "for the test");
    auto scratch_in_temporary = ScratchFile::In(Temporary(), "for the test");
    if (!staged || !scratch_beside || !scratch_in_temporary) ::_exit(1);
    const std::string half(100000, 'h');
    if (!Write(staged->descriptor(), half) || !Write(scratch_beside->descriptor(), half) ||
        !Write(scratch_in_temporary->descriptor(), half)) {
      ::_exit(2);
    }
    ::raise(SIGKILL);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer failed before it was killed";

  EXPECT_EQ(Content(Target()), "old");
  const std::vector<std::string> left = Names(Folder());
  if (GetParam() == Way::Unnamed) {
    std::vector<std::string> expected = folder_decoys_;
    expected.push_back("x.max");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << "an unnamed file leaves nothing, not even for a moment";
  } else {
    // The named staged file is left, under a name of the killed run's and with its record.
    EXPECT_EQ(left.size(), folder_decoys_.size() + 2);
    bool found = false;
    for (const std::string& name : left) found = found || RunOfOwnFile(name) == child;
    EXPECT_TRUE(found) << "the killed run's staged file carries its process number";
  }
  ExpectOnlyDecoysAfterASweep(true);
  EXPECT_EQ(Content(Target()), "old");
}

INSTANTIATE_TEST_SUITE_P(Ways, OwnFilesTest, ::testing::Values(Way::Unnamed, Way::Named),
                         [](const auto& info) { return info.param == Way::Unnamed ? "Unnamed" : "Named"; });

TEST(OwnFileNames, OnlyNamesOfTheFormTqGivesCarryARun) {
  const std::string own = OwnFileName("backup.max");
  EXPECT_EQ(RunOfOwnFile(own), ::getpid()) << own;
  EXPECT_TRUE(own.starts_with("backup.max.tq")) << own;
  EXPECT_NE(OwnFileName("backup.max"), own) << "every name is new";
  const struct Case {
    const char* name;
    std::optional<pid_t> run;
  } cases[] = {
      {"a.max.tq123-abcDE9.part", 123},
      {"tq-record.tq4194304-000000.part", 4194304},
      {"a.tq1.tq77-abcdef.part", 77},
      {"a.max.part", std::nullopt},
      {"a.max.tq123-abcde.part", std::nullopt},    // five random characters
      {"a.max.tq123-abcdefg.part", std::nullopt},  // seven
      {"a.max.tq123-abc_ef.part", std::nullopt},
      {"a.max.tq123-abcdef.partial", std::nullopt},
      {"a.max.tq-abcdef.part", std::nullopt},
      {"a.max.tq0123-abcdef.part", std::nullopt},
      {"a.max.tq12a-abcdef.part", std::nullopt},
      {"a.max.tq12345678901-abcdef.part", std::nullopt},
      {".tq123-abcdef.part", std::nullopt},  // no stem
      {"a.max.123-abcdef.part", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RunOfOwnFile(c.name), c.run) << c.name;
}

TEST(OwnFileNames, OnlyARunThatIsGoneHasEnded) {
  EXPECT_TRUE(RunHasEnded(EndedProcess()));
  EXPECT_FALSE(RunHasEnded(::getpid()));
  EXPECT_FALSE(RunHasEnded(::getppid()));
  EXPECT_FALSE(RunHasEnded(1));
}

}  // namespace
}  // namespace tq::formats
