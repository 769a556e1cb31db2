// tq restore and backup with the save files of other tools: a saver carried through each format and
// back onto an empty card is the saver it was, and a PS1 save exported by a console lands on a PS1
// card as the raw card of the same source holds it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/formats/card_images.h"
#include "core/formats/psu.h"
#include "core/formats/save_files.h"
#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Builds the saver every round-trip test starts from: three files with their own modes and time
// stamps, one of them with no data at all, so a format that drops or swaps any of these makes the
// equality checks below fail.
formats::Ps2Save OriginalSave() {
  formats::Ps2Save save;
  save.name = "BESLES-54321TRAVEL";
  save.created = {0, 7, 53, 23, 21, 4, 0xE2, 0x07};
  save.modified = {0, 9, 1, 2, 22, 4, 0xE2, 0x07};
  // icon.sys is 964 zero bytes except "PS2D" at the start and the twelve bytes at offset 0xC0.
  std::vector<std::uint8_t> icon_sys(964, 0);
  std::copy_n("PS2D", 4, icon_sys.begin());
  std::copy_n("\x82\x73\x82\x92\x82\x81\x82\x96\x82\x85\x82\x8C", 12, icon_sys.begin() + 0xC0);  // "Ｔｒａｖｅｌ"
  save.files.push_back({"icon.sys", 0x8497, {0, 1, 2, 3, 4, 5, 0xE1, 0x07}, {0, 2, 3, 4, 5, 6, 0xE1, 0x07}, icon_sys});
  std::vector<std::uint8_t> data(5000);
  // Each byte comes from its index (i * 31 + i / 97, truncated to 8 bits); for i = 100 that is
  // 3100 + 1 = 3101, which truncates to 29, so data moved within the file shows up in the
  // comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + i / 97);
  save.files.push_back({"DATA", 0x8417, {0, 3, 4, 5, 6, 7, 0xE3, 0x07}, {0, 4, 5, 6, 7, 8, 0xE3, 0x07}, data});
  // A zero-length file checks that an empty file is carried through each format too.
  save.files.push_back({"EMPTY", 0x8497, {0, 5, 6, 7, 8, 9, 0xE3, 0x07}, {0, 6, 7, 8, 9, 10, 0xE3, 0x07}, {}});
  return save;
}

// Writes `bytes` to `path` in binary mode, replacing any file there; a failure to open or write is
// not reported.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class TqFormatCommands : public ::testing::Test {
 protected:
  // Puts the global options in front of the command: the virtual adapter folder named `adapter`
  // under the test's temporary folder, and a working folder that every adapter shares.
  std::vector<std::string> On(const std::string& adapter, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file(adapter), "--workdir", temp.file("work")});
    return arguments;
  }
  // Makes an empty card image of `kind` as the adapter's card port and returns its path; a failing
  // mkcard is only an EXPECT, so the caller goes on.
  std::string FreshCard(const std::string& adapter, const char* kind) {
    fs::create_directories(temp.file(adapter));
    const std::string port = temp.file(adapter + "/card-port.img");
    EXPECT_EQ(RunTq({"mkcard", kind, port}).exit_code, 0);
    return port;
  }
  // Backs up `saver` (a name, or its place in the listing such as "1") into a .psu and parses it
  // back; if parsing fails it records the failure and returns an empty save, so the caller's
  // comparisons fail rather than dereference nothing.
  formats::Ps2Save BackupAsPsu(const std::string& adapter, const std::string& saver) {
    const std::string file = temp.file(adapter + "-back.psu");
    const TqRun run = RunTq(On(adapter, {"--yes", "backup", saver, file}));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    auto save = formats::psu::Read(ReadFileBytes(file));
    EXPECT_TRUE(save) << save.message();
    return save ? *save : formats::Ps2Save{};
  }
  TempDir temp;
};

TEST_F(TqFormatCommands, ASaverCarriedThroughEachFormatComesBackAsItWas) {
  FreshCard("first", "ps2");
  const std::string original_file = temp.file("original.psu");
  WriteBytes(original_file, formats::psu::Write(OriginalSave()));
  // Restoring and backing up as .psu gives the reference; asserting it equals OriginalSave shows
  // this path is lossless before any other format is judged against it.
  ASSERT_EQ(RunTq(On("first", {"restore", original_file})).exit_code, 0);
  const formats::Ps2Save original = BackupAsPsu("first", "BESLES-54321TRAVEL");
  ASSERT_EQ(original, OriginalSave());

  // Each format is written from the first card and restored onto a fresh card of its own, so
  // nothing an earlier format left can make a later one pass.
  for (const char* extension : {".max", ".cbs", ".sps", ".xps", ".psv", ".psd"}) {
    SCOPED_TRACE(extension);
    const std::string carried = temp.file(std::string("carried") + extension);
    // "1" picks the saver by its place in the listing; the first card holds only this saver.
    const TqRun backed_up = RunTq(On("first", {"--yes", "backup", "1", carried}));
    ASSERT_EQ(backed_up.exit_code, 0) << backed_up.output;
    // `extension + 1` skips the dot, so ".max" gives the adapter folder "emptymax".
    const std::string adapter = std::string("empty") + (extension + 1);
    FreshCard(adapter, "ps2");
    const TqRun restored = RunTq(On(adapter, {"restore", carried}));
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
    const formats::Ps2Save again = BackupAsPsu(adapter, "1");
    if (std::string(extension) == ".max") {
      // Names and data only: the format keeps no modes and no time stamps.
      ASSERT_EQ(again.files.size(), original.files.size());
      EXPECT_EQ(again.name, original.name);
      for (std::size_t i = 0; i < again.files.size(); ++i) {
        EXPECT_EQ(again.files[i].name, original.files[i].name);
        EXPECT_EQ(again.files[i].data, original.files[i].data);
      }
    } else {
      // Every other format must also keep modes and time stamps, so the whole save must be equal.
      EXPECT_EQ(again, original);
    }
  }
}

// Each card kind must refuse the other kind's save file; both ports are read before and after, so
// a refusal that had already written part of a save fails here.
TEST_F(TqFormatCommands, SavesOfTheOtherCardKindAreRefusedAndChangeNothing) {
  const std::string ps2_port = FreshCard("ps2", "ps2");
  const std::string ps1_port = FreshCard("ps1", "ps1");
  const std::string ps2_file = temp.file("save.max");
  WriteBytes(ps2_file, *formats::WritePs2Save(OriginalSave(), "save.max"));
  formats::Ps1Save ps1_save;
  // One 8192-byte block of filler, starting with 'S' and 'C'.
  ps1_save.blocks.assign(8192, 0x11);
  ps1_save.blocks[0] = 'S';
  ps1_save.blocks[1] = 'C';
  ps1_save.dir_frame = formats::MakePs1DirectoryFrame("BASLUS-00001ONE", 1);
  const std::string ps1_file = temp.file("BASLUS-00001ONE.srm");
  WriteBytes(ps1_file, *formats::WritePs1Save(ps1_save, "x.srm"));
  const auto ps2_before = ReadFileBytes(ps2_port);
  const auto ps1_before = ReadFileBytes(ps1_port);

  const TqRun onto_ps2 = RunTq(On("ps2", {"restore", ps1_file}));
  EXPECT_NE(onto_ps2.exit_code, 0);
  EXPECT_THAT(onto_ps2.output, HasSubstr("holds a PS1 save; it goes onto a PS1 card"));
  const TqRun onto_ps1 = RunTq(On("ps1", {"restore", ps2_file}));
  EXPECT_NE(onto_ps1.exit_code, 0);
  EXPECT_THAT(onto_ps1.output, HasSubstr("holds a PS2 save; it goes onto a PS2 card"));
  EXPECT_EQ(ReadFileBytes(ps2_port), ps2_before);
  EXPECT_EQ(ReadFileBytes(ps1_port), ps1_before);
}

// A .max whose checksum fails must be refused with a message naming CRC-32, and the card's bytes
// must stay as they were.
TEST_F(TqFormatCommands, DamagedFileOfAnotherToolIsRefusedWithItsReason) {
  const std::string port = FreshCard("card", "ps2");
  auto max = *formats::WritePs2Save(OriginalSave(), "save.max");
  max[max.size() - 3] ^= 0x10;  // the CRC no longer matches
  const std::string file = temp.file("damaged.max");
  WriteBytes(file, max);
  const auto before = ReadFileBytes(port);
  const TqRun run = RunTq(On("card", {"restore", file}));
  EXPECT_NE(run.exit_code, 0);
  EXPECT_THAT(run.output, HasSubstr("CRC-32"));
  EXPECT_EQ(ReadFileBytes(port), before);
}

// A real exported PS1 save is restored and backed up raw; the result must equal the blocks that
// the same save, found by name, has on a raw image of the same source.
TEST_F(TqFormatCommands, AConsoleExportOfAPs1SaveLandsAsTheRawCardHoldsIt) {
  fs::path shared;
  // Both relative locations are tried; when both exist, the later one overwrites `shared`, so the
  // deeper path wins.
  for (const char* up : {"/../shared/fixtures", "/../../shared/fixtures"}) {
    if (fs::exists(std::string(TQ_SOURCE_DIR) + up + "/formats")) shared = std::string(TQ_SOURCE_DIR) + up;
  }
  // Without the sample files the test is skipped, not failed.
  if (shared.empty()) GTEST_SKIP() << "the shared folder of real sample files is not beside this clone";
  FreshCard("ps1", "ps1");
  const TqRun restored = RunTq(On("ps1", {"restore", (shared / "formats/sfex2-BASLUS-0110553595354454D.PSV").string()}));
  ASSERT_EQ(restored.exit_code, 0) << restored.output;
  const TqRun backed_up = RunTq(On("ps1", {"--yes", "backup", "BASLUS-01105SYSTEM", temp.file("sfex2.srm")}));
  ASSERT_EQ(backed_up.exit_code, 0) << backed_up.output;

  const auto card = formats::ReadCardImage(ReadFileBytes((shared / "formats/sfex2-17782.mcr").string()));
  ASSERT_TRUE(card);
  const auto saves = formats::SavesOnCard(*card);
  ASSERT_TRUE(saves);
  // `found` makes the test fail if the card image lacks the save; otherwise the loop would pass
  // without comparing anything.
  bool found = false;
  for (const auto& save : *saves) {
    if (save.Name() != "BASLUS-01105SYSTEM") continue;
    found = true;
    EXPECT_EQ(ReadFileBytes(temp.file("sfex2.srm")), save.blocks);
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tq::testing

namespace tq::testing {
namespace {

// Writes a DexDrive image onto a PS1 card, expects the port to hold the raw card decoded from it,
// then reads the card out in each format and checks both the recognised format and the decoded
// content.
TEST_F(TqFormatCommands, WholePs1CardImagesOfOtherToolsGoOnAndOffTheCard) {
  fs::path shared;
  for (const char* up : {"/../shared/fixtures", "/../../shared/fixtures"}) {
    if (fs::exists(std::string(TQ_SOURCE_DIR) + up + "/formats")) shared = std::string(TQ_SOURCE_DIR) + up;
  }
  if (shared.empty()) GTEST_SKIP() << "the shared folder of real sample files is not beside this clone";
  const std::string port = FreshCard("ps1", "ps1");
  const auto gme = ReadFileBytes((shared / "formats/sotn-1782.gme").string());
  const auto card = formats::ReadCardImage(gme);
  ASSERT_TRUE(card);

  const TqRun written = RunTq(On("ps1", {"--yes", "image", "write", (shared / "formats/sotn-1782.gme").string()}));
  ASSERT_EQ(written.exit_code, 0) << written.output;
  // The port file holds the bare card, so it must equal what ReadCardImage decodes from the .gme.
  EXPECT_EQ(ReadFileBytes(port), *card);
  EXPECT_THAT(RunTq(On("ps1", {"ls"})).output, HasSubstr("BASLUS-00067DRAX01"));

  struct Case {
    const char* file;
    formats::CardImageFormat format;
  };
  // Both .mcr and .mcd are expected to come out raw, so the format written follows the extension
  // given to image read.
  for (const Case& c : {Case{"back.mcr", formats::CardImageFormat::Raw}, Case{"back.mcd", formats::CardImageFormat::Raw},
                        Case{"back.gme", formats::CardImageFormat::Gme}, Case{"back.vmp", formats::CardImageFormat::Vmp}}) {
    SCOPED_TRACE(c.file);
    const TqRun read = RunTq(On("ps1", {"--yes", "image", "read", temp.file(c.file)}));
    ASSERT_EQ(read.exit_code, 0) << read.output;
    const auto image = ReadFileBytes(temp.file(c.file));
    EXPECT_EQ(formats::RecogniseCardImage(image), c.format);
    const auto back = formats::ReadCardImage(image);
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(*back, *card);
  }

  // A DexDrive image one byte short is refused before the card is touched.
  std::vector<std::uint8_t> cut(gme.begin(), gme.end() - 1);
  const std::string cut_file = temp.file("cut.gme");
  WriteBytes(cut_file, cut);
  // Taken after the earlier write, so the comparison shows the cut image changed nothing.
  const auto before = ReadFileBytes(port);
  const TqRun refused = RunTq(On("ps1", {"--yes", "image", "write", cut_file}));
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_THAT(refused.output, HasSubstr("cut short"));
  EXPECT_EQ(ReadFileBytes(port), before);
}

}  // namespace
}  // namespace tq::testing
