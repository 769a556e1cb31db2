// BACKUP on a PS2 card or a SmartMedia card: the chosen saver to a ".psu" file on the PC.

#include <filesystem>
#include <system_error>

#include "core/saves/ps2_flow_steps.h"
#include "core/saves/ps2_flows.h"

namespace tq::saves {
namespace {

constexpr const char* kBackupSaverText = "BACKUP SAVER NOW...";
constexpr const char* kBackupCompleteText = "Saver backup complete.";
constexpr const char* kBackupFailText = "Saver backup Fail.";

FileDialogRequest SaveSaverFileRequest(const SaverSession& session) {
  FileDialogRequest request;
  request.filters = {{kPs2SaverFilterText, kPs2SaverFilterPattern}};
  request.default_extension = kPs2SaverExtension;
  request.initial_folder = session.DialogFolder();
  return request;
}

}  // namespace

void BackupPs2Saver(SaverSession& session) {
  auto& dialogs = session.dialogs();
  const auto chosen = ChosenSaverDirectory(session);
  if (!chosen) return;
  const ps2fs::TfileIP record = *chosen;

  const auto choice = dialogs.SaveFile(SaveSaverFileRequest(session));
  if (!choice) return;
  std::error_code error;
  if (std::filesystem::exists(choice->path, error) && !dialogs.Confirm(OverwriteFileQuestion(choice->path))) return;

  dialogs.ShowProgress(kBackupSaverText);
  const auto exported = session.component().ExportSaver(choice->path, record);
  dialogs.HideProgress();
  session.IdentifyAdapter();
  if (!exported) session.NoteProblem(exported.message());
  dialogs.Inform(exported ? kBackupCompleteText : kBackupFailText);
}

}  // namespace tq::saves
