// The format templates must be SmartMedia images a host can use: the CIS where drivers look for it,
// logical blocks findable through sound spare areas, and a partition a PC's FAT driver can mount.

#include "tools/smtemplates/sm_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/common/bytes.h"
#include "sm_card_reader.h"
#include "tools/smtemplates/sm_ecc.h"
#include "tools/smtemplates/sm_geometry.h"

namespace tq::smtemplates {
namespace {

using testing::SmCardReader;

// One row per template size; every TEST_P below runs once for each row.
struct TemplateCase {
  unsigned megabytes;
  const char* template_name;
  std::uint32_t card_bytes;  // the size the adapter reports for the card that gets this template
  // Reference bytes: the first partition entry and BPB bytes 0x0B..0x23 written by SmartMedia
  // formatters (4 MB and 8 MB derived from the same block-alignment rule).
  std::array<std::uint8_t, 16> partition_entry;
  // Compared against the boot sector from offset 0x0B; 25 bytes reach through 0x23.
  std::array<std::uint8_t, 25> bpb;
  // The cluster count the BPB must yield for this size.
  std::uint32_t clusters;
  // Expected ECC of the second 256 bytes of logical sector 0, read from spare bytes 8..10 of the
  // page holding it.
  SmEcc mbr_second_half_ecc;
};

// Names instances by size, for example "4MB".
std::string CaseName(const ::testing::TestParamInfo<TemplateCase>& info) {
  return std::to_string(info.param.megabytes) + "MB";
}

// clang-format off
const TemplateCase kCases[] = {
    {4, "pcf4M.bin", 4325376,
     {0x80, 0x03, 0x04, 0x00, 0x01, 0x03, 0x08, 0xF9,
      0x1B, 0x00, 0x00, 0x00, 0x25, 0x1F, 0x00, 0x00},
     {0x00, 0x02, 0x10, 0x01, 0x00, 0x02, 0x00, 0x01, 0x25, 0x1F, 0xF8, 0x02, 0x00,
      0x08, 0x00, 0x04, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     497, {0x3C, 0xC0, 0xFF}},
    {8, "pcf8M.bin", 8650752,
     {0x80, 0x01, 0x0A, 0x00, 0x01, 0x03, 0x10, 0xF9,
      0x19, 0x00, 0x00, 0x00, 0x67, 0x3E, 0x00, 0x00},
     {0x00, 0x02, 0x10, 0x01, 0x00, 0x02, 0x00, 0x01, 0x67, 0x3E, 0xF8, 0x03, 0x00,
      0x10, 0x00, 0x04, 0x00, 0x19, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     997, {0xAA, 0x5A, 0x67}},
    {16, "pcf16M.bin", 17301504,
     {0x80, 0x02, 0x0A, 0x00, 0x01, 0x03, 0x50, 0xF3,
      0x29, 0x00, 0x00, 0x00, 0xD7, 0x7C, 0x00, 0x00},
     {0x00, 0x02, 0x20, 0x01, 0x00, 0x02, 0x00, 0x01, 0xD7, 0x7C, 0xF8, 0x03, 0x00,
      0x10, 0x00, 0x04, 0x00, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     998, {0x56, 0x5A, 0xAB}},
    {32, "pcf32M.bin", 34603008,
     {0x80, 0x02, 0x04, 0x00, 0x01, 0x07, 0x50, 0xF3,
      0x23, 0x00, 0x00, 0x00, 0xDD, 0xF9, 0x00, 0x00},
     {0x00, 0x02, 0x20, 0x01, 0x00, 0x02, 0x00, 0x01, 0xDD, 0xF9, 0xF8, 0x06, 0x00,
      0x10, 0x00, 0x08, 0x00, 0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     1998, {0xC3, 0xFF, 0x03}},
};
// clang-format on

bool AllBytesAre(std::span<const std::uint8_t> bytes, std::uint8_t value) {
  // An empty span counts as all value.
  return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

// A cylinder/head/sector triple from a partition entry, as a linear sector with the card's
// geometry.
std::uint32_t ChsToLba(const std::uint8_t* chs, std::uint32_t heads, std::uint32_t sectors) {
  // The head is byte 0, the sector is the low six bits of byte 1 and counts from 1, and the
  // cylinder takes bits 6..7 of byte 1 as its bits 8..9 above byte 2. Example: {1, 0x01, 0x00}
  // with 4 heads and 16 sectors per track gives (0 * 4 + 1) * 16 + 1 - 1 = 16.
  const std::uint32_t head = chs[0];
  const std::uint32_t sector = chs[1] & 0x3F;
  const std::uint32_t cylinder = ((chs[1] & 0xC0u) << 2) | chs[2];
  return (cylinder * heads + head) * sectors + sector - 1;
}

// The boot sector fields a FAT driver reads, taken from raw bytes.
struct MountedBpb {
  std::uint16_t bytes_per_sector;
  std::uint8_t sectors_per_cluster;
  std::uint16_t reserved_sectors;
  std::uint8_t fats;
  std::uint16_t root_entries;
  std::uint32_t total_sectors;
  std::uint8_t media;
  std::uint16_t sectors_per_fat;
  std::uint16_t sectors_per_track;
  std::uint16_t heads;
  std::uint32_t hidden_sectors;
};

// Fields are read little-endian at their boot sector offsets; when the 16-bit total at 0x13 is
// zero, the 32-bit total at 0x20 is used instead.
MountedBpb ParseBpb(const Sector& boot) {
  MountedBpb bpb{};
  bpb.bytes_per_sector = LoadLe16(&boot[0x0B]);
  bpb.sectors_per_cluster = boot[0x0D];
  bpb.reserved_sectors = LoadLe16(&boot[0x0E]);
  bpb.fats = boot[0x10];
  bpb.root_entries = LoadLe16(&boot[0x11]);
  const std::uint16_t total16 = LoadLe16(&boot[0x13]);
  bpb.total_sectors = total16 != 0 ? total16 : LoadLe32(&boot[0x20]);
  bpb.media = boot[0x15];
  bpb.sectors_per_fat = LoadLe16(&boot[0x16]);
  bpb.sectors_per_track = LoadLe16(&boot[0x18]);
  bpb.heads = LoadLe16(&boot[0x1A]);
  bpb.hidden_sectors = LoadLe32(&boot[0x1C]);
  return bpb;
}

class SmTemplateTest : public ::testing::TestWithParam<TemplateCase> {
 protected:
  // A failed assertion here ends the test before its body runs.
  void SetUp() override {
    geometry_ = FindGeometry(GetParam().megabytes);
    ASSERT_NE(geometry_, nullptr);
    auto built = BuildTemplate(*geometry_);
    ASSERT_TRUE(built.ok()) << built.message();
    pages_ = std::move(built).value();
  }

  SmCardReader Reader() const {
    // Drivers look for the CIS only among the blocks a zone keeps beyond its logical blocks.
    return SmCardReader(pages_, geometry_->pages_per_block,
                        geometry_->blocks_per_zone - geometry_->logical_blocks_per_zone - 1);
  }

  // A missing sector records a failure and yields zeros, so later checks keep running on a known
  // value.
  Sector ReadSector(const SmCardReader& reader, std::uint32_t sector) const {
    auto data = reader.ReadLogicalSector(sector);
    EXPECT_TRUE(data.has_value()) << "logical sector " << sector << " is not in the template";
    return data.value_or(Sector{});
  }

  const SmGeometry* geometry_ = nullptr;
  std::vector<PageRecord> pages_;
};

TEST_P(SmTemplateTest, IsChosenForItsCardAndHoldsEveryFormattedPage) {
  EXPECT_EQ(geometry_->template_name, GetParam().template_name);
  EXPECT_EQ(geometry_->CardBytes(), GetParam().card_bytes);
  // Every size holds the same 1152 pages.
  EXPECT_EQ(pages_.size(), 1152u);
  EXPECT_EQ(pages_.size() % geometry_->pages_per_block, 0u) << "the format writes whole blocks";
}

TEST_P(SmTemplateTest, CisBlockIsWhereDriversLookAndNeverMapped) {
  const SmCardReader reader = Reader();
  ASSERT_EQ(reader.cis_block(), std::optional<std::uint32_t>(kCisPhysicalBlock));
  const std::uint32_t ppb = geometry_->pages_per_block;
  for (std::uint32_t page = 0; page < ppb; ++page) {
    const PageRecord& record = pages_[kCisPhysicalBlock * ppb + page];
    SCOPED_TRACE("CIS block page " + std::to_string(page));
    if (page >= 2) {
      EXPECT_TRUE(AllBytesAre(record, 0xFF)) << "only the first two pages carry the CIS";
      continue;
    }
    const auto data = DataOf(record);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 0x80, data.begin() + 0x100))
        << "the second CIS copy is what readers fall back to";
    // The bytes after each 0x80-byte copy are zero, up to the next copy and up to the page's end.
    EXPECT_TRUE(AllBytesAre(data.subspan(0x80, 0x80), 0x00));
    EXPECT_TRUE(AllBytesAre(data.subspan(0x180, 0x80), 0x00));
    const auto spare = SpareOf(record);
    EXPECT_TRUE(AllBytesAre(spare.first(6), 0xFF)) << "status bytes must read good";
    EXPECT_EQ(spare[6] | spare[7] | spare[11] | spare[12], 0) << "the CIS carries address 0000";
    const SmEcc first = ComputeSmEcc(data.first<kHalfPageBytes>());
    const SmEcc second = ComputeSmEcc(data.last<kHalfPageBytes>());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), spare.begin() + 13));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), spare.begin() + 8));
  }
  EXPECT_EQ(reader.logical_to_physical().count(0), 1u);
  for (const auto& [logical, physical] : reader.logical_to_physical()) {
    EXPECT_NE(physical, kCisPhysicalBlock) << "logical block " << logical;
  }
}

TEST_P(SmTemplateTest, LogicalBlocksHaveSoundSparesAndCoverExactlyTheSystemArea) {
  const SmCardReader reader = Reader();
  EXPECT_TRUE(reader.problems().empty()) << ::testing::PrintToString(reader.problems());

  // The system area fills logical blocks 0..n-1; the data area starts in the first unmapped block,
  // so a host finds every cluster free and unwritten.
  const auto& map = reader.logical_to_physical();
  ASSERT_FALSE(map.empty());
  // The map is sorted and its keys are distinct, so the largest key plus one equals the size only
  // when the keys are exactly 0..n-1: {0, 1, 2} passes, {0, 1, 3} does not.
  EXPECT_EQ(map.rbegin()->first + 1u, map.size()) << "logical blocks must be 0..n-1 without gaps";

  // Logical sector 0 holds the MBR, and its partition start at 0x1C6 names the logical sector of
  // the boot sector.
  const Sector boot = ReadSector(reader, LoadLe32(&ReadSector(reader, 0)[0x1C6]));
  const MountedBpb bpb = ParseBpb(boot);
  // The absolute first data sector: the partition start, the reserved sectors, both FATs and the
  // root directory.
  const std::uint32_t first_data_sector = bpb.hidden_sectors + bpb.reserved_sectors +
                                          bpb.fats * bpb.sectors_per_fat +
                                          bpb.root_entries * 32u / bpb.bytes_per_sector;
  // Mapped blocks times pages per block must equal it, so the data area begins exactly at the
  // first unmapped logical block.
  EXPECT_EQ(map.size() * geometry_->pages_per_block, first_data_sector);

  // Everything behind the formatted blocks is erased, spare included.
  const std::uint32_t formatted_pages =
      static_cast<std::uint32_t>(map.size() + 1) * geometry_->pages_per_block;
  for (std::size_t page = formatted_pages; page < pages_.size(); ++page) {
    ASSERT_TRUE(AllBytesAre(pages_[page], 0xFF)) << "page " << page << " is not erased";
  }
}

TEST_P(SmTemplateTest, PartitionTableDescribesThePartitionOfTheWholeCard) {
  const SmCardReader reader = Reader();
  const Sector mbr = ReadSector(reader, 0);
  EXPECT_EQ(mbr[0x1FE], 0x55);
  EXPECT_EQ(mbr[0x1FF], 0xAA);
  // The single entry is 16 bytes at 0x1BE; the three entries after it and everything before it
  // must be zero.
  EXPECT_TRUE(std::equal(GetParam().partition_entry.begin(), GetParam().partition_entry.end(),
                         mbr.begin() + 0x1BE));
  EXPECT_TRUE(AllBytesAre(std::span(mbr).subspan(0x1CE, 48), 0x00)) << "one partition only";
  EXPECT_TRUE(AllBytesAre(std::span(mbr).first(0x1BE), 0x00));

  // The entry's LBA start and sector count sit at its offsets 8 and 12.
  const std::uint32_t start = LoadLe32(&mbr[0x1C6]);
  const std::uint32_t size = LoadLe32(&mbr[0x1CA]);
  EXPECT_EQ(start + size, geometry_->LogicalSectors()) << "the partition runs to the card's end";
  EXPECT_EQ(geometry_->chs.TotalSectors(), geometry_->LogicalSectors());
  const MountedBpb bpb = ParseBpb(ReadSector(reader, start));
  // The CHS start at entry offset 1 and the CHS end at offset 5 must name the same sectors as the
  // LBA fields, using the BPB's heads and sectors per track.
  EXPECT_EQ(ChsToLba(&mbr[0x1BF], bpb.heads, bpb.sectors_per_track), start);
  EXPECT_EQ(ChsToLba(&mbr[0x1C3], bpb.heads, bpb.sectors_per_track), start + size - 1);

  const SmEcc expected = GetParam().mbr_second_half_ecc;
  // Logical sector 0 is the first page of the physical block mapped to logical block 0.
  const auto spare =
      SpareOf(pages_[reader.logical_to_physical().at(0) * geometry_->pages_per_block]);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), spare.begin() + 8));
}

TEST_P(SmTemplateTest, BootSectorMountsAsBlockAlignedFat12) {
  const SmCardReader reader = Reader();
  const Sector mbr = ReadSector(reader, 0);
  const std::uint32_t start = LoadLe32(&mbr[0x1C6]);
  const std::uint32_t size = LoadLe32(&mbr[0x1CA]);
  const Sector boot = ReadSector(reader, start);

  EXPECT_TRUE(boot[0] == 0xE9 || boot[0] == 0xEB) << "FAT drivers require a jump instruction";
  EXPECT_EQ(boot[0x1FE], 0x55);
  EXPECT_EQ(boot[0x1FF], 0xAA);
  EXPECT_TRUE(std::equal(GetParam().bpb.begin(), GetParam().bpb.end(), boot.begin() + 0x0B));

  const MountedBpb bpb = ParseBpb(boot);
  EXPECT_EQ(bpb.bytes_per_sector, 512);
  EXPECT_EQ(bpb.fats, 2);
  EXPECT_EQ(bpb.media, 0xF8);
  EXPECT_GE(bpb.reserved_sectors, 1);
  EXPECT_EQ(bpb.hidden_sectors, start);
  EXPECT_EQ(bpb.total_sectors, size);
  // For example, 256 entries take 8192 bytes, exactly 16 sectors.
  EXPECT_EQ(bpb.root_entries * 32u % bpb.bytes_per_sector, 0u) << "root must fill whole sectors";
  EXPECT_EQ(bpb.sectors_per_cluster, geometry_->pages_per_block) << "a cluster is an erase block";
  // Sectors per track times heads times the card's cylinders must cover exactly the card's logical
  // sectors.
  EXPECT_EQ(
      static_cast<std::uint32_t>(bpb.sectors_per_track) * bpb.heads * geometry_->chs.cylinders,
      geometry_->LogicalSectors());

  const std::uint32_t root_sectors = bpb.root_entries * 32u / bpb.bytes_per_sector;
  const std::uint32_t system_sectors =
      bpb.reserved_sectors + bpb.fats * bpb.sectors_per_fat + root_sectors;
  // Sectors left over after the last whole cluster belong to no cluster.
  const std::uint32_t clusters = (bpb.total_sectors - system_sectors) / bpb.sectors_per_cluster;
  EXPECT_EQ(clusters, GetParam().clusters);
  // At 4085 clusters or more a driver picks FAT16. Below that, the FAT12 table size check follows:
  // with 497 clusters, 499 entries need (1497 + 1) / 2 = 749 bytes.
  EXPECT_LT(clusters, 4085u) << "a FAT driver would read the table as FAT16";
  // FAT12 packs two entries in three bytes, two entries reserved.
  EXPECT_LE(((clusters + 2) * 3 + 1) / 2, bpb.sectors_per_fat * 512u)
      << "the FAT must map every cluster";

  // The start is absolute, so the partition start counts toward the block alignment.
  const std::uint32_t first_data_sector = start + system_sectors;
  EXPECT_EQ(first_data_sector % geometry_->pages_per_block, 0u)
      << "clusters must start on erase-block boundaries";
  // The last cluster must end inside the partition.
  EXPECT_LE(first_data_sector + clusters * bpb.sectors_per_cluster, start + size);
}

TEST_P(SmTemplateTest, FatsAndRootDirectoryDescribeAnEmptyVolume) {
  const SmCardReader reader = Reader();
  const std::uint32_t start = LoadLe32(&ReadSector(reader, 0)[0x1C6]);
  const MountedBpb bpb = ParseBpb(ReadSector(reader, start));
  // The FAT copies follow the reserved sectors back to back, each sectors_per_fat long.
  const std::uint32_t first_fat = start + bpb.reserved_sectors;

  for (std::uint32_t copy = 0; copy < bpb.fats; ++copy) {
    for (std::uint32_t i = 0; i < bpb.sectors_per_fat; ++i) {
      SCOPED_TRACE("FAT copy " + std::to_string(copy) + " sector " + std::to_string(i));
      // Every copy is compared sector by sector with the first copy.
      const Sector fat = ReadSector(reader, first_fat + copy * bpb.sectors_per_fat + i);
      const Sector first_copy = ReadSector(reader, first_fat + i);
      EXPECT_EQ(fat, first_copy) << "FAT copies differ";
      // Reserved entries 0 and 1 fill the first three bytes, the media byte and then 0xFF, 0xFF;
      // the zero entries after them mark the clusters free.
      if (i == 0) {
        EXPECT_EQ(fat[0], bpb.media) << "entry 0 carries the media byte";
        EXPECT_EQ(fat[1], 0xFF);
        EXPECT_EQ(fat[2], 0xFF);
        EXPECT_TRUE(AllBytesAre(std::span(fat).subspan(3), 0x00)) << "every cluster free";
      } else {
        EXPECT_TRUE(AllBytesAre(fat, 0x00)) << "every cluster free";
      }
    }
  }
  // The root directory follows the last FAT; zero bytes throughout mean it has no entries.
  const std::uint32_t root = first_fat + bpb.fats * bpb.sectors_per_fat;
  for (std::uint32_t i = 0; i < bpb.root_entries * 32u / bpb.bytes_per_sector; ++i) {
    EXPECT_TRUE(AllBytesAre(ReadSector(reader, root + i), 0x00)) << "root sector " << i;
  }
}

// Runs every TEST_P above once per kCases row, named by CaseName.
INSTANTIATE_TEST_SUITE_P(AllSizes, SmTemplateTest, ::testing::ValuesIn(kCases), CaseName);

// The library offers as many geometries as there are rows, finds one for each row's size, and
// finds none for 64 MB.
TEST(SmTemplateGeometry, EveryTemplateSizeIsOffered) {
  ASSERT_EQ(TemplateGeometries().size(), std::size(kCases));
  for (const TemplateCase& c : kCases) EXPECT_NE(FindGeometry(c.megabytes), nullptr);
  EXPECT_EQ(FindGeometry(64), nullptr) << "64 MB cards have no template";
}

}  // namespace
}  // namespace tq::smtemplates
