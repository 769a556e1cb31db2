// Commands of the fixed command set whose work has not been built yet. They accept their arguments,
// so scripts can be written against them, and fail with a clear message.

#include "cli/commands.h"

namespace tq::cli {
namespace {

class PendingCommand final : public Command {
 public:
  PendingCommand(const char* name, const char* help, CardUse use, void (*define)(CLI::App&))
      : name_(name), help_(help), use_(use), define_(define) {}
  const char* name() const override { return name_; }
  const char* help() const override { return help_; }
  CardUse cardUse() const override { return use_; }
  void Define(CLI::App& sub) override { define_(sub); }
  int Run(Context& context) override {
    context.terminal().Error(std::string("'") + name_ + "' is not available in this build yet");
    return kExitUsage;
  }

 private:
  const char* name_;
  const char* help_;
  CardUse use_;
  void (*define_)(CLI::App&);
};

// Each pending command keeps its arguments here only to accept them.
struct PendingArguments {
  std::string a, b;
  bool flag = false;
};
PendingArguments& Arguments() {
  static PendingArguments arguments;
  return arguments;
}

}  // namespace

std::vector<std::unique_ptr<Command>> MakePendingCommands() {
  std::vector<std::unique_ptr<Command>> list;
  list.push_back(std::make_unique<PendingCommand>("icon", "load an icon model and describe it", CardUse::None,
      [](CLI::App& s) { s.add_option("file", Arguments().a)->required(); s.add_option("--png", Arguments().b, "write the texture as PNG"); }));
  return list;
}

}  // namespace tq::cli
