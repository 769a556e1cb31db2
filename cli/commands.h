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
#include "core/common/events.h"

namespace tq::cli {

enum class CardUse { None, Reads, Writes };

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
// The saver commands: each picks the medium and runs its PS1 or PS2 side.
std::unique_ptr<Command> MakeLsCommand();
std::unique_ptr<Command> MakeBackupCommand();
std::unique_ptr<Command> MakeRestoreCommand();
std::unique_ptr<Command> MakeDeleteCommand();

// mkcard's three kinds. ps2 formats through a virtual adapter, so it lives beside the formatter.
int MakePs1CardImage(Context& context, const std::string& file);
int MakeSmartMediaImage(Context& context, const std::string& file, int megabytes);
int MakePs2CardImage(Context& context, const std::string& file, int megabytes, bool unformatted);

// The PS1 side of the saver commands (cmd_ps1_saves.cpp), run once the medium is a PS1 card. SAVER is
// the number ls shows or the save's file name.
int ListPs1Savers(Context& context, bool json);
int BackupPs1Saver(Context& context, const std::string& saver, const std::string& file);
int RestorePs1Saver(Context& context, const std::string& file);
int DeletePs1Saver(Context& context, const std::string& saver);

// Card progress (Max, Min, process) drawn as a bar on the terminal under `caption`.
TprocessBarEvent ProgressOnTerminal(Terminal& terminal, std::string_view caption);

}  // namespace tq::cli
