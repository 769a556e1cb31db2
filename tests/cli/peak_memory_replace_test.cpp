// Replacing a large save by another of its name needs no more memory than restoring it. When the card
// cannot hold both copies, the old one is first copied aside to a PC file, which reads it whole from
// the card: what is read on the way must not stay in memory. The card then holds the new save, and
// nothing else on it changes; a new save that cannot fit leaves the card as it was and says so.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/formats/pc_file.h"
#include "core/formats/save_files.h"
#include "tests/cli/peak_memory_support.h"
#include "tests/cli/psu_without_positions.h"
#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;

constexpr std::uint32_t kMb = 1024 * 1024;

std::vector<std::uint8_t> Contents(const std::string& path) {
  auto content = formats::ReadWholeFile(path, 64ull * kMb);
  EXPECT_TRUE(content) << path << ": " << content.message();
  return content ? *content : std::vector<std::uint8_t>{};
}

// A save of 1 MB beside the large one, so that a new save of 15 MB cannot fit even once the old one
// is gone.
formats::Ps2Save OtherSave() {
  formats::Ps2Save save;
  save.name = "BASLUS-20002OTHER";
  save.created = {0, 1, 2, 3, 4, 5, 0xD0, 0x07};
  save.modified = save.created;
  formats::Ps2File data;
  data.name = "DATA";
  data.created = save.created;
  data.modified = save.modified;
  data.data.assign(kMb, 0x5A);
  save.files = {std::move(data)};
  return save;
}

TEST(PeakMemory, ReplacingALargeSaveOnA16MbCardStaysWithin16Mb) {
  TempDir temp;
  fs::create_directories(temp.file("adapter"));
  const std::string image = temp.file("adapter/card-port.img");
  ASSERT_EQ(RunTq({"mkcard", "ps2", image, "--size", "16M"}).exit_code, 0);
  const std::vector<std::string> options = {"--adapter", "virtual:" + temp.file("adapter"), "--workdir",
                                            temp.file("work"), "--yes"};
  auto with = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), options.begin(), options.end());
    return arguments;
  };
  ASSERT_TRUE(formats::WritePs2SaveFile(OtherSave(), temp.file("other.psu")));
  WriteHugePsu(temp.file("old.psu"), 12 * kMb, 0);
  ASSERT_EQ(RunTq(with({"restore", temp.file("other.psu")})).exit_code, 0);
  ASSERT_EQ(RunTq(with({"restore", temp.file("old.psu")})).exit_code, 0);
  ASSERT_EQ(RunTq(with({"backup", "BASLUS-20002OTHER", temp.file("other-before.psu")})).exit_code, 0);
  std::string on_card = temp.file("old.psu");

  // In this order: each replaces the save the one before left on the card, 12 MB of the card's
  // 16 MB at first.
  const struct {
    const char* what;
    std::uint32_t length;
    std::uint8_t seed;
    bool fits;
  } cases[] = {
      {"too large to fit beside the other save", 15 * kMb, 2, false},
      {"as large as the old one, with no room for both copies", 12 * kMb, 1, true},
      {"small enough to be written beside the old one", 2 * kMb, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string next = temp.file("new-" + std::to_string(c.seed) + ".psu");
    WriteHugePsu(next, c.length, c.seed);
    if (c.fits) {
      const long peak = PeakKbOf(with({"restore", next}));
      std::printf("peak of replacing with %u MB (%s): %ld KB\n", c.length / kMb, c.what, peak);
      ASSERT_GT(peak, 0) << "the replace failed";
      if (kReleasedProgram) {
        EXPECT_LE(peak, kPeakLimitKb);
      }
      on_card = next;
    } else {
      const auto before = Contents(image);
      const TqRun refused = RunTq(with({"restore", next}));
      EXPECT_NE(refused.exit_code, 0);
      EXPECT_THAT(refused.output, ::testing::HasSubstr("Not enough free space to create saver."));
      EXPECT_TRUE(Contents(image) == before) << "the refused replace changed the card";
    }

    const std::string back = temp.file("back-" + std::to_string(c.seed) + ".psu");
    ASSERT_EQ(RunTq(with({"backup", "BASLUS-20001HUGE", back})).exit_code, 0);
    EXPECT_TRUE(WithoutCardPositions(Contents(back)) == WithoutCardPositions(Contents(on_card)))
        << "the card does not hold the save of " << on_card;
    const std::string other = temp.file("other-" + std::to_string(c.seed) + ".psu");
    ASSERT_EQ(RunTq(with({"backup", "BASLUS-20002OTHER", other})).exit_code, 0);
    EXPECT_TRUE(Contents(other) == Contents(temp.file("other-before.psu"))) << "the other save changed";
    EXPECT_THAT(RunTq(with({"ls"})).output, ::testing::HasSubstr("2 savers"));
  }
}

}  // namespace
}  // namespace tq::testing
