// DELETE on a PS2 card or a SmartMedia card: the chosen saver with its files.

#include "core/saves/outcome_of_error.h"
#include "core/saves/ps2_flow_steps.h"
#include "core/saves/ps2_flows.h"

namespace tq::saves {

FlowOutcome DeletePs2Saver(SaverSession& session) {
  auto& dialogs = session.dialogs();
  const auto chosen = ChosenSaverDirectory(session);
  if (!chosen) return FlowOutcome::Refused("no saver is chosen");
  const ps2fs::TfileIP record = *chosen;

  dialogs.Beep();
  if (!dialogs.Confirm(text::DeleteSaverQuestion(record.name))) return FlowOutcome::Cancelled("the saver was not deleted");

  dialogs.ShowProgress(text::kDeleteSaverNow);
  const auto deleted = session.component().DeleteSaver(record);
  dialogs.HideProgress();
  FlowOutcome outcome = FlowOutcome::Done();
  if (deleted) {
    dialogs.ShowProgress(text::kScanCard);
    if (session.RescanCard()) {
      session.RefreshSavers();
    } else {
      outcome = FlowOutcome::Failed("the saver was deleted, but the card could not be catalogued again: " +
                                    session.LastProblem());
    }
    dialogs.HideProgress();
  } else {
    // Whatever the failed delete changed in memory must not reach the card with a later commit.
    session.RescanCard();
    session.RefreshSavers();
    if (IsStop(deleted.failure())) {
      // Stopped before its commit: the saver is as it was, which is no failure.
      outcome = FlowOutcome::Cancelled("The delete was stopped; the saver \"" + record.name + "\" was left as it was.");
    } else {
      dialogs.Inform(text::kDeleteFail);
      outcome = FlowOutcome::Failed(deleted.message());
    }
  }
  session.IdentifyAdapter();
  session.SetChosenKey(0);
  return outcome;
}

}  // namespace tq::saves
