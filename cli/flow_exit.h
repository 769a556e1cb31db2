#pragma once
// The one place where tq turns how a button's flow ended into its exit code: 0 when the work was
// done, 1 when the user cancelled it, the flow refused it or it failed. The flow has printed the
// system's texts; the reason it carries goes to stderr unless one of them already said it.

#include <string_view>

#include "cli/terminal.h"
#include "core/saves/flow_outcome.h"

namespace tq::cli {

// `quiet_done_line` is printed when the flow got through without showing any text (a PS2 delete or
// load ends by showing the changed list, which a terminal does not), so the terminal says what
// happened.
int ExitFor(const saves::FlowOutcome& outcome, Terminal& terminal, std::string_view quiet_done_line = {});

}  // namespace tq::cli
