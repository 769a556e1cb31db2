#pragma once
// Which image file the card-reading and card-writing buttons use: the chosen name gets the extension
// of the filter selected in the file dialog, and the forced name's extension picks the transfer.

#include <cstdint>
#include <string>

#include "core/ps1/ps1_image.h"

namespace tq::ps1 {

// The file dialogs' filters, numbered as the dialogs number them.
enum class Ps1ImageFilter : std::uint8_t { Mem = 1, Pss = 2 };

// The chosen folder + the chosen file name with its extension replaced by ".MEM" or ".PSS".
std::string ForceImageName(const std::string& chosen_path, Ps1ImageFilter filter);

// ".mem" when the upper-cased extension contains "MEM", otherwise ".pss".
Ps1ImageKind ImageKindOf(const std::string& path);

}  // namespace tq::ps1
