#include "core/formats/save_files.h"

#include <algorithm>
#include <chrono>

#include <sys/stat.h>
#include <filesystem>

#include "core/formats/card_images.h"
#include "core/formats/cbs.h"
#include "core/formats/max.h"
#include "core/formats/pc_file.h"
#include "core/formats/ps1_save_formats.h"
#include "core/formats/psu.h"
#include "core/formats/psv.h"
#include "core/formats/sps.h"

namespace tq::formats {
namespace {

// One row per format: how it is told apart, read and written. A reader, a writer or a stream writer a
// format lacks is null; the first extension is the one written by default.
struct FormatEntry {
  SaveFormat format;
  const char* name;
  bool ps1;
  std::vector<const char*> extensions;
  bool (*recognise)(Bytes head, std::uint64_t file_size);
  FormatResult<LoadedSave> (*read)(Bytes content, const std::string& file_name);
  FormatResult<std::vector<std::uint8_t>> (*write_ps2)(const Ps2Save& save);
  FormatStatus (*write_ps2_to)(Ps2SaveSource& source, ByteSink& sink);
  FormatResult<std::vector<std::uint8_t>> (*write_ps1)(const Ps1Save& save);
};

template <SaveFormat kFormat, typename Save>
FormatResult<LoadedSave> Loaded(FormatResult<Save> result) {
  if (!result) return result.failure();
  return LoadedSave{kFormat, std::move(*result)};
}

// The table in the order the dialogs list the formats.
const std::vector<FormatEntry>& Formats() {
  static const std::vector<FormatEntry> formats = {
      {SaveFormat::Psu, ".psu", false, {".psu", ".psd"},
       [](Bytes head, std::uint64_t) { return psu::Recognise(head); },
       [](Bytes content, const std::string&) { return Loaded<SaveFormat::Psu>(psu::Read(content)); },
       [](const Ps2Save& save) -> FormatResult<std::vector<std::uint8_t>> { return psu::Write(save); },
       nullptr, nullptr},
      {SaveFormat::Max, ".max", false, {".max", ".pws"},
       [](Bytes head, std::uint64_t) { return max::Recognise(head); },
       [](Bytes content, const std::string&) { return Loaded<SaveFormat::Max>(max::Read(content)); },
       [](const Ps2Save& save) -> FormatResult<std::vector<std::uint8_t>> { return max::Write(save); },
       &max::WriteTo, nullptr},
      {SaveFormat::Cbs, ".cbs", false, {".cbs"},
       [](Bytes head, std::uint64_t) { return cbs::Recognise(head); },
       [](Bytes content, const std::string&) { return Loaded<SaveFormat::Cbs>(cbs::Read(content)); },
       [](const Ps2Save& save) -> FormatResult<std::vector<std::uint8_t>> { return cbs::Write(save); },
       &cbs::WriteTo, nullptr},
      {SaveFormat::Sps, ".sps/.xps", false, {".sps", ".xps"},
       [](Bytes head, std::uint64_t) { return sps::Recognise(head); },
       [](Bytes content, const std::string&) { return Loaded<SaveFormat::Sps>(sps::Read(content)); },
       [](const Ps2Save& save) -> FormatResult<std::vector<std::uint8_t>> { return sps::Write(save); },
       &sps::WriteTo, nullptr},
      // A ".psv" holds a PS2 or a PS1 save: its header says which.
      {SaveFormat::Psv, ".psv", false, {".psv"},
       [](Bytes head, std::uint64_t) { return psv::Recognise(head); },
       [](Bytes content, const std::string&) {
         if (psv::Recognise(content) && psv::KindOf(content) == psv::Kind::Ps1) {
           return Loaded<SaveFormat::Psv>(psv::ReadPs1(content));
         }
         return Loaded<SaveFormat::Psv>(psv::ReadPs2(content));
       },
       [](const Ps2Save& save) -> FormatResult<std::vector<std::uint8_t>> { return psv::WritePs2(save); },
       &psv::WritePs2To,
       [](const Ps1Save& save) -> FormatResult<std::vector<std::uint8_t>> { return psv::WritePs1(save); }},
      {SaveFormat::Ps1File, ".ps1/.mcs", true, {".ps1", ".mcs"},
       [](Bytes head, std::uint64_t) { return mcs::Recognise(head); },
       [](Bytes content, const std::string&) { return Loaded<SaveFormat::Ps1File>(mcs::Read(content)); },
       nullptr, nullptr,
       [](const Ps1Save& save) -> FormatResult<std::vector<std::uint8_t>> { return mcs::Write(save); }},
      {SaveFormat::Ps1Header54, "54-byte-header PS1 save", true, {".mcb", ".mcx", ".pda", ".psx"},
       [](Bytes head, std::uint64_t) { return ps1_header54::Recognise(head); },
       [](Bytes content, const std::string&) { return Loaded<SaveFormat::Ps1Header54>(ps1_header54::Read(content)); },
       nullptr, nullptr,
       [](const Ps1Save& save) -> FormatResult<std::vector<std::uint8_t>> { return ps1_header54::Write(save); }},
      // Raw PS1 saves carry no header: their size tells them, their file name names them.
      {SaveFormat::RawPs1, "raw PS1 save", true, {".srm", ".bin", ""},
       &raw_ps1_save::Recognise,
       [](Bytes content, const std::string& file_name) {
         return Loaded<SaveFormat::RawPs1>(raw_ps1_save::Read(content, file_name));
       },
       nullptr, nullptr,
       [](const Ps1Save& save) -> FormatResult<std::vector<std::uint8_t>> { return raw_ps1_save::Write(save); }},
  };
  return formats;
}

// The order the content tests run in: the formats with a magic of their own first, the ".psu", whose
// test is the weakest (a directory entry), last.
constexpr SaveFormat kRecognitionOrder[] = {SaveFormat::Max, SaveFormat::Cbs, SaveFormat::Sps,
                                            SaveFormat::Psv, SaveFormat::Ps1File, SaveFormat::Ps1Header54,
                                            SaveFormat::RawPs1, SaveFormat::Psu};

const FormatEntry& EntryOf(SaveFormat format) {
  const auto& formats = Formats();
  return *std::find_if(formats.begin(), formats.end(), [format](const FormatEntry& entry) { return entry.format == format; });
}

bool HasExtension(const FormatEntry& entry, const std::string& extension) {
  return std::any_of(entry.extensions.begin(), entry.extensions.end(),
                     [&](const char* known) { return extension == known; });
}

// The entry `file_name`'s extension names that has the writer `has`; null when none has.
template <typename Has>
const FormatEntry* WriterFor(const std::string& file_name, Has has) {
  const std::string extension = LowerExtension(file_name);
  for (const auto& entry : Formats()) {
    if (has(entry) && HasExtension(entry, extension)) return &entry;
  }
  return nullptr;
}

// ".psu, .psd, ..." of the entries with the writer `has`, for messages; "none" for the empty
// extension.
template <typename Has>
std::string ExtensionList(Has has) {
  std::string list;
  for (const auto& entry : Formats()) {
    if (!has(entry)) continue;
    for (const char* extension : entry.extensions) {
      if (!list.empty()) list += ", ";
      list += *extension == '\0' ? "none" : extension;
    }
  }
  return list;
}

std::string Patterns(bool ps1) {
  std::string patterns;
  for (const auto& entry : Formats()) {
    if (entry.ps1 != ps1 && entry.format != SaveFormat::Psv) continue;
    for (const char* extension : entry.extensions) {
      if (*extension == '\0') continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += std::string("*") + extension;
    }
  }
  return patterns;
}

}  // namespace

TimeOfDay JapanTimeOfDay(std::chrono::system_clock::time_point utc) {
  using namespace std::chrono;
  const auto japan = floor<seconds>(utc) + hours(9);
  const auto day = floor<days>(japan);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(japan - day);
  const int year = static_cast<int>(date.year());
  return TimeOfDay{0,
                   static_cast<std::uint8_t>(time.seconds().count()),
                   static_cast<std::uint8_t>(time.minutes().count()),
                   static_cast<std::uint8_t>(time.hours().count()),
                   static_cast<std::uint8_t>(static_cast<unsigned>(date.day())),
                   static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
                   static_cast<std::uint8_t>(year),
                   static_cast<std::uint8_t>(year >> 8)};
}

bool IsUndated(const TimeOfDay& stamp) {
  return std::all_of(stamp.begin(), stamp.end(), [](std::uint8_t b) { return b == 0; });
}

void StampUndated(Ps2File& file, const TimeOfDay& stamp) {
  if (IsUndated(file.created)) file.created = stamp;
  if (IsUndated(file.modified)) file.modified = stamp;
}

void StampUndated(Ps2Save& save, const TimeOfDay& stamp) {
  if (IsUndated(save.created)) save.created = stamp;
  if (IsUndated(save.modified)) save.modified = stamp;
  for (Ps2File& file : save.files) StampUndated(file, stamp);
}

std::optional<TimeOfDay> FileTimeOfDay(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return JapanTimeOfDay(std::chrono::system_clock::from_time_t(status.st_mtime));
}

std::vector<SaveFormatInfo> KnownSaveFormats() {
  std::vector<SaveFormatInfo> known;
  for (const auto& entry : Formats()) {
    known.push_back({entry.format, entry.name, entry.ps1, entry.extensions, entry.write_ps2 != nullptr,
                     entry.write_ps2_to != nullptr, entry.write_ps1 != nullptr});
  }
  return known;
}

const char* FormatName(SaveFormat format) {
  for (const auto& entry : Formats()) {
    if (entry.format == format) return entry.name;
  }
  return "save file";
}

std::optional<SaveFormat> RecogniseSave(Bytes content, const std::string& file_name) {
  return RecogniseSaveHead(content.first(std::min(content.size(), kSaveHeadBytes)), content.size(), file_name);
}

std::optional<SaveFormat> RecogniseSaveHead(Bytes head, std::uint64_t file_size, const std::string& file_name) {
  for (const SaveFormat format : kRecognitionOrder) {
    if (EntryOf(format).recognise(head, file_size)) return format;
  }
  const std::string extension = LowerExtension(file_name);
  for (const auto& entry : Formats()) {
    if (!extension.empty() && HasExtension(entry, extension)) return entry.format;
  }
  return std::nullopt;
}

FormatResult<LoadedSave> ReadSave(Bytes content, const std::string& file_name) {
  const auto format = RecogniseSave(content, file_name);
  if (!format) {
    if (RecogniseCardImage(content)) {
      return Fail(FormatError::Unrecognised, "\"" + file_name + "\" is a whole PS1 card image, not a single save.");
    }
    return Fail(FormatError::Unrecognised, "\"" + file_name + "\" is no save file this program reads (" +
                                               Ps2SavePatterns() + " " + Ps1SavePatterns() + ").");
  }
  return EntryOf(*format).read(content, file_name);
}

FormatResult<LoadedSave> ReadSaveFile(const std::string& path) {
  auto content = ReadWholeFile(path);
  if (!content) return content.failure();
  auto save = ReadSave(*content, std::filesystem::path(path).filename().string());
  if (!save) return Fail(save.code(), "\"" + path + "\": " + save.message());
  // Entries without time stamps get the file's own time, as the console would stamp it (Japan time),
  // as they do when the save goes to the card; a ".psu" goes there as it is.
  if (auto* ps2 = std::get_if<Ps2Save>(&save->save); ps2 != nullptr && save->format != SaveFormat::Psu) {
    if (const auto stamp = FileTimeOfDay(path)) StampUndated(*ps2, *stamp);
  }
  return save;
}

FormatResult<std::vector<std::uint8_t>> WritePs2Save(const Ps2Save& save, const std::string& file_name) {
  const auto writes = [](const FormatEntry& entry) { return entry.write_ps2 != nullptr; };
  if (const FormatEntry* entry = WriterFor(file_name, writes)) return entry->write_ps2(save);
  return Fail(FormatError::Unsupported, "A PS2 save cannot be written as \"" + file_name +
                                            "\": its extension names no PS2 save format this program writes (" +
                                            ExtensionList(writes) + ").");
}

FormatStatus WritePs2SaveTo(Ps2SaveSource& source, const std::string& file_name, ByteSink& sink) {
  const auto streams = [](const FormatEntry& entry) { return entry.write_ps2_to != nullptr; };
  if (const FormatEntry* entry = WriterFor(file_name, streams)) return entry->write_ps2_to(source, sink);
  return Fail(FormatError::Unsupported, "A PS2 save cannot be converted to \"" + file_name +
                                            "\": its extension names no other tool's format this program writes (" +
                                            ExtensionList(streams) + ").");
}

FormatResult<std::vector<std::uint8_t>> WritePs1Save(const Ps1Save& save, const std::string& file_name) {
  const auto writes = [](const FormatEntry& entry) { return entry.write_ps1 != nullptr; };
  if (const FormatEntry* entry = WriterFor(file_name, writes)) return entry->write_ps1(save);
  return Fail(FormatError::Unsupported, "A PS1 save cannot be written as \"" + file_name +
                                            "\": its extension names no PS1 save format this program writes (" +
                                            ExtensionList(writes) + ").");
}

FormatStatus WritePs2SaveFile(const Ps2Save& save, const std::string& path) {
  auto bytes = WritePs2Save(save, std::filesystem::path(path).filename().string());
  if (!bytes) return bytes.failure();
  return WriteFileAtomically(path, *bytes);
}

FormatStatus WritePs1SaveFile(const Ps1Save& save, const std::string& path) {
  auto bytes = WritePs1Save(save, std::filesystem::path(path).filename().string());
  if (!bytes) return bytes.failure();
  return WriteFileAtomically(path, *bytes);
}

std::string Ps2SavePatterns() { return Patterns(false); }
std::string Ps1SavePatterns() { return Patterns(true); }

}  // namespace tq::formats
