#pragma once
// File names on the PC for saves named on a card. A save's name comes from the card (a PS2 directory
// name, a PS1 directory frame's file name) and may hold characters no PC file system takes, or name
// a device on one of them; the batch backup turns each into a name every one of them accepts.

#include <string>
#include <string_view>
#include <vector>

namespace tq::saves {

// `name` with every character a PC file system refuses (control characters, / \ : * ? " < > |)
// replaced by "_", trailing dots and spaces dropped, a device name ("CON", "LPT1", ...) prefixed with
// "_", and "_" for a name that is left empty. At most 200 bytes.
std::string SafeFileName(std::string_view name);

// SafeFileName of each name, made distinct where case is not told apart: a later name that would
// repeat an earlier one gets " (2)", " (3)", ... before its extension-less end.
std::vector<std::string> DistinctSafeFileNames(const std::vector<std::string>& names);

}  // namespace tq::saves
