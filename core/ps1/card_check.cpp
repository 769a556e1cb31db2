#include "core/ps1/card_check.h"

#include "core/ps1/card_service_texts.h"

namespace tq::ps1 {

bool CheckCard(link::TCardAccess& access, const TNotifyEvent& OnLinkSysbusy) {
  if (!access.Com || !access.Com->LinkReady()) {
    Fire(OnLinkSysbusy);
    return false;
  }
  return access.OpenCard();
}

CardServiceStatus Ps1CardCheck::status() const {
  if (ready()) return {};
  return Fail(CardServiceError::NotPs1Card, std::string(text::kInsertPs1Card));
}

Ps1CardCheck CheckPs1Card(link::TCardAccess& access, const TNotifyEvent& OnLinkSysbusy) {
  if (access.CardKind != static_cast<std::uint8_t>(link::CardKindCode::CardPort)) {
    return {Ps1CheckOutcome::NotCardPort, "the SmartMedia slot is selected, not the card port"};
  }
  if (!access.Com || !access.Com->LinkReady()) {
    // Nothing was asked, so an earlier answer must not pass for a PS1 card now.
    Fire(OnLinkSysbusy);
    return {Ps1CheckOutcome::NoPs1Card, "the card adapter is busy"};
  }
  if (access.OpenCard()) return {Ps1CheckOutcome::Ps2CardThere, "the card port holds a PS2 card"};
  if (!access.IsPS1) return {Ps1CheckOutcome::NoPs1Card, access.LastOpenProblem()};
  return {Ps1CheckOutcome::Ready, {}};
}

}  // namespace tq::ps1
