// Start-up: the title, the six windows, the working folders and their scratch files, the settings
// file, what a broken start tells the user, and how long the first frame takes.

#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {
namespace fs = std::filesystem;

class StartupTest : public DesktopTest {
 protected:
  // Missing parent folders are made, so scratch files can be planted before the program has made
  // its own folders.
  void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string ReadText(const fs::path& path) {
    const auto bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
};

// Four scratch names and one user file are planted in tmp; afterwards only keep.psu may remain, so
// start-up removes those scratch files but leaves other files alone. The settings file is then
// created with its default contents.
TEST_F(StartupTest, MakesItsFoldersRemovesScratchFilesAndCreatesTheSettingsFile) {
  WriteFile(work_dir_ / "tmp" / "~lico3._", "left from the last run");
  WriteFile(work_dir_ / "tmp" / "~lics12._", "left from the last run");
  WriteFile(work_dir_ / "tmp" / "~psd._", "left from the last run");
  WriteFile(work_dir_ / "tmp" / "~temp.i", "left from the last run");
  WriteFile(work_dir_ / "tmp" / "keep.psu", "the user's own file");
  StartProgram();

  for (const char* folder : {"bin", "tmp", "saver"}) EXPECT_TRUE(fs::is_directory(work_dir_ / folder)) << folder;
  std::vector<std::string> left;
  // directory_iterator gives no fixed order, but only one entry is expected, so comparing with a
  // one-element vector does not depend on order.
  for (const auto& entry : fs::directory_iterator(work_dir_ / "tmp")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"keep.psu"});
  // With no settings file present, start-up writes one holding these two CRLF-ended lines.
  EXPECT_EQ(ReadText(work_dir_ / "RO2D.cfg"), "888\r\n00000000\r\n");
  EXPECT_TRUE(main().startupProblems().isEmpty()) << main().startupProblems().join("; ").toStdString();
}

// The main window is frameless and shaped by its mask; the four dialogs have fixed sizes and
// titles.
TEST_F(StartupTest, TheSixWindowsExistOnceAndOnlyTheMainWindowShows) {
  StartProgram();
  EXPECT_EQ(QApplication::applicationName().toStdString(), "TESSA QUILLON FOR PS2 (USB) ");
  EXPECT_EQ(main().windowTitle().toStdString(), "TESSA QUILLON FOR PS2 (USB) ");
  EXPECT_TRUE(main().windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(main().mask().isEmpty()) << "the window is not shaped by its mask";
  EXPECT_EQ(windows().progress().size(), QSize(330, 133));
  EXPECT_EQ(windows().information().size(), QSize(362, 124));
  EXPECT_EQ(windows().information().windowTitle(), "information");
  EXPECT_EQ(windows().config().windowTitle(), "CONFIG");
  EXPECT_EQ(windows().smartMediaType().windowTitle(), "SMART MEDIA(TM) TYPE SELECT");
  // The hex editor is checked through its top-level window, while the four other windows are
  // widgets in their own right; none may show after start.
  for (QWidget* other : {static_cast<QWidget*>(&windows().progress()), static_cast<QWidget*>(&windows().information()),
                         static_cast<QWidget*>(&windows().config()), static_cast<QWidget*>(&windows().smartMediaType()),
                         windows().hexEditor().window()}) {
    EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();
  }
  EXPECT_TRUE(main().usbLabel()->isVisible());
  EXPECT_TRUE(main().findChild<QCheckBox*>("usbCheck")->isChecked());
  auto* moves = main().findChild<QLabel*>("moveLabel");
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->text(), "Move : Arrow( Up, Down, Left, Right) , Select : Enter ,  Quit : ESC");
  // The scan panel slides in to its place.
  auto* scan_panel = main().findChild<QWidget*>("SCANPanel");
  // The panel is polled for up to 3000 ms until its x reaches 4, its place at the end of the
  // slide.
  ASSERT_TRUE(WaitUntil([&] { return scan_panel->x() == 4; }, 3000)) << "the scan panel stands at " << scan_panel->x();
}

// Each button member of the window is the button of its object name, with its caption and hint.
TEST_F(StartupTest, ButtonsCarryTheirCaptionsAndHints) {
  StartProgram();
  // Each row ties a MainButtons member pointer to the object name, caption and hint of its button.
  struct Expected {
    SkinButton* MainButtons::*member;
    const char* name;
    const char* caption;
    const char* hint;
  };
  const Expected buttons[] = {
      {&MainButtons::scan, "SCANButton", "SCAN", "scan the Port"},
      {&MainButtons::enter, "EnterButton", "enter", "chose the selected icon"},
      {&MainButtons::backward, "BackwardButton", "Backward", "backward"},
      {&MainButtons::config, "configButton", "CONFIG", "configuration"},
      {&MainButtons::close, "CloseButton", "CLOSE", "Exit to Windows"},
      {&MainButtons::erase, "ERASEButton", "ERASE", "Card Erase"},
      {&MainButtons::format_pc, "FormatPCButton", "format card", "Format to PC standard function"},
      {&MainButtons::load_saver, "LoadSaverButton", "LOAD_SAVER", "download icon form PC"},
      {&MainButtons::prev, "PREVButton", "PREV", "go to prev Page"},
      {&MainButtons::next, "NextButton", "NEXT", "go to next page"},
      {&MainButtons::edit, "EditButton", "EDIT", "edit icon file"},
      {&MainButtons::backup, "BackupButton", "BACKUP", "backup icon to PC"},
      {&MainButtons::remove, "DeleteButton", "DELETE", "icon delete"},
      {&MainButtons::read_ps1, "ReadPs1Button", "Read Ps1 ", "backup PS1 card to PC"},
      {&MainButtons::write_ps1, "WritePs1Button", "write PS1 card", "Upload PS1 Files "},
      {&MainButtons::write_card_image, "WriteCardImageButton", "write card", "write a .ps2 or .bin image over the whole card"},
      {&MainButtons::read_card_image, "ReadCardImageButton", "read card", "backup the whole card to a .ps2 or .bin image"},
      {&MainButtons::check_card, "CheckCardButton", "check card", "check the card's file system and repair what is lost"},
  };
  for (const Expected& expected : buttons) {
    QAbstractButton* button = main().button(expected.name);
    ASSERT_NE(button, nullptr) << expected.name;
    // Applying the member pointer with .* to main().buttons() must give the same button that the
    // lookup by object name found.
    EXPECT_EQ(main().buttons().*expected.member, button) << expected.name << " is not the member's button";
    EXPECT_EQ(button->text().toStdString(), expected.caption);
    EXPECT_EQ(button->toolTip().toStdString(), expected.hint);
  }
  // The number of SkinButton children must equal the table's 18 rows, so a button added to the
  // window without a row fails here.
  EXPECT_EQ(main().findChildren<SkinButton*>().size(), std::size(buttons)) << "a button the table does not know";
}

// A case spoils the fresh working folder before start and names the problem text the start must
// report.
struct BrokenStart {
  const char* what;
  std::function<void(const fs::path& work)> spoil;
  std::string problem;  // "{work}" stands for the working folder's path
};

class BrokenStartTest : public StartupTest, public ::testing::WithParamInterface<BrokenStart> {};

TEST_P(BrokenStartTest, SaysWhatIsWrongAndTheWindowStillOpens) {
  GetParam().spoil(work_dir_);
  std::string problem = GetParam().problem;
  // Only the first "{work}" is replaced, and 6 is its length: "Missing picture file:
  // {work}bin/shine3.bmp" becomes the working folder's path, a slash, then "bin/shine3.bmp".
  if (const auto at = problem.find("{work}"); at != std::string::npos) {
    problem.replace(at, 6, work_dir_.string() + "/");
  }
  // The OK is queued before the start because the problem's message box comes up during start-up.
  Answer(PressOk());
  StartProgram();
  EXPECT_TRUE(main().startupProblems().contains(QString::fromStdString(problem)))
      << main().startupProblems().join("; ").toStdString();
  // The box is polled for, since it may appear after StartProgram returns; exactly one dialog is
  // expected.
  ASSERT_TRUE(WaitUntil([this] { return shown().size() == 1; })) << "no message box";
  EXPECT_NE(shown().back().find(problem), std::string::npos) << shown().back();
  EXPECT_TRUE(main().isVisible());
}

// A free function, because the parameter lambdas capture nothing and are built outside any
// fixture, so they cannot reach StartupTest::WriteFile.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each test is named after its case's what field.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStartTest,
    ::testing::Values(
        BrokenStart{"bad_settings", [](const fs::path& dir) { Write(dir / "RO2D.cfg", "37x\r\n0\r\n"); },
                    "'37x' is not a valid integer value"},
        BrokenStart{"missing_picture", [](const fs::path& dir) { fs::remove(dir / "bin" / "shine3.bmp"); },
                    "Missing picture file: {work}bin/shine3.bmp"},
        BrokenStart{"file_in_place_of_folder", [](const fs::path& dir) { Write(dir / "saver", "not a folder"); },
                    "Cannot create {work}saver"}),
    [](const ::testing::TestParamInfo<BrokenStart>& info) { return std::string(info.param.what); });

TEST_F(StartupTest, TheFirstFrameIsOnScreenWithinASecond) {
  StartProgram();
  // firstFrameMs stays negative until the first frame is drawn, so it is polled until it turns
  // non-negative and then recorded as a test property.
  ASSERT_TRUE(WaitUntil([this] { return main().firstFrameMs() >= 0; }));
  RecordProperty("first_frame_ms", static_cast<int>(main().firstFrameMs()));
  EXPECT_LT(main().firstFrameMs(), 1000);
}

}  // namespace
}  // namespace tq::app::testing
