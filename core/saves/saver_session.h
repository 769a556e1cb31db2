#pragma once
// The main window's model of the card, free of any user interface: the file-manager component, the
// catalog of the chosen card, the saver list with the page window and the chosen saver, and the
// saver operations. The desktop program and tq drive it; everything it asks of the user goes
// through UserDialogs.
//
// The operations themselves live in their own files (ps2_flows.h, ps1_flows.h, image_flows.h,
// erase_flows.h); the buttons below run them and return how they ended (flow_outcome.h). They reach
// the session's parts through the accessors below.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cardimage/card_write.h"
#include "core/link/card_access.h"
#include "core/link/clock.h"
#include "core/link/transport.h"
#include "core/media/journal_scope.h"
#include "core/media/raw_card_service.h"
#include "core/ps1/ps1_card.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "core/saves/catalog_model.h"
#include "core/saves/flow_dialogs.h"
#include "core/saves/flow_outcome.h"
#include "core/saves/user_dialogs.h"
#include "core/scene/saver_list.h"

namespace tq::saves {


class SaverSession {
 public:
  explicit SaverSession(UserDialogs& dialogs);
  ~SaverSession();
  SaverSession(const SaverSession&) = delete;
  SaverSession& operator=(const SaverSession&) = delete;

  // Sets up the component on the link with `work_folder` (ending in a separator), which holds
  // "RO2D.cfg", the cache file and the "tmp" folder of the scratch and icon copies.
  // What a run that ended abruptly left of the undo file there is settled first.
  ps2fs::FsStatus Initialise(link::Transport& transport, link::Clock& clock, std::string work_folder);
  void Finalise();
  // Set by Initialise when the undo of the last write was lost with a run that ended abruptly: why,
  // for the user; else empty.
  const std::string& LostUndo() const { return lost_undo_; }

  // ---- Media ------------------------------------------------------------------------------------
  // SCAN: asks the adapter which media it holds. The catalog is only read when a medium is opened.
  link::LinkResult<std::vector<link::DetectedCard>> Scan();
  // Enter on a medium: points the card access at its slot, catalogues it and builds the saver
  // list, then returns the adapter to idle. A PS1 card holding blocks no save reaches is offered a
  // repair that frees them (a yes/no question). On failure the catalog and the list are emptied, so
  // nothing of an earlier card can be acted on, and the user has been told why.
  bool OpenMedium(link::DetectedCard medium);
  std::optional<link::DetectedCard> ChosenMedium() const { return chosen_medium_; }
  bool Ps1CardChosen() const { return chosen_medium_ == link::DetectedCard::PS1; }

  // Catalogues the chosen card again (PS1 or PS2 scan). On failure the catalog and the saver list
  // are emptied and the user has been told why.
  bool RescanCard();
  // The look at the card a flow takes before it writes: a rescan, unless the front end vouched with
  // TakeScanAsCurrent that the card is as the last scan of a PS2 card or SmartMedia card found it and
  // nothing has mounted or written it since.
  bool RescanBeforeWrite();
  // Said by a front end that runs one flow straight after opening the medium (the command line), so
  // that the flow need not scan the card a second time. Holds for the next scan only.
  void TakeScanAsCurrent();
  // What the last catalogue of a PS2 card or SmartMedia card found odd but could read (a superblock
  // field that disagrees with the card, a card beyond the adapter's reach), for the front end to show
  // beside the list; empty for a PS1 card.
  std::vector<std::string> MountWarnings();
  // Rebuilds the saver list for the chosen medium and tells the observer, which flies the list in
  // again (stage 2 and a restart of the 3D host on the desktop).
  void RefreshSavers();
  // Rebuilds the saver list without telling the observer.
  void BuildSaverList();
  void SetSaversRebuiltObserver(std::function<void()> observer) { on_savers_rebuilt_ = std::move(observer); }

  // ---- Page window ------------------------------------------------------------------------------
  scene::PageButtons PageButtons() const { return scene::PageButtonsFor(savers_); }
  // NEXT and PREV; the front end calls them only while the saver list is shown (stage 3). They
  // return whether the page moved; ChosenIndex follows the page start either way.
  bool NextPage();
  bool PrevPage();
  // The entry opened with Enter.
  void SetChosenIndex(std::int32_t index) { savers_.ChosenIndex = index; }
  // Whether the saver list copies each save's icon model for the scene (a front end without a scene
  // turns it off and saves the reads).
  void SetIconModelCopies(bool copy) { copy_icon_models_ = copy; }
  // Whether the saver list reads each save's title (a front end that names savers by their
  // directory turns it off; with icon model copies off too, the list reads nothing but the catalog).
  void SetListTitles(bool read) { read_titles_ = read; }
  std::int32_t ChosenIndex() const { return savers_.ChosenIndex; }
  // RESET: returns the adapter to idle, or tells the user it cannot be reached.
  void Reset();

  // ---- Saver operations (the buttons) -----------------------------------------------------------
  // Each runs its flow to the end, talking to the user through the dialogs, and returns how it ended
  // with the texts it showed.
  // LOAD_SAVER: "file not opened" with a beep when no card is catalogued; otherwise the import of
  // the chosen card's kind.
  FlowOutcome LoadSaver();
  FlowOutcome Backup();
  FlowOutcome Delete();
  FlowOutcome Edit();
  // The erase button and "format card" (`type_dialog` is the one SmartMedia type dialog of the
  // program; it keeps its selection between uses).
  FlowOutcome Erase();
  FlowOutcome FormatToPc(TPCformatDlg& type_dialog);
  // "Read Ps1 " and "write PS1 card": the whole PS1 card to or from an image file.
  FlowOutcome ReadPs1Image();
  FlowOutcome WritePs1Image();
  // The same for a PS2 card or a SmartMedia card: every page to or from a ".ps2" or ".bin" image.
  FlowOutcome ReadCardImage();
  FlowOutcome WriteCardImage(const cardimage::ImageWriteOptions& options);
  // "check card": the file-system check of the chosen card, and the repair it offers.
  FlowOutcome CheckCard();

  // ---- What the operations work with ------------------------------------------------------------
  ps2fs::TPS2MFMSYS& component() { return component_; }
  ps1::TPs1Card& ps1Card() { return ps1_card_; }
  media::TRawCardService& rawCard() { return raw_card_; }
  UserDialogs& dialogs() { return dialogs_; }
  CatalogModel& catalog() { return catalog_; }
  const CatalogModel& catalog() const { return catalog_; }
  scene::SaverList& saverList() { return savers_; }
  const scene::SaverList& saverList() const { return savers_; }
  std::uint32_t ChosenKey() const { return chosen_key_; }
  void SetChosenKey(std::uint32_t key) { chosen_key_ = key; }
  const std::string& WorkFolder() const { return work_folder_; }
  // "tmp/~psd._" in the working folder: the copy of a saver under edit.
  std::string ScratchFilePath() const;
  // Where every file dialog starts: "saver" in the working folder, unless set apart.
  std::string DialogFolder() const;
  void SetDialogFolder(std::string folder) { saver_folder_ = std::move(folder); }
  // The chosen card's data bytes: its size in 528-byte page records, counted in 512-byte pages.
  std::int64_t CardCapacityBytes();
  // Returns the adapter to its idle state after card work; the answer is not used.
  void IdentifyAdapter();

  // Why the last OpenMedium or RescanCard failed, where the dialogs only gave the short text the user
  // knows ("Cannot Connect to PS."); empty when it did not. A front end with room for the detail
  // shows it next to that text. (The buttons carry theirs in their outcome.)
  const std::string& LastProblem() const { return last_problem_; }

 private:
  // Runs one button's flow with the texts it shows collected into its outcome. What the flow
  // rewrites on the card is journalled as `journal` says, for undo; `command` names it there.
  template <class Flow>
  FlowOutcome RunFlow(link::JournalMode journal, const char* command, Flow&& flow) {
    // A stop asked for during the last button must not stop this one.
    dialogs_.progress().Reset();
    dialogs_.BeginFlow();
    // A card that takes no change is said to be so before anything is tried, rather than by the
    // first write failing as a fault of the adapter.
    if (journal != link::JournalMode::Off) {
      if (const std::string read_only = component_.CardAccess().ReadOnlyCard(); !read_only.empty()) {
        dialogs_.Inform(read_only);
        return dialogs_.EndFlow(FlowOutcome::Refused(read_only));
      }
    }
    media::JournalScope scope(component_.CardAccess(), journal, command);
    FlowOutcome outcome = flow();
    if (const std::string problem = scope.Finish(); !problem.empty()) {
      dialogs_.Inform(problem);
      if (scope.card_file_failed()) outcome = FlowOutcome::Failed(problem);
    }
    return dialogs_.EndFlow(std::move(outcome));
  }
  void EmptyCatalogAndList();
  scene::SaverListContext ListContext();
  // After a PS1 scan: link blocks in use that no save reaches are offered to be freed.
  void OfferToFreeOrphanBlocks();

  FlowDialogs dialogs_;
  // The PS2 file system, the PS1 card and the raw card services side by side on the component's
  // card access; the progress and busy events of the latter two reach the component's handlers.
  ps2fs::TPS2MFMSYS component_;
  ps1::TPs1Card ps1_card_{component_.CardAccess()};
  media::TRawCardService raw_card_{component_.CardAccess()};
  CatalogModel catalog_;
  scene::SaverList savers_;
  std::uint32_t chosen_key_ = 0;
  bool copy_icon_models_ = true;
  bool read_titles_ = true;
  std::optional<std::uint64_t> vouched_generation_;  // see TakeScanAsCurrent
  std::vector<link::DetectedCard> detected_;
  std::optional<link::DetectedCard> chosen_medium_;
  std::string work_folder_;
  std::string saver_folder_;  // empty: the working folder's "saver"
  std::function<void()> on_savers_rebuilt_;
  std::string last_problem_;
  std::string lost_undo_;
};

}  // namespace tq::saves
