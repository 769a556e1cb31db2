// The whole-card image buttons of a PS2 card and a SmartMedia card, in the PS1 image buttons'
// places: the card into a ".ps2" or ".bin" image and back, through the flows tq image runs, with the
// question before everything is replaced and the work shown in the progress box.

#include <algorithm>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {
namespace fs = std::filesystem;

class CardImageButtonsTest : public DesktopTest {
 protected:
  bool Shown(const std::string& part) const {
    return std::any_of(shown().begin(), shown().end(), [&](const std::string& text) { return text.find(part) != std::string::npos; });
  }
  bool ProgressShowed(const std::string& text) const {
    return std::find(progressSeen().begin(), progressSeen().end(), text) != progressSeen().end();
  }
};

TEST_F(CardImageButtonsTest, APs2CardGoesIntoAnImageAndComesBackFromIt) {
  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  ASSERT_TRUE(WaitUntil([this] { return main().button("ReadCardImageButton")->isVisible(); }));
  EXPECT_TRUE(main().button("WriteCardImageButton")->isVisible());
  EXPECT_FALSE(main().button("ReadPs1Button")->isVisible());
  EXPECT_FALSE(main().button("WritePs1Button")->isVisible());
  Screenshot("7-card-image-buttons");
  const fs::path card = adapter_dir_ / "card-port.img";
  const auto original = FileBytes(card);

  const std::string image = temp_.file("whole.ps2");
  Answer(ChooseFile(image));
  Answer(PressOk());  // CARD READ COMPLETE.
  Click("ReadCardImageButton");
  WaitForCardWork();
  EXPECT_EQ(shown(), (std::vector<std::string>{"file dialog", "CARD READ COMPLETE."}));
  EXPECT_TRUE(ProgressShowed("CARD READING..."));
  EXPECT_TRUE(FileBytes(image) == original) << "the image differs from the card";

  Answer(PressYes());  // Do You want to Erase PS2 MemoryCard ?
  Answer(PressOk());
  Click("ERASEButton");
  WaitForCardWork();
  ASSERT_EQ(main().session().saverList().Count, 0);

  Answer(ChooseFile(image));
  Answer(PressYes());  // ... over everything on the PS2 MemoryCard ? This cannot be undone ...
  Answer(PressOk());   // CARD WRITE COMPLETE.
  Click("WriteCardImageButton");
  WaitForCardWork();
  EXPECT_TRUE(Shown("over everything on the PS2 MemoryCard"));
  EXPECT_TRUE(Shown("This cannot be undone"));
  EXPECT_TRUE(Shown("CARD WRITE COMPLETE."));
  EXPECT_TRUE(ProgressShowed("CARD WRITING..."));
  EXPECT_FALSE(windows().progress().isVisible()) << "the progress box outlived the card work";
  EXPECT_TRUE(FileBytes(card) == original) << "the card written back differs from the one read";
  EXPECT_EQ(main().session().saverList().Count, 9);
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == scene::Stage::ChooseSave; }));
  Screenshot("8-card-written-back");
}

TEST_F(CardImageButtonsTest, ANoLeavesTheSmartMediaCardAndItsPagesGoIntoABinImage) {
  StartProgram();
  ScanMedia();
  Key(Qt::Key_Right);
  OpenHighlightedMedium();
  ASSERT_TRUE(WaitUntil([this] { return main().button("ReadCardImageButton")->isVisible(); }));
  const fs::path card = adapter_dir_ / "smartmedia.img";
  const auto original = FileBytes(card);

  const std::string image = temp_.file("pages.bin");
  Answer(ChooseFile(image));
  Answer(PressOk());  // CARD READ COMPLETE.
  Click("ReadCardImageButton");
  WaitForCardWork();
  ASSERT_TRUE(fs::exists(image));
  const auto pages = FileBytes(image);
  ASSERT_EQ(pages.size(), original.size() / 528 * 512);
  for (std::size_t page = 0; page < pages.size() / 512; page += 97) {
    EXPECT_TRUE(std::equal(pages.begin() + static_cast<std::ptrdiff_t>(page * 512),
                           pages.begin() + static_cast<std::ptrdiff_t>(page * 512 + 512),
                           original.begin() + static_cast<std::ptrdiff_t>(page * 528)))
        << "page " << page;
  }

  Answer(ChooseFile(image));
  Answer(PressNo());  // the question before everything is replaced
  Click("WriteCardImageButton");
  WaitForCardWork();
  EXPECT_TRUE(Shown("over everything on the"));
  EXPECT_FALSE(Shown("CARD WRITE COMPLETE."));
  EXPECT_TRUE(FileBytes(card) == original);
  Screenshot("9-smartmedia-image-buttons");
}

}  // namespace
}  // namespace tq::app::testing
