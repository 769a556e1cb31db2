#include "core/media/undo_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace tq::media {
namespace {

// Version 02 keeps word checksums of the units; 01, written by earlier builds, byte checksums.
constexpr std::array<std::uint8_t, 8> kMagic = {'T', 'Q', 'U', 'N', 'D', 'O', '0', '2'};
constexpr std::array<std::uint8_t, 8> kMagicByteChecksums = {'T', 'Q', 'U', 'N', 'D', 'O', '0', '1'};
// No card has more units than this, nor pages this large: a header beyond them is damaged.
constexpr std::uint32_t kMostUnits = 1u << 16;
constexpr std::uint32_t kLargestUnitBytes = 64 * 512;

template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

Failure<UndoFileError> Damaged(const std::string& path, const std::string& why) {
  return Fail(UndoFileError::Damaged, "the undo file '" + path + "' is damaged (" + why + "); it cannot be used");
}

}  // namespace

std::string UndoFilePath(const std::string& work_folder) { return work_folder + kUndoFileName; }

UndoFileStatus SaveUndoFile(const std::string& path, const link::WriteRecord& record,
                            const UnitBeforeReader& read_before) {
  UndoFileHeader header{};
  header.magic = record.checksum == link::UnitChecksumKind::Bytes ? kMagicByteChecksums : kMagic;
  header.medium = static_cast<std::uint8_t>(record.card.medium);
  header.units = record.card.units;
  header.pages_per_unit = record.card.pages_per_unit;
  header.page_bytes = record.card.page_bytes;
  header.kept_units = static_cast<std::uint32_t>(record.units.size());
  header.command_bytes = static_cast<std::uint32_t>(record.command.size());

  const std::string temporary = path + ".new";
  const auto failed = [&](const std::string& why) -> UndoFileStatus {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return Fail(UndoFileError::FileIo, "the undo file '" + path + "' could not be written" + why);
  };
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> out;
    Append(out, header);
    out.insert(out.end(), record.command.begin(), record.command.end());
    std::vector<std::uint8_t> before(record.card.UnitBytes());
    for (std::size_t i = 0; i < record.units.size() && file; ++i) {
      const link::JournalUnit& unit = record.units[i];
      if (!read_before(i, before)) return failed(" (the blocks' previous contents could not be read back)");
      UndoUnitHeader unit_header{};
      unit_header.number = unit.number;
      unit_header.after_checksum_low = static_cast<std::uint32_t>(unit.after_checksum);
      unit_header.after_checksum_high = static_cast<std::uint32_t>(unit.after_checksum >> 32);
      Append(out, unit_header);
      out.insert(out.end(), before.begin(), before.end());
      file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.flush();
    if (!file) return failed("");
  }
  // The file this one replaces describes a write that this one supersedes, and a failure removes it
  // anyway; removing it first spares the file system's flush of a rename over an existing file.
  std::error_code error;
  std::filesystem::remove(path, error);
  std::filesystem::rename(temporary, path, error);
  if (error) return failed("");
  return {};
}

Result<UndoFileReader, UndoFileError> UndoFileReader::Open(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    return Fail(UndoFileError::Missing, "there is no write to undo: no command has changed a card since the last "
                                        "undo, erase, format or image write");
  }
  const auto cannot_read = [&] { return Fail(UndoFileError::FileIo, "the undo file '" + path + "' cannot be read"); };
  const std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return cannot_read();
  UndoFileReader reader;
  reader.path_ = path;
  reader.file_.open(path, std::ios::binary);
  if (!reader.file_) return cannot_read();
  const auto read_at = [&](std::uint64_t at, void* into, std::size_t bytes) {
    reader.file_.seekg(static_cast<std::streamoff>(at));
    reader.file_.read(static_cast<char*>(into), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(reader.file_);
  };

  UndoFileHeader header;
  if (size < sizeof header) return Damaged(path, "too short");
  if (!read_at(0, &header, sizeof header)) return cannot_read();
  if (header.magic != kMagic && header.magic != kMagicByteChecksums) return Damaged(path, "not an undo file");
  link::WriteRecord& record = reader.record_;
  record.checksum = header.magic == kMagic ? link::UnitChecksumKind::Words : link::UnitChecksumKind::Bytes;
  record.card = link::JournalCard{static_cast<link::JournalMedium>(header.medium), header.units, header.pages_per_unit,
                                  header.page_bytes};
  const std::uint64_t unit_bytes = record.card.UnitBytes();
  if (header.medium < 1 || header.medium > 3 || header.units == 0 || header.units > kMostUnits || unit_bytes == 0 ||
      unit_bytes > kLargestUnitBytes || header.kept_units > header.units) {
    return Damaged(path, "its card description is impossible");
  }
  // Every part has a fixed length, so the file's length says whether it is whole.
  const std::uint64_t units_at = sizeof header + std::uint64_t{header.command_bytes};
  const std::uint64_t whole = units_at + std::uint64_t{header.kept_units} * (sizeof(UndoUnitHeader) + unit_bytes);
  if (size < whole) return Damaged(path, "cut short");
  if (size > whole) return Damaged(path, "bytes after the last unit");

  record.command.resize(header.command_bytes);
  if (!read_at(sizeof header, record.command.data(), record.command.size())) return cannot_read();
  std::uint64_t at = units_at;
  for (std::uint32_t i = 0; i < header.kept_units; ++i) {
    UndoUnitHeader unit_header;
    if (!read_at(at, &unit_header, sizeof unit_header)) return cannot_read();
    link::JournalUnit unit;
    unit.number = unit_header.number;
    if (unit.number >= header.units) return Damaged(path, "a unit lies outside the card");
    unit.after_checksum = std::uint64_t{unit_header.after_checksum_high} << 32 | unit_header.after_checksum_low;
    record.units.push_back(std::move(unit));
    reader.before_offsets_.push_back(at + sizeof unit_header);
    at += sizeof unit_header + unit_bytes;
  }
  return reader;
}

UndoFileStatus UndoFileReader::ReadBefore(std::size_t index, std::span<std::uint8_t> out) {
  if (index >= before_offsets_.size() || out.size() != record_.card.UnitBytes()) {
    return Fail(UndoFileError::FileIo, "the undo file '" + path_ + "' has no unit " + std::to_string(index));
  }
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(before_offsets_[index]));
  file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file_) return Fail(UndoFileError::FileIo, "the undo file '" + path_ + "' cannot be read");
  return {};
}

}  // namespace tq::media
