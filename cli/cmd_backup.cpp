// tq backup: save SAVER (number or name) to FILE (.psu or .ps1), through the BACKUP button's flow of
// the medium's kind. The flow's file dialog is answered with FILE.

#include "cli/commands.h"

namespace tq::cli {
namespace {

class BackupCommand final : public Command {
 public:
  const char* name() const override { return "backup"; }
  const char* help() const override { return "save SAVER (number or name) to FILE (.psu or .ps1)"; }
  CardUse cardUse() const override { return CardUse::Reads; }
  void Define(CLI::App& sub) override {
    sub.add_option("saver", saver_, "the number ls shows, or the save's name")->required();
    sub.add_option("file", file_, "the save file to write")->required();
  }

  int Run(Context& context) override {
    auto medium = context.OpenMedium();
    if (!medium) return context.Failed(medium.message());
    saves::SaverSession& session = **context.Session();
    if (auto chosen = ChooseSaver(session, saver_); !chosen) return context.Failed(chosen.message());
    context.dialogs().AnswerFileDialogsWith(file_);
    return ExitFor(session.Backup(), context.terminal());
  }

 private:
  std::string saver_;
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeBackupCommand() { return std::make_unique<BackupCommand>(); }

}  // namespace tq::cli
