// tq backup --all FOLDER: every saver of the card into FOLDER, one file each, through the BACKUP
// button's flow of the medium's kind, then a summary.

#include <filesystem>

#include "cli/batch.h"
#include "cli/commands.h"
#include "core/saves/safe_file_names.h"

namespace tq::cli {

int BackupAllSavers(Context& context, const std::string& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return context.Failed("there is no folder '" + folder + "'");
  auto medium = context.OpenMedium();
  if (!medium) return context.Failed(medium.message());
  saves::SaverSession& session = **context.Session();
  const bool ps1 = session.Ps1CardChosen();

  std::vector<std::string> names;
  const int count = session.saverList().Count;
  for (int i = 1; i <= count; ++i) names.push_back(SaverNameOf(session, *session.saverList().Entry(i)));
  const std::vector<std::string> file_names = saves::DistinctSafeFileNames(names);

  BatchSummary summary("backed up");
  for (int i = 0; i < count; ++i) {
    const std::string path = (std::filesystem::path(folder) / (file_names[i] + (ps1 ? ".ps1" : ".psu"))).string();
    // Asked only with --yes, so a run without it never stops at a question and never replaces a file.
    if (std::filesystem::exists(path, error) && !context.options().yes) {
      summary.Skipped(names[i], "'" + path + "' is there already (--yes replaces it)");
      continue;
    }
    if (auto chosen = ChooseSaver(session, std::to_string(i + 1)); !chosen) {
      summary.Failed(names[i], chosen.message());
      continue;
    }
    context.dialogs().AnswerFileDialogsWith(path);
    summary.Add(names[i], session.Backup(), "into '" + path + "'");
  }
  return summary.Report(context.terminal());
}

}  // namespace tq::cli
