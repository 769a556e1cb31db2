// BACKUP on a PS2 card or a SmartMedia card: the chosen saver to a ".psu" file on the PC.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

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

// A file made only to be read once more, gone on every way out. Its name is new (made with O_EXCL),
// so no file of the user's that happens to be called alike is overwritten or removed.
class SpoolFile {
 public:
  // Beside `target`, on the same disk; nothing, with `problem` set, when the folder takes no file.
  static std::unique_ptr<SpoolFile> Beside(const std::string& target, std::string& problem) {
    std::string name = target + ".XXXXXX.spool.psu";
    const int descriptor = ::mkstemps(name.data(), static_cast<int>(std::strlen(".spool.psu")));
    if (descriptor < 0) {
      problem = "Cannot make a temporary file beside \"" + target + "\": " + std::strerror(errno) + ".";
      return nullptr;
    }
    ::close(descriptor);
    return std::unique_ptr<SpoolFile>(new SpoolFile(std::move(name)));
  }
  ~SpoolFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  explicit SpoolFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace

FlowOutcome BackupPs2Saver(SaverSession& session) {
  auto& dialogs = session.dialogs();
  const auto chosen = ChosenSaverDirectory(session);
  if (!chosen) return FlowOutcome::Refused("no saver is chosen");
  const ps2fs::TfileIP record = *chosen;

  const auto choice = dialogs.SaveFile(SaveSaverFileRequest(session));
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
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
    if (!exported) {
      dialogs.Inform(text::kBackupFail);
      return FlowOutcome::Failed(exported.message());
    }
  } else {
    // Other tools' formats are made from the save in the ".psu" layout, spooled beside the target and
    // converted a piece at a time: neither the save nor the file made from it sits in memory whole.
    std::string problem;
    const auto spool = SpoolFile::Beside(choice->path, problem);
    if (!spool) {
      dialogs.HideProgress();
      dialogs.Inform(text::kBackupFail);
      return FlowOutcome::Failed(problem);
    }
    const auto exported = ExportSaverToFile(session.component(), spool->path(), record);
    dialogs.HideProgress();
    session.IdentifyAdapter();
    if (!exported) {
      dialogs.Inform(text::kBackupFail);
      return FlowOutcome::Failed(exported.message());
    }
    if (auto stored = ConvertPs2SaveFile(spool->path(), choice->path); !stored) {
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
