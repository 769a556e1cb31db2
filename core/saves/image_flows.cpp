/*
 * Carries out the PS1 image buttons: reading the whole card into a file and writing a file onto
 * the card. Both public entries first require a PS1 card that answers in the port. They then run a
 * dialog flow that picks a path, forces its extension to the chosen filter and dispatches by that
 * extension. The other tools' formats of kOtherImages go through a whole-card buffer, ".mem"
 * images through the card access, and anything else as ".pss" through the session's PS1 card.
 * After either flow the adapter is identified again, whatever the outcome.
 */
#include "core/saves/image_flows.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "core/formats/card_images.h"
#include "core/formats/pc_file.h"
#include "core/ps1/card_check.h"
#include "core/ps1/card_service_texts.h"
#include "core/ps1/ps1_image.h"
#include "core/saves/file_filters.h"
#include "core/saves/ps1_card_files.h"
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

// Copies the two fixed filters into a request whose other fields keep their defaults.
// ForcedImagePath reads filter index 2 as ".pss" and any other index below 3 as ".mem".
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
  // The check decides how the refusal is told: whether to beep before the message and whether to
  // identify the adapter afterwards. Its detail becomes the refusal's reason.
  const ps1::Ps1CardCheck check = ps1::CheckPs1Card(component.CardAccess(), component.OnLinkSysbusy);
  if (check.ready()) return std::nullopt;
  UserDialogs& dialogs = session.dialogs();
  if (check.beepFirst()) dialogs.Beep();
  dialogs.Inform(Text(text::kInsertPs1Card));
  if (check.identifyAfter()) session.IdentifyAdapter();
  return FlowOutcome::Refused(check.detail);
}

// The image formats of other tools the dialogs offer after ".mem" and ".pss", as filters 3 to 6.
struct OtherImage {
  const char* description;
  const char* extension;
  formats::CardImageFormat format;
};
// Order matters: entry i is filter i + 3, because WithOtherImages appends the entries after the
// two fixed filters and ForcedImagePath subtracts 3. Two entries share the Raw format under
// different extensions.
constexpr OtherImage kOtherImages[] = {{"DEXDRIVE (.gme)", ".gme", formats::CardImageFormat::Gme},
                                       {"PSP / VITA (.vmp)", ".vmp", formats::CardImageFormat::Vmp},
                                       {"RAW PS1 CARD (.mcr)", ".mcr", formats::CardImageFormat::Raw},
                                       {"RAW PS1 CARD (.mcd)", ".mcd", formats::CardImageFormat::Raw}};

FileDialogRequest WithOtherImages(FileDialogRequest request) {
  for (const OtherImage& image : kOtherImages) {
    request.filters.push_back(FileFilter{image.description, std::string("*") + image.extension});
  }
  return request;
}

// The other tool's format `path` names by its extension; nothing for ".mem", ".pss" and the rest.
std::optional<formats::CardImageFormat> OtherImageFormat(const std::string& path) {
  // Extensions are compared upper-cased, so "card.gme" and "card.GME" both give Gme. A path
  // without an extension matches nothing.
  const std::string extension = Upper(std::filesystem::path(path).extension().string());
  for (const OtherImage& image : kOtherImages) {
    if (extension == Upper(image.extension)) return image.format;
  }
  return std::nullopt;
}

// Card to an image of another tool's format: the whole card in memory, then the file complete or
// not at all.
ps1::CardServiceStatus SaveOtherImage(link::TCardAccess& access, const std::string& path,
                                      formats::CardImageFormat format, Progress& progress) {
  // The whole card is read before the file is touched, so a stopped read leaves any existing file
  // as it was. A cancel gets its own message naming the path; other failures pass through as they
  // are.
  auto card = ps1::ReadWholeCard(access, &progress);
  if (!card) {
    if (card.code() == ps1::CardServiceError::Cancelled) {
      return Fail(ps1::CardServiceError::Cancelled, "Card reading stopped; \"" + path + "\" was not written.");
    }
    return card.failure();
  }
  if (auto written = formats::WriteFileAtomically(path, formats::WriteCardImage(*card, format)); !written) {
    return Fail(ps1::CardServiceError::FileWriteFailed, written.message());
  }
  return {};
}

// An image of another tool's format to the card: read and checked whole before the first frame.
ps1::CardServiceStatus LoadOtherImage(link::TCardAccess& access, const std::string& path, Progress& progress) {
  auto content = formats::ReadWholeFile(path);
  if (!content) return Fail(ps1::CardServiceError::FileOpenFailed, content.message());
  // ReadCardImage is given only the bytes, not the path. A parse failure becomes NotAnImage, and
  // nothing is sent to the card.
  auto card = formats::ReadCardImage(*content);
  if (!card) {
    return Fail(ps1::CardServiceError::NotAnImage, "\"" + path + "\": " + card.message() + " The card was not changed.");
  }
  return ps1::WriteWholeCard(access, *card, &progress);
}

FlowOutcome ReadCard(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  FileDialogRequest request = Ps1ImageSaveDialog();
  request.initial_folder = session.DialogFolder();
  const std::optional<FileChoice> choice = dialogs.SaveFile(request);
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  // The extension is forced to match the chosen filter, so the dispatch below follows the filter.
  // For example, filter 3 with "backup.txt" gives "backup.GME".
  const std::string path = ForcedImagePath(*choice);

  std::error_code error;
  // An error from exists counts as no file, so the overwrite question is then skipped.
  if (std::filesystem::exists(path, error)) {
    dialogs.Beep();
    if (!dialogs.Confirm(text::ImageOverwriteQuestion(path))) {
      return FlowOutcome::Cancelled("\"" + path + "\" was not overwritten");
    }
  }

  dialogs.ShowProgress(Text(text::kCardReading));
  link::TCardAccess& access = session.component().CardAccess();
  const auto other = OtherImageFormat(path);
  // A kOtherImages extension goes to SaveOtherImage and ".mem" to SaveMemImage, both with the
  // dialog's progress. Everything else goes to SavePssImage through the session's PS1 card,
  // without progress.
  const ps1::CardServiceStatus result = other ? SaveOtherImage(access, path, *other, dialogs.progress())
                                        : ps1::ImageKindOf(path) == ps1::Ps1ImageKind::Mem
                                            ? SaveMemImage(access, path, dialogs.progress())
                                            : SavePssImage(session.ps1Card(), path);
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
  // The open dialog also gets one filter joining all six patterns, each kept once in any letter
  // case.
  request.all_readable = AllReadableFilter("ALL PS1 CARD IMAGES", request);
  const std::optional<FileChoice> choice = dialogs.OpenFile(request);
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  const std::string path = ForcedImagePath(*choice);

  std::error_code error;
  // Unlike ReadCard, a missing file, or one whose check fails, is refused before the progress box
  // appears, and the card is not touched.
  if (!std::filesystem::exists(path, error)) {
    dialogs.Inform(Text(text::kFileNotExists));
    dialogs.Beep();
    return FlowOutcome::Refused("there is no file \"" + path + "\"");
  }

  dialogs.ShowProgress(Text(text::kCardWriting));
  link::TCardAccess& access = session.component().CardAccess();
  // Same dispatch as ReadCard, decided by the forced extension.
  const ps1::CardServiceStatus result = OtherImageFormat(path) ? LoadOtherImage(access, path, dialogs.progress())
                                        : ps1::ImageKindOf(path) == ps1::Ps1ImageKind::Mem
                                            ? LoadMemImage(access, path, dialogs.progress())
                                            : LoadPssImage(session.ps1Card(), path);
  // Only a failure hides the progress box here. On success it is shown again with the scan text
  // and hidden after the rescan.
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
  // Filter indices 3 to 6 map to kOtherImages entries 0 to 3; for example, index 5 gives ".MCR". A
  // path that already has that extension, in any letter case, is returned unchanged; otherwise its
  // extension is replaced by the upper-case one.
  const int other = choice.filter_index - 3;
  if (other >= 0 && other < static_cast<int>(std::size(kOtherImages))) {
    const std::string wanted = Upper(kOtherImages[other].extension);
    if (Upper(std::filesystem::path(choice.path).extension().string()) == wanted) return choice.path;
    return std::filesystem::path(choice.path).replace_extension(wanted).string();
  }
  // Any index other than 2 that is not 3 to 6 (including 0, 1 or 7) is treated as the ".mem"
  // filter. ForceImageName renames the path only when its extension differs.
  const auto filter = choice.filter_index == 2 ? ps1::Ps1ImageFilter::Pss : ps1::Ps1ImageFilter::Mem;
  const std::string wanted = filter == ps1::Ps1ImageFilter::Pss ? ".PSS" : ".MEM";
  if (Upper(std::filesystem::path(choice.path).extension().string()) == wanted) return choice.path;
  return ps1::ForceImageName(choice.path, filter);
}

FileDialogRequest Ps1ImageSaveDialog() { return WithOtherImages(ImageDialog(text::kSaveImageFilters)); }
FileDialogRequest Ps1ImageOpenDialog() { return WithOtherImages(ImageDialog(text::kOpenImageFilters)); }

FlowOutcome ReadPs1CardToImage(SaverSession& session) {
  // A refusal returns before the adapter is identified here; RefuseWithoutPs1Card may already have
  // done that itself.
  if (auto refused = RefuseWithoutPs1Card(session)) return *refused;
  FlowOutcome report = ReadCard(session);
  // The adapter is identified after every flow outcome (done, cancelled, refused or failed), and
  // the flow's report is returned unchanged.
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
