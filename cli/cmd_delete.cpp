// tq delete: delete SAVER from the card.
// The medium chooses the side: a PS1 card runs the PS1 saves, a PS2 card or a SmartMedia card the
// PS2 file system.

#include "cli/commands.h"

namespace tq::cli {
namespace {

class DeleteCommand final : public Command {
 public:
  const char* name() const override { return "delete"; }
  const char* help() const override { return "delete SAVER from the card"; }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App& sub) override {
    sub.add_option("saver", saver_, "the number ls shows, or the save's name")->required();
  }

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    if (*medium == link::DetectedCard::PS1) return DeletePs1Saver(context, saver_);
    context.terminal().Error("'delete' on a PS2 card or SmartMedia card is not available in this build yet");
    return kExitUsage;
  }

 private:
  std::string saver_;
};

}  // namespace

std::unique_ptr<Command> MakeDeleteCommand() { return std::make_unique<DeleteCommand>(); }

}  // namespace tq::cli
