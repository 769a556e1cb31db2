// Backups into other tools' formats of the save that fills a 16 MB card stay within the memory a
// ".psu" backup needs, and each file made reads back as the save on the card.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/formats/save_files.h"
#include "tests/cli/peak_memory_support.h"
#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;

TEST(PeakMemory, BackupsIntoOtherToolsFormatsOfAFull16MbCardStayWithin16Mb) {
  TempDir temp;
  fs::create_directories(temp.file("adapter"));
  ASSERT_EQ(RunTq({"mkcard", "ps2", temp.file("adapter/card-port.img"), "--size", "16M"}).exit_code, 0);
  WriteHugePsu(temp.file("huge.psu"), 15u * 1024 * 1024);
  const std::vector<std::string> options = {"--adapter", "virtual:" + temp.file("adapter"), "--workdir",
                                            temp.file("work"), "--yes"};
  auto with = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), options.begin(), options.end());
    return arguments;
  };
  ASSERT_EQ(RunTq(with({"restore", temp.file("huge.psu")})).exit_code, 0);
  // The card's own backup is what every other format must give back: the card set the save's stamps.
  ASSERT_EQ(RunTq(with({"backup", "BASLUS-20001HUGE", temp.file("card.psu")})).exit_code, 0);
  const auto on_card = formats::ReadSaveFile(temp.file("card.psu"));
  ASSERT_TRUE(on_card) << on_card.message();
  const formats::Ps2Save& original = on_card->ps2();

  const struct {
    const char* file_name;
    bool keeps_modes_and_stamps;
  } cases[] = {{"back.max", false}, {"back.pws", false}, {"back.cbs", true},
               {"back.sps", true},  {"back.xps", true},  {"back.psv", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name);
    const long peak = PeakKbOf(with({"backup", "BASLUS-20001HUGE", temp.file(c.file_name)}));
    ASSERT_GT(peak, 0) << "the backup failed";
    if (kReleasedProgram) {
      EXPECT_LE(peak, kPeakLimitKb);
    }

    const auto loaded = formats::ReadSaveFile(temp.file(c.file_name));
    ASSERT_TRUE(loaded) << loaded.message();
    const formats::Ps2Save& back = loaded->ps2();
    if (c.keeps_modes_and_stamps) {
      EXPECT_TRUE(back == original) << "the save read back differs";
    } else {
      EXPECT_EQ(back.name, original.name);
      ASSERT_EQ(back.files.size(), original.files.size());
      for (std::size_t i = 0; i < back.files.size(); ++i) {
        EXPECT_EQ(back.files[i].name, original.files[i].name);
        EXPECT_TRUE(back.files[i].data == original.files[i].data) << back.files[i].name << " differs";
      }
    }
  }
  // The save spooled on the way is gone.
  for (const auto& entry : fs::directory_iterator(temp.file(""))) {
    EXPECT_EQ(entry.path().string().find(".spool"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace tq::testing
