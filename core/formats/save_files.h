#pragma once
// Every single-save format in one place: which format a file holds (its content first, its extension
// second), the save read from it, and the file a save becomes for a chosen file name.

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/byte_sink.h"
#include "core/formats/format_error.h"
#include "core/formats/ps2_save_source.h"
#include "core/formats/save_model.h"

namespace tq::formats {

enum class SaveFormat { Psu, Max, Cbs, Sps, Psv, Ps1File, Ps1Header54, RawPs1 };

struct LoadedSave {
  SaveFormat format = SaveFormat::Psu;
  std::variant<Ps2Save, Ps1Save> save;
  bool IsPs1() const { return std::holds_alternative<Ps1Save>(save); }
  const Ps2Save& ps2() const { return std::get<Ps2Save>(save); }
  const Ps1Save& ps1() const { return std::get<Ps1Save>(save); }
};

const char* FormatName(SaveFormat format);

// What the format table holds of one format: its extensions (the first written by default; "" is a
// file without one) and which writers it has.
struct SaveFormatInfo {
  SaveFormat format;
  const char* name;
  bool ps1;
  std::vector<const char*> extensions;
  bool writes_ps2;
  bool streams_ps2;  // written from a save read in pieces (WritePs2SaveTo)
  bool writes_ps1;
};
std::vector<SaveFormatInfo> KnownSaveFormats();

// The format of `content`, or of `file_name`'s extension when no content test matched.
std::optional<SaveFormat> RecogniseSave(Bytes content, const std::string& file_name);
// The most of a file's first bytes the content tests look at: the three 512-byte entries a ".psu"
// starts with.
inline constexpr std::size_t kSaveHeadBytes = 1536;
// The same for a file known by its first kSaveHeadBytes bytes (all of a shorter file) and its size,
// so a file need not be loaded to be told apart.
std::optional<SaveFormat> RecogniseSaveHead(Bytes head, std::uint64_t file_size, const std::string& file_name);
// Reads the save in `content`; `file_name` names raw PS1 saves and breaks ties by extension.
FormatResult<LoadedSave> ReadSave(Bytes content, const std::string& file_name);
FormatResult<LoadedSave> ReadSaveFile(const std::string& path);

// The bytes of a file named `file_name` holding the save, in the format its extension names.
FormatResult<std::vector<std::uint8_t>> WritePs2Save(const Ps2Save& save, const std::string& file_name);
FormatResult<std::vector<std::uint8_t>> WritePs1Save(const Ps1Save& save, const std::string& file_name);

// The same written to the PC file, complete or not at all.
FormatStatus WritePs2SaveFile(const Ps2Save& save, const std::string& path);
// A save read in pieces written to `sink` in the other tool's format `file_name`'s extension names
// (.max, .pws, .cbs, .sps, .xps, .psv), without holding its data whole.
FormatStatus WritePs2SaveTo(Ps2SaveSource& source, const std::string& file_name, ByteSink& sink);
FormatStatus WritePs1SaveFile(const Ps1Save& save, const std::string& path);

// The time of day the console would stamp at `utc`: Japan time, UTC + 9 hours.
TimeOfDay JapanTimeOfDay(std::chrono::system_clock::time_point utc);

// A stamp of all zero bytes (day and month 0) is none: the save was made without time stamps (".max"
// carries none; some tools write ".cbs" entries without them).
bool IsUndated(const TimeOfDay& stamp);
// Gives each undated stamp `stamp`, as the console stamps what it writes.
void StampUndated(Ps2File& file, const TimeOfDay& stamp);
void StampUndated(Ps2Save& save, const TimeOfDay& stamp);
// The PC file's modification time as the console would stamp it; nothing when it cannot be read.
std::optional<TimeOfDay> FileTimeOfDay(const std::string& path);

// Extensions the readers know, for file dialogs ("*.psu *.max ...").
std::string Ps2SavePatterns();
std::string Ps1SavePatterns();

}  // namespace tq::formats
