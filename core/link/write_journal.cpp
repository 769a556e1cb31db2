#include "core/link/write_journal.h"

#include <algorithm>

namespace tq::link {
namespace {

constexpr std::uint32_t kPs1Frames = 1024;

std::uint64_t SeenKey(const JournalCard& card, std::uint32_t page) {
  return std::uint64_t{static_cast<std::uint8_t>(card.medium)} << 32 | page;
}

}  // namespace

JournalCard FlashJournalCard(JournalMedium medium, const CardGeometry& geometry) {
  return JournalCard{medium, static_cast<std::uint32_t>(geometry.Blocks()),
                     static_cast<std::uint32_t>(geometry.pages_per_block), static_cast<std::uint32_t>(kPageDataBytes)};
}

JournalCard Ps1JournalCard() {
  return JournalCard{JournalMedium::Ps1Card, kPs1Frames, 1, static_cast<std::uint32_t>(kPs1FrameBytes)};
}

std::uint64_t UnitChecksum(std::span<const std::uint8_t> contents) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : contents) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

void WriteJournal::Begin(JournalMode mode, std::string command) {
  mode_ = mode;
  command_ = std::move(command);
  card_.reset();
  wrote_ = false;
  mixed_ = false;
  seen_.clear();
  kept_.clear();
}

JournalEnd WriteJournal::Finish() {
  JournalEnd end;
  if (wrote_) {
    if (mode_ == JournalMode::Record && !mixed_ && card_) {
      end.kind = JournalEnd::Kind::Undoable;
      end.record.card = *card_;
      end.record.command = command_;
      for (auto& [number, kept] : kept_) {
        end.record.units.push_back(JournalUnit{number, std::move(kept.before), UnitChecksum(kept.after)});
      }
    } else {
      end.kind = JournalEnd::Kind::NotUndoable;
    }
  }
  Begin(JournalMode::Off, {});
  return end;
}

bool WriteJournal::SameCard(const JournalCard& card) {
  if (!card_) card_ = card;
  if (*card_ == card) return true;
  mixed_ = true;
  return false;
}

void WriteJournal::Read(const JournalCard& card, std::uint32_t page, std::span<const std::uint8_t> data) {
  if (mode_ != JournalMode::Record || card.pages_per_unit == 0) return;
  if (card_ && *card_ == card && kept_.contains(page / card.pages_per_unit)) return;
  seen_[SeenKey(card, page)].assign(data.begin(), data.begin() + std::min<std::size_t>(data.size(), card.page_bytes));
}

bool WriteJournal::BeforeWrite(const JournalCard& card, std::uint32_t page, const PageReader& read_page) {
  if (mode_ == JournalMode::Off) return true;
  wrote_ = true;
  if (mode_ != JournalMode::Record || card.pages_per_unit == 0 || !SameCard(card)) return true;
  const std::uint32_t unit = page / card.pages_per_unit;
  if (kept_.contains(unit)) return true;

  Kept kept;
  kept.before.assign(card.UnitBytes(), 0xFF);
  const std::uint32_t first = unit * card.pages_per_unit;
  for (std::uint32_t i = 0; i < card.pages_per_unit; ++i) {
    const std::span<std::uint8_t> out(kept.before.data() + std::size_t{i} * card.page_bytes, card.page_bytes);
    if (auto seen = seen_.find(SeenKey(card, first + i)); seen != seen_.end() && seen->second.size() == card.page_bytes) {
      std::copy(seen->second.begin(), seen->second.end(), out.begin());
      seen_.erase(seen);
    } else if (!read_page(first + i, out)) {
      return false;
    }
  }
  kept.after = kept.before;
  kept_.emplace(unit, std::move(kept));
  return true;
}

void WriteJournal::Programmed(const JournalCard& card, std::uint32_t page, std::span<const std::uint8_t> data) {
  if (mode_ != JournalMode::Record || card.pages_per_unit == 0 || !card_ || !(*card_ == card)) return;
  auto kept = kept_.find(page / card.pages_per_unit);
  if (kept == kept_.end()) return;
  const std::size_t at = std::size_t{page % card.pages_per_unit} * card.page_bytes;
  std::copy_n(data.begin(), std::min<std::size_t>(data.size(), card.page_bytes), kept->second.after.begin() + at);
}

void WriteJournal::Erased(const JournalCard& card, std::uint32_t unit) {
  if (mode_ != JournalMode::Record || !card_ || !(*card_ == card)) return;
  if (auto kept = kept_.find(unit); kept != kept_.end()) std::fill(kept->second.after.begin(), kept->second.after.end(), 0xFF);
}

}  // namespace tq::link
