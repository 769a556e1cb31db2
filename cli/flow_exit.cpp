/*
 * Turns a flow's outcome into an exit code, printing a done line or the failure reason only when
 * none of the flow's shown texts already says it.
 */
#include "cli/flow_exit.h"

#include <algorithm>
#include <string>

#include "cli/context.h"
#include "cli/terminal_dialogs.h"

namespace tq::cli {

int ExitFor(const saves::FlowOutcome& outcome, Terminal& terminal, std::string_view quiet_done_line) {
  if (outcome.done()) {
    if (outcome.shown.empty() && !quiet_done_line.empty()) terminal.Print(std::string(quiet_done_line));
    return kExitOk;
  }
  // Only an exact match counts as told; a reworded text still lets the reason print.
  const bool told = std::find(outcome.shown.begin(), outcome.shown.end(), outcome.reason) != outcome.shown.end();
  if (!outcome.reason.empty() && !told) terminal.Error(TerminalText(outcome.reason));
  return kExitFailed;
}

}  // namespace tq::cli
