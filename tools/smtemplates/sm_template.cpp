/*
 * Assembles a template. It computes the FAT layout and renders every sector in front of the data
 * area. It then places those sectors into an array of erased pages: the CIS copies go in physical
 * block 0, and logical block n of the system area goes in the physical block after the CIS. Each
 * programmed page gets a spare carrying its ECC and address word. All other pages stay 0xFF, as
 * erased flash reads.
 */
#include "tools/smtemplates/sm_template.h"

#include <algorithm>
#include <string>

#include "tools/smtemplates/sm_boot_records.h"
#include "tools/smtemplates/sm_cis.h"
#include "tools/smtemplates/sm_fat_layout.h"
#include "tools/smtemplates/sm_spare.h"

namespace tq::smtemplates {
namespace {

PageRecord ErasedPage() {
  PageRecord record;
  record.fill(0xFF);
  return record;
}

PageRecord ProgrammedPage(const Sector& data, std::uint16_t address_word) {
  PageRecord record{};
  std::copy(data.begin(), data.end(), DataOf(record).begin());
  // The ECC is computed over the copy now in the record, which is what the spare must describe.
  StoreSpare(MakeProgrammedSpare(DataOf(record), address_word), SpareOf(record));
  return record;
}

// What the logical format writes to each sector in front of the data area, in logical order.
std::vector<Sector> SystemArea(const SmGeometry& geometry, const FatLayout& layout) {
  Sector unused;
  unused.fill(kUnusedSectorFill);
  // The vector holds exactly the sectors in front of the data area. Every sector not set below
  // keeps the unused filler.
  std::vector<Sector> sectors(layout.FirstDataSector(), unused);

  sectors[0] = ToSector(MakeMasterBootRecord(geometry, layout));
  // ComputeFatLayout refused a partition start of 0, so this never overwrites the partition table
  // in sector 0.
  sectors[layout.partition_start] = ToSector(MakePartitionBootSector(geometry, layout));
  for (std::uint32_t copy = 0; copy < kFatCount; ++copy) {
    const std::uint32_t first = layout.FirstFatSector() + copy * layout.fat_sectors;
    // Each FAT copy is zeroed first, so only its first sector carries MakeFirstFatSector's
    // contents.
    for (std::uint32_t i = 0; i < layout.fat_sectors; ++i) sectors[first + i] = Sector{};
    sectors[first] = MakeFirstFatSector();
  }
  for (std::uint32_t i = 0; i < layout.root_sectors; ++i)
    sectors[layout.RootSector() + i] = Sector{};
  return sectors;
}

}  // namespace

TemplateResult<std::vector<PageRecord>> BuildTemplate(const SmGeometry& geometry) {
  TemplateResult<FatLayout> layout = ComputeFatLayout(geometry);
  // A layout refusal passes through with its message unchanged.
  if (!layout) return layout.failure();

  const std::vector<Sector> system_area = SystemArea(geometry, *layout);
  // The data area starts on a block boundary, so the system area fills whole logical blocks.
  const auto logical_blocks =
      static_cast<std::uint32_t>(system_area.size() / geometry.pages_per_block);
  // Counts pages up to the end of the last physical block used. For 16 MB: 64 sectors / 32 = 2
  // logical blocks, and (1 + 2) * 32 = 96 pages.
  const std::uint32_t pages_needed = PhysicalBlockOf(logical_blocks) * geometry.pages_per_block;
  // The second condition keeps every block number within the zone, which the dereference of
  // EncodeBlockAddress below relies on.
  if (pages_needed > kTemplatePages || logical_blocks > geometry.logical_blocks_per_zone) {
    return Fail(TemplateError::kUnsupportedLayout,
                "The " + std::to_string(geometry.megabytes) + " MB system area needs " +
                    std::to_string(pages_needed) + " pages, more than the " +
                    std::to_string(kTemplatePages) + " pages a template holds.");
  }

  std::vector<PageRecord> pages(kTemplatePages, ErasedPage());

  const Sector cis = MakeCisSector();
  const std::uint32_t cis_first_page = kCisPhysicalBlock * geometry.pages_per_block;
  for (std::uint32_t i = 0; i < kCisPagesWritten; ++i) {
    pages[cis_first_page + i] = ProgrammedPage(cis, kCisBlockAddress);
  }

  for (std::uint32_t block = 0; block < logical_blocks; ++block) {
    // Cannot fail: block is below the zone's logical block count, checked above.
    const std::uint16_t address_word = *EncodeBlockAddress(static_cast<std::uint16_t>(block));
    const std::uint32_t first_page = PhysicalBlockOf(block) * geometry.pages_per_block;
    for (std::uint32_t i = 0; i < geometry.pages_per_block; ++i) {
      // Logical block b holds system-area sectors b * pages_per_block through the end of that
      // block, in order.
      const Sector& data = system_area[block * geometry.pages_per_block + i];
      pages[first_page + i] = ProgrammedPage(data, address_word);
    }
  }
  return pages;
}

}  // namespace tq::smtemplates
