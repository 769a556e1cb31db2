/*
 * Undoes the last recorded card write. It opens the adapter's undo file, checks that the card now
 * there is the recorded one, and reads each recorded unit back. A unit that already holds its
 * previous contents is skipped. Any other unit must match the checksum the command left, or the
 * undo is refused before anything is written. Once confirmed, each unit is marked in the undo file
 * before it is written back, so a cut-off run can resume, and the undo file is removed only after
 * the card file has been flushed.
 */
#include "core/media/undo_last_write.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/common/size_text.h"
#include "core/media/journal_scope.h"
#include "core/media/undo_file.h"

namespace tq::media {
namespace {

using link::JournalCard;
using link::JournalMedium;

// A PS1 card is named without a size. A flash card gets units times UnitBytes, multiplied in 64
// bits so that a large card cannot overflow 32 bits.
std::string CardText(const JournalCard& card) {
  if (card.medium == JournalMedium::Ps1Card) return "a PS1 card";
  const std::uint64_t bytes = std::uint64_t{card.units} * card.UnitBytes();
  return std::string(card.medium == JournalMedium::SmartMedia ? "a SmartMedia card" : "a PS2 card") + " of " +
         SizeText(bytes);
}

// Names the unit in messages: a frame on a PS1 card, a block on the others.
std::string UnitText(const JournalCard& card, std::uint32_t number) {
  return (card.medium == JournalMedium::Ps1Card ? "frame " : "block ") + std::to_string(number);
}

// Selects and opens the medium the record was made on; fails unless the card there has its shape.
MediaStatus OpenRecordedCard(link::TCardAccess& access, const JournalCard& recorded) {
  // The recorded JournalMedium is cast straight to DetectedCard, so this relies on the two enums
  // sharing their values. OpenCard is tried for every medium.
  access.SelectCard(static_cast<link::DetectedCard>(recorded.medium));
  const auto opened = access.OpenCard();
  const std::string wanted = "the last write was made on " + CardText(recorded);
  // For PS1 only presence is checked and the open result is not consulted; CheckPs1Card shows a
  // PS1 card making OpenCard fail with Ps1Card.
  if (recorded.medium == JournalMedium::Ps1Card) {
    if (access.HoldsPs1Card()) return {};
    return Fail(MediaError::NoCard, wanted + ", and the card port holds none: put that card back");
  }
  if (!opened) return Fail(MediaError::NoCard, wanted + ", and there is none in the adapter (" + opened.message() + ")");
  // The geometry of the card that is there is turned into a JournalCard and compared whole with
  // the recorded one, so a card of the same medium but another shape is refused.
  const JournalCard here = link::FlashJournalCard(recorded.medium, access.Geometry());
  if (!(here == recorded)) {
    return Fail(MediaError::NoCard, wanted + ", and the adapter holds " + CardText(here) + ": put that card back");
  }
  return {};
}

MediaResult<std::vector<std::uint8_t>> ReadUnit(link::TCardAccess& access, const JournalCard& card,
                                                std::uint32_t number) {
  std::vector<std::uint8_t> contents(card.UnitBytes());
  link::PageRecord record;
  for (std::uint32_t i = 0; i < card.pages_per_unit; ++i) {
    // Pages of a unit are consecutive: with 32 pages per unit, unit 3 covers pages 96 to 127. For
    // PS1 there is one page per unit and the frame number is cut to 16 bits.
    const std::uint32_t page = number * card.pages_per_unit + i;
    const auto read = card.medium == JournalMedium::Ps1Card
                          ? access.Frames().ReadFrame(link::FrameNo{static_cast<std::uint16_t>(page)}, record)
                          : access.Pages().ReadPage(link::PageNo{page}, record);
    if (!read) return LinkFailure(read, "reading " + UnitText(card, number));
    // Only the first page_bytes of each page record are kept, packed back to back into the unit's
    // contents.
    std::copy_n(record.begin(), card.page_bytes, contents.begin() + std::size_t{i} * card.page_bytes);
  }
  return contents;
}

link::LinkStatus WriteUnit(link::TCardAccess& access, const JournalCard& card, std::uint32_t number,
                           std::span<const std::uint8_t> before) {
  if (card.medium == JournalMedium::Ps1Card) {
    // A PS1 frame goes in one write, with the record beyond the frame's bytes left zero.
    link::PageRecord record{};
    std::copy(before.begin(), before.end(), record.begin());
    return access.Frames().WriteFrame(link::FrameNo{static_cast<std::uint16_t>(number)}, record);
  }
  // A block is written whole or left erased, as the file system and the image writer leave it.
  if (std::all_of(before.begin(), before.end(), [](std::uint8_t b) { return b == 0xFF; })) {
    return access.Pages().EraseBlock(link::BlockNo{number});
  }
  // Each page's data goes at the start of its kPageRecordBytes slot; the rest of every slot stays
  // FFh.
  std::vector<std::uint8_t> records(std::size_t{card.pages_per_unit} * link::kPageRecordBytes, 0xFF);
  for (std::uint32_t i = 0; i < card.pages_per_unit; ++i) {
    std::copy_n(before.begin() + std::size_t{i} * card.page_bytes, card.page_bytes,
                records.begin() + std::size_t{i} * link::kPageRecordBytes);
  }
  return access.WriteBlock(link::BlockNo{number}, records);
}

}  // namespace

MediaResult<UndoReport> UndoLastWrite(link::TCardAccess& access,
                                      const std::function<bool(const std::string& question)>& confirm) {
  const std::string path = UndoFileOf(access);
  auto opened_file = UndoFileReader::Open(path);
  // Only a missing file means there is nothing to undo; a damaged or unreadable one is reported as
  // a file failure.
  if (!opened_file) {
    return Fail(opened_file.code() == UndoFileError::Missing ? MediaError::NothingToUndo : MediaError::FileOpenFailed,
                opened_file.message());
  }
  UndoFileReader& file = *opened_file;
  const link::WriteRecord& record = file.record();
  const JournalCard& card = record.card;
  std::vector<std::uint8_t> before(card.UnitBytes());
  // The undo is itself no write to be undone.
  access.Journal().Begin(link::JournalMode::Off, {});
  // This comes after journaling is switched off, so nothing this undo writes can be recorded as a
  // write to undo.
  if (auto opened = OpenRecordedCard(access, card); !opened) return opened.failure();

  // Every unit must hold what the command left, or what was there before (an undo cut short). The
  // unit an undo was writing when it was cut off may hold anything between the two, and is written
  // again even when its data reads as before: a page left erased reads as one programmed with FFh.
  std::vector<std::size_t> to_write;
  for (std::size_t index = 0; index < record.units.size(); ++index) {
    // The unit an earlier undo was cut off in skips both checks: its contents may match neither
    // state.
    if (file.unit_being_undone() == index) {
      to_write.push_back(index);
      continue;
    }
    const link::JournalUnit& unit = record.units[index];
    auto now = ReadUnit(access, card, unit.number);
    if (!now) return now.failure();
    // `before` is one reused buffer of one unit's size; the loop below reads it again for the same
    // reason.
    if (auto read = file.ReadBefore(index, before); !read) return Fail(MediaError::FileOpenFailed, read.message());
    const std::uint64_t checksum = link::UnitChecksum(*now, record.checksum);
    // A unit that already holds its previous contents was put back by an earlier cut-short undo
    // and is left out of to_write.
    if (std::equal(now->begin(), now->end(), before.begin(), before.end())) continue;
    // Any unit that differs from both states stops the whole undo here, before the confirmation,
    // so the card stays untouched.
    if (checksum != unit.after_checksum) {
      return Fail(MediaError::CardChanged,
                  "the card no longer holds what the last write (" + record.command + ") left: " +
                      UnitText(card, unit.number) + " has changed since, and undoing would destroy that later "
                      "change; nothing was written");
    }
    to_write.push_back(index);
  }

  // The question counts every recorded unit, even those already back and not to be written.
  const std::string what = std::to_string(record.units.size()) + (card.medium == JournalMedium::Ps1Card ? " frames" : " blocks");
  if (!confirm("Take back " + record.command + " on " + CardText(card) + " (" + what + ")?")) {
    return Fail(MediaError::Cancelled, "nothing was undone");
  }
  std::uint32_t done = 0;
  for (const std::size_t index : to_write) {
    const std::uint32_t number = record.units[index].number;
    // Read again, because the check loop left the last checked unit in `before`.
    if (auto read = file.ReadBefore(index, before); !read) {
      return Fail(MediaError::FileOpenFailed, read.message() + " (" + std::to_string(done) + " of " +
                                                  std::to_string(to_write.size()) + " units were put back; run the "
                                                  "undo again to complete it)");
    }
    // The mark is on the disk before the write starts. If the write is cut off, the next Open
    // reports this unit as unit_being_undone, and it is rewritten without checks.
    if (auto marked = file.MarkUndoing(index); !marked) {
      return Fail(MediaError::FileOpenFailed, marked.message() + " (" + std::to_string(done) + " of " +
                                                  std::to_string(to_write.size()) + " units were put back)");
    }
    if (auto written = WriteUnit(access, card, number, before); !written) {
      return LinkFailure(written, "putting back " + UnitText(card, number) + " (" + std::to_string(done) + " of " +
                                      std::to_string(to_write.size()) + " units were put back; run the undo again to "
                                      "complete it)");
    }
    ++done;
  }
  // The undo file goes only once a card file holds what was put back.
  if (auto flushed = access.FlushCardFile(); !flushed) {
    // On failure the undo file stays, so running the undo again finds the units already back and
    // skips them.
    return LinkFailure(flushed, "putting the units back into the card file (run the undo again to complete it)");
  }
  std::error_code ignored;
  // A failed removal is ignored, and the report is still returned.
  std::filesystem::remove(path, ignored);
  // `units` counts every recorded unit, not only those written in this run.
  return UndoReport{record.command, static_cast<std::uint32_t>(record.units.size()),
                    card.medium == JournalMedium::Ps1Card};
}

}  // namespace tq::media
