// tq erase: erase every block of the PS2 card or SmartMedia card, leaving it blank, through the erase
// button's flow.

#include "cli/commands.h"

namespace tq::cli {
namespace {

class EraseCommand final : public Command {
 public:
  const char* name() const override { return "erase"; }
  const char* help() const override { return "erase every block of the PS2 card or SmartMedia card"; }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App&) override {}

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    context.terminal().Note("An erase cannot be undone: tq image read FILE first keeps a copy of the card.");
    context.dialogs().SetGaugeCaption("ERASING...");
    const saves::FlowOutcome outcome = (*context.Session())->Erase();
    context.terminal().EndProgress();
    return ExitFor(outcome, context.terminal());
  }
};

}  // namespace

std::unique_ptr<Command> MakeEraseCommand() { return std::make_unique<EraseCommand>(); }

}  // namespace tq::cli
