// tq delete: delete SAVER (number or name) from the card through the DELETE button's flow of the
// medium's kind, after a yes.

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
    auto medium = context.OpenMedium();
    if (!medium) return context.Failed(medium.message());
    saves::SaverSession& session = **context.Session();
    if (auto chosen = ChooseSaver(session, saver_); !chosen) return context.Failed(chosen.message());
    // The PS2 flow shows the list without the saver rather than a text.
    return ExitFor(session.Delete(), context.terminal(), "Delete complete.");
  }

 private:
  std::string saver_;
};

}  // namespace

std::unique_ptr<Command> MakeDeleteCommand() { return std::make_unique<DeleteCommand>(); }

}  // namespace tq::cli
