/*
 * Helpers and the fixture behind the desktop tests. SetUp copies the demo cards, the built
 * pictures and the templates into the test's temporary folder, then starts a 5 ms timer that calls
 * Watch. Watch records the text of each visible modal dialog and runs the next scripted answer
 * from the front of the queue. StartProgram builds the windows on the virtual adapter and records
 * every progress-box message. WaitUntil runs the event loop in 10 ms steps. TearDown waits for
 * card work, destroys the windows and fails if any scripted answers were left unused.
 */
#include "tests/app/desktop_fixture.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace tq::app::testing {
namespace fs = std::filesystem;

std::filesystem::path DemoCard(const std::string& name) { return fs::path(TQ_DEMO_DIR) / "cards" / name; }

// Reads the whole file as raw bytes; binary mode leaves line endings unconverted.
std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The step runs on the calling thread and a second thread only watches the clock, because a hung
// step cannot be interrupted from inside.
qint64 MillisecondsOf(const std::function<void()>& step, std::chrono::seconds limit) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // The predicate also covers `done` being set before the watchdog starts waiting, so an early
    // notify is not lost.
    if (returned.wait_for(lock, limit, [&] { return done; })) return;
    std::fprintf(stderr, "the step under test did not return within %lld s: it hangs\n",
                 static_cast<long long>(limit.count()));
    // `_Exit` ends the process without running destructors or exit handlers, which could block on
    // the stuck thread.
    std::_Exit(EXIT_FAILURE);
  });
  QElapsedTimer timer;
  timer.start();
  step();
  const qint64 elapsed = timer.elapsed();
  {
    // `done` is set under the lock, so the watchdog cannot check the predicate and then sleep past
    // the change.
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_all();
  // Joined before returning, because the watchdog captures these locals by reference.
  watchdog.join();
  return elapsed;
}

namespace {

// A failed ASSERT returns only from this helper; the caller goes on and the test is marked failed.
void ClickMessageButton(QWidget* dialog, QMessageBox::StandardButton which) {
  auto* box = qobject_cast<QMessageBox*>(dialog);
  ASSERT_NE(box, nullptr) << "expected a message box, got " << dialog->metaObject()->className();
  ASSERT_NE(box->button(which), nullptr) << "the message box has no such button: " << box->text().toStdString();
  box->button(which)->click();
}

// The tests compare `shown()` against these strings: message text for the two message dialogs, a
// fixed "file dialog" for file choosers, and otherwise the window title.
std::string DialogText(QWidget* dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) return box->text().toStdString();
  if (auto* information = qobject_cast<TV_MessageDlg*>(dialog)) return information->message().toStdString();
  if (qobject_cast<QFileDialog*>(dialog)) return "file dialog";
  return dialog->windowTitle().toStdString();
}

}  // namespace

DialogAction PressYes() {
  return [](QWidget* dialog) { ClickMessageButton(dialog, QMessageBox::Yes); };
}

DialogAction PressNo() {
  return [](QWidget* dialog) { ClickMessageButton(dialog, QMessageBox::No); };
}

DialogAction PressOk() {
  return [](QWidget* dialog) {
    // A QMessageBox gets its Ok button; any other dialog must have a child push button named "ok".
    if (qobject_cast<QMessageBox*>(dialog)) return ClickMessageButton(dialog, QMessageBox::Ok);
    auto* ok = dialog->findChild<QPushButton*>("ok");
    ASSERT_NE(ok, nullptr) << "no OK button on " << dialog->metaObject()->className();
    ok->click();
  };
}

DialogAction ChooseFile(std::string path) {
  return [path](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr) << "expected a file dialog, got " << DialogText(dialog);
    files->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(files)->accept();  // the file dialog checks the name as its Open or Save button would
  };
}

DialogAction CloseDialog() {
  return [](QWidget* dialog) { dialog->close(); };
}

void DesktopTest::SetUp() {
  adapter_dir_ = temp_.path() / "adapter";
  work_dir_ = temp_.path() / "work";
  fs::create_directories(adapter_dir_);
  fs::create_directories(work_dir_);
  // The PS2 card sits in the port under this name; some tests overwrite it with another demo card
  // before starting.
  fs::copy_file(DemoCard("ps2.img"), adapter_dir_ / "card-port.img");
  fs::copy_file(DemoCard("smartmedia.img"), adapter_dir_ / "smartmedia.img");
  fs::copy(fs::path(TQ_BINARY_DIR) / "workdir" / "bin", work_dir_ / "bin", fs::copy_options::recursive);
  for (const char* name : {"pcf4M.bin", "pcf8M.bin", "pcf16M.bin", "pcf32M.bin"}) {
    fs::copy_file(fs::path(TQ_TEMPLATE_DIR) / name, work_dir_ / name);
  }
  // The timer also fires inside a dialog's own event loop, which is how modal dialogs get answered
  // while `exec` blocks.
  QObject::connect(&watcher_, &QTimer::timeout, [this] { Watch(); });
  watcher_.start(5);
}

void DesktopTest::TearDown() {
  if (windows_) {
    // Card work must end before the windows go, so the card thread never outlives what it reports
    // to.
    WaitForCardWork();
    windows_.reset();
  }
  watcher_.stop();
  // A leftover answer means a dialog the test expected never appeared.
  EXPECT_TRUE(script_.empty()) << script_.size() << " scripted answer(s) were not used";
}

void DesktopTest::StartProgram(bool wall_clock_pauses) {
  StartProgramOn(adapter::AdapterChoice{
      .kind = adapter::AdapterChoice::Kind::Virtual, .folder = adapter_dir_.string(), .wall_clock_pauses = wall_clock_pauses});
}

void DesktopTest::StartProgramOn(const adapter::AdapterChoice& adapter) {
  // The trailing slash matters because the working-folder strings are joined to file names as
  // prefixes.
  std::string work = work_dir_.string() + "/";
  // The measure runs from before the windows are made to the main window's first paint.
  QElapsedTimer started;
  started.start();
  windows_ = std::make_unique<AppWindows>(OneWorkingFolder(work), adapter);
  main().MeasureFirstFrameFrom(started);
  QObject::connect(&windows_->progress(), &TNotifybox::messageShown, [this](const QString& text) {
    // Each message must arrive while the progress box is on screen, not before it shows or after
    // it hides.
    EXPECT_TRUE(windows_->progress().isVisible());
    progress_seen_.push_back(text.toStdString());
  });
  main().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main()));
}

void DesktopTest::Watch() {
  QWidget* dialog = QApplication::activeModalWidget();
  // `answering_` stops a nested event loop run by an answer from answering the same dialog a
  // second time.
  if (answering_ || !dialog || !dialog->isVisible()) return;
  shown_.push_back(DialogText(dialog));
  if (script_.empty()) {
    ADD_FAILURE() << "a dialog no answer was scripted for: " << shown_.back();
    // An unscripted dialog is closed so the flow under test does not wait forever.
    dialog->close();
    return;
  }
  DialogAction action = std::move(script_.front());
  script_.pop_front();
  answering_ = true;
  action(dialog);
  answering_ = false;
  // A dialog that did not go away would be answered twice.
  if (dialog == QApplication::activeModalWidget() && dialog->isVisible()) dialog->hide();
}

void DesktopTest::Click(const char* name) {
  QAbstractButton* button = main().button(name);
  ASSERT_NE(button, nullptr) << "no button " << name;
  // A hidden button fails here instead of receiving a click that no user could make.
  ASSERT_TRUE(button->isVisible()) << name << " is not shown";
  QTest::mouseClick(button, Qt::LeftButton);
}

void DesktopTest::Key(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(&main(), static_cast<Qt::Key>(key), modifiers);
}

// `done` is checked first, so a condition that already holds returns true without waiting.
bool DesktopTest::WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

void DesktopTest::WaitForCardWork() {
  // Allows 20 s instead of the default 8 s, because card work on the adapter can be slow.
  EXPECT_TRUE(WaitUntil([this] { return !main().cardWorkRunning(); }, 20000)) << "card work did not end";
}

void DesktopTest::ScanMedia() {
  Click("SCANButton");
  WaitForCardWork();
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == scene::Stage::ChooseMedium; }))
      << "the media did not arrive";
}

void DesktopTest::OpenHighlightedMedium() {
  Key(Qt::Key_Return);
  WaitForCardWork();
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == scene::Stage::ChooseSave; }))
      << "the page did not arrive";
}

void DesktopTest::OpenHighlightedSave() {
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == scene::Stage::SaveOpened; }))
      << "the save did not open";
}

void DesktopTest::Screenshot(const std::string& name) {
  const char* folder = std::getenv("TQ_SCREENSHOT_DIR");
  // An empty variable counts as unset.
  const fs::path where = folder && *folder ? fs::path(folder) : fs::path(TQ_BINARY_DIR) / "screenshots";
  fs::create_directories(where);
  const QString file = QString::fromStdString((where / (name + ".png")).string());
  QPixmap shot = main().grab();
  // A grab of the window takes the scene panel's picture without the text written over it; the
  // panel's own read-back has both, as the screen shows them.
  if (render::RenderHost* panel = main().scenePanel(); panel->isVisible()) {
    QPainter painter(&shot);
    // The panel's framebuffer is painted over the grab at the panel's own position.
    painter.drawImage(panel->geometry().topLeft(), panel->grabFramebuffer());
  }
  EXPECT_TRUE(shot.save(file)) << "cannot save " << file.toStdString();
}

std::string DesktopTest::SaverDirectories() {
  std::string names;
  // Collects the names of saver directories in catalog order, joined by single spaces (for example
  // "A B"); the result is empty when there are none.
  for (const auto& node : main().session().catalog().CatalogList()) {
    if (!node.fileip.IsSaverDirectory()) continue;
    if (!names.empty()) names += " ";
    names += node.fileip.name;
  }
  return names;
}

}  // namespace tq::app::testing
