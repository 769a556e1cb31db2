/*
 * Turns the command-line model into roff. ManPage copies the hand-written source line by line. A
 * line that is exactly a placeholder is replaced by generated lists, and the version is
 * substituted inside any other line. WriteCommands gives each command a synopsis tag and nests its
 * positionals and options in an indented .RS/.RE block, using the same WriteOptions that writes
 * the global options. Every piece of model text goes through RoffText before it is emitted.
 */
#include "tools/clidoc/man_page.h"

#include <sstream>

namespace tq::tools {
namespace {

std::string Bold(std::string_view text) { return "\\fB" + RoffText(text) + "\\fR"; }
std::string Italic(std::string_view text) { return "\\fI" + RoffText(text) + "\\fR"; }

// A flag gives nothing. A value option gives its value name, or VALUE when it has none. An option
// with choices gives them joined by bars, for example {"json","text"} becomes " \fIjson|text\fR".
// Joining happens before Italic, so hyphens in choices are escaped too.
std::string ValueOf(const CliOption& option) {
  if (!option.takes_value) return {};
  if (option.choices.empty()) return " " + Italic(option.value_name.empty() ? "VALUE" : option.value_name);
  std::string choices;
  for (const std::string& choice : option.choices) choices += (choices.empty() ? "" : "|") + choice;
  return " " + Italic(choices);
}

// Each option becomes a .TP paragraph: the tag line holds all its names in bold, separated by
// commas, plus its value, and the next line is the description.
void WriteOptions(std::ostringstream& out, const std::vector<CliOption>& options) {
  for (const CliOption& option : options) {
    out << ".TP\n";
    std::string names;
    for (const std::string& name : option.names) names += (names.empty() ? "" : ", ") + Bold(name);
    out << names << ValueOf(option) << "\n" << RoffText(option.description) << "\n";
  }
}

std::string Synopsis(const CliCommand& command) {
  std::string line = Bold(command.name);
  if (!command.options.empty()) line += " [" + Italic("OPTIONS") + "]";
  for (const CliPositional& positional : command.positionals) {
    std::string word = Italic(positional.name) + (positional.repeats ? "\\ ..." : "");
    line += positional.required ? " " + word : " [" + word + "]";
  }
  return line;
}

void WriteCommands(std::ostringstream& out, const CliModel& model) {
  for (const CliCommand& command : model.commands) {
    out << ".TP\n" << Synopsis(command) << "\n" << RoffText(command.description) << "\n";
    // A command with no arguments and no options skips the .RS/.RE pair, so no empty indented
    // block is written.
    if (command.positionals.empty() && command.options.empty()) continue;
    out << ".RS\n";
    for (const CliPositional& positional : command.positionals) {
      out << ".TP\n" << Italic(positional.name) << "\n" << RoffText(positional.description) << "\n";
    }
    WriteOptions(out, command.options);
    out << ".RE\n";
  }
}

}  // namespace

// A backslash becomes \e, which prints a backslash, and a hyphen becomes \-, a true minus. Only
// the very first character is checked for a dot or quote; that character would start a roff
// request, so the zero-width \& is put in front of it.
std::string RoffText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string ManPage(const CliModel& model, std::string_view source, std::string_view version) {
  std::ostringstream out;
  // getline strips line ends and each line is written back with "\n", so the output ends with a
  // newline even when the source does not.
  std::istringstream lines{std::string(source)};
  std::string line;
  while (std::getline(lines, line)) {
    // Only a line equal to the placeholder is replaced; a placeholder with other text on its line
    // is copied unchanged.
    if (line == "@OPTIONS@") {
      WriteOptions(out, model.options);
      continue;
    }
    if (line == "@COMMANDS@") {
      WriteCommands(out, model);
      continue;
    }
    // Each search restarts at the beginning of the line, so every occurrence is replaced; 9 is the
    // length of "@VERSION@".
    for (std::size_t at = line.find("@VERSION@"); at != std::string::npos; at = line.find("@VERSION@")) {
      line.replace(at, 9, version);
    }
    out << line << "\n";
  }
  return out.str();
}

}  // namespace tq::tools
