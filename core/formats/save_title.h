#pragma once
// The ASCII title some formats store beside a PS2 save (".max", ".cbs", ".sps"): the two title lines
// of the save's icon.sys with full-width letters, digits and signs turned into ASCII.

#include <string>

#include "core/common/bytes.h"
#include "core/formats/save_model.h"

namespace tq::formats {

// Shift-JIS `text` up to its first zero byte, full-width ASCII look-alikes turned into ASCII and
// other characters left out.
std::string AsciiFromShiftJis(Bytes text);
// Line 1, then line 2 after a space when line 1 does not end in one; empty without an icon.sys.
std::string AsciiTitleOf(const Ps2Save& save);

}  // namespace tq::formats
