// BACKUP on a PS2 card or a SmartMedia card: the chosen saver to a ".psu" file on the PC.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/formats/descriptor_stream.h"
#include "core/formats/unnamed_files.h"
#include "core/saves/outcome_of_error.h"
#include "core/saves/ps2_card_files.h"
#include "core/saves/ps2_flow_steps.h"
#include "core/saves/ps2_flows.h"
#include "core/saves/save_file_io.h"

namespace tq::saves {
namespace {

FileDialogRequest SaveSaverFileRequest(const SaverSession& session) {
  FileDialogRequest request;
  request.filters = {{text::kPs2SaverFilter, text::kPs2SaverPattern}};
  // The formats of other tools the backup can write, by the name's extension.
  AddOtherToolsFilters(request, false);
  request.default_extension = text::kPs2SaverExtension;
  request.initial_folder = session.DialogFolder();
  return request;
}

// A save file holds one directory of files; the user must know what the backup does not hold.
std::string LeftOutText(const std::vector<std::string>& folders) {
  std::string names;
  for (std::size_t i = 0; i < folders.size(); ++i) names += (i ? ", \"" : "\"") + folders[i] + "\"";
  return "A .psu file holds no folders, so the backup leaves out the save's folder" +
         std::string(folders.size() > 1 ? "s " : " ") + names + " and everything in " +
         (folders.size() > 1 ? "them." : "it.");
}

// The folder a backup's target lies in: its spool goes there, to a disk with room for the file made
// from it.
std::string FolderOf(const std::string& target) {
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  return folder.empty() ? "." : folder.string();
}

// A backup the card could not give: stopped by the user (the target is not written, as a stopped
// PS1 backup says), or failed.
FlowOutcome BackupNotMade(UserDialogs& dialogs, const ps2fs::FsStatus& exported, const std::string& target) {
  if (IsStop(exported.failure())) {
    return FlowOutcome::Cancelled("The backup was stopped; \"" + target + "\" was not written.");
  }
  dialogs.Inform(text::kBackupFail);
  return FlowOutcome::Failed(exported.message());
}

}  // namespace

FlowOutcome BackupPs2Saver(SaverSession& session) {
  auto& dialogs = session.dialogs();
  const auto chosen = ChosenSaverDirectory(session);
  if (!chosen) return FlowOutcome::Refused("no saver is chosen");
  const ps2fs::TfileIP record = *chosen;

  const auto choice = dialogs.SaveFile(SaveSaverFileRequest(session));
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  if (const std::string unwritable = UnwritableSaveName(choice->path, false); !unwritable.empty()) {
    dialogs.Inform(unwritable);
    return FlowOutcome::Refused(unwritable);
  }
  std::error_code error;
  if (std::filesystem::exists(choice->path, error) &&
      !dialogs.Confirm(text::OverwriteFileQuestion(FullPath(choice->path)))) {
    return FlowOutcome::Cancelled("\"" + choice->path + "\" was not overwritten");
  }

  dialogs.ShowProgress(text::kBackupSaverNow);
  if (StoresPs2SaveAsIs(choice->path)) {
    // The card gives the save in the ".psu" layout: it goes to the file a cluster at a time, so a save
    // of most of a card never sits in memory whole.
    const auto exported = ExportSaverToFile(session.component(), choice->path, record);
    dialogs.HideProgress();
    session.IdentifyAdapter();
    if (!exported) return BackupNotMade(dialogs, exported, choice->path);
  } else {
    // Other tools' formats are made from the save in the ".psu" layout, spooled beside the target and
    // converted a piece at a time: neither the save nor the file made from it sits in memory whole.
    // The spool is an unnamed scratch file, so no file of the user's is ever taken for it, and it is
    // gone however the backup ends.
    const auto spool = formats::ScratchFile::In(FolderOf(choice->path), "for the save on its way to \"" +
                                                                            choice->path + "\"");
    if (!spool) {
      dialogs.HideProgress();
      dialogs.Inform(text::kBackupFail);
      return FlowOutcome::Failed(spool.message());
    }
    const std::string shown = "a temporary file beside \"" + choice->path + "\"";
    const auto exported = ExportSaverToScratch(session.component(), *spool, shown, record);
    dialogs.HideProgress();
    session.IdentifyAdapter();
    if (!exported) return BackupNotMade(dialogs, exported, choice->path);
    auto spooled = std::make_unique<formats::DescriptorStream>(spool->descriptor());
    if (auto stored = ConvertPs2Save(std::move(spooled), shown, choice->path); !stored) {
      dialogs.Inform(text::kBackupFail);
      return FlowOutcome::Failed(stored.message());
    }
  }
  dialogs.Inform(text::kBackupComplete);
  if (!session.component().LeftOutOfLastExport().empty()) {
    dialogs.Inform(LeftOutText(session.component().LeftOutOfLastExport()));
  }
  return FlowOutcome::Done();
}

}  // namespace tq::saves
