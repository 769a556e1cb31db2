// A save whose icon cannot be read still shows on its page, as an empty place; the window names the
// save and says what is wrong with its icon in its hint line.

#include "tests/app/desktop_fixture.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::app::testing {
namespace {

class IconProblemTest : public DesktopTest {};

TEST_F(IconProblemTest, ASaveWithADamagedIconIsNamedInTheHintLineWhenItsPageStarts) {
  ps2fs::fstest::SaverContents broken;
  broken.name = "BETQ-00099BROKEN";
  // The icon file icon.sys names holds 40 bytes: far too short for any icon.
  broken.files = {{"icon.sys", saves::testing::IconSysBytes("BROKEN ICON", "list.ico")},
                  {"list.ico", ps2fs::fstest::ByteVector(40, 0x5A)}};
  const std::string psu = temp_.file("broken.psu");
  {
    const auto bytes = ps2fs::fstest::BuildSaverFile(broken);
    std::ofstream(psu, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  }
  StartProgram();
  ScanMedia();
  Key(Qt::Key_Right);  // the SmartMedia card: its three saves and the new one share a page
  OpenHighlightedMedium();
  EXPECT_TRUE(main().hintLine()->toolTip().isEmpty());

  Answer(ChooseFile(psu));
  Click("LoadSaverButton");
  WaitForCardWork();
  ASSERT_NE(SaverDirectories().find("BETQ-00099BROKEN"), std::string::npos) << SaverDirectories();
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == scene::Stage::ChooseSave; }));

  const std::string whole = main().hintLine()->toolTip().toStdString();
  // The save is named; the path of the icon's scratch copy is not.
  EXPECT_EQ(whole.rfind("BETQ-00099BROKEN: The icon file is damaged: ", 0), 0u) << whole;
  EXPECT_NE(whole.find("The save's icon is not shown; its other files are not affected."), std::string::npos) << whole;
  EXPECT_EQ(whole.find('\n'), std::string::npos) << "one damaged icon, but more problems: " << whole;
  EXPECT_EQ(main().hintLine()->text().toStdString().rfind("BETQ-00099BROKEN: The icon file is damaged", 0), 0u)
      << main().hintLine()->text().toStdString();
  EXPECT_LE(main().hintLine()->fontMetrics().horizontalAdvance(main().hintLine()->text()), main().hintLine()->width())
      << "the hint runs out of its line";
  Screenshot("icon-problem");
}

}  // namespace
}  // namespace tq::app::testing
