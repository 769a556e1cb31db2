// The "check card" button beside a card's image buttons: the check of a PS2 card and of a PS1 card
// from the main window, its verdict in a message. (What the check finds and how it repairs is tested
// below the window: tests/saves/card_check_flow_test.cpp, tests/cli/check_command_test.cpp.)

#include <algorithm>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {

class CheckCardButtonTest : public DesktopTest {
 protected:
  void CheckAndExpectSound(const char* screenshot) {
    ASSERT_TRUE(WaitUntil([this] { return main().button("CheckCardButton")->isVisible(); }));
    Screenshot(screenshot);
    const auto card = FileBytes(adapter_dir_ / "card-port.img");
    Answer(PressOk());  // the verdict
    Click("CheckCardButton");
    WaitForCardWork();
    EXPECT_EQ(shown(), std::vector<std::string>{"The card's file system is sound."});
    EXPECT_TRUE(FileBytes(adapter_dir_ / "card-port.img") == card) << "a check of a sound card changed it";
    EXPECT_FALSE(windows().progress().isVisible()) << "the progress box outlived the check";
  }
};

TEST_F(CheckCardButtonTest, APs2CardIsCheckedFromItsPage) {
  StartProgram();
  ScanMedia();
  EXPECT_FALSE(main().button("CheckCardButton")->isVisible()) << "no card is open yet";
  OpenHighlightedMedium();
  CheckAndExpectSound("10-check-card-ps2");
}

TEST_F(CheckCardButtonTest, APs1CardIsCheckedFromItsPage) {
  std::filesystem::copy_file(DemoCard("ps1.img"), adapter_dir_ / "card-port.img",
                             std::filesystem::copy_options::overwrite_existing);
  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  CheckAndExpectSound("11-check-card-ps1");
}

}  // namespace
}  // namespace tq::app::testing
