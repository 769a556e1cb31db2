#pragma once
// The undo file of the working folder: the card a write journal belongs to, the command that made
// it, and for each unit it rewrote the unit's number, a checksum of what the command left there and
// its previous contents. Written whole under a temporary name of the run's own, flushed to the disk
// and renamed, so a file that is there is complete; a run killed before the rename leaves the
// temporary file, which the next run settles (SettleUndoFile).

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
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

// "<work_folder>last-write.undo" for the adapter's card; for a card file (`card_file` its path as
// opened) "<work_folder>last-write-<hash of its absolute path>.undo". `work_folder` ends in a separator.
std::string UndoFilePath(const std::string& work_folder, const std::string& card_file = {});

// Finishes what a run that ended abruptly left of the undo file in `work_folder`. Its temporary file
// is written only once the command's card writes are all done, so a whole one describes a write that
// completed: it goes into place. A cut one is removed; the command's undo is lost, and the text says
// so, for the user (empty when there was nothing to settle or the undo was kept). Files of runs
// still going are left alone.
std::string SettleUndoFile(const std::string& work_folder);

#pragma pack(push, 1)
struct UndoFileHeader {
  std::array<std::uint8_t, 8> magic;  // "TQUNDO02" ("TQUNDO01": byte checksums)
  std::uint8_t medium;                // JournalMedium
  // How far an undo of this file got: 0 before it starts; n while it writes unit n - 1 of the file
  // back (units before it are back), so that a run killed in the middle of that unit completes it.
  std::array<std::uint8_t, 3> undoing;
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
  // The unit an earlier undo of this file was writing when it stopped.
  std::optional<std::size_t> unit_being_undone() const { return unit_being_undone_; }
  // Notes in the file, on the disk before it returns, that unit `index` is being written back.
  UndoFileStatus MarkUndoing(std::size_t index);

 private:
  std::string path_;
  std::ifstream file_;
  link::WriteRecord record_;
  std::vector<std::uint64_t> before_offsets_;  // by unit of the record
  std::optional<std::size_t> unit_being_undone_;
};

}  // namespace tq::media
