// A saver that holds a folder of its own, as other tools and homebrew leave them: tq backup says what
// a ".psu" file cannot hold, and tq delete gives back every cluster of the saver, the folder's too.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"

namespace tq::ps2fs::fstest {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tq::testing::RunTq;
using tq::testing::TqRun;

class TqSubfolderSaver : public FormattedCardTest {
 protected:
  std::vector<std::string> With(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + fs::path(Image()).parent_path().string(),
                                         "--workdir", TempFile("tq-work")});
    return arguments;
  }
  // The clusters the card's FAT marks in use.
  std::vector<std::uint32_t> ClustersInUse() {
    const CardImageView view = View();
    std::vector<std::uint32_t> in_use;
    for (std::uint32_t c = 0; c < 8000; ++c) {
      if (view.Fat(c) & 0x80000000u) in_use.push_back(c);
    }
    return in_use;
  }
  // A saver with a file, and inside it a folder holding two files and a folder of its own.
  void MakeNestedSaver() {
    ImportSaver({"BASLUS-20005NEST", {{"DATA", Pattern(1500, 1)}}});
    const auto put_folder = [&](const TfileIP& parent, const SaverContents& contents) {
      const ByteVector file = BuildSaverFile(contents);
      std::istringstream in(std::string(file.begin(), file.end()));
      TfileIP context = parent;
      auto imported = fm_.ImportSaver(in, context);
      ASSERT_TRUE(imported.ok()) << imported.message();
    };
    put_folder(FindRootEntry("BASLUS-20005NEST"), {"SUB", {{"INNER", Pattern(3000, 2)}, {"MORE", Pattern(5000, 3)}}});
    put_folder(FindChildEntry("BASLUS-20005NEST", "SUB"), {"DEEPER", {{"DEEP", Pattern(2100, 4)}}});
  }
};

TEST_F(TqSubfolderSaver, BackupNamesTheFolderItLeavesOut) {
  MakeNestedSaver();
  const TqRun run = RunTq(With({"backup", "1", TempFile("nest.psu")}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Saver backup complete."));
  EXPECT_THAT(run.output, HasSubstr("the backup leaves out the save's folder \"SUB\" and everything in it."));
  // The file holds the saver's own file: its header, ".", "..", "DATA".
  EXPECT_EQ(ParseSaverFile(ReadFileBytes(TempFile("nest.psu"))).size(), 4u);
}

TEST_F(TqSubfolderSaver, DeleteGivesBackEveryClusterOfTheSaver) {
  const std::vector<std::uint32_t> before = ClustersInUse();
  MakeNestedSaver();
  ASSERT_GT(ClustersInUse().size(), before.size() + 10);

  const TqRun run = RunTq(With({"--yes", "delete", "BASLUS-20005NEST"}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Delete complete."));
  EXPECT_EQ(ClustersInUse(), before);
  EXPECT_THAT(RunTq(With({"ls"})).output, HasSubstr("0 savers, "));
}

}  // namespace
}  // namespace tq::ps2fs::fstest
