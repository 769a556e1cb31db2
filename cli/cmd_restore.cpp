// tq restore: load FILE (.psu/.psd or .ps1) onto the card.
// The medium chooses the side: a PS1 card runs the PS1 saves, a PS2 card or a SmartMedia card the
// PS2 file system.

#include "cli/commands.h"

namespace tq::cli {
namespace {

class RestoreCommand final : public Command {
 public:
  const char* name() const override { return "restore"; }
  const char* help() const override { return "load FILE (.psu/.psd or .ps1) onto the card"; }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App& sub) override {
    sub.add_option("file", file_, "the save file to load")->required();
  }

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    if (*medium == link::DetectedCard::PS1) return RestorePs1Saver(context, file_);
    context.terminal().Error("'restore' on a PS2 card or SmartMedia card is not available in this build yet");
    return kExitUsage;
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeRestoreCommand() { return std::make_unique<RestoreCommand>(); }

}  // namespace tq::cli
