#pragma once
// The whole-card image buttons of PS2 cards and SmartMedia cards, beside the PS1 ones: "read card"
// copies every page of the card into a ".ps2" image (528-byte records with the ECC, as emulators
// load them) or a ".bin" image (512-byte pages), "write card" replaces everything on the card with
// such an image after checking that it fits, correcting what the ECC of the pages its file system
// uses can correct (and asking about what it cannot), and asking. Front ends run them through the
// session's ReadCardImage and WriteCardImage.

#include "core/cardimage/card_write.h"
#include "core/saves/flow_outcome.h"
#include "core/saves/saver_session.h"

namespace tq::saves {

FlowOutcome ReadWholeCardToImage(SaverSession& session);
// The savers on screen are rebuilt from a fresh scan afterwards.
FlowOutcome WriteWholeCardFromImage(SaverSession& session, const cardimage::ImageWriteOptions& options);

}  // namespace tq::saves
