// tq undo: puts back what the last command that changed a card rewrote (restore, delete, copy, the
// desktop program's EDIT), from the undo file of the working folder, if the card still holds what
// that command left.

#include "cli/commands.h"
#include "core/media/undo_last_write.h"

namespace tq::cli {
namespace {

class UndoCommand final : public Command {
 public:
  const char* name() const override { return "undo"; }
  const char* help() const override {
    return "put back the blocks the last command that changed a card rewrote, if the card still holds what it left";
  }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App&) override {}

  int Run(Context& context) override {
    auto access = context.CardAccess();
    if (!access) return context.Failed(access.message());
    auto undone = media::UndoLastWrite(**access, [&](const std::string& question) {
      return context.terminal().Confirm(question);
    });
    (void)(*access)->IdentifyAdapter();
    if (!undone) return context.Failed(undone.message());
    context.terminal().Print("Undone: " + undone->command + " is taken back; " + std::to_string(undone->units) +
                             (undone->ps1 ? " frames" : " blocks") + " hold what they held before it.");
    return kExitOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeUndoCommand() { return std::make_unique<UndoCommand>(); }

}  // namespace tq::cli
