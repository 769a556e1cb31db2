#pragma once
// tq's whole command line in one place: the global options and a subcommand per command of the
// table. main() parses with it; the build's documentation generator walks the same definitions to
// write the manual page and the shell completions, so they list what the parser knows.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/context.h"

namespace tq::cli {

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  CLI::App& app() { return app_; }
  const CLI::App& app() const { return app_; }
  // The global options as parsed (only those given on the command line are set).
  GlobalOptions ParsedOptions() const;
  // The command the command line named, or nullptr.
  Command* ChosenCommand() const;

 private:
  CLI::App app_;
  GlobalOptions options_;
  std::string adapter_, trace_, workdir_, medium_, card_;
  std::vector<std::unique_ptr<Command>> commands_;
  std::vector<std::pair<CLI::App*, Command*>> subcommands_;
};

}  // namespace tq::cli
