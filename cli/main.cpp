// tq: the card tool's command line. Parses the global options and one command, then runs it.

#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/command_line.h"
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
  CommandLine command_line;
  try {
    command_line.app().parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = command_line.app().exit(error);
    return code == 0 ? kExitOk : kExitUsage;
  }
  Command* command = command_line.ChosenCommand();
  if (command == nullptr) return kExitUsage;

  // What runs of tq that were killed left behind; this run's own files go with it.
  tq::formats::RemoveLeftoversOfEndedRuns();
  CatchStopSignals();
  Context context(command_line.ParsedOptions());
  context.SetCardUse(command->cardUse());
  int code = command->Run(context);
  context.ReportStats();
  if (int signal = StopSignal(); signal != 0) {
    code = ReportStop(context.terminal(), command->cardUse(), signal, code);
  }
  return code;
}
