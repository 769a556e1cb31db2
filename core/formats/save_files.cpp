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

struct FormatEntry {
  SaveFormat format;
  const char* name;
  bool ps1;
  std::vector<const char*> extensions;  // the first is the one written by default
};

const std::vector<FormatEntry>& Formats() {
  static const std::vector<FormatEntry> formats = {
      {SaveFormat::Psu, ".psu", false, {".psu", ".psd"}},
      {SaveFormat::Max, ".max", false, {".max", ".pws"}},
      {SaveFormat::Cbs, ".cbs", false, {".cbs"}},
      {SaveFormat::Sps, ".sps/.xps", false, {".sps", ".xps"}},
      {SaveFormat::Psv, ".psv", false, {".psv"}},
      {SaveFormat::Ps1File, ".ps1/.mcs", true, {".ps1", ".mcs"}},
      {SaveFormat::Ps1Header54, "54-byte-header PS1 save", true, {".mcb", ".mcx", ".pda", ".psx"}},
      {SaveFormat::RawPs1, "raw PS1 save", true, {".srm", ".bin", ""}},
  };
  return formats;
}

bool HasExtension(const FormatEntry& entry, const std::string& extension) {
  return std::any_of(entry.extensions.begin(), entry.extensions.end(),
                     [&](const char* known) { return extension == known; });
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
  if (max::Recognise(head)) return SaveFormat::Max;
  if (cbs::Recognise(head)) return SaveFormat::Cbs;
  if (sps::Recognise(head)) return SaveFormat::Sps;
  if (psv::Recognise(head)) return SaveFormat::Psv;
  if (mcs::Recognise(head)) return SaveFormat::Ps1File;
  if (ps1_header54::Recognise(head)) return SaveFormat::Ps1Header54;
  if (raw_ps1_save::Recognise(head, file_size)) return SaveFormat::RawPs1;
  if (psu::Recognise(head)) return SaveFormat::Psu;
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
  auto loaded = [&](auto result) -> FormatResult<LoadedSave> {
    if (!result) return result.failure();
    return LoadedSave{*format, std::move(*result)};
  };
  switch (*format) {
    case SaveFormat::Psu: return loaded(psu::Read(content));
    case SaveFormat::Psv:
      if (psv::Recognise(content) && psv::KindOf(content) == psv::Kind::Ps1) return loaded(psv::ReadPs1(content));
      return loaded(psv::ReadPs2(content));
    case SaveFormat::Ps1File: return loaded(mcs::Read(content));
    case SaveFormat::Ps1Header54: return loaded(ps1_header54::Read(content));
    case SaveFormat::RawPs1: return loaded(raw_ps1_save::Read(content, file_name));
    case SaveFormat::Max: return loaded(max::Read(content));
    case SaveFormat::Cbs: return loaded(cbs::Read(content));
    case SaveFormat::Sps: return loaded(sps::Read(content));
  }
  return Fail(FormatError::Unsupported, std::string("Reading ") + FormatName(*format) + " files is not supported.");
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
  const std::string extension = LowerExtension(file_name);
  if (extension == ".psu" || extension == ".psd") return psu::Write(save);
  if (extension == ".psv") return psv::WritePs2(save);
  if (extension == ".max" || extension == ".pws") return max::Write(save);
  if (extension == ".cbs") return cbs::Write(save);
  if (extension == ".sps" || extension == ".xps") return sps::Write(save);
  return Fail(FormatError::Unsupported, "A PS2 save cannot be written as \"" + file_name +
                                            "\": its extension names no PS2 save format this program writes "
                                            "(.psu, .psd, .max, .pws, .cbs, .sps, .xps, .psv).");
}

FormatStatus WritePs2SaveTo(Ps2SaveSource& source, const std::string& file_name, ByteSink& sink) {
  const std::string extension = LowerExtension(file_name);
  if (extension == ".psv") return psv::WritePs2To(source, sink);
  if (extension == ".max" || extension == ".pws") return max::WriteTo(source, sink);
  if (extension == ".cbs") return cbs::WriteTo(source, sink);
  if (extension == ".sps" || extension == ".xps") return sps::WriteTo(source, sink);
  return Fail(FormatError::Unsupported, "A PS2 save cannot be converted to \"" + file_name +
                                            "\": its extension names no other tool's format this program writes "
                                            "(.max, .pws, .cbs, .sps, .xps, .psv).");
}

FormatResult<std::vector<std::uint8_t>> WritePs1Save(const Ps1Save& save, const std::string& file_name) {
  const std::string extension = LowerExtension(file_name);
  if (extension == ".ps1" || extension == ".mcs") return mcs::Write(save);
  if (extension == ".psv") return psv::WritePs1(save);
  if (extension == ".srm" || extension == ".bin" || extension.empty()) return raw_ps1_save::Write(save);
  for (const char* header54 : {".mcb", ".mcx", ".pda", ".psx"}) {
    if (extension == header54) return ps1_header54::Write(save);
  }
  return Fail(FormatError::Unsupported, "A PS1 save cannot be written as \"" + file_name +
                                            "\": its extension names no PS1 save format this program writes "
                                            "(.ps1, .mcs, .psv, .srm, .bin, none, .mcb, .mcx, .pda, .psx).");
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
