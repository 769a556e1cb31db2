#include "core/saves/ps1_flows.h"

#include <filesystem>

#include "core/formats/save_files.h"
#include "core/ps1/ps1_saver_file.h"
#include "core/saves/file_filters.h"
#include "core/saves/flow_texts.h"
#include "core/saves/outcome_of_error.h"
#include "core/saves/ps1_card_files.h"
#include "core/saves/ps1_replace.h"
#include "core/saves/ps2_flow_steps.h"
#include "core/saves/saver_session_ps1.h"
#include "core/saves/save_file_io.h"

namespace tq::saves {
namespace {

using ps1::CardServiceError;

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The ".ps1" open and save dialog, with a filter for each PS1 save format of other tools after it
// (each is read, and written by the backup when the file name carries its extension).
FileDialogRequest Ps1SaverDialog(const SaverSession& session) {
  FileDialogRequest request = text::Ps1SaverFileDialog(session.DialogFolder());
  AddOtherToolsFilters(request, true);
  request.no_extension_is_a_format = true;  // a raw PS1 save
  return request;
}

// A PS1 save file of any format, in the card's ".ps1" layout, with what its frame says.
struct LoadedPs1Saver {
  ps1::Ps1SaverFileInfo info;
  std::vector<std::uint8_t> bytes;
};

// Reads a PS1 save file as the main window reads a ".ps1" file; a file that is no PS1 save, or that
// cannot hold its save, is refused with the text the user knows for it.
std::optional<LoadedPs1Saver> ReadSaverFile(UserDialogs& dialogs, const std::string& path, FlowOutcome& report) {
  auto loaded = LoadSaveForPs1Card(path);
  if (!loaded) {
    const bool unreadable = loaded.code() == formats::FormatError::FileIo;
    // A file that is there but holds no PS1 save gets the text the program has for that.
    dialogs.Inform(unreadable ? text::kCreateFail : text::kOnlySupport);
    report = unreadable ? FlowOutcome::Failed(loaded.message()) : FlowOutcome::Refused(loaded.message());
    return std::nullopt;
  }
  auto file = ps1::ReadPs1SaverBytes(loaded->bytes, path);
  if (file) return LoadedPs1Saver{*file, std::move(loaded->bytes)};
  dialogs.Inform(file.code() == CardServiceError::NotPs1SaveFile ? text::kOnlySupport : text::kCreateFail);
  report = OutcomeOf(file.failure());
  return std::nullopt;
}

// The room test before anything is deleted: "Not enough free space to create saver." when slots are
// short, "Create saver Fail." when the file cannot hold the save it announces.
bool CheckRoom(SaverSession& session, const ps1::Ps1SaverFileInfo& file, std::optional<int> replaced,
               FlowOutcome& report) {
  auto fits = CheckPs1SaverFits(session, file, replaced);
  if (fits) return true;
  session.dialogs().Inform(fits.code() == CardServiceError::NotEnoughSpace ? text::kNotEnoughSpace
                                                                            : text::kCreateFail);
  report = OutcomeOf(fits.failure());
  return false;
}

// The saver a new one replaces, read before it is deleted; nothing (told) when it cannot be read, and
// the card is then as it was.
std::optional<KeptPs1Saver> KeepReplacedSaver(SaverSession& session, int slot, FlowOutcome& report) {
  auto kept = KeepPs1Saver(session, slot);
  if (kept) return std::move(*kept);
  session.dialogs().HideProgress();
  session.dialogs().Inform(text::kCreateFail);
  report = FlowOutcome::Failed("the saver to be replaced could not be read, so it was left as it was: " +
                               kept.message());
  return std::nullopt;
}

// Deletes the saver a new one replaces and catalogues the card again; false (told) when either failed,
// the old saver then put back from `kept` where the delete got through.
bool DeleteReplacedSaver(SaverSession& session, int slot, const KeptPs1Saver& kept, FlowOutcome& report) {
  UserDialogs& dialogs = session.dialogs();
  if (auto deleted = session.ps1Card().DeletePS1Saver(ps1::DirectoryFrameOf(slot)); !deleted) {
    report = FlowOutcome::Failed(deleted.message() + PutBackPs1Saver(session, kept));
    dialogs.HideProgress();
    dialogs.Inform(text::kCreateFail);
    return false;
  }
  dialogs.ShowProgress(text::kScanCard);
  bool rescanned = false;
  {
    // Cut short by a stop request, the scan would leave the old saver off the card.
    const Progress::RunToEnd hold(dialogs.progress());
    rescanned = session.RescanCard();
  }
  if (!rescanned) {
    report = FlowOutcome::Failed("the old saver was deleted, but the card could not be catalogued again." +
                                 PutBackPs1Saver(session, kept));
    dialogs.HideProgress();
    dialogs.Inform(text::kCreateFail);
    return false;
  }
  session.BuildSaverList();
  return true;
}

// The chosen saver's slot for BACKUP, DELETE and EDIT; nothing when the flow ends here.
std::optional<int> TakeChosenSlot(SaverSession& session, bool tell_no_saver, FlowOutcome& report) {
  const std::optional<int> slot = ChosenPs1Slot(session);
  if (!slot) {
    report = FlowOutcome::Refused("no saver is chosen");
    return std::nullopt;
  }
  session.SetChosenKey(static_cast<std::uint32_t>(*slot));
  if (*slot == kNoPs1Slot) {
    if (tell_no_saver) session.dialogs().Inform(text::kNoSaverSelected);
    report = FlowOutcome::Refused("the chosen entry names no saver");
    return std::nullopt;
  }
  return slot;
}

}  // namespace

FlowOutcome Ps1LoadSaver(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  FileDialogRequest request = Ps1SaverDialog(session);
  request.all_readable = AllReadableFilter("ALL PS1 SAVE FILES", request, formats::Ps1SavePatterns());
  const std::optional<FileChoice> choice = dialogs.OpenFile(request);
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  const std::string& path = choice->path;

  // The slot table must describe the card as it is now before a saver is looked up or written.
  if (!session.RescanCard()) return FlowOutcome::Failed("the PS1 card could not be catalogued: " + session.LastProblem());
  FlowOutcome report;
  const std::optional<LoadedPs1Saver> loaded = ReadSaverFile(dialogs, path, report);
  if (!loaded) return report;
  const ps1::Ps1SaverFileInfo* file = &loaded->info;

  const std::optional<int> existing = ListedPs1SaverNamed(session, file->Name);
  if (existing && !dialogs.Confirm(text::OverwriteSaverQuestion(file->Name))) {
    dialogs.Inform(text::kCreateCancelled);
    return FlowOutcome::Cancelled("the saver \"" + file->Name + "\" was not replaced");
  }
  if (!CheckRoom(session, *file, existing, report)) return report;
  std::optional<KeptPs1Saver> kept;
  if (existing) {
    dialogs.ShowProgress(text::kDeleteOldSaverNow);
    kept = KeepReplacedSaver(session, *existing, report);
    if (!kept || !DeleteReplacedSaver(session, *existing, *kept, report)) {
      session.IdentifyAdapter();
      return report;
    }
    dialogs.HideProgress();
  }

  dialogs.ShowProgress(text::kCreateSaverNow);
  auto imported = session.ps1Card().ImportPS1Saver(loaded->bytes, path);
  if (!imported) {
    report = OutcomeOf(imported.failure());
    if (kept) report.reason += PutBackPs1Saver(session, *kept);
    dialogs.HideProgress();
    session.IdentifyAdapter();
    // A stop is no failure: the saves on the card are as they were.
    if (report.end != FlowOutcome::End::Cancelled) dialogs.Inform(text::kCreateFail);
    return report;
  }
  dialogs.ShowProgress(text::kScanCard);
  RescanAndRefreshSavers(session);
  dialogs.HideProgress();
  session.IdentifyAdapter();
  dialogs.Inform(text::kCreateComplete);
  return FlowOutcome::Done();
}

FlowOutcome Ps1Backup(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  FlowOutcome report;
  const std::optional<int> slot = TakeChosenSlot(session, false, report);
  if (!slot) return report;

  const std::optional<FileChoice> choice = dialogs.SaveFile(Ps1SaverDialog(session));
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  const std::string& path = choice->path;
  if (const std::string unwritable = UnwritableSaveName(path, true); !unwritable.empty()) {
    dialogs.Inform(unwritable);
    return FlowOutcome::Refused(unwritable);
  }
  if (FileExists(path) && !dialogs.Confirm(text::OverwriteFileQuestion(FullPath(path)))) {
    return FlowOutcome::Cancelled("\"" + path + "\" was not overwritten");
  }

  dialogs.ShowProgress(text::kBackupSaverNow);
  // The card gives the save in the ".ps1" layout; the file gets the format its name asks for.
  auto exported = session.ps1Card().ReadPS1Saver(*slot);
  dialogs.HideProgress();
  session.IdentifyAdapter();
  if (!exported) {
    if (exported.code() == CardServiceError::Cancelled) {
      return OutcomeOf(Fail(CardServiceError::Cancelled, "The backup was stopped; \"" + path + "\" was not written."));
    }
    dialogs.Inform(text::kBackupFail);
    return OutcomeOf(exported.failure());
  }
  if (auto stored = StorePs1SaveFile(path, *exported); !stored) {
    dialogs.Inform(text::kBackupFail);
    return FlowOutcome::Failed(stored.message());
  }
  dialogs.Inform(text::kBackupComplete);
  return FlowOutcome::Done();
}

FlowOutcome Ps1Delete(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  FlowOutcome report;
  const std::optional<int> slot = TakeChosenSlot(session, true, report);
  if (!slot) return report;

  const std::string name = session.ps1Card().slot(*slot).FileName;
  dialogs.Beep();
  if (!dialogs.Confirm(text::DeleteSaverQuestion(name))) return FlowOutcome::Cancelled("the saver was not deleted");

  dialogs.ShowProgress(text::kDeleteSaverNow);
  auto deleted = session.ps1Card().DeletePS1Saver(ps1::DirectoryFrameOf(*slot));
  session.SetChosenKey(0);
  if (!deleted) {
    dialogs.HideProgress();
    session.IdentifyAdapter();
    if (deleted.code() != CardServiceError::Cancelled) dialogs.Inform(text::kDeleteFail);
    return OutcomeOf(deleted.failure());
  }
  dialogs.ShowProgress(text::kScanCard);
  RescanAndRefreshSavers(session);
  dialogs.HideProgress();
  session.IdentifyAdapter();
  dialogs.Inform(text::kDeleteComplete);
  return FlowOutcome::Done();
}

FlowOutcome Ps1Edit(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  FlowOutcome report;
  const std::optional<int> slot = TakeChosenSlot(session, true, report);
  if (!slot) return report;

  const std::string name = session.ps1Card().slot(*slot).FileName;
  const std::string scratch = session.ScratchFilePath();
  dialogs.ShowProgress(text::kSaverLoading);
  auto exported = ExportPs1SaverToFile(session.ps1Card(), scratch, *slot);
  session.IdentifyAdapter();
  dialogs.HideProgress();

  if (!exported) {
    dialogs.Inform(text::kEditNotReady);
    report = OutcomeOf(exported.failure());
  } else if (!dialogs.EditInHexEditor(scratch, text::EditorCaption(name))) {
    report = FlowOutcome::Cancelled("the copy was not saved in the hex editor");
  } else {
    dialogs.ShowProgress(text::kSaverUpdate);
    report = Ps1WriteBack(session, scratch);
    if (report.done()) {
      dialogs.Beep();
      dialogs.Inform(text::kUpdateComplete);
    }
    dialogs.ShowProgress(text::kScanCard);
    RescanAndRefreshSavers(session);
    dialogs.HideProgress();
  }
  session.IdentifyAdapter();
  return report;
}

FlowOutcome Ps1WriteBack(SaverSession& session, const std::string& path) {
  UserDialogs& dialogs = session.dialogs();
  FlowOutcome report;
  const std::optional<LoadedPs1Saver> loaded = ReadSaverFile(dialogs, path, report);
  if (!loaded) return report;
  const ps1::Ps1SaverFileInfo* file = &loaded->info;

  dialogs.ShowProgress(text::kSaverUpdate);
  const std::optional<int> existing = ListedPs1SaverNamed(session, file->Name);
  if (!CheckRoom(session, *file, existing, report)) {
    dialogs.HideProgress();
    return report;
  }
  std::optional<KeptPs1Saver> kept;
  if (existing) {
    kept = KeepReplacedSaver(session, *existing, report);
    if (!kept || !DeleteReplacedSaver(session, *existing, *kept, report)) return report;
  }

  auto imported = session.ps1Card().ImportPS1Saver(loaded->bytes, path);
  if (!imported) {
    report = OutcomeOf(imported.failure());
    if (kept) report.reason += PutBackPs1Saver(session, *kept);
    dialogs.HideProgress();
    dialogs.Inform(text::kCreateFail);
    return report;
  }
  dialogs.HideProgress();
  return FlowOutcome::Done();
}

}  // namespace tq::saves
