// Restoring a save that fills a 16 MB card from another tool's format needs no more memory than a
// ".psu" restore: the file is converted as a stream, never held whole, and what reaches the card is
// the save the file holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/formats/pc_file.h"
#include "core/formats/psu.h"
#include "core/formats/save_files.h"
#include "tests/cli/peak_memory_support.h"
#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;

// A save of a 15 MB file and a small one: with the FAT and the directories it fills the card but for
// its last kilobytes. The data repeats only loosely, so the compressing formats stay large too.
formats::Ps2Save HugeSave() {
  formats::Ps2Save save;
  save.name = "BASLUS-20001HUGE";
  save.created = {0, 1, 2, 3, 4, 5, 0xD0, 0x07};
  save.modified = {0, 6, 7, 8, 9, 10, 0xD1, 0x07};
  formats::Ps2File data;
  data.name = "DATA";
  data.created = save.created;
  data.modified = save.modified;
  data.data.resize(15u * 1024 * 1024 - 16 * 1024);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < data.data.size(); ++i) {
    if (i % 64 == 0) state = state * 1103515245u + 12345u;
    data.data[i] = static_cast<std::uint8_t>((state >> 16) + (i % 64 < 32 ? 0 : i));
  }
  formats::Ps2File small = data;
  small.name = "SMALL";
  small.data.assign(5000, 0x5A);
  save.files = {std::move(data), std::move(small)};
  return save;
}

TEST(PeakMemory, RestoringAFull16MbCardFromEveryFormatStaysWithin16Mb) {
  TempDir temp;
  fs::create_directories(temp.file("adapter"));
  ASSERT_EQ(RunTq({"mkcard", "ps2", temp.file("adapter/card-port.img"), "--size", "16M"}).exit_code, 0);
  const std::vector<std::string> options = {"--adapter", "virtual:" + temp.file("adapter"), "--workdir",
                                            temp.file("work"), "--yes"};
  auto with = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), options.begin(), options.end());
    return arguments;
  };
  const formats::Ps2Save original = HugeSave();

  const struct {
    const char* file_name;
    bool keeps_stamps;  // formats without stamps get the time the card gives them
  } cases[] = {
      {"huge.max", false}, {"huge.pws", false}, {"huge.cbs", true},
      {"huge.sps", true},  {"huge.xps", true},  {"huge.psv", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name);
    const std::string path = temp.file(c.file_name);
    ASSERT_TRUE(formats::WritePs2SaveFile(original, path));
    const long peak = PeakKbOf(with({"restore", path}));
    std::printf("peak of restoring %s: %ld KB\n", c.file_name, peak);
    EXPECT_GT(peak, 0) << "the restore failed";
    if (kReleasedProgram) {
      EXPECT_LE(peak, kPeakLimitKb);
    }

    const std::string back = temp.file(std::string(c.file_name) + ".back.psu");
    ASSERT_EQ(RunTq(with({"backup", original.name, back})).exit_code, 0);
    auto content = formats::ReadWholeFile(back);
    ASSERT_TRUE(content) << content.message();
    auto restored = formats::psu::Read(*content);
    ASSERT_TRUE(restored) << restored.message();
    if (!c.keeps_stamps) {
      restored->created = original.created;
      restored->modified = original.modified;
      for (auto& file : restored->files) {
        file.created = original.created;
        file.modified = original.modified;
      }
    }
    EXPECT_TRUE(*restored == original) << "the card holds another save than the file";
    fs::remove(back);
    fs::remove(path);
    // Takes the restore back for the next format.
    ASSERT_EQ(RunTq(with({"undo"})).exit_code, 0);
  }
}

}  // namespace
}  // namespace tq::testing
