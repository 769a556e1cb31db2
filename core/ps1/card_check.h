#pragma once
// Making sure the right medium is there before a card service runs.

#include <cstdint>
#include <string>

#include "core/common/events.h"
#include "core/link/card_access.h"
#include "core/ps1/card_service_error.h"

namespace tq::ps1 {

enum class Ps1CheckOutcome : std::uint8_t {
  Ready,         // a PS1 card answered in the card port
  NotCardPort,   // the SmartMedia slot is selected
  Ps2CardThere,  // a PS2 card answered instead
  NoPs1Card,     // nothing usable answered
};

// The start of both whole-card PS1 transfers. Each failing outcome is told "Please insert PS1 Card.";
// when nothing answered the flow beeps first and identifies the adapter afterwards.
struct Ps1CardCheck {
  Ps1CheckOutcome outcome = Ps1CheckOutcome::NoPs1Card;
  std::string detail;  // why, for front ends that show more than the message

  bool ready() const { return outcome == Ps1CheckOutcome::Ready; }
  bool beepFirst() const { return outcome == Ps1CheckOutcome::NoPs1Card; }
  bool identifyAfter() const { return outcome == Ps1CheckOutcome::NoPs1Card; }
  CardServiceStatus status() const;
};

Ps1CardCheck CheckPs1Card(link::TCardAccess& access, const TNotifyEvent& OnLinkSysbusy);

}  // namespace tq::ps1
