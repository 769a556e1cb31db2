#pragma once
// Errors of the raw card services (erase, PC format). Each failure carries a message a user can act on.

#include <cstdint>
#include <string>

#include "core/common/result.h"
#include "core/link/link_error.h"

namespace tq::media {

enum class MediaError : std::uint8_t {
  LinkBusy,          // the link reported itself busy; nothing was sent
  LinkFailed,        // a transfer to or from the adapter failed
  NoCard,            // the medium did not answer as a usable card
  NotSmartMedia,     // the PC format is only for SmartMedia cards
  OutOfReach,        // part of the card lies beyond the adapter's 16-bit page numbers
  FileOpenFailed,    // the template could not be opened or read
  MissingTemplate,   // the SmartMedia template file is not there
  TemplateTooShort,  // the template holds fewer page records than the format writes
  Cancelled,         // a progress handler asked to stop, or the user said no
  NothingToUndo,     // no undo file: no write since the last undo or whole-card write
  CardChanged,       // the card no longer holds what the write to be undone left
};

using MediaStatus = Status<MediaError>;
template <class T>
using MediaResult = Result<T, MediaError>;

// A failed transfer, told with what the operation was doing at the time.
inline Failure<MediaError> LinkFailure(const link::LinkStatus& status, const std::string& doing) {
  return Fail(MediaError::LinkFailed, "The card adapter failed while " + doing + ": " + status.message());
}

}  // namespace tq::media
