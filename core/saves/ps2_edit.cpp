// EDIT on a PS2 card or a SmartMedia card: a copy of the chosen saver (or file) goes to the hex
// editor; when the user saved it there, the edited copy is written back in place of the original.

#include <filesystem>
#include <system_error>

#include "core/saves/ps2_card_files.h"
#include "core/saves/ps2_flow_steps.h"
#include "core/saves/ps2_flows.h"

namespace tq::saves {
namespace {

enum class WriteBackEnd { Written, Declined, NoRoom, Failed };

struct WriteBackReport {
  WriteBackEnd end = WriteBackEnd::Failed;
  std::string problem;
  bool old_lost = false;
};

WriteBackReport FromWriteResult(const SaverWriteResult& result) {
  switch (result.outcome) {
    case SaverWriteOutcome::Written:
      return {WriteBackEnd::Written, {}, false};
    case SaverWriteOutcome::NoRoom:
      return {WriteBackEnd::NoRoom, result.problem, false};
    case SaverWriteOutcome::Stopped:  // the saver under edit is as it was; the edited copy is not on the card
    case SaverWriteOutcome::Failed:
      break;
  }
  return {WriteBackEnd::Failed, result.problem, result.old_saver_lost};
}

// The edited save file replaces the saver of the name it carries. The saver under edit is replaced
// without a question; a saver of another name (the user changed the name in the copy) only after
// the user agreed, as when a save file is loaded.
WriteBackReport WriteBackSaver(SaverSession& session, const std::string& path, const std::string& edited_name) {
  auto& dialogs = session.dialogs();
  if (!session.RescanCard()) return {WriteBackEnd::Failed, {}, false};
  const auto name = ReadSaveFileName(path);
  if (!name) return {WriteBackEnd::Failed, "The edited copy " + path + " cannot be read.", false};
  const CatalogNode* old = session.catalog().FindSaverDirectory(*name);
  if (old != nullptr && *name != edited_name) {
    dialogs.Beep();
    if (!dialogs.Confirm(text::OverwriteSaverQuestion(*name))) return {WriteBackEnd::Declined, {}, false};
  }
  return FromWriteResult(WriteSaverInPlace(session, path, old, SaverWriteTexts{}));
}

// The edited entry file replaces the file it was copied from when it still carries that file's
// name; otherwise it joins the same directory as a new file.
WriteBackReport WriteBackFile(SaverSession& session, const std::string& path, const ps2fs::TfileIP& edited) {
  if (!session.RescanCard()) return {WriteBackEnd::Failed, {}, false};
  const auto name = ReadSaveFileName(path);
  if (!name) return {WriteBackEnd::Failed, "The edited copy " + path + " cannot be read.", false};
  const CatalogNode* node = session.catalog().FindByKey(session.ChosenKey());
  const CatalogNode* old = nullptr;
  if (node != nullptr && node->fileip.name == *name && node->fileip.IsLiveFile() && !node->fileip.IsDotEntry()) {
    old = node;
  }
  // A file's record names the directory that holds it; the one taken before the edit still does
  // when the file itself has gone.
  const ps2fs::TfileIP context = old != nullptr ? old->fileip : edited;
  return FromWriteResult(WriteEntryInPlace(session, path, old, context));
}

}  // namespace

FlowOutcome EditPs2Saver(SaverSession& session) {
  auto& dialogs = session.dialogs();
  const auto chosen = ChooseListEntry(session);
  if (!chosen) return FlowOutcome::Refused("no saver is chosen");
  if (session.ChosenKey() == 0) {
    dialogs.Inform(text::kNoSaverSelected);
    return FlowOutcome::Refused("the chosen entry names no saver");
  }
  const CatalogNode* node = session.catalog().FindByKey(session.ChosenKey());
  const std::optional<ps2fs::TfileIP> record = node != nullptr ? std::optional(node->fileip) : std::nullopt;

  // Copy out. A copy left by an earlier edit must never be taken for this one.
  const std::string scratch = session.ScratchFilePath();
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(scratch).parent_path(), ignored);
  std::filesystem::remove(scratch, ignored);
  const bool is_saver = record && record->IsSaverDirectory();
  const bool is_file = record && !record->isDir && !record->IsDotEntry();
  std::string copy_problem = "the chosen entry is neither a saver nor a file of one";
  if (is_saver || is_file) {
    dialogs.ShowProgress(text::kSaverLoading);
    const ps2fs::FsStatus copied = is_saver ? ExportSaverToFile(session.component(), scratch, *record)
                                            : ExportEntryToFile(session.component(), scratch, *record);
    session.IdentifyAdapter();
    dialogs.HideProgress();
    if (!copied) {
      copy_problem = copied.message();
    } else if (!std::filesystem::exists(scratch, ignored)) {
      copy_problem = "the copy " + scratch + " was not written";
    } else {
      copy_problem.clear();
    }
  }
  if (!copy_problem.empty()) {
    dialogs.Inform(text::kEditNotReady);
    session.IdentifyAdapter();
    return is_saver || is_file ? FlowOutcome::Failed(copy_problem) : FlowOutcome::Refused(copy_problem);
  }

  FlowOutcome outcome = FlowOutcome::Cancelled("the copy was not saved in the hex editor");
  if (dialogs.EditInHexEditor(scratch, text::EditorCaption(record->name))) {
    dialogs.ShowProgress(text::kSaverUpdate);
    const WriteBackReport report =
        is_saver ? WriteBackSaver(session, scratch, record->name) : WriteBackFile(session, scratch, *record);
    switch (report.end) {
      case WriteBackEnd::Written:
        dialogs.Beep();
        dialogs.Inform(text::kUpdateComplete);
        outcome = FlowOutcome::Done();
        break;
      case WriteBackEnd::Declined:
        outcome = FlowOutcome::Cancelled("the edited copy was not written over the saver of its name");
        break;
      case WriteBackEnd::NoRoom:
        dialogs.Inform(text::kNotEnoughSpace);
        outcome = FlowOutcome::Refused(report.problem);
        break;
      case WriteBackEnd::Failed:
        dialogs.Beep();
        dialogs.Inform(text::kUpdateFail);
        if (!report.problem.empty()) dialogs.Inform(report.problem);
        outcome = FlowOutcome::Failed(report.problem.empty() ? session.LastProblem() : report.problem);
        break;
    }
    dialogs.ShowProgress(text::kScanCard);
    if (session.RescanCard()) session.RefreshSavers();
    dialogs.HideProgress();
  }
  session.IdentifyAdapter();
  return outcome;
}

}  // namespace tq::saves
