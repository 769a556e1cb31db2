/*
 * Builds one CLI11 app with global options bound to members and one subcommand per command from
 * MakeCommands, each filled by that command's Define. It keeps CLI11 subcommand and Command pairs,
 * so that after parsing the named command can be found. ParsedOptions copies string options only
 * when given.
 */
#include "cli/command_line.h"

namespace tq::cli {

CommandLine::CommandLine() : app_("tq: PS2, PS1 and SmartMedia memory cards through the USB card adapter") {
  app_.require_subcommand(1);
  // --card below excludes this option, so giving both is a parse error.
  CLI::Option* adapter = app_.add_option("--adapter", adapter_, "usb or virtual:DIR (default: $TQ_ADAPTER, else usb)");
  app_.add_option("--trace", trace_, "write every link event to FILE (default: $TQ_TRACE)");
  app_.add_option("--workdir", workdir_, "working folder (default: the user's cache folder)");
  app_.add_option("--card", card_, "work on the card file FILE instead of the adapter's card (default: $TQ_CARD)")
      ->excludes(adapter);
  app_.add_option("--medium", medium_, "ps2, ps1 or sm (default: the first detected)")
      ->check(CLI::IsMember({"ps2", "ps1", "sm"}));
  app_.add_flag("--stats", options_.stats, "report the link's packets, transfers and pauses");
  app_.add_flag("--yes,-y", options_.yes, "answer yes to every question");

  // commands_ owns the commands, and subcommands_ holds raw pointers into them that stay valid
  // while this object lives.
  commands_ = MakeCommands();
  for (auto& command : commands_) {
    CLI::App* sub = app_.add_subcommand(command->name(), command->help());
    command->Define(*sub);
    subcommands_.emplace_back(sub, command.get());
  }
}

GlobalOptions CommandLine::ParsedOptions() const {
  GlobalOptions options = options_;
  // Counting tells a given option from an unset one, so the fields keep GlobalOptions' defaults
  // otherwise. The flags were bound straight into options_.
  if (app_.count("--adapter")) options.adapter = adapter_;
  if (app_.count("--trace")) options.trace = trace_;
  if (app_.count("--workdir")) options.workdir = workdir_;
  if (app_.count("--medium")) options.medium = medium_;
  if (app_.count("--card")) options.card = card_;
  return options;
}

Command* CommandLine::ChosenCommand() const {
  // require_subcommand(1) means a successful parse marks exactly one subcommand, which this
  // returns.
  for (const auto& [sub, command] : subcommands_) {
    if (sub->parsed()) return command;
  }
  return nullptr;
}

}  // namespace tq::cli
