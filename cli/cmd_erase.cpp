// tq erase: erase every block of the PS2 card or SmartMedia card, leaving it blank.

#include "cli/commands.h"
#include "core/ps1/card_service_texts.h"
#include "core/ps1/raw_card.h"

namespace tq::cli {
namespace {

namespace text = ps1::text;

class EraseCommand final : public Command {
 public:
  const char* name() const override { return "erase"; }
  const char* help() const override { return "erase every block of the PS2 card or SmartMedia card"; }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App&) override {}

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    link::TCardAccess& access = **context.CardAccess();
    if (!access.OpenCard()) {
      const std::string why = access.IsPS1 ? "the card port holds a PS1 card; erase works on PS2 cards and SmartMedia "
                                             "cards (--medium sm picks a SmartMedia card)"
                                           : access.LastOpenProblem();
      return context.Failed(std::string(text::kCannotConnect) + " (" + why + ")");
    }
    const std::string medium_name = text::MediumName(access.CardKind);
    if (!context.terminal().Confirm(text::EraseQuestion(medium_name))) return context.Failed("the card was not erased");

    ps1::TRawCardService service(access);
    service.events().Onbarprocess = ProgressOnTerminal(context.terminal(), "ERASING...");
    const auto result = service.EraseCard();
    context.terminal().EndProgress();
    if (!result) return context.Failed(result.message());
    context.terminal().Print(text::EraseComplete(medium_name));
    return kExitOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeEraseCommand() { return std::make_unique<EraseCommand>(); }

}  // namespace tq::cli
