#pragma once
// tq's command line as plain data, read from the parser's own definitions: what the manual page and
// the shell completions are written from, so that they name exactly what the parser accepts.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace tq::tools {

struct CliOption {
  std::vector<std::string> names;  // as typed: "-y", "--yes"
  bool takes_value = false;        // false for a flag
  std::string value_name;          // "VALUE" or the parser's type name ("TEXT", "INT")
  std::vector<std::string> choices;  // the only values allowed, when the parser checks against a set
  std::string description;
};

struct CliPositional {
  std::string name;
  std::string description;
  bool required = false;
  bool repeats = false;  // takes any number of values
};

struct CliCommand {
  std::string name;
  std::string description;
  std::vector<CliOption> options;
  std::vector<CliPositional> positionals;
};

struct CliModel {
  std::string program;
  std::string description;
  std::vector<CliOption> options;  // the global ones, before the command
  std::vector<CliCommand> commands;
};

// Reads `app` (with one subcommand per command) as the model of `program`.
CliModel ModelOf(CLI::App& app, const std::string& program);

}  // namespace tq::tools
