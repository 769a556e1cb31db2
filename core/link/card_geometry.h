#pragma once
// The shape of a flash card as the card-access layer sees it: pages of 528-byte records grouped
// into erase blocks.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/link/page_number.h"
#include "core/link/page_record.h"

namespace tq::link {

struct CardGeometry {
  std::int32_t pages_per_block = 16;
  std::int32_t pages = 16384;

  std::int32_t BlockBytes() const { return pages_per_block * static_cast<std::int32_t>(kPageRecordBytes); }
  std::int32_t CardBytes() const { return pages * static_cast<std::int32_t>(kPageRecordBytes); }
  std::int32_t Blocks() const { return pages_per_block > 0 ? pages / pages_per_block : 0; }
  // Pages the adapter's two-byte page numbers reach; a larger card is usable up to there only.
  std::int32_t ReachablePages() const {
    return static_cast<std::int32_t>(std::min<std::int64_t>(pages, kAddressablePages));
  }
  PageNo FirstPageOf(BlockNo block) const {
    return PageNo{block.value * static_cast<std::uint32_t>(pages_per_block)};
  }
  friend bool operator==(const CardGeometry&, const CardGeometry&) = default;
};

// Until a card answers: an 8 MB card of 16-page blocks.
inline constexpr CardGeometry kDefaultGeometry{16, 16384};

// The SmartMedia cards the adapter knows, by the device code its slot query answers with.
struct SmartMediaDevice {
  std::uint8_t device_code;
  CardGeometry geometry;
};

// Geometry of a SmartMedia card by its device code; unknown codes read as an 8 MB card.
CardGeometry SmartMediaGeometryFor(std::uint8_t device_code);
// The device code a SmartMedia card of `pages` pages answers with, if it is a size the adapter knows.
std::optional<std::uint8_t> SmartMediaDeviceCodeFor(std::int32_t pages);

}  // namespace tq::link
