/*
 * Runs the two whole-card buttons for PS2 and SmartMedia cards. Both first make sure that a flash
 * card answers, and both identify the adapter again when they finish. Reading asks for a target
 * file and gets an overwrite confirmation before dumping every page. Writing loads the chosen
 * image fully into memory before asking anything. It then checks that the image fits the card's
 * geometry and checks the ECC of the used pages, asking about damage. A final warning comes before
 * the card is replaced, and the catalog is rebuilt whether the write succeeds or fails.
 */
#include "core/saves/card_image_flows.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/cardimage/card_dump.h"
#include "core/cardimage/image_fit.h"
#include "core/cardimage/used_page_check.h"
#include "core/media/media_texts.h"
#include "core/ps1/card_service_texts.h"
#include "core/saves/file_filters.h"
#include "core/saves/flow_texts.h"
#include "core/saves/outcome_of_error.h"

namespace tq::saves {
namespace {

namespace ps1text = ps1::text;
namespace mediatext = media::text;
using cardimage::ImageError;
using cardimage::ImageLayout;

std::string Text(std::string_view text) { return std::string(text); }

// The start of both buttons: a PS2 card or a SmartMedia card must answer in the chosen slot.
std::optional<FlowOutcome> RefuseWithoutFlashCard(SaverSession& session) {
  // A card that answers lets the flow go on with no outcome returned.
  ps2fs::TPS2MFMSYS& component = session.component();
  if (component.CheckCard()) return std::nullopt;
  link::TCardAccess& access = component.CardAccess();
  session.dialogs().Inform(access.HoldsPs1Card() ? text::kInsertPs2Card : Text(mediatext::kCannotConnect));
  session.IdentifyAdapter();
  // The refusal's reason is kept apart from the message shown: a PS1 card gets its own
  // explanation, and anything else gets the access object's last open problem.
  return FlowOutcome::Refused(access.HoldsPs1Card()
                                  ? "the card port holds a PS1 card: whole PS1 cards are read into .mem or .pss images"
                                  : access.LastOpenProblem());
}

// The chosen path, with the selected filter's extension when the name has neither of the two.
std::pair<std::string, ImageLayout> ImagePathOf(const FileChoice& choice) {
  // A recognised extension decides the layout; otherwise filter index 2 adds ".bin" for a
  // data-only image, and any other index adds ".ps2" for one with spare bytes, so "card" with
  // filter 1 becomes "card.ps2".
  if (auto layout = cardimage::LayoutForPath(choice.path)) return {choice.path, *layout};
  const bool raw = choice.filter_index == 2;
  return {choice.path + (raw ? ".bin" : ".ps2"), raw ? ImageLayout::DataOnly : ImageLayout::WithSpare};
}

// Returns nothing when the file cannot be opened or a read fails; an empty file gives an empty
// vector.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

FlowOutcome ReadCard(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  const std::optional<FileChoice> choice = dialogs.SaveFile(text::WholeCardImageDialog());
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  const auto [path, layout] = ImagePathOf(*choice);

  std::error_code error;
  // With the error_code overload an existence error reads as "not there", so no overwrite question
  // is asked.
  if (std::filesystem::exists(path, error)) {
    dialogs.Beep();
    if (!dialogs.Confirm(ps1text::ImageOverwriteQuestion(path))) {
      return FlowOutcome::Cancelled("\"" + path + "\" was not overwritten");
    }
  }
  dialogs.ShowProgress(Text(ps1text::kCardReading));
  const cardimage::ImageStatus dumped =
      cardimage::DumpCard(session.component().CardAccess().Pages(), path, layout, dialogs.progress());
  dialogs.HideProgress();
  // A user's stop gets its own message saying the file was not written; other failures get the
  // general one.
  if (!dumped && dumped.code() == ImageError::Cancelled) {
    // A stop the user asked for is no failure: say what became of the file, as a stopped PS1 read does.
    dialogs.Inform("Card reading stopped; \"" + path + "\" was not written.");
    return OutcomeOf(dumped.failure());
  }
  if (!dumped) {
    dialogs.Inform(text::kCardReadNotComplete);
    return OutcomeOf(dumped.failure());
  }
  dialogs.Inform(Text(ps1text::kCardReadComplete));
  dialogs.Beep();
  return FlowOutcome::Done();
}

// The card no longer holds what the catalog describes (or holds another card's savers).
void RescanAfterWrite(SaverSession& session) {
  const auto medium = session.ChosenMedium();
  // Rescans only a non-PS1 chosen medium. With no chosen medium, a PS1 card or a failed rescan,
  // the catalog is emptied and the chosen key reset to 0.
  if (medium && *medium != link::DetectedCard::PS1 && session.RescanCard()) {
    session.RefreshSavers();
    return;
  }
  session.catalog().Clear();
  session.SetChosenKey(0);
  session.RefreshSavers();
}

FlowOutcome WriteCard(SaverSession& session, const cardimage::ImageWriteOptions& options) {
  UserDialogs& dialogs = session.dialogs();
  FileDialogRequest request = text::WholeCardImageDialog();
  // Adds a filter that shows every readable card image at once.
  request.all_readable = AllReadableFilter("ALL CARD IMAGES", request);
  const std::optional<FileChoice> choice = dialogs.OpenFile(request);
  if (!choice) return FlowOutcome::Cancelled("no file was chosen");
  const auto [path, layout] = ImagePathOf(*choice);

  std::error_code error;
  // A directory, or any path that is not a regular file, is refused as missing.
  if (!std::filesystem::is_regular_file(path, error)) {
    dialogs.Inform(Text(ps1text::kFileNotExists));
    dialogs.Beep();
    return FlowOutcome::Refused("there is no file \"" + path + "\"");
  }
  auto image = ReadWholeFile(path);
  if (!image) {
    dialogs.Inform(text::kCardWriteNotComplete);
    return FlowOutcome::Failed("\"" + path + "\" could not be read");
  }
  link::TCardAccess& access = session.component().CardAccess();
  // Only a misfit gets a message of its own; other fit failures just beep before their outcome is
  // returned.
  if (auto fits = cardimage::CheckImageFits(*image, layout, access.Geometry()); !fits) {
    dialogs.Beep();
    if (fits.code() == ImageError::Misfit) dialogs.Inform(text::kImageDoesNotFit);
    return OutcomeOf(fits.failure());
  }
  const cardimage::UsedPageCheck check =
      cardimage::CheckUsedPages(*image, layout, access.Geometry().ReachablePages());
  if (!check.damaged.empty()) {
    const std::string pages = cardimage::DescribePageList(check.damaged);
    dialogs.Beep();
    // A "yes" goes on to the general warning and writes the damaged image anyway.
    if (!dialogs.AskYesNo(MessageKind::Warning, text::DamagedImageQuestion(pages, check.file_system))) {
      return FlowOutcome::Refused("the data of " + pages +
                                  " of the image does not match the ECC stored with it, beyond what the ECC can "
                                  "correct; the card was not written");
    }
  }
  dialogs.Beep();
  const std::string medium = mediatext::MediumName(access.CardKind());
  // The last question names the card kind that will be replaced.
  if (!dialogs.AskYesNo(MessageKind::Warning, text::ImageWriteQuestion(path, medium))) {
    return FlowOutcome::Cancelled("the card was not written");
  }

  dialogs.ShowProgress(Text(ps1text::kCardWriting));
  const cardimage::ImageStatus written =
      cardimage::WriteImageToCard(access, *image, layout, options, dialogs.progress());
  dialogs.HideProgress();
  if (!written) {
    // A failed write may already have changed the card, so the catalog is rebuilt before the
    // message.
    RescanAfterWrite(session);
    dialogs.Inform(text::kCardWriteNotComplete);
    return OutcomeOf(written.failure());
  }
  dialogs.Beep();
  dialogs.Inform(Text(ps1text::kCardWriteComplete));
  dialogs.ShowProgress(Text(text::kScanCard));
  RescanAfterWrite(session);
  dialogs.HideProgress();
  return FlowOutcome::Done();
}

}  // namespace

FlowOutcome ReadWholeCardToImage(SaverSession& session) {
  // A refusal has already identified the adapter; otherwise it is identified after every outcome,
  // cancellations included.
  if (auto refused = RefuseWithoutFlashCard(session)) return *refused;
  FlowOutcome report = ReadCard(session);
  session.IdentifyAdapter();
  return report;
}

FlowOutcome WriteWholeCardFromImage(SaverSession& session, const cardimage::ImageWriteOptions& options) {
  if (auto refused = RefuseWithoutFlashCard(session)) return *refused;
  FlowOutcome report = WriteCard(session, options);
  session.IdentifyAdapter();
  return report;
}

}  // namespace tq::saves
