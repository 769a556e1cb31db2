// A batch restore and a copy plan with the space the file system can really allocate: whole clusters
// of 1024 bytes, a saver's folder clusters and the root folder's growth. An empty 8 MB card has
// 8,329,216 bytes free (8,134 clusters: the allocatable area less the root's first cluster), as an
// independent card manager reports it. On a card filled to within one cluster of a save's need, the
// save is left out untouched and said to be; with that one cluster more it goes on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;

constexpr std::size_t kCluster = 1024;
constexpr std::size_t kEmptyCardFreeClusters = 8134;

class FreeSpacePlan : public ::testing::Test {
 protected:
  FreeSpacePlan() { fs::create_directories(temp.file("adapter")); }
  TqRun Tq(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work"), "--yes"});
    return RunTq(arguments);
  }
  std::string Card(const std::string& medium) const {
    return temp.file(medium == "sm" ? "adapter/smartmedia.img" : "adapter/card-port.img");
  }
  // A ".psu" of a saver with an icon.sys of one cluster and, when `data_bytes` > 0, a DATA file.
  std::string SaveFile(const std::string& name, std::size_t data_bytes) {
    ps2fs::fstest::SaverContents saver{name, {{"icon.sys", Pattern(964, 1)}}};
    if (data_bytes > 0) saver.files.push_back({"DATA", Pattern(data_bytes, 2)});
    const std::string path = temp.file(name + ".psu");
    WriteFileBytes(path, BuildSaverFile(saver));
    return path;
  }

  TempDir temp;
};

struct PlanCase {
  const char* name;
  std::size_t free_after_filler;  // clusters
  bool big_goes_on;               // the save of 8 clusters (a folder of 2, icon.sys 1, DATA 5)
  bool small_goes_on;             // the save of 3 clusters (a folder of 2, icon.sys 1), planned after it
};

class FreeSpacePlanOfRestore : public FreeSpacePlan, public ::testing::WithParamInterface<PlanCase> {};

// The filler takes the root's second cluster (the empty root's first holds "." and ".."), whose
// second slot then takes the next save without growing the root; a third save needs a third cluster.
TEST_P(FreeSpacePlanOfRestore, LeavesOutUntouchedWhatTheClustersCannotHold) {
  const PlanCase& c = GetParam();
  ASSERT_EQ(RunTq({"mkcard", "ps2", Card("ps2")}).exit_code, 0);
  // Filler: a folder of 2 clusters, icon.sys 1, DATA n, and the root's new cluster.
  const std::size_t filler_data_clusters = kEmptyCardFreeClusters - 4 - c.free_after_filler;
  const TqRun filled = Tq({"restore", SaveFile("BASLUS-20000FILLER", filler_data_clusters * kCluster)});
  ASSERT_EQ(filled.exit_code, 0) << filled.output;
  const auto before = ReadFileBytes(Card("ps2"));

  const TqRun run = Tq({"restore", SaveFile("BASLUS-20001BIG", 5 * kCluster), SaveFile("BASLUS-20002SMALL", 0)});
  EXPECT_THAT(run.output, HasSubstr(std::to_string(c.free_after_filler * kCluster) + " bytes free on the card"));
  for (const auto& [name, goes_on] : {std::pair{"BIG", c.big_goes_on}, std::pair{"SMALL", c.small_goes_on}}) {
    if (goes_on) {
      EXPECT_THAT(run.output, Not(HasSubstr(std::string("BASLUS-2000") + (name[0] == 'B' ? "1" : "2") + name + ".psu: needs")));
    } else {
      EXPECT_THAT(run.output, HasSubstr(std::string(name) + ".psu: needs")) << run.output;
    }
  }
  EXPECT_THAT(run.output, Not(HasSubstr("failed:")));
  const TqRun listed = Tq({"ls"});
  EXPECT_EQ(listed.output.find("BASLUS-20001BIG") != std::string::npos, c.big_goes_on) << listed.output;
  EXPECT_EQ(listed.output.find("BASLUS-20002SMALL") != std::string::npos, c.small_goes_on) << listed.output;
  if (!c.big_goes_on && !c.small_goes_on) {
    EXPECT_TRUE(ReadFileBytes(Card("ps2")) == before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FilledCards, FreeSpacePlanOfRestore,
    ::testing::Values(PlanCase{"OneClusterShortOfTheBigSave", 7, false, true},
                      PlanCase{"ExactlyTheBigSave", 8, true, false},  // the small one then needs the root to grow
                      PlanCase{"BothWithTheRootsGrowth", 12, true, true},
                      PlanCase{"OneShortOfBothWithTheRootsGrowth", 11, true, false},
                      PlanCase{"NothingFits", 2, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeSpacePlan, AnEmptyCardHasWhatItsFileSystemCanAllocate) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", Card("ps2")}).exit_code, 0);
  const TqRun run = Tq({"restore", SaveFile("BASLUS-20001A", 0), SaveFile("BASLUS-20002B", 0)});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("8329216 bytes free on the card"));
}

// A copy onto a SmartMedia card plans the same way, and a save one cluster too large for the target
// is left out with the target untouched.
TEST_F(FreeSpacePlan, ACopyLeavesOutASaveOneClusterShortAndSaysSo) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", Card("ps2")}).exit_code, 0);
  ASSERT_EQ(RunTq({"mkcard", "sm", Card("sm"), "--size", "8M"}).exit_code, 0);
  ASSERT_EQ(Tq({"--medium", "sm", "format"}).exit_code, 0);
  const TqRun big = Tq({"--medium", "ps2", "restore", SaveFile("BASLUS-20001BIG", 5 * kCluster)});
  ASSERT_EQ(big.exit_code, 0) << big.output;
  // What the empty SmartMedia card has free, as the copy's plan reports it.
  const TqRun empty = Tq({"copy", "--from", "ps2", "--to", "sm", "BASLUS-29999NONE"});
  std::smatch free;
  ASSERT_TRUE(std::regex_search(empty.output, free, std::regex("([0-9]+) free on the target"))) << empty.output;
  const std::size_t free_clusters = std::stoull(free[1]) / kCluster;
  ASSERT_EQ(std::stoull(free[1]) % kCluster, 0u);
  // The filler leaves 7 clusters where the copy needs 8.
  ASSERT_EQ(Tq({"--medium", "sm", "restore", SaveFile("BASLUS-20000FILLER", (free_clusters - 4 - 7) * kCluster)}).exit_code, 0);
  const auto before = ReadFileBytes(Card("sm"));

  const TqRun copied = Tq({"copy", "--from", "ps2", "--to", "sm"});
  EXPECT_THAT(copied.output, HasSubstr("7168 free on the target"));
  EXPECT_THAT(copied.output, HasSubstr("left out: BASLUS-20001BIG: needs 8192 bytes, 7168 left on"));
  EXPECT_THAT(copied.output, HasSubstr("0 copied, 0 skipped, 1 left out, 0 failed."));
  EXPECT_TRUE(ReadFileBytes(Card("sm")) == before);
}

}  // namespace
}  // namespace tq::testing
