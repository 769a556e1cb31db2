#pragma once
// The two raw operations of the saver-list panel: the erase button blanks every block of the PS2 card
// or SmartMedia card in use, and "format card" gives a SmartMedia card back to PC use from the template
// of its size. Both leave the card without a PS2 file system, so the session forgets the catalog and
// the savers it held: nothing may be backed up, deleted or edited from a list the card no longer has.
// Front ends run them through the session's Erase and FormatToPc.

#include "core/saves/flow_outcome.h"
#include "core/saves/pc_format_dialog.h"
#include "core/saves/saver_session.h"

namespace tq::saves {

FlowOutcome EraseButtonClick(SaverSession& session);

// `type_dialog` is the one SmartMedia type dialog of the program; it keeps its selection between uses.
FlowOutcome FormatCardButtonClick(SaverSession& session, TPCformatDlg& type_dialog);

}  // namespace tq::saves
