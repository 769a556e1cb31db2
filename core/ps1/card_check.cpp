/*
 * Decides whether a PS1 card answers in the card port before a PS1 service runs. The SmartMedia
 * slot, a busy link, a PS2 card that opens, or any other open failure each give a failing outcome.
 */
#include "core/ps1/card_check.h"

#include "core/ps1/card_service_texts.h"

namespace tq::ps1 {

CardServiceStatus Ps1CardCheck::status() const {
  if (ready()) return {};
  return Fail(CardServiceError::NotPs1Card, std::string(text::kInsertPs1Card));
}

Ps1CardCheck CheckPs1Card(link::TCardAccess& access, const TNotifyEvent& OnLinkSysbusy) {
  if (access.SmartMediaSelected()) {
    return {Ps1CheckOutcome::NotCardPort, "the SmartMedia slot is selected, not the card port"};
  }
  if (!access.LinkReady()) {
    // Nothing was asked, so an earlier answer must not pass for a PS1 card now.
    Fire(OnLinkSysbusy);
    return {Ps1CheckOutcome::NoPs1Card, "the card adapter is busy"};
  }
  auto opened = access.OpenCard();
  if (opened) return {Ps1CheckOutcome::Ps2CardThere, "the card port holds a PS2 card"};
  // A PS1 card shows itself as OpenCard failing with Ps1Card, so only that code reaches Ready.
  if (opened.code() != link::CardError::Ps1Card) return {Ps1CheckOutcome::NoPs1Card, opened.message()};
  return {Ps1CheckOutcome::Ready, {}};
}

}  // namespace tq::ps1
