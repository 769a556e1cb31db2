/*
 * Writes bash, zsh and fish completion scripts as text from a CliModel. Each script first finds
 * the command word, the first word that is neither an option nor the value of a global option that
 * takes one. It then completes an option's value from its choices, or from file names when there
 * are none. Otherwise it offers option names for a word starting with a dash, and command names or
 * files for anything else. The helpers above quote text, join words and list option names so all
 * three generators spell options the same way.
 */
#include "tools/clidoc/completions.h"

#include <sstream>

namespace tq::tools {
namespace {

// Text inside single quotes in any of the three shells.
std::string SingleQuoted(std::string_view text) {
  // Each embedded quote closes the quoting, adds an escaped quote and reopens it, e.g. it's
  // becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  // Words are separated by single spaces, with no leading or trailing space.
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::vector<std::string> NamesOf(const std::vector<CliOption>& options) {
  std::vector<std::string> names;
  for (const CliOption& option : options) names.insert(names.end(), option.names.begin(), option.names.end());
  return names;
}

std::vector<std::string> ValuedNamesOf(const std::vector<CliOption>& options) {
  std::vector<std::string> names;
  for (const CliOption& option : options) {
    if (option.takes_value) names.insert(names.end(), option.names.begin(), option.names.end());
  }
  return names;
}

std::string FunctionName(const CliModel& model) {
  // Dashes become underscores to give a usable shell function name, e.g. program "tq-x" gives
  // "_tq_x".
  std::string name = "_" + model.program;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

std::string BashPattern(const std::vector<std::string>& names) {
  std::string out;
  // Joins names with "|" to form a case pattern, e.g. "-o|--output".
  for (const std::string& name : names) out += (out.empty() ? "" : "|") + name;
  return out;
}

// The values a valued option is completed with: its choices, else file names.
void WriteBashValueCases(std::ostringstream& out, const std::vector<CliOption>& options) {
  for (const CliOption& option : options) {
    if (!option.takes_value) continue;
    out << "    " << BashPattern(option.names) << ")\n";
    if (option.choices.empty()) {
      // The return ends the function, so the generic option or file completion after the case is
      // skipped.
      out << "      COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    } else {
      out << "      COMPREPLY=($(compgen -W " << SingleQuoted(Joined(option.choices)) << " -- \"$cur\")); return ;;\n";
    }
  }
}

// An option's description inside an _arguments option definition, between brackets that a bracket would end.
std::string ZshDescription(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A message or value name of an _arguments option definition, between colons that a colon would end.
std::string ZshMessage(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string ZshOptionSpecs(const std::vector<CliOption>& options, const std::string& indent) {
  std::string out;
  for (const CliOption& option : options) {
    std::string exclusion;
    // Listing every spelling in the exclusion group stops zsh from offering "--yes" once "-y" has
    // been given, e.g. "(-y --yes)".
    if (option.names.size() > 1) exclusion = "(" + Joined(option.names) + ")";
    for (const std::string& name : option.names) {
      // The "=" on a long valued option lets zsh accept the value either joined after = or as the
      // next word.
      std::string definition = exclusion + name + (option.takes_value && name.rfind("--", 0) == 0 ? "=" : "") + "[" +
                         ZshDescription(option.description) + "]";
      if (option.takes_value) {
        // For names -f and --format with choices a and b, the long spelling becomes '(-f
        // --format)--format=[desc]:TEXT:(a b)'; with no choices the action is _files.
        definition += ":" + ZshMessage(option.value_name.empty() ? "value" : option.value_name) + ":";
        definition += option.choices.empty() ? "_files" : "(" + Joined(option.choices) + ")";
      }
      // The trailing backslash continues the _arguments command onto the next line.
      out += indent + SingleQuoted(definition) + " \\\n";
    }
  }
  return out;
}

}  // namespace

std::string BashCompletion(const CliModel& model) {
  const std::string function = FunctionName(model);
  std::vector<std::string> commands;
  for (const CliCommand& command : model.commands) commands.push_back(command.name);
  std::ostringstream out;
  out << "# bash completion for " << model.program << ", written from its command definitions at build time.\n"
      << function << "() {\n"
      << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      << "  local command= i=1\n"
      << "  # The command is the first word that is neither an option nor an option's value.\n"
      << "  while ((i < COMP_CWORD)); do\n"
      << "    case ${COMP_WORDS[i]} in\n";
  // Bash splits "--opt=value" at "=" by default, so the loop skips the value word, plus a
  // following "=" word, after any valued global option.
  if (const auto valued = ValuedNamesOf(model.options); !valued.empty()) {
    out << "      " << BashPattern(valued) << ")\n"
        << "        ((i++))\n"
        << "        [[ ${COMP_WORDS[i]} == = ]] && ((i++)) ;;\n";
  }
  out << "      -*) ;;\n"
      << "      *) command=${COMP_WORDS[i]}; break ;;\n"
      << "    esac\n"
      << "    ((i++))\n"
      << "  done\n"
      << "  [[ $prev == = ]] && prev=${COMP_WORDS[COMP_CWORD-2]}\n"
      << "  [[ $cur == = ]] && cur=\n"
      << "  local options\n"
      << "  case $command in\n"
      << "  '')\n"
      << "    case $prev in\n";
  // Before a command, only the values of global options are completed.
  WriteBashValueCases(out, model.options);
  out << "    esac\n"
      << "    options=" << SingleQuoted(Joined(NamesOf(model.options))) << "\n"
      << "    if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      << "    else COMPREPLY=($(compgen -W " << SingleQuoted(Joined(commands)) << " -- \"$cur\")); fi\n"
      << "    return ;;\n";
  // Each command's case completes the values of its own valued options, then sets the option names
  // used by the shared tail below.
  for (const CliCommand& command : model.commands) {
    out << "  " << command.name << ")\n"
        << "    case $prev in\n";
    WriteBashValueCases(out, command.options);
    out << "    esac\n"
        << "    options=" << SingleQuoted(Joined(NamesOf(command.options))) << " ;;\n";
  }
  out << "  esac\n"
      << "  if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      << "  else COMPREPLY=($(compgen -f -- \"$cur\")); fi\n"
      << "}\n"
      << "complete -o filenames -F " << function << " " << model.program << "\n";
  return out.str();
}

std::string ZshCompletion(const CliModel& model) {
  const std::string function = FunctionName(model);
  std::ostringstream out;
  out << "#compdef " << model.program << "\n"
      << "# zsh completion for " << model.program << ", written from its command definitions at build time.\n\n"
      << function << "() {\n"
      << "  local curcontext=$curcontext state line ret=1\n"
      << "  typeset -A opt_args\n"
      << "  local -a commands\n"
      << "  commands=(\n";
  for (const CliCommand& command : model.commands) {
    out << "    " << SingleQuoted(command.name + ":" + command.description) << "\n";
  }
  out << "  )\n"
      << "  _arguments -C \\\n"
      << ZshOptionSpecs(model.options, "    ")
      << "    '1:command:->command' \\\n"
      << "    '*::argument:->argument' && ret=0\n"
      << "  case $state in\n"
      << "    command) _describe -t commands " << SingleQuoted(model.program + " command") << " commands && ret=0 ;;\n"
      << "    argument)\n"
      << "      curcontext=${curcontext%:*:*}:" << model.program << "-$words[1]:\n"
      << "      case $words[1] in\n";
  for (const CliCommand& command : model.commands) {
    out << "        " << command.name << ")\n"
        << "          _arguments \\\n"
        << ZshOptionSpecs(command.options, "            ");
    int number = 1;
    for (const CliPositional& positional : command.positionals) {
      // A repeating positional is written as "*" and does not use up a number; the next fixed one
      // takes the following position.
      const std::string position = positional.repeats ? "*" : std::to_string(number++);
      out << "            " << SingleQuoted(position + ":" + ZshMessage(positional.name) + ":_files") << " \\\n";
    }
    out << "            && ret=0 ;;\n";
  }
  out << "      esac ;;\n"
      << "  esac\n"
      << "  return ret\n"
      << "}\n\n"
      << function << " \"$@\"\n";
  return out.str();
}

std::string FishCompletion(const CliModel& model) {
  const std::string program = model.program;
  // Drops the leading underscore of the function name, so program "tq" gives the finder
  // "__tq_command".
  const std::string finder = "__" + FunctionName(model).substr(1) + "_command";
  std::ostringstream out;
  out << "# fish completion for " << program << ", written from its command definitions at build time.\n\n"
      << "# The command is the first word that is neither an option nor an option's value.\n"
      << "function " << finder << "\n"
      << "    set -l tokens (commandline -opc)\n"
      << "    set -e tokens[1]\n"
      << "    set -l skip 0\n"
      << "    for token in $tokens\n"
      << "        if test $skip = 1\n"
      << "            set skip 0\n"
      << "            continue\n"
      << "        end\n"
      << "        switch $token\n";
  if (const auto valued = ValuedNamesOf(model.options); !valued.empty()) {
    // Fish accepts several space-separated patterns on one case, and each valued global option
    // marks the next token as its value so it is skipped.
    out << "            case " << Joined(valued) << "\n"
        << "                set skip 1\n";
  }
  // The empty '-*' case passes over other options; the first other token is printed as the
  // command, and status 1 means no command yet.
  out << "            case '-*'\n"
      << "            case '*'\n"
      << "                echo $token\n"
      << "                return 0\n"
      << "        end\n"
      << "    end\n"
      << "    return 1\n"
      << "end\n\n"
      << "function " << finder << "_is\n"
      << "    set -l command (" << finder << ")\n"
      << "    test \"$command\" = \"$argv[1]\"\n"
      << "end\n\n"
      << "complete -c " << program << " -f\n";
  auto write_option = [&](const CliOption& option, const std::string& condition) {
    out << "complete -c " << program << " -n " << SingleQuoted(condition);
    for (const std::string& name : option.names) {
      // Long names are registered with -l without their dashes, and short names with -s.
      out << (name.rfind("--", 0) == 0 ? " -l " + name.substr(2) : " -s " + name.substr(1));
    }
    // -r -F makes the value required and completes it as a file; -x requires the value but offers
    // only the listed choices.
    if (option.takes_value) out << (option.choices.empty() ? " -r -F" : " -x -a " + SingleQuoted(Joined(option.choices)));
    out << " -d " << SingleQuoted(option.description) << "\n";
  };
  // The condition holds while no command word has been typed yet, so global options and command
  // names are offered only before the command.
  const std::string no_command = "not " + finder;
  for (const CliOption& option : model.options) write_option(option, no_command);
  for (const CliCommand& command : model.commands) {
    out << "complete -c " << program << " -n " << SingleQuoted(no_command) << " -a " << SingleQuoted(command.name)
        << " -d " << SingleQuoted(command.description) << "\n";
  }
  for (const CliCommand& command : model.commands) {
    const std::string in_command = finder + "_is " + command.name;
    for (const CliOption& option : command.options) write_option(option, in_command);
    // A command that takes positionals turns file completion back on once it has been typed.
    if (!command.positionals.empty()) out << "complete -c " << program << " -n " << SingleQuoted(in_command) << " -F\n";
  }
  return out.str();
}

}  // namespace tq::tools
