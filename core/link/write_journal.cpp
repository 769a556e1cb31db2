/*
 * Records, for one command at a time, what each rewritten unit held before and after it was
 * rewritten; a unit is a flash block or a PS1 frame. Begin resets the state. Reads feed SeenPages
 * so that BeforeWrite can rebuild a unit's old contents without a card read. BeforeWrite appends a
 * before copy and an after copy to one shared UnitSpill, and Programmed and Erased update the
 * after copy. Finish checksums each after copy and hands the spill to its result; a spill failure,
 * a second card or a mode other than Record leaves a command that wrote NotUndoable.
 */
#include "core/link/write_journal.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/link/unit_spill.h"

namespace tq::link {
namespace {

constexpr std::uint32_t kPs1Frames = 1024;

}  // namespace

JournalCard FlashJournalCard(JournalMedium medium, const CardGeometry& geometry) {
  return JournalCard{medium, static_cast<std::uint32_t>(geometry.Blocks()),
                     static_cast<std::uint32_t>(geometry.pages_per_block), static_cast<std::uint32_t>(kPageDataBytes)};
}

JournalCard Ps1JournalCard() {
  return JournalCard{JournalMedium::Ps1Card, kPs1Frames, 1, static_cast<std::uint32_t>(kPs1FrameBytes)};
}

// FNV-1a over 64 bits. Words mode folds eight bytes at a time, read little-endian on any host, and
// then any tail bytes one by one, so its value differs from the byte-wise one.
std::uint64_t UnitChecksum(std::span<const std::uint8_t> contents, UnitChecksumKind kind) {
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = 14695981039346656037ull;
  std::size_t at = 0;
  if (kind == UnitChecksumKind::Words) {
    for (; at + 8 <= contents.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, contents.data() + at, sizeof word);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      hash ^= word;
      hash *= kPrime;
    }
  }
  for (; at < contents.size(); ++at) {
    hash ^= contents[at];
    hash *= kPrime;
  }
  return hash;
}

bool JournalEnd::ReadBefore(std::size_t index, std::span<std::uint8_t> out) const {
  return kept != nullptr && index < before_records.size() && kept->Read(before_records[index], out);
}

void WriteJournal::Begin(JournalMode mode, std::string command, std::function<void()> before_first_write) {
  mode_ = mode;
  command_ = std::move(command);
  before_first_write_ = std::move(before_first_write);
  card_.reset();
  wrote_ = false;
  mixed_ = false;
  seen_.Clear();
  kept_.clear();
  // Only this journal's share is dropped; a JournalEnd returned earlier still holds the spill
  // through its own pointer.
  spill_.reset();
  spill_failed_ = false;
}

JournalEnd WriteJournal::Finish() {
  JournalEnd end;
  if (wrote_) {
    end.kind = JournalEnd::Kind::NotUndoable;
    if (mode_ == JournalMode::Record && !mixed_ && card_) {
      end.record.card = *card_;
      end.record.command = command_;
      std::vector<std::uint8_t> after(card_->UnitBytes());
      // Units and before_records are filled in step, so ReadBefore(i) gives the previous contents
      // of units[i].
      for (const auto& [number, kept] : kept_) {
        if (spill_failed_ || !spill_->Read(kept.after, after)) {
          spill_failed_ = true;
          break;
        }
        end.record.units.push_back(JournalUnit{number, {}, UnitChecksum(after)});
        end.before_records.push_back(kept.before);
      }
      if (spill_failed_) {
        end.record = WriteRecord{};
        end.before_records.clear();
        end.problem = "the previous contents of the rewritten blocks could not be kept in a scratch file";
      } else {
        end.kind = JournalEnd::Kind::Undoable;
        end.kept = spill_;
      }
    }
  }
  // Begin clears every field, so Finish closes the command; the result keeps the spill alive
  // through its shared pointer.
  Begin(JournalMode::Off, {});
  return end;
}

bool WriteJournal::SameCard(const JournalCard& card) {
  // The first card seen fixes card_; a different card later marks the command mixed, so Finish
  // does not make it undoable.
  if (!card_) card_ = card;
  if (*card_ == card) return true;
  mixed_ = true;
  return false;
}

void WriteJournal::SpillFailed() {
  spill_failed_ = true;
  // Nothing kept from here on could make an undo whole.
  seen_.Clear();
}

void WriteJournal::Read(const JournalCard& card, std::uint32_t page, std::span<const std::uint8_t> data) {
  if (mode_ != JournalMode::Record || card.pages_per_unit == 0 || spill_failed_) return;
  // Pages of a unit already kept are not taken, since a read after its write would show new
  // contents, not previous ones.
  if (card_ && *card_ == card && kept_.contains(page / card.pages_per_unit)) return;
  seen_.Keep(card.medium, page, data.first(std::min<std::size_t>(data.size(), card.page_bytes)));
}

bool WriteJournal::BeforeWrite(const JournalCard& card, std::uint32_t page, const PageReader& read_page) {
  if (mode_ == JournalMode::Off) return true;
  // The callback runs once, before the first write of a command in any mode but Off.
  if (!wrote_ && before_first_write_) before_first_write_();
  wrote_ = true;
  if (mode_ != JournalMode::Record || card.pages_per_unit == 0 || !SameCard(card) || spill_failed_) return true;
  const std::uint32_t unit = page / card.pages_per_unit;
  if (kept_.contains(unit)) return true;

  // Example: with 16 pages per unit, page 37 is in unit 2, whose pages 32 to 47 are gathered from
  // seen pages or the card.
  std::vector<std::uint8_t> before(card.UnitBytes(), 0xFF);
  const std::uint32_t first = unit * card.pages_per_unit;
  for (std::uint32_t i = 0; i < card.pages_per_unit; ++i) {
    const std::span<std::uint8_t> out(before.data() + std::size_t{i} * card.page_bytes, card.page_bytes);
    if (!seen_.Take(card.medium, first + i, out) && !read_page(first + i, out)) {
      // False reports that the unit's previous contents could not be obtained.
      return false;
    }
  }
  if (!spill_) spill_ = std::make_shared<UnitSpill>(card.UnitBytes());
  // Until the command writes it, the unit holds what it held before.
  const auto kept_before = spill_->Append(before);
  // The after copy starts equal to the before copy, because pages the command never writes keep
  // their old data.
  const auto kept_after = kept_before ? spill_->Append(before) : std::nullopt;
  if (!kept_after) {
    SpillFailed();
    // A spill failure does not stop the write; only the undo is lost.
    return true;
  }
  kept_.emplace(unit, Kept{*kept_before, *kept_after});
  return true;
}

void WriteJournal::Programmed(const JournalCard& card, std::uint32_t page, std::span<const std::uint8_t> data) {
  if (mode_ != JournalMode::Record || card.pages_per_unit == 0 || !card_ || !(*card_ == card) || spill_failed_) return;
  auto kept = kept_.find(page / card.pages_per_unit);
  if (kept == kept_.end()) return;
  // Example: page 37 with 16 pages per unit and 512-byte pages lands at byte 2560 of its unit's
  // after copy.
  const std::size_t at = std::size_t{page % card.pages_per_unit} * card.page_bytes;
  if (!spill_->Write(kept->second.after, at, data.first(std::min<std::size_t>(data.size(), card.page_bytes)))) {
    SpillFailed();
  }
}

void WriteJournal::Erased(const JournalCard& card, std::uint32_t unit) {
  if (mode_ != JournalMode::Record || !card_ || !(*card_ == card) || spill_failed_) return;
  auto kept = kept_.find(unit);
  if (kept == kept_.end()) return;
  // An erased unit reads as all FFh bytes, so its after copy becomes that.
  const std::vector<std::uint8_t> erased(card.UnitBytes(), 0xFF);
  if (!spill_->Write(kept->second.after, 0, erased)) SpillFailed();
}

}  // namespace tq::link
