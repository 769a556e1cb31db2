#pragma once
// The table of tq commands. Each command lives in its own cmd_*.cpp file, declares its options on
// its CLI11 subcommand, says whether it touches the card, and runs with the shared Context. The table
// itself is assembled in command_list.cpp.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/context.h"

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
// Commands whose work is still to come: they parse their arguments and say so.
std::vector<std::unique_ptr<Command>> MakePendingCommands();

// mkcard's three kinds. ps2 formats through a virtual adapter, so it lives beside the formatter.
int MakePs1CardImage(Context& context, const std::string& file);
int MakeSmartMediaImage(Context& context, const std::string& file, int megabytes);
int MakePs2CardImage(Context& context, const std::string& file, int megabytes, bool unformatted);

}  // namespace tq::cli
