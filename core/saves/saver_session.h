#pragma once
// The main window's model of the card, free of any user interface: the file-manager component, the
// catalog of the chosen card, the saver list with the page window and the chosen saver, and the
// saver operations. The desktop program and tq drive it; everything it asks of the user goes
// through UserDialogs.
//
// The operations themselves live in their own files: the PS2 ones in ps2_flows.h, the PS1 ones
// behind Ps1SaverFlows. They reach the session's parts through the accessors below.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/link/card_access.h"
#include "core/link/clock.h"
#include "core/link/transport.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "core/saves/catalog_model.h"
#include "core/saves/user_dialogs.h"
#include "core/scene/saver_list.h"

namespace tq::saves {

inline constexpr const char* kNoCardCataloguedText = "file not opened";
inline constexpr const char* kNoSaverSelectedText = "No saver selected.";
inline constexpr const char* kScanCardText = "SCAN CARD";

class SaverSession;

// The saver operations on a PS1 card; the session hands the buttons over to them when the chosen
// medium is a PS1 card.
class Ps1SaverFlows {
 public:
  virtual ~Ps1SaverFlows() = default;
  virtual void LoadSaver(SaverSession& session) = 0;
  virtual void Backup(SaverSession& session) = 0;
  virtual void Delete(SaverSession& session) = 0;
  virtual void Edit(SaverSession& session) = 0;
};

class SaverSession {
 public:
  explicit SaverSession(UserDialogs& dialogs);
  ~SaverSession();
  SaverSession(const SaverSession&) = delete;
  SaverSession& operator=(const SaverSession&) = delete;

  // Sets up the component on the link with `work_folder` (ending in a separator), which holds
  // "RO2D.cfg", the cache file and the "tmp" folder of the scratch and icon copies.
  ps2fs::FsStatus Initialise(link::Transport& transport, link::Clock& clock, std::string work_folder);
  void Finalise();

  // ---- Media ------------------------------------------------------------------------------------
  // SCAN: asks the adapter which media it holds. The catalog is only read when a medium is opened.
  link::LinkResult<std::vector<link::DetectedCard>> Scan();
  const std::vector<link::DetectedCard>& DetectedMedia() const { return detected_; }
  // Enter on a medium: points the card access at its slot, catalogues it and builds the saver
  // list, then returns the adapter to idle. On failure the catalog and the list are emptied, so
  // nothing of an earlier card can be acted on, and the user has been told why.
  bool OpenMedium(link::DetectedCard medium);
  std::optional<link::DetectedCard> ChosenMedium() const { return chosen_medium_; }
  bool Ps1CardChosen() const { return chosen_medium_ == link::DetectedCard::PS1; }

  // Catalogues the chosen card again (PS1 or PS2 scan). On failure the catalog and the saver list
  // are emptied and the user has been told why.
  bool RescanCard();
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
  std::int32_t ChosenIndex() const { return savers_.ChosenIndex; }
  // RESET: returns the adapter to idle, or tells the user it cannot be reached.
  void Reset();

  // ---- Saver operations (the buttons) -----------------------------------------------------------
  // LOAD_SAVER: "file not opened" with a beep when no card is catalogued; otherwise the import of
  // the chosen card's kind.
  void LoadSaver();
  void Backup();
  void Delete();
  void Edit();
  void SetPs1Flows(Ps1SaverFlows* flows) { ps1_flows_ = flows; }

  // ---- What the operations work with ------------------------------------------------------------
  ps2fs::TPS2MFMSYS& component() { return component_; }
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
  // "saver" in the working folder: where every file dialog starts.
  std::string DialogFolder() const;
  // The chosen card's data bytes: its size in 528-byte page records, counted in 512-byte pages.
  std::int64_t CardCapacityBytes();
  // Returns the adapter to its idle state after card work; the answer is not used.
  void IdentifyAdapter();

  // Why the last scan or saver operation failed, where the dialogs only gave the short text the user
  // knows ("Cannot Connect to PS.", "Saver backup Fail."); empty when nothing failed since the
  // operation began. A front end with room for the detail shows it next to that text.
  const std::string& LastProblem() const { return last_problem_; }
  void NoteProblem(std::string problem) { last_problem_ = std::move(problem); }

 private:
  void EmptyCatalogAndList();
  scene::SaverListContext ListContext();

  UserDialogs& dialogs_;
  ps2fs::TPS2MFMSYS component_;
  CatalogModel catalog_;
  scene::SaverList savers_;
  std::uint32_t chosen_key_ = 0;
  std::vector<link::DetectedCard> detected_;
  std::optional<link::DetectedCard> chosen_medium_;
  std::string work_folder_;
  std::function<void()> on_savers_rebuilt_;
  Ps1SaverFlows* ps1_flows_ = nullptr;
  std::string last_problem_;
};

}  // namespace tq::saves
