#pragma once
// How a failure of a lower layer ends a flow: refused when the card was not touched because what the
// flow was given cannot be used (a file of the wrong kind, no room, no such saver), cancelled when
// the user stopped it, failed when the card, the adapter or a PC file let the work down.

// Every flow ends through these, so that a stop anywhere (the user's, or Ctrl-C) ends as Cancelled and
// never shows a failure text.

#include "core/cardimage/image_error.h"
#include "core/common/result.h"
#include "core/media/media_error.h"
#include "core/ps1/card_service_error.h"
#include "core/ps2fs/fs_error.h"
#include "core/saves/flow_outcome.h"

namespace tq::saves {

FlowOutcome OutcomeOf(const Failure<ps1::CardServiceError>& failure);
FlowOutcome OutcomeOf(const Failure<media::MediaError>& failure);
FlowOutcome OutcomeOf(const Failure<cardimage::ImageError>& failure);
FlowOutcome OutcomeOf(const Failure<ps2fs::FsError>& failure);

// True when the failure is the user's stop, which no flow reports as a failure.
template <typename Error>
bool IsStop(const Failure<Error>& failure) {
  return OutcomeOf(failure).end == FlowOutcome::End::Cancelled;
}

}  // namespace tq::saves
