#pragma once
// What the desktop program does, apart from its windows: the link to the adapter, the saver session
// and the scene over it, the card thread that runs card work, the device poll and the settings. The
// main window lays out its widgets and wires them to this object; every card or USB transfer goes
// through the card worker, never on the user-interface thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QTimer>

#include "adapter/adapter_selection.h"
#include "app/card_worker.h"
#include "app/folder_choice.h"
#include "app/qt_user_dialogs.h"
#include "app/snapshot_browser.h"
#include "app/ui_thread_calls.h"
#include "core/link/card_access.h"
#include "core/saves/saver_session.h"
#include "core/saves/session_media_browser.h"
#include "core/scene/scene.h"

namespace tq::app {

class DesktopController final : public QObject {
  Q_OBJECT
 public:
  using Gauge = std::function<void(int min, int max, int position)>;

  // Opens the link, loads the settings, prepares the working folders and cleans "tmp"; what went
  // wrong is kept for startupProblems(). `dialog_parent` is the window the flows' dialogs belong
  // to; `gauge` draws progress on the user-interface thread.
  DesktopController(WorkingFolders folders, const adapter::AdapterChoice& adapter, QWidget* dialog_parent, Gauge gauge);
  // Stops card work still running at its next safe point and waits for that, then closes the
  // session and removes the scratch files.
  ~DesktopController() override;

  // The dialogs are created after the main window; they are handed over once they exist.
  void AttachDialogs(const DialogWindows& windows);

  // What went wrong while starting ("Cannot create ...", a bad "RO2D.cfg", missing pictures).
  const QStringList& startupProblems() const { return startup_problems_; }
  // Why no adapter was found at start, when the transport could tell; empty otherwise.
  const std::string& absenceAtStart() const { return absence_at_start_; }
  bool adapterPresent() const { return adapter_present_; }

  scene::Scene& scene() { return *scene_; }
  SnapshotBrowser& snapshot() { return *snapshot_; }
  saves::SaverSession& session() { return *session_; }
  QtUserDialogs& dialogs() { return *dialogs_; }
  bool busy() const { return worker_->busy(); }
  // Counts of the link's transfers and pauses; read them while no card work runs.
  const link::LinkStats& linkStats() const { return link_->recorder().stats(); }

  // ---- Card work: each returns false, doing nothing, while earlier card work runs ------------------
  // A saver flow; flowEnded reports how it went.
  bool RunFlow(std::function<saves::FlowOutcome(saves::SaverSession&)> flow);
  // SCAN: `done` gets the media found, or why none could be looked for.
  using ScanResult = link::LinkResult<std::vector<link::DetectedCard>>;
  bool Scan(std::function<void(const ScanResult&)> done);
  // Opening a medium catalogues the card, then `done`.
  bool OpenMedium(scene::MediumKind kind, std::function<void()> done);
  // CLOSE: the adapter is reset (a transfer that may wait out its time-out), then `done`.
  bool ResetAdapter(std::function<void()> done);

  // ---- The page of the saver list (the snapshot moves with it) ---------------------------------------
  void NextPage();
  void PrevPage();

  // ---- Settings ----------------------------------------------------------------------------------------
  const link::LinkSettings& linkSettings();
  // Uses and keeps the port and erase delay; empty when kept, else why not.
  std::string KeepLinkSettings(const link::LinkSettings& settings);
  double windowScale() const;
  // Keeps the scale for the next start; false when it could not be written.
  bool KeepWindowScale(double scale);
  std::string windowSettingsPath() const;

 Q_SIGNALS:
  void busyChanged(bool busy);
  // After every card job, on the user-interface thread, once the snapshot holds the new list.
  // `savers_rebuilt`: the job built the saver list anew, so the scene must follow.
  void cardWorkEnded(bool savers_rebuilt);
  void flowEnded(const saves::FlowOutcome& outcome);
  void adapterPresenceChanged(bool present);

 private:
  void OpenLink(const adapter::AdapterChoice& choice);
  void InitialiseSession();
  // Plugs and unplugs are looked for on the card thread: an arriving adapter's descriptors are read
  // with control transfers that may each take the adapter's time-out.
  void PollDevices();
  // Runs `job` as card work; afterwards the snapshot is refreshed, `before_end` runs, cardWorkEnded
  // goes out, then `done` runs.
  bool RunCardJob(std::function<void()> job, std::function<void()> before_end, std::function<void()> done);

  WorkingFolders folders_;
  QStringList startup_problems_;
  std::string absence_at_start_;
  bool adapter_present_ = false;
  // Before the dialogs and the worker, which both use it, and after them in destruction.
  UiThreadCalls ui_calls_;
  std::unique_ptr<adapter::AdapterLink> link_;
  std::unique_ptr<QtUserDialogs> dialogs_;
  std::unique_ptr<saves::SaverSession> session_;
  std::unique_ptr<saves::SessionMediaBrowser> live_browser_;
  std::unique_ptr<SnapshotBrowser> snapshot_;
  std::unique_ptr<scene::Scene> scene_;
  std::atomic<bool> savers_rebuilt_{false};
  // Declared after the session: destroyed first, so no card work outlives what it works on.
  std::unique_ptr<CardWorker> worker_;
  QTimer devices_;
};

}  // namespace tq::app
