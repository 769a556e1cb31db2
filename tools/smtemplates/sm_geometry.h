#pragma once
// Geometry of the SmartMedia sizes that have a format template: how the flash is organised and
// which disk geometry hosts see once the card is logically formatted.

#include <cstdint>
#include <span>
#include <string_view>

namespace tq::smtemplates {

// Cylinder/head/sector geometry that the standard logical format gives each card size; its product
// is the number of logical sectors a host sees.
struct Chs {
  std::uint32_t cylinders;
  std::uint32_t heads;
  std::uint32_t sectors_per_track;

  std::uint32_t TotalSectors() const { return cylinders * heads * sectors_per_track; }
};

struct SmGeometry {
  unsigned megabytes;                     // nominal size in the card's name
  std::string_view template_name;         // file the PC format reads for this size
  std::uint32_t pages_per_block;          // pages erased together; also sectors per logical block
  std::uint32_t physical_blocks;          // on the whole card
  std::uint32_t blocks_per_zone;          // a logical block lives somewhere inside its zone
  std::uint32_t logical_blocks_per_zone;  // the rest of each zone are spares for bad blocks
  Chs chs;
  std::uint32_t partition_start;  // logical sector of the partition boot sector

  std::uint32_t Zones() const { return physical_blocks / blocks_per_zone; }
  std::uint32_t TotalPages() const { return physical_blocks * pages_per_block; }
  // What the adapter reports as the card's size: every page with its spare area.
  std::uint32_t CardBytes() const;
  // Logical sectors a host can address: the logical blocks of all zones.
  std::uint32_t LogicalSectors() const {
    return Zones() * logical_blocks_per_zone * pages_per_block;
  }
};

// The four sizes the PC format offers, smallest first.
std::span<const SmGeometry> TemplateGeometries();

// The geometry of the named size, or nullptr when the size has no template.
const SmGeometry* FindGeometry(unsigned megabytes);

}  // namespace tq::smtemplates
