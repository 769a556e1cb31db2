#pragma once
// A PS2 save file of another tool's format (".max", ".cbs", ".sps", ".psv") converted for the card as
// a stream: its files go one piece at a time into a temporary ".psu" file, which the card then reads
// like any ".psu". A save as large as the card is never held in memory, and every check the format's
// reader makes is made before the file is handed on.

#include <cstdint>
#include <string>

#include "core/formats/format_error.h"
#include "core/formats/save_files.h"
#include "core/saves/psu_source.h"

namespace tq::saves {

struct ConvertedPsu {
  std::string name;  // the save's name
  PsuSource psu;     // owns the temporary file
};

// Converts the PS2 save in `path`, of `format`. The temporary file lies in the system's folder for
// them and is gone again when the conversion fails or the returned source goes.
formats::FormatResult<ConvertedPsu> ConvertToTemporaryPsu(const std::string& path, formats::SaveFormat format);

}  // namespace tq::saves
