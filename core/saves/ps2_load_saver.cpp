// LOAD_SAVER on a PS2 card or a SmartMedia card: a saver from a ".psu" or ".psd" file onto the card.

#include "core/formats/save_files.h"
#include "core/saves/file_filters.h"
#include "core/saves/ps2_flow_steps.h"
#include "core/saves/ps2_flows.h"
#include "core/saves/save_file_io.h"

namespace tq::saves {
namespace {

constexpr const char* kAllPs2SaveFiles = "ALL PS2 SAVE FILES";

FileDialogRequest OpenSaverFileRequest(const SaverSession& session) {
  FileDialogRequest request;
  request.filters = {{text::kPs2SaverFilter, text::kPs2SaverPattern}, {text::kPs2SaverPsdFilter, text::kPs2SaverPsdPattern}};
  AddOtherToolsFilters(request, false);
  request.all_readable = AllReadableFilter(kAllPs2SaveFiles, request, formats::Ps2SavePatterns());
  request.default_extension = text::kPs2SaverExtension;
  request.initial_folder = session.DialogFolder();
  return request;
}

}  // namespace

FlowOutcome LoadPs2Saver(SaverSession& session) {
  auto& dialogs = session.dialogs();
  const auto choice = dialogs.OpenFile(OpenSaverFileRequest(session));
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  const std::string& path = choice->path;

  // Names and free space are judged on the card as it is now; a card that cannot be read leaves
  // nothing to judge them on (the scan has told the user why).
  if (!session.RescanBeforeWrite()) {
    session.IdentifyAdapter();
    return FlowOutcome::Failed(session.LastProblem());
  }

  // A save file of any format reaches the card in the ".psu" layout; one that cannot be read, or
  // holds a PS1 save, changes nothing.
  auto save = LoadSaveForPs2Card(path);
  if (!save) {
    const bool unreadable = save.code() == formats::FormatError::FileIo;
    const std::string problem = unreadable ? "The save file " + path + " cannot be read." : save.message();
    dialogs.Inform(text::kCreateFail);
    dialogs.Inform(problem);
    session.SetChosenKey(0);
    session.IdentifyAdapter();
    return unreadable ? FlowOutcome::Failed(problem) : FlowOutcome::Refused(problem);
  }
  // Only a saver directory in the card's root can be replaced: a file of that name inside some
  // saver, or a file beside the savers, is another thing altogether.
  const std::optional<std::string> name = save->name;
  const CatalogNode* old = session.catalog().FindSaverDirectory(*name);
  if (old != nullptr) {
    dialogs.Beep();
    if (!dialogs.Confirm(text::OverwriteSaverQuestion(*name))) {
      session.IdentifyAdapter();
      return FlowOutcome::Cancelled("the saver \"" + *name + "\" was not replaced");
    }
  }

  const bool replacing = old != nullptr;
  const SaverWriteResult written =
      WriteSaverInPlace(session, save->psu, old, SaverWriteTexts{text::kDeleteOldSaverNow, text::kCreateSaverNow});
  FlowOutcome outcome = FlowOutcome::Done();
  switch (written.outcome) {
    case SaverWriteOutcome::Written:
      // A replace whose old space stayed in use says so; the new saver is on the card all the same.
      if (!written.problem.empty()) dialogs.Inform(written.problem);
      dialogs.ShowProgress(text::kScanCard);
      if (session.RescanCard()) {
        dialogs.HideProgress();
        session.RefreshSavers();
      } else {
        outcome = FlowOutcome::Failed("the saver was created, but the card could not be catalogued again: " +
                                      session.LastProblem());
      }
      dialogs.HideProgress();
      break;
    case SaverWriteOutcome::NoRoom:
      dialogs.Inform(text::kNotEnoughSpace);
      outcome = FlowOutcome::Refused(written.problem);
      break;
    case SaverWriteOutcome::Stopped:
      // Stopped by the user: no failure caption, but what became of the old saver is said.
      dialogs.HideProgress();
      if (replacing) session.RefreshSavers();
      if (!written.problem.empty()) dialogs.Inform(written.problem);
      outcome = FlowOutcome::Cancelled(written.problem);
      break;
    case SaverWriteOutcome::Failed:
      dialogs.HideProgress();
      // The card may have changed on the way (the old saver deleted and put back).
      if (replacing) session.RefreshSavers();
      dialogs.Inform(text::kCreateFail);
      if (!written.problem.empty()) dialogs.Inform(written.problem);
      outcome = FlowOutcome::Failed(written.problem);
      break;
  }
  session.SetChosenKey(0);
  session.IdentifyAdapter();
  return outcome;
}

}  // namespace tq::saves
