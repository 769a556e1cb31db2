/*
 * Assembles the command table, one factory call per command. CommandLine adds subcommands in this
 * order, and CLI11 keeps that order when it lists them in help.
 */
#include "cli/commands.h"

namespace tq::cli {

std::vector<std::unique_ptr<Command>> MakeCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeScanCommand());
  commands.push_back(MakeIdentifyCommand());
  commands.push_back(MakeMkcardCommand());
  commands.push_back(MakeFormatCommand());
  commands.push_back(MakeLsCommand());
  commands.push_back(MakeBackupCommand());
  commands.push_back(MakeRestoreCommand());
  commands.push_back(MakeDeleteCommand());
  commands.push_back(MakeCopyCommand());
  commands.push_back(MakeUndoCommand());
  commands.push_back(MakeEraseCommand());
  commands.push_back(MakeFormatPcCommand());
  commands.push_back(MakeImageCommand());
  commands.push_back(MakeCheckCommand());
  commands.push_back(MakeIconCommand());
  return commands;
}

}  // namespace tq::cli
