// tq: the card tool's command line. Parses the global options and one command, then runs it.

#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/context.h"
#include "cli/interrupts.h"
#include "core/formats/leftover_records.h"

namespace {

const char* WorkOnTheCard(tq::cli::CardUse use) {
  switch (use) {
    case tq::cli::CardUse::Reads: return "the card was being read";
    case tq::cli::CardUse::Writes: return "the card was being written";
    case tq::cli::CardUse::None: break;
  }
  return "tq was at work";
}

// What a stop signal left: the command either stopped at a safe point, its own message having said
// what it had done, or it was past the last one and finished.
int ReportStop(tq::cli::Terminal& terminal, tq::cli::CardUse use, int signal, int code) {
  using namespace tq::cli;
  const std::string name = StopSignalName(signal);
  if (code == kExitOk) {
    terminal.Error(name + " arrived while " + WorkOnTheCard(use) + "; the work was finished first and is complete.");
    return code;
  }
  terminal.Error("stopped by " + name + " at a safe point: the work was not completed (see above for what was "
                 "done); nothing that was on the card before is lost.");
  return 128 + signal;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tq::cli;
  IgnoreBrokenPipes();
  CLI::App app{"tq: PS2, PS1 and SmartMedia memory cards through the USB card adapter"};
  app.require_subcommand(1);

  GlobalOptions options;
  std::string adapter, trace, workdir, medium;
  app.add_option("--adapter", adapter, "usb or virtual:DIR (default: $TQ_ADAPTER, else usb)");
  app.add_option("--trace", trace, "write every link event to FILE (default: $TQ_TRACE)");
  app.add_option("--workdir", workdir, "working folder (default: the user's cache folder)");
  app.add_option("--medium", medium, "ps2, ps1 or sm (default: the first detected)")
      ->check(CLI::IsMember({"ps2", "ps1", "sm"}));
  app.add_flag("--stats", options.stats, "report the link's packets, transfers and pauses");
  app.add_flag("--yes,-y", options.yes, "answer yes to every question");

  auto commands = MakeCommands();
  std::vector<std::pair<CLI::App*, Command*>> subcommands;
  for (auto& command : commands) {
    CLI::App* sub = app.add_subcommand(command->name(), command->help());
    command->Define(*sub);
    subcommands.emplace_back(sub, command.get());
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitOk : kExitUsage;
  }

  if (app.count("--adapter")) options.adapter = adapter;
  if (app.count("--trace")) options.trace = trace;
  if (app.count("--workdir")) options.workdir = workdir;
  if (app.count("--medium")) options.medium = medium;

  // What runs of tq that were killed left behind; this run's own files go with it.
  tq::formats::RemoveLeftoversOfEndedRuns();
  CatchStopSignals();
  Context context(options);
  for (auto& [sub, command] : subcommands) {
    if (sub->parsed()) {
      context.SetCardUse(command->cardUse());
      int code = command->Run(context);
      context.ReportStats();
      if (int signal = StopSignal(); signal != 0) {
        code = ReportStop(context.terminal(), command->cardUse(), signal, code);
      }
      return code;
    }
  }
  return kExitUsage;
}
