// tq backup: save SAVER (number or name) to FILE (.psu or .ps1).
// The medium chooses the side: a PS1 card runs the PS1 saves, a PS2 card or a SmartMedia card the
// PS2 file system.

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
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    if (*medium == link::DetectedCard::PS1) return BackupPs1Saver(context, saver_, file_);
    context.terminal().Error("'backup' on a PS2 card or SmartMedia card is not available in this build yet");
    return kExitUsage;
  }

 private:
  std::string saver_;
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeBackupCommand() { return std::make_unique<BackupCommand>(); }

}  // namespace tq::cli
