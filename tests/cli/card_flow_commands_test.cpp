// tq image, erase and format-pc on the card flows, run as a user runs them: the answers a terminal
// gives the flows' dialogs (FILE, --template, --yes), their texts and the exit codes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

// Replaces the whole file with the given bytes, creating it if needed; trunc keeps a shorter image
// from leaving the tail of an older one behind.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets its own TempDir. The virtual adapter reads its cards from fixed names in the
// adapter folder, so a test chooses the inserted card by which of those files it writes.
class TqCardFlows : public ::testing::Test {
 protected:
  // The adapter folder must exist before mkcard writes an image into it.
  TqCardFlows() { fs::create_directories(temp.file("adapter")); }
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    // Every tq run under test goes through the fixture's virtual adapter and work folder. The
    // mkcard runs pass a path of their own instead.
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return arguments;
  }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  std::string SmartMedia() const { return temp.file("adapter/smartmedia.img"); }
  TempDir temp;
};

// Every way the PS1 check refuses reaches the user as the same text, and nothing is written.
TEST_F(TqCardFlows, ImageWithoutAPs1CardAsksForOne) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort()}).exit_code, 0);
  ASSERT_EQ(RunTq({"mkcard", "sm", SmartMedia(), "--size", "8M"}).exit_code, 0);
  // A PS2 card and an 8 MB SmartMedia are both in the adapter, and neither medium may yield a PS1
  // image.
  for (const std::string medium : {"ps2", "sm"}) {
    SCOPED_TRACE(medium);
    const TqRun run = RunTq(With({"--medium", medium, "image", "read", temp.file("card.mem")}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.output, HasSubstr("Please insert PS1 Card."));
    EXPECT_FALSE(fs::exists(temp.file("card.mem")));
  }
}

TEST_F(TqCardFlows, ImageReadAsksBeforeReplacingAFileAndWriteAsksBeforeReplacingTheCard) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  WriteBytes(temp.file("old.pss"), Bytes{7, 7});
  const TqRun kept = RunTq(With({"image", "read", temp.file("old.pss")}));
  EXPECT_EQ(kept.exit_code, 1);
  EXPECT_THAT(kept.output, HasSubstr("File \"" + temp.file("old.pss") + "\" exists Overwrite ? [y/N] no"));
  EXPECT_EQ(ReadFileBytes(temp.file("old.pss")), (Bytes{7, 7}));

  const TqRun replaced = RunTq(With({"--yes", "image", "read", temp.file("old.pss")}));
  ASSERT_EQ(replaced.exit_code, 0) << replaced.output;
  EXPECT_EQ(ReadFileBytes(temp.file("old.pss")), ReadFileBytes(CardPort()));

  // An image with a save in slot 0, written over the card only after a yes.
  Bytes image = ReadFileBytes(CardPort());
  // Frame 1 (bytes 128 to 255) describes slot 0. The little-endian size at bytes 4 to 7 gets 0x20
  // in byte 5, which is 0x2000, or 8192 bytes (one block). Bytes 8 and 9 hold the link 0xFFFF, and
  // the name starts at byte 10.
  std::fill_n(image.begin() + 128, 128, 0);
  image[128] = 0x51;
  image[133] = 0x20;
  image[136] = image[137] = 0xFF;
  const std::string name = "BASLUS-00001IMG";
  std::copy(name.begin(), name.end(), image.begin() + 138);
  // The check byte at 255 is the XOR of frame bytes 0 to 126. It works in place only because
  // fill_n zeroed it first.
  for (int i = 0; i < 127; ++i) image[255] ^= image[128 + static_cast<std::size_t>(i)];
  WriteBytes(temp.file("one.pss"), image);
  const Bytes card = ReadFileBytes(CardPort());
  // Without --yes, the replace-the-card question is answered no, and the card must be left
  // unchanged.
  const TqRun refused = RunTq(With({"image", "write", temp.file("one.pss")}));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(CardPort()), card);

  const TqRun written = RunTq(With({"--yes", "image", "write", temp.file("one.pss")}));
  ASSERT_EQ(written.exit_code, 0) << written.output;
  EXPECT_THAT(written.output, HasSubstr("CARD WRITE COMPLETE."));
  EXPECT_EQ(ReadFileBytes(CardPort()), image);
  // ls lists the save in slot 0 as number 1.
  EXPECT_THAT(RunTq(With({"ls"})).output, HasSubstr(" 1  BASLUS-00001IMG"));
}

TEST_F(TqCardFlows, EraseOfTheSmartMediaNamesItAndOfAPs1CardIsRefused) {
  ASSERT_EQ(RunTq({"mkcard", "sm", SmartMedia(), "--size", "4M"}).exit_code, 0);
  const TqRun erased = RunTq(With({"--yes", "--medium", "sm", "erase"}));
  ASSERT_EQ(erased.exit_code, 0) << erased.output;
  EXPECT_THAT(erased.output, HasSubstr("SmartMedia(tm)Card Erase complete. "));
  const Bytes image = ReadFileBytes(SmartMedia());
  // The erase leaves every byte at 0xFF, spare bytes included.
  EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0xFF; }));

  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  const Bytes card = ReadFileBytes(CardPort());
  // A PS1 card is refused even with --yes, and its bytes are left unchanged.
  const TqRun refused = RunTq(With({"--yes", "--medium", "ps1", "erase"}));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.output, HasSubstr("Cannot Connect to PS."));
  EXPECT_THAT(refused.output, HasSubstr("PS1 card"));
  EXPECT_EQ(ReadFileBytes(CardPort()), card);
}

TEST_F(TqCardFlows, FormatPcTakesTheTemplateOption) {
  ASSERT_EQ(RunTq({"mkcard", "sm", SmartMedia(), "--size", "16M"}).exit_code, 0);
  Bytes templ(1152u * 528);
  for (std::size_t i = 0; i < templ.size(); ++i) templ[i] = static_cast<std::uint8_t>(i / 528 + 3);
  fs::create_directories(temp.file("work"));
  WriteBytes(temp.file("work/pcf8M.bin"), templ);

  // The preselection (16 MB) has no template here (TQ_TEMPLATES names an empty folder in place of the
  // build's); --template chooses the 8 MB type instead.
  fs::create_directories(temp.file("no-templates"));
  // The 16 MB card preselects pcf16M.bin. The message names the work folder, so the lookup got
  // that far and still failed.
  const TqRun missing = RunTq(With({"--yes", "format-pc"}), "TQ_TEMPLATES=" + ShellQuote(temp.file("no-templates")));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_THAT(missing.output, HasSubstr("Missing file " + temp.file("work") + "/pcf16M.bin"));
  // pcf8M.bin is found in the work folder written above.
  const TqRun chosen = RunTq(With({"--yes", "format-pc", "--template", "pcf8M.bin"}));
  ASSERT_EQ(chosen.exit_code, 0) << chosen.output;
  EXPECT_THAT(chosen.output, HasSubstr("SMART MEDIA(TM) TYPE SELECT: 8MB-3.3 , 8MB-5V, ID 8MB"));
  EXPECT_EQ(ReadFileBytes(SmartMedia())[700u * 528], static_cast<std::uint8_t>(703));

  // An unknown template name exits with 2, distinct from the 1 that refusals give.
  EXPECT_EQ(RunTq(With({"format-pc", "--template", "other.bin"})).exit_code, 2);

  // Without a yes the card stays as it is.
  const Bytes card = ReadFileBytes(SmartMedia());
  const TqRun refused = RunTq(With({"format-pc", "--template", "pcf8M.bin"}));
  EXPECT_EQ(refused.exit_code, 1);
  // The absence of this text shows the format never began.
  EXPECT_THAT(refused.output, Not(HasSubstr("Now SmartMedia(tm)")));
  EXPECT_EQ(ReadFileBytes(SmartMedia()), card);
}

// The 64 MB size has no template of its own. tq asks for --template rather than looking for a
// file.
TEST_F(TqCardFlows, FormatPcOfACardWithoutATemplateSizeNeedsTheOption) {
  ASSERT_EQ(RunTq({"mkcard", "sm", SmartMedia(), "--size", "64M"}).exit_code, 0);
  const TqRun run = RunTq(With({"--yes", "format-pc"}));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("--template"));
  EXPECT_THAT(run.output, Not(HasSubstr("Missing file")));
}

}  // namespace
}  // namespace tq::testing
