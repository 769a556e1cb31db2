#pragma once
// The saver operations on a PS1 card: LOAD_SAVER, BACKUP, DELETE and EDIT with its write-back. PS1
// changes reach the card frame by frame at once, so every flow that changed the card catalogues it
// again. Each flow talks to the user through the session's dialogs and returns how it ended; front
// ends run them through the session's buttons.

#include <string>

#include "core/saves/flow_outcome.h"
#include "core/saves/saver_session.h"

namespace tq::saves {

// LOAD_SAVER: creates a saver from a ".ps1" file; a saver of the same name is replaced after a Yes,
// and only once the new one is known to fit.
FlowOutcome Ps1LoadSaver(SaverSession& session);
// BACKUP: writes the chosen saver to a ".ps1" file.
FlowOutcome Ps1Backup(SaverSession& session);
// DELETE: marks the chosen saver's blocks deleted after a Yes.
FlowOutcome Ps1Delete(SaverSession& session);
// EDIT: hands a ".ps1" copy of the chosen saver to the hex editor and writes a saved copy back.
FlowOutcome Ps1Edit(SaverSession& session);
// The write-back of an edited ".ps1" file at `path`: the saver of its name is replaced without a
// question, once the edited one is known to fit.
FlowOutcome Ps1WriteBack(SaverSession& session, const std::string& path);

}  // namespace tq::saves
