#pragma once
// Errors of the PS1 card services (saves and whole-card images).
// Each failure carries a message a user can act on; the front ends map the codes onto their own texts.

#include <cstdint>
#include <string>

#include "core/common/result.h"
#include "core/link/link_error.h"

namespace tq::ps1 {

enum class CardServiceError : std::uint8_t {
  LinkBusy,         // the link reported itself busy; nothing was sent
  LinkFailed,       // a transfer to or from the adapter failed; its reply is not card data
  NoCard,           // the medium did not answer as a usable card
  NotPs1Card,       // the card port holds no PS1 card
  FileOpenFailed,   // a PC file could not be opened or created
  FileWriteFailed,  // a PC file could not be written or put in place
  FileTooShort,     // a PC file holds less than its kind needs
  NotAnImage,       // a ".mem" file without its "VgsM" signature
  NotPs1SaveFile,   // not a single PS1 save (first block's directory frame)
  NoFreeSlot,       // every directory slot of the PS1 card is in use
  NotEnoughSpace,   // fewer free slots than the save has blocks
  OutsideCard,      // a slot or frame number outside the card
  NoSaver,          // the slot does not start a save
  EmptySave,        // the save's size is 0
  BrokenChain,      // a chain link loops, leaves the slots 0 to 14, or ends too early
  Cancelled,        // a progress handler asked to stop
};

using CardServiceStatus = Status<CardServiceError>;
template <class T>
using CardServiceResult = Result<T, CardServiceError>;

// A failed transfer, told with what the operation was doing at the time.
inline Failure<CardServiceError> LinkFailure(const link::LinkStatus& status, const std::string& doing) {
  return Fail(CardServiceError::LinkFailed, "The card adapter failed while " + doing + ": " + status.message());
}

}  // namespace tq::ps1
