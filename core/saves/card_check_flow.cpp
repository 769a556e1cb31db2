/*
 * Runs the "check card" action for the card chosen in the main window and turns what it found into
 * dialogs and a FlowOutcome. CheckChosenCard first makes sure a PS2 card opens, then collects
 * every line the check says into one list. When a repair is offered, the question carries that
 * list. The check runs behind a progress dialog, and the saves are listed again after a repair.
 * The list then goes out as one message whose form depends on the verdict.
 */
#include "core/saves/card_check_flow.h"

#include <string>
#include <vector>

#include "core/saves/card_check_run.h"
#include "core/saves/flow_texts.h"

namespace tq::saves {
namespace {

// Puts a newline between lines but none before the first or after the last, so {"a", "b"} gives
// "a\nb" and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

FlowOutcome CheckChosenCard(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  ps2fs::TPS2MFMSYS& component = session.component();
  const bool ps1 = session.Ps1CardChosen();
  // A PS1 card skips CheckCard because RunPs1CardCheck opens the card itself.
  if (!ps1 && !component.CheckCard()) {
    dialogs.Inform(text::kCannotConnect);
    session.IdentifyAdapter();
    return FlowOutcome::Refused(component.CardAccess().LastOpenProblem());
  }

  std::vector<std::string> lines;
  CardCheckHooks hooks;
  hooks.say = [&lines](const std::string& line) { lines.push_back(line); };
  // The lines are cleared once the question has been asked. The closing message then holds only
  // what came after it (what the repair did and the new verdict), not the findings the user
  // already saw.
  hooks.want_repair = [&] {
    // The question carries what was found, so the user knows what is to be mended.
    dialogs.HideProgress();
    const bool yes = dialogs.AskYesNo(MessageKind::Warning, Joined(lines) + "\n\n" + kCardRepairQuestion);
    lines.clear();
    if (yes) dialogs.ShowProgress(text::kRepairCardNow);
    return yes;
  };
  hooks.component = [&component]() -> ps2fs::TPS2MFMSYS& { return component; };

  dialogs.ShowProgress(text::kCheckCardNow);
  link::TCardAccess& access = component.CardAccess();
  const CardCheckRun run = ps1 ? RunPs1CardCheck(access, hooks) : RunPs2CardCheck(access, hooks);
  dialogs.HideProgress();
  if (run.repaired) {
    // The repair changed what the card holds: the list shows it as it now is.
    dialogs.ShowProgress(text::kScanCard);
    // The saver list is refreshed only when the rescan succeeds.
    if (session.RescanCard()) session.RefreshSavers();
    dialogs.HideProgress();
  }
  // The adapter is identified again on this path as on the refusal above, since the check used the
  // link.
  session.IdentifyAdapter();
  switch (run.verdict) {
    case CardCheckVerdict::Sound:
      dialogs.Inform(Joined(lines));
      return FlowOutcome::Done();
    case CardCheckVerdict::Damaged:
      // A user who declined the repair has already read the findings in the question, and nothing
      // was said since, so no message is shown.
      if (!lines.empty()) dialogs.Inform(Joined(lines));
      return FlowOutcome::Failed("the card's file system is damaged");
    // NotChecked leaves the switch and is reported below with the check's own reason.
    case CardCheckVerdict::NotChecked:
      break;
  }
  dialogs.Inform("The card could not be checked: " + run.problem);
  return FlowOutcome::Failed(run.problem);
}

}  // namespace tq::saves
