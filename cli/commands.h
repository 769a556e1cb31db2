#pragma once
// The table of tq commands. Each command lives in its own cmd_*.cpp file, declares its options on
// its CLI11 subcommand, says whether it touches the card, and runs with the shared Context. The table
// itself is assembled in command_list.cpp.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/context.h"
#include "core/cardfile/card_file_kind.h"
#include "cli/flow_exit.h"
#include "core/common/events.h"
#include "core/saves/flow_texts.h"
#include "core/saves/saver_session.h"

namespace tq::cli {

class Command {
 public:
  virtual ~Command() = default;
  virtual const char* name() const = 0;
  virtual const char* help() const = 0;
  virtual CardUse cardUse() const = 0;
  // Adds this command's options and positionals to its subcommand.
  virtual void Define(CLI::App& sub) = 0;
  // Runs the command; returns the process's exit code.
  virtual int Run(Context& context) = 0;
};

std::vector<std::unique_ptr<Command>> MakeCommands();

// One factory per command file.
std::unique_ptr<Command> MakeScanCommand();
std::unique_ptr<Command> MakeIdentifyCommand();
std::unique_ptr<Command> MakeMkcardCommand();
std::unique_ptr<Command> MakeFormatCommand();
std::unique_ptr<Command> MakeImageCommand();
std::unique_ptr<Command> MakeEraseCommand();
std::unique_ptr<Command> MakeFormatPcCommand();
std::unique_ptr<Command> MakeIconCommand();
std::unique_ptr<Command> MakeCheckCommand();
// The saver commands: each picks the medium and runs its PS1 or PS2 side.
std::unique_ptr<Command> MakeLsCommand();
std::unique_ptr<Command> MakeBackupCommand();
std::unique_ptr<Command> MakeRestoreCommand();
std::unique_ptr<Command> MakeDeleteCommand();
std::unique_ptr<Command> MakeCopyCommand();
std::unique_ptr<Command> MakeUndoCommand();

// mkcard's three kinds. ps2 formats through a virtual adapter, so it lives beside the formatter.
int MakePs1CardImage(Context& context, const std::string& file);
int MakeSmartMediaImage(Context& context, const std::string& file, int megabytes);
int MakePs2CardImage(Context& context, const std::string& file, int megabytes, cardfile::CardFileLayout layout,
                     bool unformatted);

// SAVER as ls shows the savers (cmd_ls.cpp): the number in the first column (1 for the first saver)
// or the saver's name (the directory name of a PS2 saver, the file name of a PS1 save). Makes it the
// session's chosen saver; fails when the opened card has no such saver.
Status<CliError> ChooseSaver(saves::SaverSession& session, const std::string& saver);
// The saver's name as ls shows it.
std::string SaverNameOf(saves::SaverSession& session, const scene::SaverEntry& entry);

}  // namespace tq::cli
