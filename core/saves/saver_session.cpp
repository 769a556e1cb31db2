/*
 * Implements the session's media handling and its buttons. The constructor wires the PS1 and raw
 * card services' progress and busy events into the dialogs and the component. Initialise settles
 * the undo file and sets up the component; Scan then lists the media, and OpenMedium selects one,
 * catalogues it through RescanCard and builds the saver list. Each button wraps its flow in
 * RunFlow with a journal mode: Record for saver changes and the repair, WholeCard for erase,
 * format and image writes, and Off for backups and reads. A failed rescan empties the catalog and
 * the list and keeps the reason in last_problem_.
 */
#include "core/saves/saver_session.h"

#include "core/media/undo_file.h"

#include "core/ps1/ps1_fs_check.h"
#include "core/saves/erase_flows.h"
#include "core/saves/flow_texts.h"
#include "core/saves/card_check_flow.h"
#include "core/saves/card_image_flows.h"
#include "core/saves/image_flows.h"
#include "core/saves/ps1_flows.h"
#include "core/saves/ps2_flows.h"

namespace tq::saves {

SaverSession::SaverSession(UserDialogs& dialogs) : dialogs_(dialogs), catalog_(dialogs) {
  // The PS1 card and the raw card services count their steps into the front end's progress. The
  // busy handler is read when the event fires, so the component's may be set at any time.
  ps1_card_.SetProgress(&dialogs_.progress());
  raw_card_.SetProgress(&dialogs_.progress());
  auto busy = [this] { Fire(component_.OnLinkSysbusy); };
  ps1_card_.events().OnLinkSysbusy = busy;
  raw_card_.events().OnLinkSysbusy = busy;
  catalog_.Attach(component_);
  catalog_.AttachPs1(ps1_card_.events());
}

// Finalise also runs on destruction, so the component is finalised even when the front end never
// calls Finalise.
SaverSession::~SaverSession() { Finalise(); }

ps2fs::FsStatus SaverSession::Initialise(link::Transport& transport, link::Clock& clock, std::string work_folder) {
  // This is kept as a copy because the parameter itself is moved into the component below.
  work_folder_ = work_folder;
  lost_undo_ = media::SettleUndoFile(work_folder_);
  return component_.Initialise(transport, clock, std::move(work_folder));
}

void SaverSession::Finalise() { component_.Finalise(); }

link::LinkResult<std::vector<link::DetectedCard>> SaverSession::Scan() {
  // The list is cleared first, so a failed detection or an uninitialised component leaves it empty
  // rather than stale.
  detected_.clear();
  if (!component_.Initialised()) {
    return Fail(link::LinkError::NotPresent, "The card link is not set up; restart the program.");
  }
  auto detected = component_.CardAccess().DetectCards();
  // Only a successful detection replaces the list; the result goes back to the caller unchanged,
  // whether it succeeded or failed.
  if (detected) detected_ = *detected;
  return detected;
}

bool SaverSession::OpenMedium(link::DetectedCard medium) {
  last_problem_.clear();
  chosen_medium_ = medium;
  // The medium is recorded before the rescan, so that Ps1CardChosen in RescanCard picks the scan
  // for this medium; without an initialised component no slot is selected, and the rescan alone
  // decides the result.
  if (component_.Initialised()) component_.CardAccess().SelectCard(medium);
  if (!RescanCard()) return false;
  // The orphan offer comes before the list is built, because it rescans the card and can change
  // the catalog the list is built from.
  if (Ps1CardChosen()) OfferToFreeOrphanBlocks();
  BuildSaverList();
  IdentifyAdapter();
  return true;
}

void SaverSession::OfferToFreeOrphanBlocks() {
  const ps1::Ps1CheckReport report = ps1::CheckPs1Directory(ps1_card_.slots());
  // Past a broken chain a save's own blocks look like orphans: only a directory whose every other
  // part is sound says for certain that they belong to nothing.
  if (report.orphan_slots.empty() || !report.Repairable()) return;
  // This joins the orphan slot numbers with commas: slots 3 and 7 give "3, 7".
  std::string slots;
  for (int s : report.orphan_slots) slots += (slots.empty() ? "" : ", ") + std::to_string(s);
  if (!dialogs_.AskYesNo(MessageKind::Warning,
                         "The PS1 card holds " + std::to_string(report.orphan_slots.size()) +
                             " block(s) marked in use that belong to no save (slots " + slots +
                             "), left by a delete or a copy that was cut short. Free them? No save is changed.")) {
    return;
  }
  // A failed free is reported, but the card is rescanned either way, so the catalog follows the
  // card.
  if (auto freed = ps1::FreeOrphanBlocks(component_.CardAccess(), report.orphan_slots); !freed) {
    dialogs_.Inform(freed.message());
  }
  RescanCard();
}

void SaverSession::TakeScanAsCurrent() {
  // A vouch holds only for the scan just taken. It is dropped first and set again only for a
  // mounted PS2 volume with a non-empty catalog; a PS1 card never gets one.
  vouched_generation_.reset();
  if (!Ps1CardChosen() && catalog_.HasNodes() && component_.Volume().Mounted()) {
    vouched_generation_ = component_.Volume().Generation();
  }
}

bool SaverSession::RescanBeforeWrite() {
  // Every condition of TakeScanAsCurrent must still hold, and the volume's generation must equal
  // the recorded one: a recorded 5 against a current 6 forces a rescan.
  const bool vouched = vouched_generation_ && !Ps1CardChosen() && catalog_.HasNodes() &&
                       component_.Volume().Mounted() && component_.Volume().Generation() == *vouched_generation_;
  // The vouch is spent here whether or not it held, so it saves at most one rescan.
  vouched_generation_.reset();
  return vouched || RescanCard();
}

bool SaverSession::RescanCard() {
  // Any scan ends a vouch. The connection-problem flag is forgotten so that only this scan's own
  // problem decides whether a dialog is shown.
  vouched_generation_.reset();
  last_problem_.clear();
  catalog_.ForgetConnectionProblem();
  std::string problem;
  if (Ps1CardChosen()) {
    auto scanned = ps1_card_.ScanPS1Card();
    if (!scanned) problem = scanned.message();
  } else {
    auto scanned = component_.ScanPS2Card();
    if (!scanned) problem = scanned.message();
  }
  // A scan that read the card but overflowed the catalog's limit is treated as a failure too.
  if (problem.empty() && catalog_.Overflowed()) {
    problem = "The card holds more than " + std::to_string(kMaxCatalogNodes) +
              " entries, more than this program can list; the card cannot be shown.";
  }
  if (problem.empty()) return true;
  last_problem_ = problem;
  // A failed scan leaves a catalog that no longer matches the card: acting on it could change the
  // wrong saver.
  EmptyCatalogAndList();
  // The user is told only if the catalog has not already shown a connection problem, so one
  // failure gives one dialog; last_problem_ keeps the detail either way.
  if (!catalog_.ConnectionProblemShown()) dialogs_.Inform(problem);
  return false;
}

std::vector<std::string> SaverSession::MountWarnings() {
  if (Ps1CardChosen() || !component_.Volume().Mounted()) return {};
  return component_.Volume().MountWarnings();
}

void SaverSession::EmptyCatalogAndList() {
  catalog_.Clear();
  // The observer is told only when there was a list to take down; emptying an already empty list
  // calls nothing.
  const bool had_savers = savers_.Count > 0;
  savers_ = scene::SaverList{};
  if (had_savers && on_savers_rebuilt_) on_savers_rebuilt_();
}

scene::SaverListContext SaverSession::ListContext() {
  return scene::SaverListContext{component_, ps1_card_, work_folder_, &dialogs_.progress(), copy_icon_models_,
                                 read_titles_};
}

void SaverSession::BuildSaverList() {
  if (Ps1CardChosen()) {
    // A PS1 list is built from the catalog's PS1 saver index, and a PS2 list from its catalog
    // list.
    savers_ = scene::BuildPs1SaverList(ListContext(), catalog_.Ps1SaverIndex());
  } else {
    savers_ = scene::BuildPs2SaverList(ListContext(), catalog_.CatalogList());
  }
}

void SaverSession::RefreshSavers() {
  BuildSaverList();
  if (on_savers_rebuilt_) on_savers_rebuilt_();
}

bool SaverSession::NextPage() {
  bool moved = false;
  // The page moves only when an entry lies beyond it: with PageStart 0 and a Count of exactly one
  // page size nothing moves, but ChosenIndex is still reset to PageStart.
  if (savers_.PageStart + scene::kSaverListPageSize < savers_.Count) {
    savers_.PageStart += scene::kSaverListPageSize;
    moved = true;
  }
  savers_.ChosenIndex = savers_.PageStart;
  return moved;
}

bool SaverSession::PrevPage() {
  if (savers_.PageStart <= 0) return false;
  // A start of at most one page size is clamped to 0, so PageStart never goes negative.
  if (savers_.PageStart <= scene::kSaverListPageSize) {
    savers_.PageStart = 0;
  } else {
    savers_.PageStart -= scene::kSaverListPageSize;
  }
  savers_.ChosenIndex = savers_.PageStart;
  return true;
}

void SaverSession::Reset() {
  // This needs both an initialised component and a ready link; otherwise only the cannot-connect
  // text is shown.
  if (component_.Initialised() && component_.CardAccess().LinkReady()) {
    IdentifyAdapter();
    return;
  }
  dialogs_.Inform(text::kCannotConnect);
}

FlowOutcome SaverSession::LoadSaver() {
  return RunFlow(link::JournalMode::Record, "the saver load", [this] {
    // The check runs inside the flow, so the refusal and its text land in the outcome that RunFlow
    // collects.
    if (!catalog_.HasNodes()) {
      dialogs_.Beep();
      dialogs_.Inform(text::kNoCardCatalogued);
      return FlowOutcome::Refused("no card has been catalogued yet");
    }
    return Ps1CardChosen() ? Ps1LoadSaver(*this) : LoadPs2Saver(*this);
  });
}

FlowOutcome SaverSession::Backup() {
  // A backup only reads the card, so nothing is journalled and RunFlow skips its read-only check.
  return RunFlow(link::JournalMode::Off, "the backup", [this] { return Ps1CardChosen() ? Ps1Backup(*this) : BackupPs2Saver(*this); });
}

FlowOutcome SaverSession::Delete() {
  return RunFlow(link::JournalMode::Record, "the saver delete", [this] { return Ps1CardChosen() ? Ps1Delete(*this) : DeletePs2Saver(*this); });
}

FlowOutcome SaverSession::Edit() {
  return RunFlow(link::JournalMode::Record, "the saver edit", [this] { return Ps1CardChosen() ? Ps1Edit(*this) : EditPs2Saver(*this); });
}

FlowOutcome SaverSession::Erase() {
  return RunFlow(link::JournalMode::WholeCard, "the erase", [this] { return EraseButtonClick(*this); });
}

FlowOutcome SaverSession::FormatToPc(TPCformatDlg& type_dialog) {
  // The dialog is captured by reference, which holds because the flow runs before RunFlow returns.
  return RunFlow(link::JournalMode::WholeCard, "the PC format", [&] { return FormatCardButtonClick(*this, type_dialog); });
}

FlowOutcome SaverSession::ReadPs1Image() {
  return RunFlow(link::JournalMode::Off, "the card read", [this] { return ReadPs1CardToImage(*this); });
}

FlowOutcome SaverSession::WritePs1Image() {
  return RunFlow(link::JournalMode::WholeCard, "the card write", [this] { return WritePs1CardFromImage(*this); });
}

FlowOutcome SaverSession::ReadCardImage() {
  return RunFlow(link::JournalMode::Off, "the card read", [this] { return ReadWholeCardToImage(*this); });
}

FlowOutcome SaverSession::WriteCardImage(const cardimage::ImageWriteOptions& options) {
  // The options are captured by reference, which is sound only because the flow runs within this
  // call.
  return RunFlow(link::JournalMode::WholeCard, "the card write", [this, &options] { return WriteWholeCardFromImage(*this, options); });
}

FlowOutcome SaverSession::CheckCard() {
  // A repair is journalled like a saver change, so that it can be undone.
  return RunFlow(link::JournalMode::Record, "the card repair", [this] { return CheckChosenCard(*this); });
}

// Initialise requires work_folder_ to end in a separator, so plain concatenation gives the path.
std::string SaverSession::ScratchFilePath() const { return work_folder_ + "tmp/~psd._"; }

std::string SaverSession::DialogFolder() const { return saver_folder_.empty() ? work_folder_ + "saver" : saver_folder_; }

std::int64_t SaverSession::CardCapacityBytes() {
  // Page records are converted to data pages with integer division: 8,650,752 bytes in 528-byte
  // records are 16384 records, counted as 8,388,608 bytes.
  return std::int64_t{component_.CardAccess().CardBytes()} / static_cast<std::int64_t>(link::kPageRecordBytes) *
         static_cast<std::int64_t>(link::kPageDataBytes);
}

void SaverSession::IdentifyAdapter() {
  auto& access = component_.CardAccess();
  // When the component is not initialised, this returns without touching the adapter.
  if (!component_.Initialised()) return;
  (void)access.IdentifyAdapter();
}

}  // namespace tq::saves
