#pragma once
// A PS2 save file of another tool's format (".max", ".cbs", ".sps", ".psv") converted for the card as
// a stream: its files go one piece at a time into an unnamed scratch file in the ".psu" layout, which
// the card then reads like any ".psu". A save as large as the card is never held in memory, and every check the format's
// reader makes is made before the file is handed on.

#include <cstdint>
#include <string>

#include "core/formats/format_error.h"
#include "core/formats/save_files.h"
#include "core/saves/psu_source.h"

namespace tq::saves {

struct ConvertedPsu {
  std::string name;  // the save's name
  PsuSource psu;     // owns the scratch file
};

// Converts the PS2 save in `path`, of `format`. The scratch file lies in the system's folder for
// temporary files without a name there (unnamed_files.h), and is gone again when the conversion fails
// or the returned source goes, or the process is killed.
formats::FormatResult<ConvertedPsu> ConvertToTemporaryPsu(const std::string& path, formats::SaveFormat format);

}  // namespace tq::saves
