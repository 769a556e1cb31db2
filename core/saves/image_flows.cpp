#include "core/saves/image_flows.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "core/ps1/card_check.h"
#include "core/ps1/card_service_texts.h"
#include "core/ps1/ps1_image.h"
#include "core/saves/outcome_of_error.h"

namespace tq::saves {
namespace {

namespace text = ps1::text;

std::string Text(std::string_view text) { return std::string(text); }

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

FileDialogRequest ImageDialog(const text::FileFilter (&filters)[2]) {
  FileDialogRequest request;
  for (const text::FileFilter& filter : filters) {
    request.filters.push_back(FileFilter{std::string(filter.name), std::string(filter.pattern)});
  }
  return request;
}

// The start of both buttons: a PS1 card must answer in the card port. Nothing when it did; otherwise
// the user has been told and the flow ends with the returned report.
std::optional<FlowOutcome> RefuseWithoutPs1Card(SaverSession& session) {
  ps2fs::TPS2MFMSYS& component = session.component();
  const ps1::Ps1CardCheck check = ps1::CheckPs1Card(component.CardAccess(), component.OnLinkSysbusy);
  if (check.ready()) return std::nullopt;
  UserDialogs& dialogs = session.dialogs();
  if (check.beepFirst()) dialogs.Beep();
  dialogs.Inform(Text(text::kInsertPs1Card));
  if (check.identifyAfter()) session.IdentifyAdapter();
  return FlowOutcome::Refused(check.detail);
}

FlowOutcome ReadCard(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  FileDialogRequest request = Ps1ImageSaveDialog();
  request.initial_folder = session.DialogFolder();
  const std::optional<FileChoice> choice = dialogs.SaveFile(request);
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  const std::string path = ForcedImagePath(*choice);

  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    dialogs.Beep();
    if (!dialogs.Confirm(text::ImageOverwriteQuestion(path))) {
      return FlowOutcome::Cancelled("\"" + path + "\" was not overwritten");
    }
  }

  dialogs.ShowProgress(Text(text::kCardReading));
  link::TCardAccess& access = session.component().CardAccess();
  const ps1::CardServiceStatus result = ps1::ImageKindOf(path) == ps1::Ps1ImageKind::Mem
                                            ? ps1::SaveMemImage(access, path, dialogs.progress())
                                            : session.ps1Card().PS1CardToFile(path);
  dialogs.HideProgress();
  if (!result) {
    // The image was not written; the user must not take the old file (or none) for a copy of the card.
    dialogs.Inform(result.message());
    return OutcomeOf(result.failure());
  }
  dialogs.Inform(Text(text::kCardReadComplete));
  dialogs.Beep();
  return FlowOutcome::Done();
}

FlowOutcome WriteCard(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  FileDialogRequest request = Ps1ImageOpenDialog();
  request.initial_folder = session.DialogFolder();
  const std::optional<FileChoice> choice = dialogs.OpenFile(request);
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  const std::string path = ForcedImagePath(*choice);

  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    dialogs.Inform(Text(text::kFileNotExists));
    dialogs.Beep();
    return FlowOutcome::Refused("there is no file \"" + path + "\"");
  }

  dialogs.ShowProgress(Text(text::kCardWriting));
  link::TCardAccess& access = session.component().CardAccess();
  const ps1::CardServiceStatus result = ps1::ImageKindOf(path) == ps1::Ps1ImageKind::Mem
                                            ? ps1::LoadMemImage(access, path, dialogs.progress())
                                            : session.ps1Card().FileToPS1Card(path);
  if (!result) {
    dialogs.HideProgress();
    dialogs.Inform(result.message());
    return OutcomeOf(result.failure());
  }
  dialogs.Beep();
  dialogs.Inform(Text(text::kCardWriteComplete));
  dialogs.ShowProgress(Text(text::kScanCard));
  // Only a session that has the PS1 card chosen lists its savers; another medium's list stays.
  if (session.Ps1CardChosen() && session.RescanCard()) session.RefreshSavers();
  dialogs.HideProgress();
  return FlowOutcome::Done();
}

}  // namespace

std::string ForcedImagePath(const FileChoice& choice) {
  const auto filter = choice.filter_index == 2 ? ps1::Ps1ImageFilter::Pss : ps1::Ps1ImageFilter::Mem;
  const std::string wanted = filter == ps1::Ps1ImageFilter::Pss ? ".PSS" : ".MEM";
  if (Upper(std::filesystem::path(choice.path).extension().string()) == wanted) return choice.path;
  return ps1::ForceImageName(choice.path, filter);
}

FileDialogRequest Ps1ImageSaveDialog() { return ImageDialog(text::kSaveImageFilters); }
FileDialogRequest Ps1ImageOpenDialog() { return ImageDialog(text::kOpenImageFilters); }

FlowOutcome ReadPs1CardToImage(SaverSession& session) {
  if (auto refused = RefuseWithoutPs1Card(session)) return *refused;
  FlowOutcome report = ReadCard(session);
  session.IdentifyAdapter();
  return report;
}

FlowOutcome WritePs1CardFromImage(SaverSession& session) {
  if (auto refused = RefuseWithoutPs1Card(session)) return *refused;
  FlowOutcome report = WriteCard(session);
  session.IdentifyAdapter();
  return report;
}

}  // namespace tq::saves
