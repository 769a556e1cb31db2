// DELETE on a PS2 card or a SmartMedia card: the chosen saver with its files.

#include "core/saves/ps2_flow_steps.h"
#include "core/saves/ps2_flows.h"

namespace tq::saves {
namespace {

constexpr const char* kDeleteSaverText = "DELETE SAVER NOW...";
constexpr const char* kDeleteFailText = "Delete Fail.";

}  // namespace

void DeletePs2Saver(SaverSession& session) {
  auto& dialogs = session.dialogs();
  const auto chosen = ChosenSaverDirectory(session);
  if (!chosen) return;
  const ps2fs::TfileIP record = *chosen;

  dialogs.Beep();
  if (!dialogs.Confirm("Delete Saver \"" + record.name + "\" ?")) return;

  dialogs.ShowProgress(kDeleteSaverText);
  const auto deleted = session.component().DeleteSaver(record);
  dialogs.HideProgress();
  if (deleted) {
    dialogs.ShowProgress(kScanCardText);
    if (session.RescanCard()) session.RefreshSavers();
    dialogs.HideProgress();
  } else {
    // Whatever the failed delete changed in memory must not reach the card with a later commit.
    session.RescanCard();
    session.RefreshSavers();
    session.NoteProblem(deleted.message());
    dialogs.Inform(kDeleteFailText);
  }
  session.IdentifyAdapter();
  session.SetChosenKey(0);
}

}  // namespace tq::saves
