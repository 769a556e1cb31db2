// tq identify: the identify exchange that also returns the adapter to its idle state.

#include "cli/commands.h"

namespace tq::cli {
namespace {

class IdentifyCommand final : public Command {
 public:
  const char* name() const override { return "identify"; }
  const char* help() const override { return "send the identify exchange, print whether the adapter answered"; }
  CardUse cardUse() const override { return CardUse::None; }
  void Define(CLI::App&) override {}

  int Run(Context& context) override {
    // A card file involves no adapter, so the run fails rather than report an answer.
    if (context.UsesCardFile()) return context.Failed("tq identify talks to the adapter; with a card file none is used");
    auto access = context.CardAccess();
    if (!access) return context.Failed(access.message());
    // A failed exchange carries a message, while an exchange that completed holds false when the
    // adapter gave no identify reply. The two are reported apart.
    auto answered = (*access)->IdentifyAdapter();
    if (!answered) return context.Failed(answered.message());
    if (!*answered) return context.Failed("the adapter did not give the identify reply");
    const auto& info = (*access)->Adapter();
    // The manufacturer and product are added only when a product is known; otherwise just "Adapter
    // answered" is printed.
    context.terminal().Print("Adapter answered" +
                             (info.Product.empty() ? std::string() : ": " + info.Manufacturer + " " + info.Product));
    return kExitOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeIdentifyCommand() { return std::make_unique<IdentifyCommand>(); }

}  // namespace tq::cli
