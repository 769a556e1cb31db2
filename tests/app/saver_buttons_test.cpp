// The saver operations from the window: BACKUP, DELETE and LOAD_SAVER on a PS2 card, the erase of a
// whole card, each with the dialogs the user sees and the card as it is afterwards.

#include "tests/cli/tq_runner.h"
#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {
namespace fs = std::filesystem;

class SaverButtonsTest : public DesktopTest {
 protected:
  // Opens the PS2 card and its first save ("BETQ-00001GEM").
  void OpenFirstSave() {
    StartProgram();
    ScanMedia();
    OpenHighlightedMedium();
    OpenHighlightedSave();
  }
};

TEST_F(SaverButtonsTest, BackupWritesTheSameFileAsTqAndLoadSaverRestoresItAfterDelete) {
  // tq's backup of the same save, from a copy of the same card.
  const fs::path tq_adapter = temp_.path() / "tq-adapter";
  fs::create_directories(tq_adapter);
  fs::copy_file(DemoCard("ps2.img"), tq_adapter / "card-port.img");
  const std::string tq_file = temp_.file("tq-backup.psu");
  const auto run = ::tq::testing::RunTq({"--adapter", "virtual:" + tq_adapter.string(), "--workdir", temp_.file("tq-work"),
                                         "--medium", "ps2", "backup", "BETQ-00001GEM", tq_file});
  ASSERT_EQ(run.exit_code, 0) << run.output;

  OpenFirstSave();
  const std::string backup = (work_dir_ / "saver" / "gem.psu").string();
  Answer(ChooseFile(backup));
  Answer(PressOk());  // "Saver backup complete."
  Click("BackupButton");
  WaitForCardWork();
  ASSERT_TRUE(fs::exists(backup));
  EXPECT_EQ(FileBytes(backup), FileBytes(tq_file)) << "the window's backup differs from tq's";
  EXPECT_EQ(shown(), (std::vector<std::string>{"file dialog", "Saver backup complete."}));
  EXPECT_EQ(progressSeen(), std::vector<std::string>{"BACKUP SAVER NOW..."});
  EXPECT_FALSE(windows().progress().isVisible()) << "the progress box outlived the card work";

  Answer(PressYes());  // Delete Saver "BETQ-00001GEM" ?
  Click("DeleteButton");
  WaitForCardWork();
  EXPECT_EQ(shown().back(), "Delete Saver \"BETQ-00001GEM\" ?");
  EXPECT_EQ(progressSeen(), (std::vector<std::string>{"BACKUP SAVER NOW...", "DELETE SAVER NOW...", "SCAN CARD"}));
  EXPECT_EQ(main().session().saverList().Count, 8);
  EXPECT_EQ(SaverDirectories().find("BETQ-00001GEM"), std::string::npos);
  // The list flies in again after the change; then its panel stands ready.
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == scene::Stage::ChooseSave; }));
  Screenshot("6-after-delete");

  Answer(ChooseFile(backup));
  Click("LoadSaverButton");
  WaitForCardWork();
  EXPECT_EQ(main().session().saverList().Count, 9);
  EXPECT_NE(SaverDirectories().find("BETQ-00001GEM"), std::string::npos);
  EXPECT_EQ(fs::file_size(adapter_dir_ / "card-port.img"), fs::file_size(DemoCard("ps2.img")));
}

TEST_F(SaverButtonsTest, AnsweringNoLeavesTheCardAsItWas) {
  OpenFirstSave();
  const auto before = FileBytes(adapter_dir_ / "card-port.img");
  Answer(PressNo());
  Click("DeleteButton");
  WaitForCardWork();
  // Closing the question any other way than Yes is no as well.
  Answer(CloseDialog());
  Click("DeleteButton");
  WaitForCardWork();
  EXPECT_EQ(shown().size(), 2u);
  EXPECT_EQ(main().session().saverList().Count, 9);
  EXPECT_EQ(FileBytes(adapter_dir_ / "card-port.img"), before);
}

TEST_F(SaverButtonsTest, EraseAsksAndErasesTheWholeCard) {
  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  Answer(PressYes());  // Do You want to Erase PS2 MemoryCard ?
  Answer(PressOk());   // PS2 MemoryCard Erase complete.
  Click("ERASEButton");
  WaitForCardWork();
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[0], "Do You want to Erase PS2 MemoryCard ?");
  EXPECT_EQ(shown()[1], "PS2 MemoryCard Erase complete. ");
  const auto card = FileBytes(adapter_dir_ / "card-port.img");
  ASSERT_FALSE(card.empty());
  // Every page record (data and spare bytes) reads as erased flash.
  EXPECT_EQ(std::count(card.begin(), card.end(), 0xFF), static_cast<std::ptrdiff_t>(card.size()));
  EXPECT_EQ(main().session().saverList().Count, 0) << "the erased card's savers are still offered";
}

}  // namespace
}  // namespace tq::app::testing
