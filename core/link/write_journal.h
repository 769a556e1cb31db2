#pragma once
// The write journal behind undo: while a command runs, the page and frame devices tell it what they
// read and what they are about to rewrite. Before the first erase or program of a block (the first
// write of a PS1 frame) it keeps that unit's previous contents, taken from the pages the command has
// already read where it can, so that blocks the command reads anyway cost no extra reads; and it
// follows what the command writes, so the contents it leaves are known without reading them back.
// Both go to scratch files past a megabyte, not memory: a command may read or rewrite nearly the
// whole card.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/link/card_geometry.h"
#include "core/link/seen_pages.h"

namespace tq::link {

// Which medium a journal describes; the values are those of DetectedCard.
enum class JournalMedium : std::uint8_t { Ps2Card = 1, Ps1Card = 2, SmartMedia = 3 };

enum class JournalMode {
  Off,        // nothing is followed
  Record,     // a command that changes single savers: what it rewrites is kept for undo
  WholeCard,  // erase, format, image write: nothing is kept, and an earlier undo no longer applies
};

// The card a journal belongs to: its medium and shape. A PS1 card has 1024 units of one 128-byte
// "page" each; a flash card has blocks of pages_per_block pages of 512 data bytes.
struct JournalCard {
  JournalMedium medium = JournalMedium::Ps2Card;
  std::uint32_t units = 0;
  std::uint32_t pages_per_unit = 0;
  std::uint32_t page_bytes = 0;
  std::size_t UnitBytes() const { return std::size_t{pages_per_unit} * page_bytes; }
  friend bool operator==(const JournalCard&, const JournalCard&) = default;
};

JournalCard FlashJournalCard(JournalMedium medium, const CardGeometry& geometry);
JournalCard Ps1JournalCard();

// The checksum kept of a unit's contents: FNV-1a (64 bits) over its little-endian 64-bit words (and
// over the bytes of a tail shorter than a word), eight times quicker than over bytes. Undo files
// written before it was introduced hold FNV-1a over bytes, `UnitChecksumKind::Bytes`.
enum class UnitChecksumKind : std::uint8_t { Bytes, Words };
std::uint64_t UnitChecksum(std::span<const std::uint8_t> contents, UnitChecksumKind kind = UnitChecksumKind::Words);

// One rewritten unit: its number, its contents before the command and a checksum of those the
// command left.
struct JournalUnit {
  std::uint32_t number = 0;
  std::vector<std::uint8_t> before;
  std::uint64_t after_checksum = 0;
};

// What a command that changed a card leaves for undo.
struct WriteRecord {
  JournalCard card;
  std::string command;  // what made it, for the user ("restore", "delete", ...)
  std::vector<JournalUnit> units;
  UnitChecksumKind checksum = UnitChecksumKind::Words;  // how the units' after_checksum was made
};



class UnitSpill;

// How a journal ended.
struct JournalEnd {
  enum class Kind {
    Nothing,       // the command wrote nothing: an earlier undo still applies
    Undoable,      // `record` holds what the command rewrote
    NotUndoable,   // the whole card was rewritten, or two media were: an earlier undo no longer applies
  };
  Kind kind = Kind::Nothing;
  // The units' numbers and checksums. Their previous contents stay in the journal's scratch file,
  // each read by ReadBefore when it is needed, so `before` is left empty.
  WriteRecord record;
  // NotUndoable for want of the scratch file: why, for the user.
  std::string problem;

  // The previous contents of record.units[index] into `out` (the card's UnitBytes()); false when the
  // scratch file cannot be read.
  bool ReadBefore(std::size_t index, std::span<std::uint8_t> out) const;

  std::shared_ptr<const UnitSpill> kept;
  std::vector<std::size_t> before_records;  // of `kept`, by unit of `record`
};

class WriteJournal {
 public:
  // Reads a page of `card` for a unit whose previous contents were not read by the command.
  using PageReader = std::function<bool(std::uint32_t page, std::span<std::uint8_t> out)>;

  // `before_first_write` runs once, before the command's first erase or program reaches the card
  // (in any mode but Off): from then on the card no longer holds what an earlier undo describes.
  void Begin(JournalMode mode, std::string command, std::function<void()> before_first_write = {});
  JournalEnd Finish();
  JournalMode mode() const { return mode_; }

  // The devices' reports. `page` counts pages of the card (PS1: frames); data is page_bytes long.
  void Read(const JournalCard& card, std::uint32_t page, std::span<const std::uint8_t> data);
  // Before an erase or a write of the unit holding `page`: keeps its contents unless kept already.
  // False when a page the command had not read could not be read (the write must not go ahead).
  bool BeforeWrite(const JournalCard& card, std::uint32_t page, const PageReader& read_page);
  void Programmed(const JournalCard& card, std::uint32_t page, std::span<const std::uint8_t> data);
  void Erased(const JournalCard& card, std::uint32_t unit);

 private:
  // Records of spill_: the unit's contents before the command, and as the command leaves them.
  struct Kept {
    std::size_t before = 0;
    std::size_t after = 0;
  };
  bool SameCard(const JournalCard& card);
  void SpillFailed();

  JournalMode mode_ = JournalMode::Off;
  std::string command_;
  std::function<void()> before_first_write_;
  std::optional<JournalCard> card_;
  bool wrote_ = false;
  bool mixed_ = false;
  SeenPages seen_;                      // read by the command, until their unit is kept
  std::map<std::uint32_t, Kept> kept_;  // by unit number
  std::shared_ptr<UnitSpill> spill_;    // made for the first kept unit
  bool spill_failed_ = false;
};

}  // namespace tq::link
