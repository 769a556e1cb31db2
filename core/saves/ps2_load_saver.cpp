// LOAD_SAVER on a PS2 card or a SmartMedia card: a saver from a ".psu" or ".psd" file onto the card.

#include "core/saves/ps2_flow_steps.h"
#include "core/saves/ps2_flows.h"

namespace tq::saves {
namespace {

constexpr const char* kDeleteOldSaverText = "DELETE OLD SAVER NOW...";
constexpr const char* kCreateSaverText = "CREATE SAVER NOW...";
constexpr const char* kCreateSaverFailText = "Create saver Fail.";

FileDialogRequest OpenSaverFileRequest(const SaverSession& session) {
  FileDialogRequest request;
  request.filters = {{kPs2SaverFilterText, kPs2SaverFilterPattern}, {kPs2SaverPsdFilterText, kPs2SaverPsdFilterPattern}};
  request.default_extension = kPs2SaverExtension;
  request.initial_folder = session.DialogFolder();
  return request;
}

}  // namespace

void LoadPs2Saver(SaverSession& session) {
  auto& dialogs = session.dialogs();
  const auto choice = dialogs.OpenFile(OpenSaverFileRequest(session));
  if (!choice) return;
  const std::string& path = choice->path;

  // Names and free space are judged on the card as it is now; a card that cannot be read leaves
  // nothing to judge them on (the scan has told the user why).
  if (!session.RescanCard()) {
    session.IdentifyAdapter();
    return;
  }

  // Only a saver directory in the card's root can be replaced: a file of that name inside some
  // saver, or a file beside the savers, is another thing altogether.
  const auto name = ReadSaveFileName(path);
  const CatalogNode* old = name ? session.catalog().FindSaverDirectory(*name) : nullptr;
  if (old != nullptr) {
    dialogs.Beep();
    if (!dialogs.Confirm(OverwriteSaverQuestion(*name))) {
      session.IdentifyAdapter();
      return;
    }
  }

  const bool replacing = old != nullptr;
  const SaverWriteResult written =
      WriteSaverInPlace(session, path, old, SaverWriteTexts{kDeleteOldSaverText, kCreateSaverText});
  switch (written.outcome) {
    case SaverWriteOutcome::Written:
      dialogs.ShowProgress(kScanCardText);
      if (session.RescanCard()) {
        dialogs.HideProgress();
        session.RefreshSavers();
      }
      dialogs.HideProgress();
      break;
    case SaverWriteOutcome::NoRoom:
      dialogs.Inform(kNotEnoughSpaceText);
      break;
    case SaverWriteOutcome::Failed:
      dialogs.HideProgress();
      // The card may have changed on the way (the old saver deleted and put back).
      if (replacing) session.RefreshSavers();
      dialogs.Inform(kCreateSaverFailText);
      if (!written.problem.empty()) dialogs.Inform(written.problem);
      break;
  }
  session.SetChosenKey(0);
  session.IdentifyAdapter();
}

}  // namespace tq::saves
