/*
 * Reads a CLI11 App into plain structs. The top-level non-positional options become the global
 * options. For each subcommand, the tool copies its non-positional options and records its
 * positionals with their required and repeating flags. OptionOf turns each option into its typed
 * names, whether it takes a value, its type name and any allowed choices, and the top level and
 * the subcommands share this code.
 */
#include "tools/clidoc/cli_model.h"

namespace tq::tools {
namespace {

// "{ps2,ps1,sm}", the description the parser gives a check against a set, into its members.
std::vector<std::string> ChoicesOf(CLI::Option& option) {
  CLI::Validator* check = nullptr;
  // Asking for an option's validator without a name throws when the option has none; catching that
  // treats the option as having no choices.
  try {
    check = option.get_validator();
  } catch (const CLI::OptionNotFound&) {
    return {};
  }
  const std::string text = check->get_description();
  // Only a description wrapped in braces counts as a set, so other checks produce no choices. For
  // "{ps2,ps1,sm}" the result is ps2, ps1 and sm.
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return {};
  std::vector<std::string> choices;
  std::string member;
  for (char c : text.substr(1, text.size() - 2)) {
    if (c == ',') {
      choices.push_back(member);
      member.clear();
    } else {
      member += c;
    }
  }
  if (!member.empty()) choices.push_back(member);
  return choices;
}

CliOption OptionOf(CLI::Option& option) {
  CliOption model;
  for (const std::string& name : option.get_snames()) model.names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) model.names.push_back("--" + name);
  // An expected maximum of zero values marks a flag.
  model.takes_value = option.get_expected_max() != 0;  // a flag expects no value
  model.value_name = model.takes_value ? option.get_type_name() : "";
  model.choices = ChoicesOf(option);
  model.description = option.get_description();
  return model;
}

std::vector<CliOption> OptionsOf(CLI::App& app) {
  std::vector<CliOption> options;
  for (CLI::Option* option : app.get_options([](CLI::Option* o) { return o->nonpositional(); })) {
    options.push_back(OptionOf(*option));
  }
  return options;
}

}  // namespace

CliModel ModelOf(CLI::App& app, const std::string& program) {
  CliModel model;
  model.program = program;
  model.description = app.get_description();
  model.options = OptionsOf(app);
  // The filter accepts every subcommand.
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
    CliCommand command;
    command.name = sub->get_name();
    command.description = sub->get_description();
    command.options = OptionsOf(*sub);
    for (CLI::Option* option : sub->get_options([](CLI::Option* o) { return !o->nonpositional(); })) {
      command.positionals.push_back({option->get_name(true), option->get_description(), option->get_required(),
                                     option->get_items_expected_max() > 1});
    }
    model.commands.push_back(std::move(command));
  }
  return model;
}

}  // namespace tq::tools
