// tq ls, backup, restore and delete on a PS1 card, tq image, tq erase and tq format-pc, run as a user
// runs them.

#include "tests/support/file_bytes.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Reads the whole file as bytes, so tests can compare card images and saves byte for byte.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  return ::tq::testing::ReadFileBytes(path);
}

// Truncates any earlier file at `path` and writes exactly `bytes`, so a card image or save can be
// rewritten between runs.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A ".ps1" file: the first block's directory frame, then `blocks` blocks of `fill`.
std::vector<std::uint8_t> SaverFile(const std::string& name, int blocks, std::uint8_t fill) {
  // The 128-byte frame comes first, then the blocks, all filled with `fill`; for 2 blocks that is
  // 128 + 16384 = 16512 bytes. The frame is then cleared and built field by field.
  std::vector<std::uint8_t> file(128 + static_cast<std::size_t>(blocks) * 8192, fill);
  std::fill_n(file.begin(), 128, 0);
  // State of a save's first block (51h), as the later test's comment gives it.
  file[0] = 0x51;
  // Byte 5 is the second byte of a little-endian size, so 2 blocks put 0x40 there and the size
  // reads 0x4000 = 16384. This holds for 1 to 7 blocks, since 8 × 0x20 no longer fits a byte.
  file[5] = static_cast<std::uint8_t>(blocks * 0x20);  // size = blocks × 8192
  // The link to the next block is 0xFFFF in the file; the first test shows the card's own link
  // coming back in a backup.
  file[8] = file[9] = 0xFF;
  // The name is copied from byte 10 with no length check; the names used here are 15 or 16
  // characters.
  std::copy(name.begin(), name.end(), file.begin() + 10);
  // The check byte is the XOR of bytes 0 to 126. It is computed only after every frame byte is
  // set, so a later change to the frame must be folded into byte 127, as the backup test does.
  for (int i = 0; i < 127; ++i) file[127] ^= file[static_cast<std::size_t>(i)];
  // The first block's data begins with the icon header "SC".
  file[128] = 'S';
  file[129] = 'C';
  std::fill_n(file.begin() + 132, 92, 0);
  // The title is the name after its 12-character prefix plus " TITLE"; for example
  // "BESLES-00001TWO" gives "TWO TITLE", which ls prints.
  const std::string title = name.substr(12) + " TITLE";
  std::copy(title.begin(), title.end(), file.begin() + 132);
  return file;
}

// Each test gets its own temporary folder with an adapter folder. With() puts the virtual adapter
// over that folder and a working folder ahead of the arguments, so every run touches only this
// test's card images.
class TqCardCommands : public ::testing::Test {
 protected:
  TqCardCommands() { fs::create_directories(temp.file("adapter")); }
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return arguments;
  }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  std::string SmartMedia() const { return temp.file("adapter/smartmedia.img"); }
  TempDir temp;
};

// Steps run in order, each on the card the previous one left: two restores, a listing, a backup, a
// refused restore, a refused delete, then a confirmed delete.
TEST_F(TqCardCommands, Ps1SaversGoOnAndOffTheCardAndAskBeforeDeleting) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  const auto two = SaverFile("BESLES-00001TWO", 2, 0x22);
  WriteBytes(temp.file("two.ps1"), two);
  WriteBytes(temp.file("one.ps1"), SaverFile("BASLUS-00002ONE", 1, 0x11));

  const TqRun restored = RunTq(With({"restore", temp.file("two.ps1")}));
  ASSERT_EQ(restored.exit_code, 0) << restored.output;
  EXPECT_THAT(restored.output, HasSubstr("Create saver complete."));
  ASSERT_EQ(RunTq(With({"restore", temp.file("one.ps1")})).exit_code, 0);

  const TqRun listed = RunTq(With({"ls"}));
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_THAT(listed.output, HasSubstr(" 1  BESLES-00001TWO         16384  TWO TITLE\n"));
  EXPECT_THAT(listed.output, HasSubstr(" 2  BASLUS-00002ONE          8192  ONE TITLE\n"));
  // The 2-block and 1-block savers leave 15 - 2 - 1 = 12 blocks free.
  EXPECT_THAT(listed.output, HasSubstr("2 savers, 12 of 15 blocks free."));

  const TqRun backed_up = RunTq(With({"backup", "1", temp.file("back.ps1")}));
  ASSERT_EQ(backed_up.exit_code, 0) << backed_up.output;
  EXPECT_THAT(backed_up.output, HasSubstr("Saver backup complete."));
  auto expected = two;
  expected[8] = 1;  // linked to its second block, in slot 1
  expected[9] = 0;
  // XOR-ing out the old link bytes (FFh, FFh) and XOR-ing in the new ones (1, 0) keeps the check
  // byte equal to the XOR of the changed frame.
  expected[127] ^= 0xFF ^ 0xFF ^ 1 ^ 0;
  EXPECT_EQ(ReadBytes(temp.file("back.ps1")), expected);

  // Restoring a saver of the same name asks first; without a yes the card keeps the old one.
  const TqRun again = RunTq(With({"restore", temp.file("one.ps1")}));
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_THAT(again.output, HasSubstr("Create saver cancelled."));

  // A snapshot taken before the unconfirmed delete, to show the refusal changed nothing.
  const auto card = ReadBytes(CardPort());
  const TqRun refused = RunTq(With({"delete", "BESLES-00001TWO"}));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.output, HasSubstr("Delete Saver \"BESLES-00001TWO\" ?"));
  EXPECT_EQ(ReadBytes(CardPort()), card);

  const TqRun deleted = RunTq(With({"--yes", "delete", "BESLES-00001TWO"}));
  ASSERT_EQ(deleted.exit_code, 0) << deleted.output;
  EXPECT_THAT(deleted.output, HasSubstr("Delete complete."));
  // Deleting the 2-block saver gives its blocks back: 12 + 2 = 14 free.
  EXPECT_THAT(RunTq(With({"ls"})).output, HasSubstr("1 savers, 14 of 15 blocks free."));
  // Only one saver is left, so number 7 selects none.
  EXPECT_THAT(RunTq(With({"delete", "7"})).output, HasSubstr("No saver selected."));
}

// Saves of several blocks carry the card format's own states, which the console and other tools
// check: 51h first, 52h for each middle block, 53h last; a delete turns them into A1h, A2h, A3h.
TEST_F(TqCardCommands, Ps1SaversOfSeveralBlocksGetTheStandardDirectoryStates) {
  // The first byte of each slot's frame expected after the restore and after the delete, one entry
  // per block.
  struct Case {
    int blocks;
    std::vector<std::uint8_t> written;
    std::vector<std::uint8_t> deleted;
  };
  for (const Case& c : {Case{2, {0x51, 0x53}, {0xA1, 0xA3}},
                        Case{4, {0x51, 0x52, 0x52, 0x53}, {0xA1, 0xA2, 0xA2, 0xA3}}}) {
    SCOPED_TRACE(c.blocks);
    // The image is remade for each case, so the 4-block case does not start from the 2-block
    // case's card.
    fs::remove(CardPort());
    ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
    WriteBytes(temp.file("save.ps1"), SaverFile("BASLUS-00003MANY", c.blocks, 0x33));
    const TqRun restored = RunTq(With({"restore", temp.file("save.ps1")}));
    ASSERT_EQ(restored.exit_code, 0) << restored.output;

    const auto states = [&] {
      const auto card = ReadBytes(CardPort());
      std::vector<std::uint8_t> found;
      for (int slot = 0; slot < c.blocks; ++slot) {
        // Frame 0 at offset 0 is not a save slot, so slot n's frame lies at (n + 1) × 128; for 2
        // blocks this reads offsets 128 and 256.
        const auto* frame = card.data() + (slot + 1) * 128;
        std::uint8_t check = 0;
        for (int i = 0; i < 127; ++i) check ^= frame[i];
        EXPECT_EQ(check, frame[127]) << "check byte of slot " << slot;
        found.push_back(frame[0]);
      }
      // For 4 blocks this reads offset 5 × 128 = 640, the first slot past the save.
      EXPECT_EQ(card[(c.blocks + 1) * 128], 0xA0) << "the slot after the save stays free";
      return found;
    };
    EXPECT_EQ(states(), c.written);
    EXPECT_THAT(RunTq(With({"ls"})).output, HasSubstr("1 savers, " + std::to_string(15 - c.blocks) + " of 15"));

    const TqRun deleted = RunTq(With({"--yes", "delete", "BASLUS-00003MANY"}));
    ASSERT_EQ(deleted.exit_code, 0) << deleted.output;
    // The lambda reads the card again, so it checks the states and check bytes the delete wrote.
    EXPECT_EQ(states(), c.deleted);
  }
}

TEST_F(TqCardCommands, Ps1BackupIntoAFolderNamesTheFileAfterTheSave) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  WriteBytes(temp.file("one.ps1"), SaverFile("BASLUS-00002ONE", 1, 0x11));
  ASSERT_EQ(RunTq(With({"restore", temp.file("one.ps1")})).exit_code, 0);
  fs::create_directories(temp.file("saves"));
  const TqRun run = RunTq(With({"backup", "1", temp.file("saves")}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(ReadBytes(temp.file("saves/BASLUS-00002ONE.ps1")), ReadBytes(temp.file("one.ps1")));
  EXPECT_FALSE(fs::exists(temp.file("saves/.ps1")));

  // Asked before it is overwritten, the file is named by its full path.
  const TqRun again = RunTq(With({"backup", "1", temp.file("saves/../saves/BASLUS-00002ONE.ps1")}));
  EXPECT_EQ(again.exit_code, 1);
  // The path in the question has "../saves/" collapsed.
  EXPECT_THAT(again.output, HasSubstr(temp.file("saves/BASLUS-00002ONE.ps1") + ",\nExists on folder"));
}

TEST_F(TqCardCommands, ImageReadsTheWholeCardAndRefusesShortFiles) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  const TqRun read = RunTq(With({"image", "read", temp.file("card.mem")}));
  ASSERT_EQ(read.exit_code, 0) << read.output;
  EXPECT_THAT(read.output, HasSubstr("CARD READ COMPLETE."));
  const auto mem = ReadBytes(temp.file("card.mem"));
  ASSERT_EQ(mem.size(), 131136u);
  EXPECT_EQ(mem[17], 0x02);
  EXPECT_TRUE(std::equal(mem.begin() + 64, mem.end(), ReadBytes(CardPort()).begin()));

  // 131000 bytes is shorter than a whole image, so the write must be refused and the card must
  // match its snapshot byte for byte.
  WriteBytes(temp.file("short.pss"), std::vector<std::uint8_t>(131000, 0));
  const auto card = ReadBytes(CardPort());
  const TqRun refused = RunTq(With({"--yes", "image", "write", temp.file("short.pss")}));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.output, HasSubstr("The card was not changed."));
  EXPECT_EQ(ReadBytes(CardPort()), card);

  const TqRun written = RunTq(With({"--yes", "image", "write", temp.file("card.mem")}));
  ASSERT_EQ(written.exit_code, 0) << written.output;
  EXPECT_THAT(written.output, HasSubstr("CARD WRITE COMPLETE."));
}

TEST_F(TqCardCommands, EraseAsksAndThenBlanksThePs2Card) {
  // 16384 pages of 528 bytes, all zero, so the 0xFF check after the erase covers every byte.
  WriteBytes(CardPort(), std::vector<std::uint8_t>(16384u * 528, 0x00));
  const TqRun refused = RunTq(With({"erase"}));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.output, HasSubstr("Do You want to Erase PS2 MemoryCard ?"));
  EXPECT_EQ(ReadBytes(CardPort())[0], 0x00);

  const TqRun erased = RunTq(With({"--yes", "erase"}));
  ASSERT_EQ(erased.exit_code, 0) << erased.output;
  EXPECT_THAT(erased.output, HasSubstr("PS2 MemoryCard Erase complete. "));
  const auto image = ReadBytes(CardPort());
  EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(TqCardCommands, FormatPcTakesTheTemplateOfTheCardSize) {
  ASSERT_EQ(RunTq({"mkcard", "sm", SmartMedia(), "--size", "16M"}).exit_code, 0);
  // Templates found nowhere: TQ_TEMPLATES names an empty folder in place of the build's.
  fs::create_directories(temp.file("no-templates"));
  // TQ_TEMPLATES points at an empty folder, so no template exists and the message names the path
  // looked for in the working folder.
  const TqRun missing = RunTq(With({"--yes", "format-pc"}), "TQ_TEMPLATES=" + ShellQuote(temp.file("no-templates")));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_THAT(missing.output, HasSubstr("Missing file " + temp.file("work") + "/pcf16M.bin"));

  std::vector<std::uint8_t> templ(1152u * 528);
  // Each 528-byte page is filled with its own index cut to a byte, so page 1151 holds 1151 mod 256
  // = 127.
  for (std::size_t i = 0; i < templ.size(); ++i) templ[i] = static_cast<std::uint8_t>(i / 528);
  WriteBytes(temp.file("work/pcf16M.bin"), templ);
  const TqRun formatted = RunTq(With({"--yes", "format-pc"}));
  ASSERT_EQ(formatted.exit_code, 0) << formatted.output;
  EXPECT_THAT(formatted.output, HasSubstr("Now SmartMedia(tm) turn to PC Format"));
  const auto image = ReadBytes(SmartMedia());
  EXPECT_EQ(image[1151u * 528], static_cast<std::uint8_t>(1151));
  // The first byte past the 1152-page template must still be 0xFF, so only the template's length
  // is written.
  EXPECT_EQ(image[1152u * 528], 0xFF);
}

// A working folder of its own (--workdir) has no templates; tq takes the ones the build made.
TEST_F(TqCardCommands, FormatPcInANewWorkingFolderFindsTheBuildsTemplates) {
  ASSERT_EQ(RunTq({"mkcard", "sm", SmartMedia(), "--size", "16M"}).exit_code, 0);
  const TqRun formatted = RunTq(With({"--yes", "format-pc"}));
  ASSERT_EQ(formatted.exit_code, 0) << formatted.output;
  EXPECT_THAT(formatted.output, HasSubstr("Now SmartMedia(tm) turn to PC Format"));
  const auto templ = ReadBytes(std::string(TQ_BINARY_DIR) + "/workdir/pcf16M.bin");
  ASSERT_GE(templ.size(), 1152u * 528);
  // Only the data bytes of a page travel to the card.
  const auto image = ReadBytes(SmartMedia());
  // Only the first 512 bytes of each 528-byte page are compared.
  for (std::size_t page = 0; page < 1152; ++page) {
    ASSERT_TRUE(std::equal(templ.begin() + page * 528, templ.begin() + page * 528 + 512, image.begin() + page * 528))
        << "page " << page;
  }
  // The run also leaves a byte-for-byte copy of the build's template in the working folder.
  EXPECT_EQ(ReadBytes(temp.file("work/pcf16M.bin")), templ);
}

}  // namespace
}  // namespace tq::testing
