// tq ls: savers on the medium: number, name, size, title.
// The medium chooses the side: a PS1 card runs the PS1 saves, a PS2 card or a SmartMedia card the
// PS2 file system.

#include "cli/commands.h"

namespace tq::cli {
namespace {

class LsCommand final : public Command {
 public:
  const char* name() const override { return "ls"; }
  const char* help() const override { return "savers on the medium: number, name, size, title"; }
  CardUse cardUse() const override { return CardUse::Reads; }
  void Define(CLI::App& sub) override {
    sub.add_flag("--json", json_, "print JSON");
  }

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    if (*medium == link::DetectedCard::PS1) return ListPs1Savers(context, json_);
    context.terminal().Error("'ls' on a PS2 card or SmartMedia card is not available in this build yet");
    return kExitUsage;
  }

 private:
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeLsCommand() { return std::make_unique<LsCommand>(); }

}  // namespace tq::cli
