#pragma once
// The two raw operations of the saver-list panel: the erase button blanks every block of the PS2 card
// or SmartMedia card in use, and "format card" gives a SmartMedia card back to PC use from the template
// of its size. Both leave the card without a PS2 file system, so the session forgets the catalog and
// the savers it held: nothing may be backed up, deleted or edited from a list the card no longer has.

#include "core/ps1/pc_format_dialog.h"
#include "core/saves/ps1_flows_report.h"
#include "core/saves/saver_session.h"

namespace tq::saves {

FlowReport EraseButtonClick(SaverSession& session);

// `type_dialog` is the one SmartMedia type dialog of the program; it keeps its selection between uses.
FlowReport FormatCardButtonClick(SaverSession& session, ps1::TPCformatDlg& type_dialog);

}  // namespace tq::saves
