#include "core/saves/outcome_of_error.h"

namespace tq::saves {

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
  return FlowOutcome::Failed(failure.message);
}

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

}  // namespace tq::saves
