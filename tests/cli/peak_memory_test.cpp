// The memory tq needs at its peak on a full 16 MB card: restoring the save that fills it, listing,
// backing it up and dumping the whole card must not hold the card's contents in memory at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/peak_memory_support.h"
#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;

TEST(PeakMemory, ReadingAFull16MbCardStaysWithin16Mb) {
  TempDir temp;
  fs::create_directories(temp.file("adapter"));
  ASSERT_EQ(RunTq({"mkcard", "ps2", temp.file("adapter/card-port.img"), "--size", "16M"}).exit_code, 0);
  // One save of a 15 MB file: with the FAT and the directories it fills the card but for its last
  // kilobytes.
  const std::uint32_t length = 15u * 1024 * 1024;
  WriteHugePsu(temp.file("huge.psu"), length);
  const std::vector<std::string> options = {"--adapter", "virtual:" + temp.file("adapter"), "--workdir",
                                            temp.file("work"), "--yes"};
  auto with = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), options.begin(), options.end());
    return arguments;
  };

  // In this order: the restore fills the card the others read.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } cases[] = {
      {"restore", {"restore", temp.file("huge.psu")}},
      {"ls", {"ls"}},
      {"backup", {"backup", "BASLUS-20001HUGE", temp.file("back.psu")}},
      {"image read", {"image", "read", temp.file("card.ps2")}},
      // Takes the restore back: every block of the card is put back from the undo file.
      {"undo", {"undo"}},
  };
  for (const auto& c : cases) {
    const long peak = PeakKbOf(with(c.arguments));
    EXPECT_GT(peak, 0) << c.what << " failed";
    if (kReleasedProgram) {
      EXPECT_LE(peak, kPeakLimitKb) << c.what;
    }
  }
  EXPECT_EQ(fs::file_size(temp.file("back.psu")), 512u * 4 + length) << "the backup is whole";
  EXPECT_EQ(fs::file_size(temp.file("card.ps2")), 16u * 1024 * 1024 / 512 * 528) << "the dump is whole";
  EXPECT_THAT(RunTq(with({"ls"})).output, ::testing::HasSubstr("0 savers")) << "the undo took the restore back";
}

}  // namespace
}  // namespace tq::testing
