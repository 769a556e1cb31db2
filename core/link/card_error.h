#pragma once
// Why a card could not be opened.

#include <cstdint>

#include "core/common/result.h"
#include "core/link/card_geometry.h"

namespace tq::link {

enum class CardError : std::uint8_t {
  NotSetUp,        // the card-access object has no link yet
  TransferFailed,  // the query did not go through
  NoCard,          // nothing usable answered
  UnusableCard,    // something is in the slot that cannot be used; the message says what and why
  Ps1Card,         // the card port holds a PS1 card, which has frames, not pages
};

using CardOpenResult = Result<CardGeometry, CardError>;

}  // namespace tq::link
