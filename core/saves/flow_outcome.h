#pragma once
// How a saver operation (a button of the main window) ended.
//
// For a front-end author: call the button through SaverSession (LoadSaver, Backup, Delete, Edit,
// Erase, FormatToPc, ReadPs1Image, WritePs1Image) and look at the outcome it returns. The flow has
// already told the user everything through UserDialogs; the outcome is for what comes after:
//   - `end` says whether the work was done, the user cancelled it, the flow refused it (a precondition
//     did not hold: no saver chosen, wrong card, a file of the wrong kind, no room), or it failed
//     (the card, the adapter or a PC file let it down).
//   - `shown` holds the texts the flow put in the information and message dialogs, in order: a front
//     end that logs or replays a flow reads them here rather than watching its own dialogs.
//   - `reason` is the detail the fixed texts leave out (which file, which frame, what the adapter
//     did). The desktop program may show it beside the short text; tq prints it on stderr.
// Never judge an outcome by the texts in `shown`: they are the user's, `end` is the program's.

#include <string>
#include <utility>
#include <vector>

namespace tq::saves {

struct FlowOutcome {
  enum class End { Done, Cancelled, Refused, Failed };

  End end = End::Failed;
  std::string reason;
  std::vector<std::string> shown;

  static FlowOutcome Done() { return {End::Done, {}, {}}; }
  // The user said no to a question, or left a file or type dialog without a choice.
  static FlowOutcome Cancelled(std::string reason) { return {End::Cancelled, std::move(reason), {}}; }
  // The flow would not start the work: there was nothing to act on, or what it was given cannot be
  // used. Nothing on the card changed.
  static FlowOutcome Refused(std::string reason) { return {End::Refused, std::move(reason), {}}; }
  // The work was tried and did not get through; the card or the file may be partly changed (the
  // flow has said so where it matters).
  static FlowOutcome Failed(std::string reason) { return {End::Failed, std::move(reason), {}}; }

  bool done() const { return end == End::Done; }
};

// "done", "cancelled", "refused", "failed": for logs and test output.
const char* EndName(FlowOutcome::End end);

}  // namespace tq::saves
