#pragma once
// The undo file of the working folder: the card a write journal belongs to, the command that made
// it, and for each unit it rewrote the unit's number, a checksum of what the command left there and
// its previous contents. Written whole under a temporary name and renamed, so a file that is there
// is complete.

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/result.h"
#include "core/link/write_journal.h"

namespace tq::media {

enum class UndoFileError : std::uint8_t { Missing, FileIo, Damaged };
using UndoFileStatus = Status<UndoFileError>;

inline constexpr const char* kUndoFileName = "last-write.undo";

// "<work_folder>last-write.undo"; `work_folder` ends in a separator.
std::string UndoFilePath(const std::string& work_folder);

#pragma pack(push, 1)
struct UndoFileHeader {
  std::array<std::uint8_t, 8> magic;  // "TQUNDO02" ("TQUNDO01": byte checksums)
  std::uint8_t medium;                // JournalMedium
  std::array<std::uint8_t, 3> reserved;
  Le32 units;           // blocks of the card (PS1: frames)
  Le32 pages_per_unit;  // PS1: 1
  Le32 page_bytes;      // 512 data bytes of a page; PS1: 128 bytes of a frame
  Le32 kept_units;      // unit records that follow the command's name
  Le32 command_bytes;   // the command's name, without a closing zero, after this header
};
// Before each unit's previous contents (pages_per_unit x page_bytes bytes).
struct UndoUnitHeader {
  Le32 number;
  Le32 after_checksum_low;
  Le32 after_checksum_high;
};
#pragma pack(pop)
static_assert(sizeof(UndoFileHeader) == 32);
static_assert(sizeof(UndoUnitHeader) == 12);

// Reads the previous contents of the record's unit `index` into `out` (the card's UnitBytes()); false
// when they cannot be read.
using UnitBeforeReader = std::function<bool(std::size_t index, std::span<std::uint8_t> out)>;
// The record with each unit's previous contents from `read_before`, one unit at a time: a write
// that rewrote nearly the whole card is never held in memory whole.
UndoFileStatus SaveUndoFile(const std::string& path, const link::WriteRecord& record,
                            const UnitBeforeReader& read_before);
// An undo file opened for putting a write back: its record, with the units' previous contents left in
// the file and read one unit at a time (a write that rewrote nearly the whole card is never held in
// memory whole). Open checks the header, every unit's header and the file's length first.
class UndoFileReader {
 public:
  static Result<UndoFileReader, UndoFileError> Open(const std::string& path);

  // The units' `before` contents are empty; ReadBefore gives them.
  const link::WriteRecord& record() const { return record_; }
  // The previous contents of unit `index` of the record into `out` (the card's UnitBytes()).
  UndoFileStatus ReadBefore(std::size_t index, std::span<std::uint8_t> out);

 private:
  std::string path_;
  std::ifstream file_;
  link::WriteRecord record_;
  std::vector<std::uint64_t> before_offsets_;  // by unit of the record
};

}  // namespace tq::media
