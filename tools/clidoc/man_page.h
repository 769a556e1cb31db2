#pragma once
// The manual page of a command-line program: a hand-written roff source with placeholders, filled
// from the program's command-line model.

#include <string>
#include <string_view>

#include "tools/clidoc/cli_model.h"

namespace tq::tools {

// Text made safe for roff: backslashes, hyphens and a leading dot or quote escaped.
std::string RoffText(std::string_view text);

// `source` with "@OPTIONS@" replaced by the global options, "@COMMANDS@" by each command with its
// arguments and options, and "@VERSION@" by `version`. Each placeholder stands on a line of its own.
std::string ManPage(const CliModel& model, std::string_view source, std::string_view version);

}  // namespace tq::tools
