// tq restore: load FILE (a save file of any format this program reads) onto the card through the
// LOAD_SAVER button's flow of the medium's kind. A saver of the same name is replaced only after a
// yes, and only once the new one is known to fit. Several files are restored in one run with one
// free-space check up front (batch.h).

#include <filesystem>

#include "cli/batch.h"
#include "cli/commands.h"

namespace tq::cli {
namespace {

class RestoreCommand final : public Command {
 public:
  const char* name() const override { return "restore"; }
  const char* help() const override {
    return "load FILE onto the card: a PS2 save (.psu/.psd, .max, .cbs, .sps/.xps, .psv) or a PS1 save (.ps1/.mcs, .psv, raw, 54-byte header)";
  }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App& sub) override {
    sub.add_option("file", files_, "the save files to load")->required();
  }

  int Run(Context& context) override {
    if (files_.size() > 1) return RestoreSeveral(context, files_);
    const std::string& file = files_.front();
    // Nothing on the card is looked at for a file that is not there.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return context.Failed("there is no file '" + file + "'");
    auto medium = context.OpenMedium();
    if (!medium) return context.Failed(medium.message());
    // The card was catalogued a moment ago: the flow takes that scan instead of making another.
    (*context.Session())->TakeScanAsCurrent();
    context.dialogs().AnswerFileDialogsWith(file);
    // The PS2 flow shows the new saver in the list rather than a text.
    return ExitFor((*context.Session())->LoadSaver(), context.terminal(), "Create saver complete.");
  }

 private:
  std::vector<std::string> files_;
};

}  // namespace

std::unique_ptr<Command> MakeRestoreCommand() { return std::make_unique<RestoreCommand>(); }

}  // namespace tq::cli
