#pragma once
// "check card" in the main window: the file-system check of the card whose saves are shown, with
// the repair it offers (card_check_run.h). What was found comes in one message; when the card itself
// says how to mend it, the user is asked first, and the saves are listed again after a repair.

#include "core/saves/flow_outcome.h"
#include "core/saves/saver_session.h"

namespace tq::saves {

FlowOutcome CheckChosenCard(SaverSession& session);

}  // namespace tq::saves
