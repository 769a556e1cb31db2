/*
 * Gives each End value a name for logs. "?" covers a value outside the four enumerators, such as a
 * cast integer.
 */
#include "core/saves/flow_outcome.h"

namespace tq::saves {

const char* EndName(FlowOutcome::End end) {
  switch (end) {
    case FlowOutcome::End::Done: return "done";
    case FlowOutcome::End::Cancelled: return "cancelled";
    case FlowOutcome::End::Refused: return "refused";
    case FlowOutcome::End::Failed: return "failed";
  }
  return "?";
}

}  // namespace tq::saves
