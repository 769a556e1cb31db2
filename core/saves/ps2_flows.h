#pragma once
// The saver operations on a PS2 card or a SmartMedia card holding a PS2 card image. Each talks to
// the user through the session's dialogs, leaves the adapter idle when it has used it, and returns
// how it ended. Front ends run them through the session's buttons.

#include "core/saves/flow_outcome.h"

namespace tq::saves {

class SaverSession;

// LOAD_SAVER: creates a saver from a ".psu" / ".psd" file, after asking before it replaces a saver
// of the same name.
FlowOutcome LoadPs2Saver(SaverSession& session);
// BACKUP: writes the chosen saver to a ".psu" file.
FlowOutcome BackupPs2Saver(SaverSession& session);
// DELETE: removes the chosen saver after asking.
FlowOutcome DeletePs2Saver(SaverSession& session);
// EDIT: hands a copy of the chosen saver to the hex editor and writes a saved copy back in its
// place.
FlowOutcome EditPs2Saver(SaverSession& session);

}  // namespace tq::saves
