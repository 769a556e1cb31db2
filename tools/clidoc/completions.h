#pragma once
// Shell completion scripts for a command-line program, written from its command-line model: the
// commands, each command's options and positionals (files), the global options, and the values of
// options that only take a few.

#include <string>

#include "tools/clidoc/cli_model.h"

namespace tq::tools {

// For bash (needs only bash's own `complete`; bash-completion loads it by the program's name).
std::string BashCompletion(const CliModel& model);
// For zsh's completion system (the file is named "_<program>" and starts "#compdef <program>").
std::string ZshCompletion(const CliModel& model);
// For fish ("<program>.fish").
std::string FishCompletion(const CliModel& model);

}  // namespace tq::tools
