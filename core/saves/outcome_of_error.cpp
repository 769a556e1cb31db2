/*
 * Maps each error code of four lower layers onto one of three flow ends, passing the failure's
 * message on unchanged as the reason. Each overload switches over the codes: those listed with
 * Refused or Cancelled return at once, and the rest break out of the switch and reach the common
 * Failed return at the end. A code that no case names also ends as Failed.
 */
#include "core/saves/outcome_of_error.h"

namespace tq::saves {

// Refused gathers what the card service rejects from what it was handed or found (no card, wrong
// file, no room, no saver); link, file and frame-chain problems break to Failed.
FlowOutcome OutcomeOf(const Failure<ps1::CardServiceError>& failure) {
  using ps1::CardServiceError;
  switch (failure.code) {
    case CardServiceError::NoCard:
    case CardServiceError::NotPs1Card:
    case CardServiceError::FileTooShort:
    case CardServiceError::NotAnImage:
    case CardServiceError::NotPs1SaveFile:
    case CardServiceError::NoFreeSlot:
    case CardServiceError::NotEnoughSpace:
    case CardServiceError::NoSaver:
    case CardServiceError::EmptySave:
      return FlowOutcome::Refused(failure.message);
    // Cancelled is the only code here that ends as Cancelled.
    case CardServiceError::Cancelled:
      return FlowOutcome::Cancelled(failure.message);
    case CardServiceError::LinkBusy:
    case CardServiceError::LinkFailed:
    case CardServiceError::FileOpenFailed:
    case CardServiceError::FileWriteFailed:
    case CardServiceError::OutsideCard:
    case CardServiceError::BrokenChain:
      break;
  }
  // Reached by every code that broke out of the switch, and by any code no case names.
  return FlowOutcome::Failed(failure.message);
}

// The same three-way split for the media layer; FileOpenFailed ends as Failed here.
FlowOutcome OutcomeOf(const Failure<media::MediaError>& failure) {
  using media::MediaError;
  switch (failure.code) {
    case MediaError::NoCard:
    case MediaError::NotSmartMedia:
    case MediaError::OutOfReach:
    case MediaError::MissingTemplate:
    case MediaError::TemplateTooShort:
    // An undo that finds nothing to undo, or a card changed since, writes nothing.
    case MediaError::NothingToUndo:
    case MediaError::CardChanged:
      return FlowOutcome::Refused(failure.message);
    case MediaError::Cancelled:
      return FlowOutcome::Cancelled(failure.message);
    case MediaError::LinkBusy:
    case MediaError::LinkFailed:
    case MediaError::FileOpenFailed:
      break;
  }
  return FlowOutcome::Failed(failure.message);
}

// VerifyFailed ends as Failed, so a transfer whose check does not match is reported as a failure,
// not a refusal.
FlowOutcome OutcomeOf(const Failure<cardimage::ImageError>& failure) {
  using cardimage::ImageError;
  switch (failure.code) {
    case ImageError::Misfit:
    case ImageError::OutOfReach:
      return FlowOutcome::Refused(failure.message);
    case ImageError::Cancelled:
      return FlowOutcome::Cancelled(failure.message);
    case ImageError::FileFailed:
    case ImageError::TransferFailed:
    case ImageError::VerifyFailed:
      break;
  }
  return FlowOutcome::Failed(failure.message);
}

// Corrupt and CacheFull end as Failed beside link and file I/O errors; Aborted is the one code
// that ends as Cancelled.
FlowOutcome OutcomeOf(const Failure<ps2fs::FsError>& failure) {
  using ps2fs::FsError;
  switch (failure.code) {
    // What the flow was given cannot go onto this card; the card was not written.
    case FsError::NotMounted:
    case FsError::NoCard:
    case FsError::NotFormatted:
    case FsError::CardFull:
    case FsError::FileTooShort:
    case FsError::BadSaveFile:
    case FsError::WrongEntry:
      return FlowOutcome::Refused(failure.message);
    case FsError::Aborted:
      return FlowOutcome::Cancelled(failure.message);
    case FsError::Corrupt:
    case FsError::CacheFull:
    case FsError::LinkFailed:
    case FsError::FileIo:
      break;
  }
  // Reached by the four codes that broke out of the switch.
  return FlowOutcome::Failed(failure.message);
}

}  // namespace tq::saves
