#pragma once
// The events the PS1 card raises; an unset handler is skipped. Its progress goes to a Progress
// (TPs1Card::SetProgress).

#include "core/common/events.h"
#include "core/ps1/ps1_directory.h"

namespace tq::ps1 {

struct TCardServiceEvents {
  TPS1NodeIPEvent OnPS1MainNode;  // the card itself, after a PS1 scan (index 15)
  TPS1NodeIPEvent OnPS1rootNode;  // each slot 0 to 14, after a PS1 scan
  TNotifyEvent OnLinkSysbusy;     // the link was busy, so nothing was sent
};

}  // namespace tq::ps1
