/*
 * Builds the desktop program's working parts in dependency order. The dialogs come first, then the
 * card worker sharing their stop request and UI-thread calls, the saver session, a live media
 * browser, a snapshot of it and the scene reading the snapshot. The link is opened and the session
 * initialised before the device poll starts. Card work goes through RunCardJob, which refreshes
 * the snapshot and sends cardWorkEnded on the user-interface thread. Shared cells carry each job's
 * result from the card thread to its callbacks.
 */
#include "app/desktop_controller.h"

#include <chrono>

#include "app/window_scale.h"
#include "app/working_folder.h"
#include "core/link/link_config.h"
#include "core/saves/template_supply.h"
#include "core/scene/window_skin.h"

namespace tq::app {
namespace {

constexpr int kDevicePollMs = 500;

}  // namespace

DesktopController::DesktopController(WorkingFolders folders, const adapter::AdapterChoice& adapter,
                                     QWidget* dialog_parent, Gauge gauge)
    : folders_(std::move(folders)) {
  // The dialogs start with only their parent window; the other windows arrive later through
  // AttachDialogs.
  dialogs_ = std::make_unique<QtUserDialogs>(DialogWindows{dialog_parent, nullptr, nullptr, nullptr, nullptr}, ui_calls_,
                                             std::move(gauge));
  worker_ = std::make_unique<CardWorker>(dialogs_->progress(), ui_calls_);
  connect(worker_.get(), &CardWorker::busyChanged, this, [this](bool busy) {
    // A stop asked for during the last card work must not stop the next (a scan, the opening of a
    // medium: work that does not go through a button's flow, which clears it itself).
    if (busy) dialogs_->progress().Reset();
    Q_EMIT busyChanged(busy);
  });
  session_ = std::make_unique<saves::SaverSession>(*dialogs_);
  session_->SetSaversRebuiltObserver([this] { savers_rebuilt_ = true; });
  live_browser_ = std::make_unique<saves::SessionMediaBrowser>(*session_);
  snapshot_ = std::make_unique<SnapshotBrowser>(*live_browser_);
  // Seeded from the steady clock, so each run's scene differs.
  const auto seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  scene_ = std::make_unique<scene::Scene>(*snapshot_, folders_.pictures, seed);
  // The link must exist first: the session is initialised on its recording transport and clock.
  OpenLink(adapter);
  InitialiseSession();
  connect(&devices_, &QTimer::timeout, this, &DesktopController::PollDevices);
  devices_.start(kDevicePollMs);
}

DesktopController::~DesktopController() {
  devices_.stop();
  worker_.reset();  // stops card work still running at its next safe point, and waits for that
  // Runs only after the worker is gone, so no card job still touches the session it closes.
  session_->Finalise();
  DeleteScratchFiles(folders_.work);
}

void DesktopController::AttachDialogs(const DialogWindows& windows) { dialogs_->SetWindows(windows); }

void DesktopController::OpenLink(const adapter::AdapterChoice& choice) {
  link_ = std::make_unique<adapter::AdapterLink>(choice);
  link_->transport().Connect();
  adapter_present_ = link_->transport().IsPresent();
  // The reason is kept only for an adapter missing at start; later presence changes come from
  // PollDevices.
  if (!adapter_present_) absence_at_start_ = link_->absenceReason();
}

void DesktopController::InitialiseSession() {
  // These folders are needed before the settings load; a failure is noted, but start-up goes on.
  if (const auto homes = CreateFolders(folders_.made_before_settings); !homes) {
    startup_problems_ << QString::fromStdString(homes.message());
  }
  session_->component().CardAccess().SetSettingsFolder(folders_.settings);
  session_->SetDialogFolder(folders_.saver);
  const auto cache = session_->Initialise(link_->transport(), link_->clock(), folders_.work);
  // A bad config is reported in place of a cache problem: at most one of the two messages is kept.
  if (const auto& config = session_->component().ConfigLoad(); !config) {
    startup_problems_ << QString::fromStdString(config.message());
  } else if (!cache) {
    startup_problems_ << QString::fromStdString(cache.message());
  }
  if (!session_->LostUndo().empty()) startup_problems_ << QString::fromStdString(session_->LostUndo());
  dialogs_->SetDialogFolder(session_->DialogFolder());

  if (const auto made = CreateFolders(folders_.to_create); !made) {
    startup_problems_ << QString::fromStdString(made.message());
    return;  // the rest of the preparation needs the folders
  }
  for (const std::string& missing : MissingBinFiles(folders_.pictures)) {
    startup_problems_ << "Missing picture file: " + QString::fromStdString(folders_.pictures + missing);
  }
  saves::SupplyTemplates(folders_.work, folders_.template_sources);
  // Scratch files are removed both here and in the destructor.
  DeleteScratchFiles(folders_.work);
  snapshot_->Refresh();
}

// ---- Card work ------------------------------------------------------------------------------------

bool DesktopController::RunCardJob(std::function<void()> job, std::function<void()> before_end,
                                   std::function<void()> done) {
  return worker_->Run(std::move(job), [this, before_end = std::move(before_end), done = std::move(done)] {
    snapshot_->Refresh();
    if (before_end) before_end();
    // exchange reads and clears the flag at once, so each rebuild is reported once, to the job
    // that caused it.
    Q_EMIT cardWorkEnded(savers_rebuilt_.exchange(false));
    if (done) done();
  });
}

bool DesktopController::RunFlow(std::function<saves::FlowOutcome(saves::SaverSession&)> flow) {
  // The job writes the outcome on the card thread; before_end reads it on the user-interface
  // thread, which runs only after the job has finished.
  auto outcome = std::make_shared<saves::FlowOutcome>();
  return RunCardJob([this, flow = std::move(flow), outcome] { *outcome = flow(*session_); },
                    [this, outcome] { Q_EMIT flowEnded(*outcome); }, {});
}

bool DesktopController::Scan(std::function<void(const ScanResult&)> done) {
  auto found = std::make_shared<std::optional<ScanResult>>();
  // done runs only after the job, which always fills `found`, so dereferencing it is sound.
  return RunCardJob([this, found] { found->emplace(session_->Scan()); }, {},
                    [found, done = std::move(done)] { done(**found); });
}

bool DesktopController::OpenMedium(scene::MediumKind kind, std::function<void()> done) {
  // Checked before clearing the flag, so a refused call leaves the flag of work already running
  // untouched.
  if (worker_->busy()) return false;
  // The page flies in after the opening itself: the list it builds is not news to the scene.
  savers_rebuilt_ = false;
  // before_end clears the flag again, so the list built by the opening is not reported:
  // cardWorkEnded gets false.
  return RunCardJob([this, kind] { live_browser_->OpenMedium(kind); }, [this] { savers_rebuilt_ = false; },
                    std::move(done));
}

bool DesktopController::ResetAdapter(std::function<void()> done) {
  // The answer does not matter: what follows (the window closing) happens either way.
  return RunCardJob([this] { (void)session_->component().CardAccess().ResetAdapter(); }, {}, std::move(done));
}

void DesktopController::PollDevices() {
  // While card work runs the next poll catches up.
  if (worker_->busy() || worker_->upkeepPending()) return;
  auto present = std::make_shared<std::optional<bool>>();
  worker_->RunUpkeep(
      [this, present] {
        // `present` stays empty when nothing changed; the done step then returns early, so
        // unchanged polls send no signal.
        if (!link_->transport().PollDeviceChanges().empty()) *present = link_->transport().IsPresent();
      },
      [this, present] {
        if (!*present) return;
        adapter_present_ = **present;
        Q_EMIT adapterPresenceChanged(adapter_present_);
      });
}

// ---- Page -----------------------------------------------------------------------------------------

void DesktopController::NextPage() {
  session_->NextPage();
  snapshot_->Refresh();
}

void DesktopController::PrevPage() {
  session_->PrevPage();
  snapshot_->Refresh();
}

// ---- Settings -------------------------------------------------------------------------------------

const link::LinkSettings& DesktopController::linkSettings() { return session_->component().CardAccess().Settings(); }

std::string DesktopController::KeepLinkSettings(const link::LinkSettings& settings) {
  link::TCardAccess& access = session_->component().CardAccess();
  access.UseSettings(settings);
  // The port and delay are read back from the access after UseSettings, so what is saved is what
  // the access now holds.
  const auto saved = link::SaveConfig(access, access.Settings().port_base, access.Settings().erase_delay);
  // An empty string means the settings were kept.
  return saved ? std::string() : saved.message();
}

double DesktopController::windowScale() const { return KeptWindowScale(folders_.work); }

bool DesktopController::KeepWindowScale(double scale) { return app::KeepWindowScale(folders_.work, scale); }

std::string DesktopController::windowSettingsPath() const { return folders_.work + kWindowSettingsFile; }

}  // namespace tq::app
