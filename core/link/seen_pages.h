#pragma once
// The pages a command has read, kept until the write journal needs them to keep their block's
// previous contents without reading it again. They go to scratch records (UnitSpill), in memory up
// to its limit and in its file past it: a replace with no room for both copies reads the whole old
// save to copy it aside before its blocks are rewritten, and held in memory those pages would be the
// save once more. Past the limit only an index of four bytes per page stays in memory.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/link/page_record.h"
#include "core/link/unit_spill.h"

namespace tq::link {

enum class JournalMedium : std::uint8_t;

class SeenPages {
 public:
  // The largest page of any medium: a record holds one page from its start.
  static constexpr std::size_t kRecordBytes = kPageDataBytes;
  static_assert(kPs1FrameBytes <= kRecordBytes);

  explicit SeenPages(std::size_t memory_limit = UnitSpill::kKeptInMemoryBytes) : memory_limit_(memory_limit) {}

  // Keeps `data` (at most kRecordBytes) as what page `page` of `medium` holds, in place of what was
  // kept of it before. A page that cannot be kept (the scratch file cannot be written) is forgotten:
  // its block is then read from the card when it is needed.
  void Keep(JournalMedium medium, std::uint32_t page, std::span<const std::uint8_t> data);
  // Copies what was kept of the page into `out` and forgets it; false when the page was not kept,
  // was kept with another length than `out`'s or cannot be read back.
  bool Take(JournalMedium medium, std::uint32_t page, std::span<std::uint8_t> out);
  // Forgets every page and gives back the memory and the scratch file.
  void Clear();

 private:
  void Forget(std::uint32_t& slot);

  // By medium, then by page: one more than the page's record in spill_; 0 when none is kept.
  std::map<JournalMedium, std::vector<std::uint32_t>> records_;
  // By record: how many bytes of its page it holds; 0 once the record is free again.
  std::vector<std::uint16_t> lengths_;
  std::vector<std::uint32_t> free_records_;  // taken pages' records, written over before the spill grows
  std::unique_ptr<UnitSpill> spill_;
  std::size_t memory_limit_;
};

}  // namespace tq::link
