#include "core/media/undo_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>

#include "core/formats/own_file_names.h"

namespace tq::media {
namespace fs = std::filesystem;
namespace {

// The temporary name earlier builds wrote the undo file under, the same for every run.
constexpr const char* kEarlierBuildsTemporary = "last-write.undo.new";

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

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

std::string UndoFilePath(const std::string& work_folder, const std::string& card_file) {
  if (card_file.empty()) return work_folder + kUndoFileName;
  // Named by the card file's absolute path: an undo never reaches another card than the one it was
  // made on, and each card file keeps its own.
  std::error_code error;
  fs::path absolute = fs::weakly_canonical(fs::absolute(card_file, error), error);
  if (error) absolute = card_file;
  const std::string text = absolute.string();
  const std::uint64_t hash = link::UnitChecksum(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      link::UnitChecksumKind::Bytes);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return work_folder + "last-write-" + hex + ".undo";
}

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

  const fs::path target(path);
  const std::string temporary = (target.parent_path() / formats::OwnFileName(target.filename().string())).string();
  const auto failed = [&](const std::string& why) -> UndoFileStatus {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return Fail(UndoFileError::FileIo, "the undo file '" + path + "' could not be written" + why);
  };
  {
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file) return failed(": " + std::string(std::strerror(errno)));
    std::vector<std::uint8_t> out;
    Append(out, header);
    out.insert(out.end(), record.command.begin(), record.command.end());
    std::vector<std::uint8_t> before(record.card.UnitBytes());
    for (std::size_t i = 0; i < record.units.size(); ++i) {
      const link::JournalUnit& unit = record.units[i];
      if (!read_before(i, before)) return failed(" (the blocks' previous contents could not be read back)");
      UndoUnitHeader unit_header{};
      unit_header.number = unit.number;
      unit_header.after_checksum_low = static_cast<std::uint32_t>(unit.after_checksum);
      unit_header.after_checksum_high = static_cast<std::uint32_t>(unit.after_checksum >> 32);
      Append(out, unit_header);
      out.insert(out.end(), before.begin(), before.end());
      if (!WriteAll(file.get(), out)) return failed(": " + std::string(std::strerror(errno)));
      out.clear();
    }
    if (!WriteAll(file.get(), out)) return failed(": " + std::string(std::strerror(errno)));
    // On the disk before its name is: after a power cut the name never leads to a file cut short.
    if (::fdatasync(file.get()) != 0) return failed(": " + std::string(std::strerror(errno)));
  }
  // The file this one replaces describes a write that this one supersedes (the command removed it
  // before its first write anyway); removing it first spares the file system's flush of a rename
  // over an existing file.
  std::error_code error;
  fs::remove(path, error);
  fs::rename(temporary, path, error);
  if (error) return failed(": " + error.message());
  return {};
}

namespace {

// Settles the temporary files `left` of the undo file at `path`: the newest whole one goes into place.
// True when one was cut short and none could be kept.
bool SettleTemporaries(const std::string& path, std::vector<fs::path> left) {
  std::error_code error;
  // Normally one; were there more, the newest is the last command's.
  std::sort(left.begin(), left.end(), [](const fs::path& a, const fs::path& b) {
    std::error_code ignored;
    return fs::last_write_time(a, ignored) > fs::last_write_time(b, ignored);
  });
  bool kept = false;
  bool lost = false;
  for (const fs::path& file : left) {
    if (!kept && UndoFileReader::Open(file.string())) {
      fs::remove(path, error);
      fs::rename(file, path, error);
      kept = !error;
      if (kept) continue;
    }
    lost = lost || !kept;
    fs::remove(file, error);
  }
  return lost && !kept;
}

}  // namespace

std::string SettleUndoFile(const std::string& work_folder) {
  std::error_code error;
  fs::directory_iterator entries(work_folder, error);
  if (error) return {};
  // Collected first, by the undo file each would become: the folder is changed below. The adapter's
  // card and each card file have an undo file of their own.
  std::map<std::string, std::vector<fs::path>> left;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name == kEarlierBuildsTemporary) {
      left[kUndoFileName].push_back(entry.path());
      continue;
    }
    const std::size_t undo_end = name.find(".undo.tq");
    if (!name.starts_with("last-write") || undo_end == std::string::npos) continue;
    const auto run = formats::RunOfOwnFile(name);
    if (run && formats::RunHasEnded(*run)) left[name.substr(0, undo_end + 5)].push_back(entry.path());
  }
  bool lost = false;
  for (auto& [undo_name, temporaries] : left) {
    if (SettleTemporaries(work_folder + undo_name, std::move(temporaries))) lost = true;
  }
  if (!lost) return {};
  return "The last command that changed a card ended abruptly while it kept its undo; that write cannot be "
         "undone";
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
  const std::uint32_t undoing = header.undoing[0] | header.undoing[1] << 8 | header.undoing[2] << 16;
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
  if (undoing > header.kept_units) return Damaged(path, "its undo progress lies past its last unit");
  if (undoing > 0) reader.unit_being_undone_ = undoing - 1;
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

UndoFileStatus UndoFileReader::MarkUndoing(std::size_t index) {
  const auto cannot = [&] {
    return Fail(UndoFileError::FileIo, "the undo file '" + path_ + "' cannot be written: " + std::strerror(errno));
  };
  const std::uint32_t undoing = static_cast<std::uint32_t>(index + 1);
  const std::array<std::uint8_t, 3> field = {static_cast<std::uint8_t>(undoing), static_cast<std::uint8_t>(undoing >> 8),
                                             static_cast<std::uint8_t>(undoing >> 16)};
  FileDescriptor file(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
  if (!file) return cannot();
  if (::pwrite(file.get(), field.data(), field.size(), offsetof(UndoFileHeader, undoing)) !=
      static_cast<ssize_t>(field.size())) {
    return cannot();
  }
  // A card write may follow at once: the note must outlive a power cut that cuts that write.
  if (::fdatasync(file.get()) != 0) return cannot();
  unit_being_undone_ = index;
  return {};
}

}  // namespace tq::media
