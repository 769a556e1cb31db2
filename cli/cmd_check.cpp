// tq check [--repair]: the file-system check of the card in the adapter. It reads the card before
// anything mounts it, lists each damage it finds, and with --repair (after a yes) mends what the card
// itself says how to mend: an interrupted block rewrite is completed or discarded, lost clusters and
// orphan PS1 link blocks are freed. Exit 0 when the card is sound (after the repair, if one ran),
// kExitDamaged when damage remains, 1 when the card could not be checked.

#include "cli/commands.h"
#include "core/saves/card_check_run.h"

namespace tq::cli {
namespace {

class CheckCommand final : public Command {
 public:
  const char* name() const override { return "check"; }
  const char* help() const override { return "check the card's file system; --repair frees what is lost"; }
  CardUse cardUse() const override { return repair_ ? CardUse::Writes : CardUse::Reads; }
  void Define(CLI::App& sub) override {
    sub.add_flag("--repair", repair_, "after a yes, free lost clusters and orphan blocks and finish an "
                                      "interrupted write");
  }

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    link::TCardAccess& access = **context.CardAccess();
    saves::CardCheckHooks hooks;
    hooks.say = [&context](const std::string& line) { context.terminal().Print(line); };
    hooks.want_repair = [this, &context] {
      if (!repair_) {
        context.terminal().Print("`tq check --repair` mends what the card itself says how to mend.");
        return false;
      }
      return context.dialogs().AskYesNo(saves::MessageKind::Warning, saves::kCardRepairQuestion);
    };
    hooks.component = [&context]() -> ps2fs::TPS2MFMSYS& { return (**context.Session()).component(); };
    const saves::CardCheckRun run = *medium == link::DetectedCard::PS1 ? saves::RunPs1CardCheck(access, hooks)
                                                                      : saves::RunPs2CardCheck(access, hooks);
    switch (run.verdict) {
      case saves::CardCheckVerdict::Sound:
        return kExitOk;
      case saves::CardCheckVerdict::Damaged:
        return kExitDamaged;
      case saves::CardCheckVerdict::NotChecked:
        break;
    }
    return context.Failed(run.problem);
  }

 private:
  bool repair_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace tq::cli
