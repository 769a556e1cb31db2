#include "core/saves/erase_flows.h"

#include <filesystem>

#include "core/media/media_texts.h"
#include "core/saves/outcome_of_error.h"

namespace tq::saves {
namespace {

namespace text = media::text;

std::string Text(std::string_view text) { return std::string(text); }

bool SmartMediaChosen(SaverSession& session) {
  return session.component().CardAccess().SmartMediaSelected();
}

// Why the card could not be opened, for the report.
std::string OpenProblem(SaverSession& session) {
  link::TCardAccess& access = session.component().CardAccess();
  if (access.HoldsPs1Card()) return "the card port holds a PS1 card; erase and format work on PS2 cards and SmartMedia cards";
  return access.LastOpenProblem();
}

bool LinkReady(SaverSession& session) {
  link::TCardAccess& access = session.component().CardAccess();
  return session.component().Initialised() && access.LinkReady();
}

// The card has lost its file system (or part of it): the catalog and the saver list describe nothing
// that is there any more.
void ForgetSavers(SaverSession& session) {
  session.catalog().Clear();
  session.SetChosenKey(0);
  session.RefreshSavers();
}

}  // namespace

FlowOutcome EraseButtonClick(SaverSession& session) {
  UserDialogs& dialogs = session.dialogs();
  ps2fs::TPS2MFMSYS& component = session.component();
  if (!component.CheckCard()) {
    dialogs.Inform(Text(text::kCannotConnect));
    return FlowOutcome::Refused(OpenProblem(session));
  }
  const std::string medium = text::MediumName(component.CardAccess().CardKind());
  dialogs.Beep();
  if (!dialogs.AskYesNo(MessageKind::Warning, text::EraseQuestion(medium))) {
    return FlowOutcome::Cancelled("the card was not erased");
  }

  dialogs.ShowProgress(Text(text::kCardErasing));
  const media::MediaStatus erased = session.rawCard().EraseCard();
  dialogs.HideProgress();
  const bool nothing_erased = !erased && (erased.code() == media::MediaError::LinkBusy ||
                                          erased.code() == media::MediaError::NoCard);
  // The erase pass ends with a beep, whether it went through or not.
  if (!nothing_erased) {
    dialogs.Beep();
    ForgetSavers(session);
  }
  if (!erased) {
    // A stopped or failed erase may have erased part of the card; saying nothing would leave the
    // user believing the card whole, or blank.
    dialogs.Inform(erased.message());
    return OutcomeOf(erased.failure());
  }
  dialogs.Inform(text::EraseComplete(medium));
  return FlowOutcome::Done();
}

FlowOutcome FormatCardButtonClick(SaverSession& session, TPCformatDlg& type_dialog) {
  UserDialogs& dialogs = session.dialogs();
  ps2fs::TPS2MFMSYS& component = session.component();
  if (!SmartMediaChosen(session)) {
    dialogs.Beep();
    dialogs.Inform(Text(text::kOnlyForSmartMedia));
    return FlowOutcome::Refused("the SmartMedia slot is not the medium in use");
  }
  // A busy link is told by the component's event; a card that does not answer is told here.
  const bool link_ready = LinkReady(session);
  if (!component.CheckCard()) {
    if (link_ready) dialogs.Inform(Text(text::kCannotConnect));
    return link_ready ? FlowOutcome::Refused(OpenProblem(session)) : FlowOutcome::Failed("the card adapter is busy");
  }

  type_dialog.PreselectType(component.CardAccess().CardBytes());
  type_dialog.BeginModal();
  dialogs.ChooseSmartMediaType(type_dialog);
  if (type_dialog.Result() != TPCformatDlg::ModalResult::Ok) return FlowOutcome::Cancelled("no type was chosen");

  dialogs.Beep();
  if (!dialogs.AskYesNo(MessageKind::Warning, Text(text::kFormatEraseWarning))) {
    return FlowOutcome::Cancelled("the card was not formatted");
  }
  dialogs.Beep();
  if (!dialogs.AskYesNo(MessageKind::Warning, Text(text::kFormatUnformattedWarning))) {
    return FlowOutcome::Cancelled("the card was not formatted");
  }

  const std::string template_name = type_dialog.TemplateName();
  const std::string template_path = component.WorkFolder() + template_name;
  std::error_code error;
  if (template_name.empty() || !std::filesystem::is_regular_file(template_path, error)) {
    dialogs.Beep();
    dialogs.Inform(text::MissingFile(template_path));
    return FlowOutcome::Refused("the template \"" + template_path + "\" is not there");
  }

  const media::MediaStatus formatted = session.rawCard().FormatToPC(template_name);
  // The format refuses a card it cannot serve before its first erase; after that, a failure may
  // leave the card half erased.
  if (formatted || formatted.code() == media::MediaError::LinkFailed ||
      formatted.code() == media::MediaError::Cancelled) {
    dialogs.Beep();  // the end of the erase pass
    ForgetSavers(session);
  }
  if (!formatted) {
    dialogs.Inform(Text(text::kFormatNotComplete));
    return OutcomeOf(formatted.failure());
  }
  dialogs.ShowMessage(MessageKind::Information, Text(text::kFormatDone));
  return FlowOutcome::Done();
}

}  // namespace tq::saves
