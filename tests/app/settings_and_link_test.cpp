// CONFIG and the settings file, the "USB" label following the adapter, and the close rules.

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/config_dialog.h"
#include "app/window_scale.h"
#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {
namespace fs = std::filesystem;

class SettingsAndLinkTest : public DesktopTest {
 protected:
  // Reads RO2D.cfg from the working folder byte for byte, so the expected strings can hold its
  // CRLF line ends exactly.
  std::string Settings() {
    const auto bytes = FileBytes(work_dir_ / "RO2D.cfg");
    return std::string(bytes.begin(), bytes.end());
  }
};

// The cases run in order on one started program, and each checks the file the previous ones left:
// the cancel case expects 632 only because the LPT2 case wrote it just before.
TEST_F(SettingsAndLinkTest, ConfigSavesThePortTheUserChose) {
  struct Case {
    const char* what;
    DialogAction act;
    std::string saved;
  };
  // The answer selects the base field's whole text before typing, so the typed characters replace
  // it; typing is expected to switch the choice to the user-defined button and relabel it, e.g.
  // "I/O 2F8".
  auto type_base = [](const char* text) {
    return [text](QWidget* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>("baseEdit");
      ASSERT_NE(edit, nullptr);
      edit->selectAll();
      QTest::keyClicks(edit, text);
      EXPECT_TRUE(dialog->findChild<QRadioButton*>("userDefine")->isChecked());
      EXPECT_EQ(dialog->findChild<QRadioButton*>("userDefine")->text().toStdString(), std::string("I/O ") + text);
      PressOk()(dialog);
    };
  };
  auto click_lpt2 = [](QWidget* dialog) {
    dialog->findChild<QRadioButton*>("lpt2")->click();
    PressOk()(dialog);
  };
  // Cancel presses no OK, so nothing may be written.
  auto cancel = [](QWidget* dialog) { dialog->findChild<QPushButton*>("cancel")->click(); };
  // The base is saved in decimal: the typed hex 2F8 is 760.
  const Case cases[] = {
      {"a typed base", type_base("2F8"), "760\r\n0\r\n"},
      {"LPT2", click_lpt2, "632\r\n0\r\n"},
      {"cancel keeps the file", cancel, "632\r\n0\r\n"},
  };
  StartProgram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(c.act);
    Click("configButton");
    // shown() records each dialog by its title, so back() confirms that this round's click brought
    // up CONFIG.
    EXPECT_EQ(shown().back(), "CONFIG");
    EXPECT_EQ(Settings(), c.saved);
  }
  // The running card access holds the last base that was OKed, not only the file; the final cancel
  // leaves it at LPT2's 632.
  EXPECT_EQ(main().session().component().CardAccess().Settings().port_base, 632);
}

// The window's scale is chosen in CONFIG, kept in the working folder and handed to Qt at the next
// start, unless the environment names a scale for that run.
TEST_F(SettingsAndLinkTest, ConfigKeepsTheWindowScaleForTheNextStart) {
  // KeptWindowScale and ApplyKeptWindowScale take the working folder as a string ending in a
  // slash.
  const std::string work = work_dir_.string() + "/";
  StartProgram();
  // With no scale kept yet, the kept scale reads as 1.0.
  ASSERT_EQ(KeptWindowScale(work), 1.0);
  Answer([](QWidget* dialog) {
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("scale10")->isChecked());
    dialog->findChild<QRadioButton*>("scale20")->click();
    PressOk()(dialog);
  });
  // Both answers are queued before the click and used in order: first the CONFIG dialog, then the
  // notice that a changed scale brings.
  Answer(PressOk());  // The window takes its new scale when the program starts again.
  Click("configButton");
  EXPECT_EQ(shown(), (std::vector<std::string>{"CONFIG", "The window takes its new scale when the program starts again."}));
  EXPECT_EQ(KeptWindowScale(work), 2.0);

  // Shown again, the dialog starts from the kept scale; OK without a change says nothing more.
  Answer([](QWidget* dialog) {
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("scale20")->isChecked());
    PressOk()(dialog);
  });
  Click("configButton");
  // Only the third CONFIG was added: an unchanged OK brings no notice.
  EXPECT_EQ(shown().size(), 3u);

  // Both the value and whether the variable is set are saved, because an empty value and an unset
  // variable differ and must be restored as they were.
  const QByteArray environment = qgetenv("QT_SCALE_FACTOR");
  const bool was_set = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
  qunsetenv("QT_SCALE_FACTOR");
  // With the variable unset, the kept 2.0 is written into QT_SCALE_FACTOR as "2".
  ApplyKeptWindowScale(work);
  EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "2");
  // A value already in the environment is left untouched by the kept scale.
  qputenv("QT_SCALE_FACTOR", "1.25");
  ApplyKeptWindowScale(work);
  EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "1.25") << "the environment's word is the user's";
  if (was_set) {
    qputenv("QT_SCALE_FACTOR", environment);
  } else {
    qunsetenv("QT_SCALE_FACTOR");
  }
}

TEST_F(SettingsAndLinkTest, TheUsbLabelFollowsTheAdapter) {
  StartProgram();
  ASSERT_TRUE(main().usbLabel()->isVisible());
  const fs::path away = temp_.path() / "unplugged";
  // Moving the adapter folder away stands for an unplug; the label is polled because it changes on
  // its own, not on a call from the test.
  fs::rename(adapter_dir_, away);
  EXPECT_TRUE(WaitUntil([this] { return !main().usbLabel()->isVisible(); })) << "the label stayed after the unplug";
  fs::rename(away, adapter_dir_);
  EXPECT_TRUE(WaitUntil([this] { return main().usbLabel()->isVisible(); })) << "the label did not come back";
}

// F12 is a close request: while the scene host runs, the first one only stops it and the window
// stays; the second then closes the window.
TEST_F(SettingsAndLinkTest, ACloseRequestWhileTheSceneRunsOnlyStopsIt) {
  StartProgram();
  ScanMedia();
  ASSERT_TRUE(main().hostRunning());
  Key(Qt::Key_F12);
  EXPECT_FALSE(main().hostRunning());
  EXPECT_TRUE(main().isVisible());
  Key(Qt::Key_F12);
  EXPECT_TRUE(WaitUntil([this] { return !main().isVisible(); })) << "the second close request did not close";
}

TEST_F(SettingsAndLinkTest, CloseSendsResetAndClosesEvenWithTheSceneRunning) {
  StartProgram();
  ScanMedia();
  // The packet count is taken after the scan, so exactly one more packet is the reset that CLOSE
  // sends.
  const auto packets = main().linkStats().packets;
  Click("CloseButton");
  EXPECT_TRUE(WaitUntil([this] { return !main().isVisible(); }));
  EXPECT_EQ(main().linkStats().packets, packets + 1) << "CLOSE sent no reset";
}

}  // namespace
}  // namespace tq::app::testing
