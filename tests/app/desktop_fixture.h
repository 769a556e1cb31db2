#pragma once
// The desktop program on the virtual adapter with the demo media (the PS2 card in the card port, the
// SmartMedia card in its slot) and a working folder of its own with the generated pictures and
// templates. Tests drive the real windows with clicks and keys; the modal dialogs the flows show are
// answered by a script, in order, and everything they said is kept.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "app/application.h"
#include "tests/support/card_bench.h"

namespace tq::app::testing {

using DialogAction = std::function<void(QWidget* dialog)>;

// Answers for the script.
DialogAction PressYes();
DialogAction PressNo();
DialogAction PressOk();
DialogAction ChooseFile(std::string path);
// Closes the dialog with the window's close control.
DialogAction CloseDialog();

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the six windows and shows the main window. `wall_clock_pauses`: the virtual adapter waits
  // out the protocol's pauses for real, as the USB adapter makes the program wait.
  void StartProgram(bool wall_clock_pauses = false);
  // The same on the adapter `adapter` names.
  void StartProgramOn(const adapter::AdapterChoice& adapter);
  // Destroys the six windows, as the program's end does, whatever they are doing.
  void DestroyWindows() { windows_.reset(); }
  TMainForm& main() { return windows_->main(); }
  AppWindows& windows() { return *windows_; }

  void Click(const char* button);
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Runs the event loop until `done` or `ms` pass; false on time-out.
  bool WaitUntil(const std::function<bool()>& done, int ms = 8000);
  void WaitForCardWork();
  // SCAN, then wait until the media stand ready to be chosen.
  void ScanMedia();
  // Enter on the highlighted medium; waits until its page can be chosen.
  void OpenHighlightedMedium();
  // Enter on the highlighted save; waits until it stands open with its buttons.
  void OpenHighlightedSave();

  // The next modal dialog gets this answer.
  void Answer(DialogAction action) { script_.push_back(std::move(action)); }
  // Texts of the modal dialogs shown so far ("file dialog" for a file dialog), in order.
  const std::vector<std::string>& shown() const { return shown_; }
  // Messages the progress box showed, in order.
  const std::vector<std::string>& progressSeen() const { return progress_seen_; }

  // Saves a picture of the main window for a person to look at.
  void Screenshot(const std::string& name);

  std::string SaverDirectories();

  ::tq::testing::TempDir temp_;
  std::filesystem::path adapter_dir_;
  std::filesystem::path work_dir_;

 private:
  void Watch();

  std::unique_ptr<AppWindows> windows_;
  QTimer watcher_;
  std::deque<DialogAction> script_;
  // An answer that waits (for a dialog to fill its list) runs the event loop: the watcher must not
  // answer the same dialog again meanwhile.
  bool answering_ = false;
  std::vector<std::string> shown_;
  std::vector<std::string> progress_seen_;
};

// How long `step` took, in milliseconds. A step that has not returned after `limit` ends the test
// program with a message instead of leaving it hanging until the test command's time-out.
qint64 MillisecondsOf(const std::function<void()>& step, std::chrono::seconds limit = std::chrono::seconds(30));

// The card image files of the demo media.
std::filesystem::path DemoCard(const std::string& name);
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path);

}  // namespace tq::app::testing
