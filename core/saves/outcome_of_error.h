#pragma once
// How a failure of a lower layer ends a flow: refused when the card was not touched because what the
// flow was given cannot be used (a file of the wrong kind, no room, no such saver), cancelled when
// the user stopped it, failed when the card, the adapter or a PC file let the work down.

#include "core/common/result.h"
#include "core/media/media_error.h"
#include "core/ps1/card_service_error.h"
#include "core/saves/flow_outcome.h"

namespace tq::saves {

FlowOutcome OutcomeOf(const Failure<ps1::CardServiceError>& failure);
FlowOutcome OutcomeOf(const Failure<media::MediaError>& failure);

}  // namespace tq::saves
