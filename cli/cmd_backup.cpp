// tq backup: save SAVER (number or name) to FILE (.psu, .ps1 or another tool's format), through the
// BACKUP button's flow of the medium's kind. The flow's file dialog is answered with FILE; a folder as FILE stands for the
// save's own name in that folder. With --all, every saver goes into the folder (batch.h).

#include <filesystem>

#include "cli/batch.h"
#include "cli/commands.h"

namespace tq::cli {
namespace {

bool NamesAFolder(const std::string& file) {
  std::error_code error;
  return (!file.empty() && file.back() == '/') || std::filesystem::is_directory(file, error);
}

// "FOLDER/<save name>.psu" (".ps1" on a PS1 card). A name read from the card that cannot be a file
// name in that folder is refused rather than turned into some other path.
Result<std::string, CliError> FileInFolder(const std::string& folder, const std::string& save_name, bool ps1) {
  if (save_name.empty() || save_name == "." || save_name == ".." || save_name.find('/') != std::string::npos) {
    return CliFail("the save's name \"" + save_name + "\" cannot name a file in '" + folder +
                   "'; give FILE with a file name");
  }
  return (std::filesystem::path(folder) / (save_name + (ps1 ? ".ps1" : ".psu"))).string();
}

class BackupCommand final : public Command {
 public:
  const char* name() const override { return "backup"; }
  const char* help() const override {
    return "save SAVER (number or name) to FILE in the format its extension names (.psu, .max, .cbs, .sps/.xps, "
           ".psv; .ps1/.mcs, .psv, .srm, .mcb/.mcx/.pda/.psx); --all FOLDER: every saver, one file each";
  }
  CardUse cardUse() const override { return CardUse::Reads; }
  void Define(CLI::App& sub) override {
    sub.add_option("saver", saver_, "the number ls shows, or the save's name (with --all: the folder)")->required();
    sub.add_option("file", file_, "the save file to write, or a folder for <save name>.psu/.ps1");
    sub.add_flag("--all", all_, "every saver of the card into the folder, named after the saves");
  }

  int Run(Context& context) override {
    if (all_) {
      if (!file_.empty()) {
        context.terminal().Error("backup --all takes one folder");
        return kExitUsage;
      }
      return BackupAllSavers(context, saver_);
    }
    if (file_.empty()) {
      context.terminal().Error("backup needs SAVER and FILE (or --all FOLDER)");
      return kExitUsage;
    }
    auto medium = context.OpenMedium();
    if (!medium) return context.Failed(medium.message());
    saves::SaverSession& session = **context.Session();
    if (auto chosen = ChooseSaver(session, saver_); !chosen) return context.Failed(chosen.message());
    std::string file = file_;
    if (NamesAFolder(file_)) {
      const scene::SaverEntry* entry = session.saverList().Entry(session.ChosenIndex() + 1);
      auto in_folder = FileInFolder(file_, entry ? SaverNameOf(session, *entry) : std::string(), session.Ps1CardChosen());
      if (!in_folder) return context.Failed(in_folder.message());
      file = *in_folder;
    }
    context.dialogs().AnswerFileDialogsWith(file);
    return ExitFor(session.Backup(), context.terminal());
  }

 private:
  std::string saver_;
  std::string file_;
  bool all_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeBackupCommand() { return std::make_unique<BackupCommand>(); }

}  // namespace tq::cli
