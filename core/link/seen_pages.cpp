/*
 * Keeps read pages as fixed-size records in a UnitSpill, made on first need. A vector per medium
 * maps each page number to its record index plus one. Records freed by Take or a failed overwrite
 * are reused before the spill grows. A record's stored length lets Take refuse a page asked back
 * at another size.
 */
#include "core/link/seen_pages.h"

#include <algorithm>
#include <array>

namespace tq::link {

void SeenPages::Keep(JournalMedium medium, std::uint32_t page, std::span<const std::uint8_t> data) {
  if (data.empty() || data.size() > kRecordBytes) return;
  std::vector<std::uint32_t>& pages = records_[medium];
  // New entries start at 0, meaning no record; keeping page 1000 makes the vector 1001 long.
  if (page >= pages.size()) pages.resize(std::size_t{page} + 1, 0);
  std::uint32_t& slot = pages[page];

  std::array<std::uint8_t, kRecordBytes> record{};
  std::copy(data.begin(), data.end(), record.begin());
  // An overwrite that fails drops the page, so an older copy can never be taken in its place.
  if (slot != 0) {
    if (spill_->Write(slot - 1, 0, record)) {
      lengths_[slot - 1] = static_cast<std::uint16_t>(data.size());
    } else {
      Forget(slot);
    }
    return;
  }
  if (!free_records_.empty()) {
    const std::uint32_t index = free_records_.back();
    if (!spill_->Write(index, 0, record)) return;
    free_records_.pop_back();
    lengths_[index] = static_cast<std::uint16_t>(data.size());
    slot = index + 1;
    return;
  }
  if (!spill_) spill_ = std::make_unique<UnitSpill>(kRecordBytes, memory_limit_);
  const auto index = spill_->Append(record);
  if (!index) return;
  lengths_.push_back(static_cast<std::uint16_t>(data.size()));
  slot = static_cast<std::uint32_t>(*index) + 1;
}

bool SeenPages::Take(JournalMedium medium, std::uint32_t page, std::span<std::uint8_t> out) {
  const auto pages = records_.find(medium);
  if (pages == records_.end() || page >= pages->second.size() || pages->second[page] == 0) return false;
  std::uint32_t& slot = pages->second[page];
  std::array<std::uint8_t, kRecordBytes> record{};
  // Forget runs even when the lengths differ or the read fails, so a page is taken at most once.
  const bool whole = lengths_[slot - 1] == out.size() && spill_->Read(slot - 1, record);
  if (whole) std::copy_n(record.begin(), out.size(), out.begin());
  Forget(slot);
  return whole;
}

void SeenPages::Forget(std::uint32_t& slot) {
  lengths_[slot - 1] = 0;
  free_records_.push_back(slot - 1);
  slot = 0;
}

void SeenPages::Clear() {
  records_.clear();
  std::vector<std::uint16_t>().swap(lengths_);
  std::vector<std::uint32_t>().swap(free_records_);
  spill_.reset();
}

}  // namespace tq::link
