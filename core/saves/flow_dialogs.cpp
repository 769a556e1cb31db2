/*
 * Nested flows are counted in depth_. Only the outermost BeginFlow clears shown_, and texts are
 * recorded only while depth_ is above zero, so calls made outside any flow just pass through.
 */
#include "core/saves/flow_dialogs.h"

namespace tq::saves {

void FlowDialogs::BeginFlow() {
  if (depth_++ == 0) shown_.clear();
}

FlowOutcome FlowDialogs::EndFlow(FlowOutcome outcome) {
  if (depth_ > 0) --depth_;
  outcome.shown = shown_;
  return outcome;
}

void FlowDialogs::Inform(const std::string& text) {
  if (depth_ > 0) shown_.push_back(text);
  front_end_.Inform(text);
}

void FlowDialogs::ShowMessage(MessageKind kind, const std::string& text) {
  if (depth_ > 0) shown_.push_back(text);
  front_end_.ShowMessage(kind, text);
}

}  // namespace tq::saves
