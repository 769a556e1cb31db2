// Formatting checked against the raw card image: every byte the console's format leaves on a card,
// read back at its documented offset (not through the structs the formatter uses).

#include "tests/support/file_bytes.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/common/bytes.h"
#include "core/link/commands.h"
#include "core/ps2fs/ps2_format.h"
#include "tests/support/card_bench.h"

namespace tq::ps2fs {
namespace {

using Spare = std::array<std::uint8_t, 16>;

constexpr Spare kSpareOfFfPage = {0x77, 0x7F, 0x7F, 0x77, 0x7F, 0x7F, 0x77, 0x7F,
                                  0x7F, 0x77, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00};
// Whole-page ECC of pages with known content, each chunk's three bytes then four zeros.
constexpr Spare kSpareOfConsoleSuperblock = {0x07, 0x34, 0x4B, 0x77, 0x7F, 0x7F, 0x25, 0x71,
                                             0x0E, 0x77, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00};
constexpr Spare kSpareOfIfcPage = {0x25, 0x1C, 0x63, 0x77, 0x7F, 0x7F, 0x77, 0x7F,
                                   0x7F, 0x77, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00};
constexpr Spare kSpareOfFirstFatPage = {0x07, 0x03, 0x7C, 0x77, 0x7F, 0x7F, 0x77, 0x7F,
                                        0x7F, 0x77, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00};

// A card image file as page records.
class RawCard {
 public:
  explicit RawCard(const std::string& path) : bytes_(testing::ReadFileBytes(path)) {}
  int pages() const { return static_cast<int>(bytes_.size() / 528); }
  const std::uint8_t* data(int page) const { return bytes_.data() + static_cast<std::size_t>(page) * 528; }
  Spare spare(int page) const {
    Spare s;
    std::copy_n(data(page) + 512, 16, s.begin());
    return s;
  }
  std::uint32_t word(int page, int offset) const { return LoadLe32(data(page) + offset); }
  std::uint16_t half(int page, int offset) const { return LoadLe16(data(page) + offset); }
  bool DataIsAll(int page, std::uint8_t value) const {
    return std::all_of(data(page), data(page) + 512, [&](std::uint8_t b) { return b == value; });
  }
  bool FullyErased(int page) const {
    return std::all_of(data(page), data(page) + 528, [](std::uint8_t b) { return b == 0xFF; });
  }
  bool HasMagic() const { return std::memcmp(data(0), "Sony PS2 Memory Card Format ", 28) == 0; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// "send" trace lines of one command, as the recorder writes them.
std::string SendPrefix(link::command::Code code) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "send ";
  for (std::uint8_t b : {code.code, code.sub}) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

std::vector<std::string> LinesOf(const std::vector<std::string>& trace, link::command::Code code) {
  std::vector<std::string> found;
  const std::string prefix = SendPrefix(code);
  for (const auto& line : trace) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// First page named by an erase packet line ("send" + code + page lo + page hi).
int ErasedPageOf(const std::string& line) {
  const int lo = std::stoi(line.substr(9, 2), nullptr, 16);
  const int hi = std::stoi(line.substr(11, 2), nullptr, 16);
  return lo | hi << 8;
}

// 2026-01-01 00:00:00 UTC is 09:00 in Japan.
const Ps2Time kFormatTime = Ps2TimeFromUnixSeconds(testing::CardBench::kStartMs / 1000);
constexpr std::array<std::uint8_t, 8> kFormatTimeBytes = {0x00, 0, 0, 9, 1, 1, 0xEA, 0x07};

// The 512 bytes of a root directory entry as the console writes it.
std::array<std::uint8_t, 512> ExpectedRootEntry(std::uint16_t mode, std::uint32_t length, const char* name) {
  std::array<std::uint8_t, 512> e{};
  StoreLe16(e.data() + 0x00, mode);
  StoreLe32(e.data() + 0x04, length);
  std::copy(kFormatTimeBytes.begin(), kFormatTimeBytes.end(), e.begin() + 0x08);
  std::copy(kFormatTimeBytes.begin(), kFormatTimeBytes.end(), e.begin() + 0x18);
  std::memcpy(e.data() + 0x40, name, std::strlen(name));
  return e;
}

std::array<std::uint8_t, 512> PageData(const RawCard& card, int page) {
  std::array<std::uint8_t, 512> d;
  std::copy_n(card.data(page), 512, d.begin());
  return d;
}

TEST(FormatPs2Card, EightMegabyteCardMatchesConsoleFormat) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card();
  bench.Start();
  ASSERT_TRUE(bench.access().OpenCard());
  bench.TakeTrace();

  std::vector<std::pair<int, int>> progress;
  Progress reports([&](std::int64_t done, std::int64_t total) {
    progress.emplace_back(static_cast<int>(done), static_cast<int>(total));
  });
  FormatOptions options{kFormatTime, &reports};
  auto formatted = FormatPs2Card(bench.access(), options);
  ASSERT_TRUE(formatted.ok()) << formatted.message();
  const RawCard card(bench.cardPortImage());
  ASSERT_EQ(card.pages(), 16384);

  // Superblock, field by field.
  EXPECT_EQ(std::memcmp(card.data(0), "Sony PS2 Memory Card Format ", 28), 0);
  EXPECT_EQ(std::memcmp(card.data(0) + 0x1C, "1.2.0.0\0\0\0\0\0", 12), 0);
  EXPECT_EQ(card.half(0, 0x28), 512);
  EXPECT_EQ(card.half(0, 0x2A), 2);
  EXPECT_EQ(card.half(0, 0x2C), 16);
  EXPECT_EQ(card.data(0)[0x2E], 0x00);
  EXPECT_EQ(card.data(0)[0x2F], 0xFF);
  const std::vector<std::pair<int, std::uint32_t>> words = {
      {0x30, 8192}, {0x34, 41},  {0x38, 8135}, {0x3C, 0}, {0x40, 1023}, {0x44, 1022}, {0x48, 0}, {0x4C, 0},
      // The console's device record after the superblock proper.
      {0x154, 0x400}, {0x158, 0x100}, {0x15C, 8}, {0x160, 0xFFFFFFFF}, {0x164, 0}, {0x168, 0}, {0x16C, 0},
      {0x170, 8001}, {0x174, 0}, {0x178, 0}, {0x17C, 0xFFFFFFFF}, {0x180, 0}, {0x184, 0xFFFFFFFF},
      {0x188, 0xFFFFFFFF}};
  for (const auto& [offset, value] : words) EXPECT_EQ(card.word(0, offset), value) << "offset " << offset;
  EXPECT_EQ(card.word(0, 0x50), 8u) << "ifc_list[0]";
  for (int i = 1; i < 32; ++i) EXPECT_EQ(card.word(0, 0x50 + 4 * i), 0u) << "ifc_list[" << i << "]";
  for (int i = 0; i < 32; ++i) EXPECT_EQ(card.word(0, 0xD0 + 4 * i), 0xFFFFFFFFu) << "bad_block_list[" << i << "]";
  EXPECT_EQ(card.data(0)[0x150], 2) << "card_type";
  EXPECT_EQ(card.data(0)[0x151], 0x2B) << "card_flags";
  EXPECT_EQ(card.half(0, 0x152), 0);
  EXPECT_TRUE(std::all_of(card.data(0) + 0x18C, card.data(0) + 0x200, [](std::uint8_t b) { return b == 0xFF; }));
  // The whole-page ECC of a console-formatted superblock: cross-checks the adapter's ECC as well.
  EXPECT_EQ(card.spare(0), kSpareOfConsoleSuperblock);

  // The rest of block 0 is programmed with FFh data, so it carries ECC and reads as written.
  for (int page = 1; page < 16; ++page) {
    EXPECT_TRUE(card.DataIsAll(page, 0xFF)) << "page " << page;
    EXPECT_EQ(card.spare(page), kSpareOfFfPage) << "page " << page;
  }

  // Indirect FAT (cluster 8) lists FAT clusters 9..40.
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(card.word(16, 4 * i), i < 32 ? 9u + i : 0xFFFFFFFFu) << "indirect FAT entry " << i;
  }
  EXPECT_TRUE(card.DataIsAll(17, 0xFF));
  EXPECT_EQ(card.spare(16), kSpareOfIfcPage);

  // FAT (clusters 9..40, pages 18..81): the root's one-cluster chain, free clusters, then the
  // reserve beyond alloc_end at the erased value.
  for (std::uint32_t n = 0; n < 8192; ++n) {
    const std::uint32_t expected = n == 0 ? 0xFFFFFFFF : n < 8135 ? 0x7FFFFFFF : 0xFFFFFFFF;
    const std::uint32_t actual = card.word(18 + static_cast<int>(n / 128), static_cast<int>(n % 128) * 4);
    if (actual != expected) {
      ADD_FAILURE() << "FAT entry " << n << " is " << std::hex << actual;
      break;
    }
  }
  EXPECT_EQ(card.spare(18), kSpareOfFirstFatPage);
  EXPECT_EQ(card.spare(19), kSpareOfFfPage);

  // Root directory at relative cluster 0 = absolute 41, pages 82 and 83.
  EXPECT_EQ(PageData(card, 82), ExpectedRootEntry(0x8427, 2, "."));
  EXPECT_EQ(PageData(card, 83), ExpectedRootEntry(0xA426, 0, ".."));

  // The rest of block 5 is programmed FFh; every later block, the backup blocks among them, is only
  // erased (spare included).
  for (int page = 84; page < 96; ++page) {
    EXPECT_TRUE(card.DataIsAll(page, 0xFF)) << "page " << page;
    EXPECT_EQ(card.spare(page), kSpareOfFfPage) << "page " << page;
  }
  for (int page = 96; page < 16384; ++page) {
    if (!card.FullyErased(page)) {
      ADD_FAILURE() << "page " << page << " (block " << page / 16 << ") is not erased";
      break;
    }
  }

  // Only blocks 0..5 are programmed, and every block of the card is erased.
  const auto trace = bench.TakeTrace();
  EXPECT_EQ(LinesOf(trace, link::command::kPS2PageWrite).size(), 96u);
  EXPECT_TRUE(LinesOf(trace, link::command::kSMBlockErase).empty());
  std::set<int> erased_blocks;
  for (const auto& line : LinesOf(trace, link::command::kPS2BlockErase)) {
    erased_blocks.insert(ErasedPageOf(line) / 16);
  }
  EXPECT_EQ(erased_blocks.size(), 1024u);

  ASSERT_EQ(progress.size(), 1024u);
  for (std::size_t i = 0; i < progress.size(); ++i) {
    ASSERT_EQ(progress[i], std::make_pair(static_cast<int>(i) + 1, 1024));
  }
}

struct GeometryCase {
  const char* name;
  bool smart_media;
  int pages;
  std::uint32_t pages_per_block;
  std::uint32_t clusters;
  std::uint32_t alloc_offset;
  std::uint32_t alloc_end;
  std::uint32_t backup_block1;
  std::uint32_t backup_block2;
  std::uint32_t max_allocatable;
  int programmed_pages;  // the whole blocks up to the root directory
};

class FormatGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(FormatGeometry, SizeDependentFieldsFollowTheCard) {
  const GeometryCase& c = GetParam();
  testing::CardBench bench;
  if (c.smart_media) {
    bench.InsertErasedSmartMedia(c.pages);
  } else {
    bench.InsertErasedPs2Card(c.pages);
  }
  bench.Start();
  if (c.smart_media) bench.access().SelectCard(link::DetectedCard::SmartMedia);
  ASSERT_TRUE(bench.access().OpenCard());
  bench.TakeTrace();

  auto formatted = FormatPs2Card(bench.access(), FormatOptions{kFormatTime, {}});
  ASSERT_TRUE(formatted.ok()) << formatted.message();
  const RawCard card(c.smart_media ? bench.smartMediaImage() : bench.cardPortImage());
  ASSERT_EQ(card.pages(), c.pages);

  ASSERT_TRUE(card.HasMagic());
  EXPECT_EQ(card.half(0, 0x2C), c.pages_per_block);
  EXPECT_EQ(card.word(0, 0x30), c.clusters);
  EXPECT_EQ(card.word(0, 0x34), c.alloc_offset);
  EXPECT_EQ(card.word(0, 0x38), c.alloc_end);
  EXPECT_EQ(card.word(0, 0x40), c.backup_block1);
  EXPECT_EQ(card.word(0, 0x44), c.backup_block2);
  EXPECT_EQ(card.word(0, 0x15C), c.pages_per_block / 2) << "clusters_per_block";
  EXPECT_EQ(card.word(0, 0x170), c.max_allocatable);

  // Found the way a mount finds it: FAT cluster count from byte 31h, the indirect FAT from byte 50h,
  // relative cluster 0 right after the last FAT cluster it lists.
  const std::uint32_t fat_clusters = card.data(0)[0x31];
  const int ifc_page = card.data(0)[0x50] * 2;
  ASSERT_EQ(fat_clusters, c.clusters / 256);
  ASSERT_GT(ifc_page, 0);
  const std::uint32_t last_fat_cluster = card.word(ifc_page, 4 * static_cast<int>(fat_clusters - 1));
  EXPECT_EQ(last_fat_cluster + 1, c.alloc_offset);
  auto fat_entry = [&](std::uint32_t n) {
    const std::uint32_t fat_cluster = card.word(ifc_page, 4 * static_cast<int>(n / 256));
    return card.word(static_cast<int>(fat_cluster * 2 + (n % 256) / 128), static_cast<int>(n % 128) * 4);
  };
  EXPECT_EQ(fat_entry(0), 0xFFFFFFFFu);
  EXPECT_EQ(fat_entry(1), 0x7FFFFFFFu);
  EXPECT_EQ(fat_entry(c.alloc_end - 1), 0x7FFFFFFFu);
  EXPECT_EQ(fat_entry(c.alloc_end), 0xFFFFFFFFu);
  EXPECT_EQ(fat_entry(c.clusters - 1), 0xFFFFFFFFu);

  const int root_page = static_cast<int>(c.alloc_offset * 2);
  EXPECT_EQ(PageData(card, root_page), ExpectedRootEntry(0x8427, 2, "."));
  EXPECT_EQ(PageData(card, root_page + 1), ExpectedRootEntry(0xA426, 0, ".."));

  for (int page = c.programmed_pages; page < c.pages; ++page) {
    if (!card.DataIsAll(page, 0xFF)) {
      ADD_FAILURE() << "page " << page << " is not erased";
      break;
    }
  }
  const auto trace = bench.TakeTrace();
  const auto write_code = c.smart_media ? link::command::kSMPageWrite : link::command::kPS2PageWrite;
  const auto erase_code = c.smart_media ? link::command::kSMBlockErase : link::command::kPS2BlockErase;
  EXPECT_EQ(LinesOf(trace, write_code).size(), static_cast<std::size_t>(c.programmed_pages));
  std::set<int> erased_blocks;
  for (const auto& line : LinesOf(trace, erase_code)) {
    erased_blocks.insert(ErasedPageOf(line) / static_cast<int>(c.pages_per_block));
  }
  EXPECT_EQ(erased_blocks.size(), static_cast<std::size_t>(c.pages) / c.pages_per_block);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, FormatGeometry,
    ::testing::Values(
        GeometryCase{"Ps2Card16MB", false, 32768, 16, 16384, 73, 16295, 2047, 2046, 16001, 160},
        GeometryCase{"SmartMedia4MB", true, 8192, 16, 4096, 25, 4055, 511, 510, 4001, 64},
        GeometryCase{"SmartMedia16MB", true, 32768, 32, 16384, 73, 16279, 1023, 1022, 16001, 160},
        // The last block starts at page 65504: the top of what 16-bit page numbers reach.
        GeometryCase{"SmartMedia32MB", true, 65536, 32, 32768, 137, 32599, 2047, 2046, 32001, 288}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatPs2Card, RefusesWithoutAnOpenCardAndSendsNothing) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card();
  bench.Start();
  bench.TakeTrace();

  auto formatted = FormatPs2Card(bench.access(), FormatOptions{kFormatTime, {}});
  ASSERT_FALSE(formatted.ok());
  EXPECT_EQ(formatted.code(), FormatError::CardNotOpen);
  EXPECT_EQ(formatted.message(),
            "no PS2 card or SmartMedia card is open in the adapter; scan for the card and try again");
  EXPECT_TRUE(bench.TakeTrace().empty());
}

TEST(FormatPs2Card, Refuses64MegabyteSmartMediaBeyondThePageNumbers) {
  testing::CardBench bench;
  bench.InsertErasedSmartMedia(131072);
  bench.Start();
  bench.access().SelectCard(link::DetectedCard::SmartMedia);
  ASSERT_TRUE(bench.access().OpenCard());
  ASSERT_EQ(bench.access().PageCount(), 131072);
  bench.TakeTrace();

  auto formatted = FormatPs2Card(bench.access(), FormatOptions{kFormatTime, {}});
  ASSERT_FALSE(formatted.ok());
  EXPECT_EQ(formatted.code(), FormatError::UnsupportedGeometry);
  EXPECT_EQ(formatted.message(),
            "the card has 131072 pages, but the adapter can address only the first 65536 (32 MB); a card this "
            "large cannot hold a PS2 card file system through this adapter");
  // Erasing with wrapped page numbers would wipe the first half twice; nothing may be sent.
  EXPECT_TRUE(bench.TakeTrace().empty());
}

TEST(ComputeFormatLayout, RefusesGeometriesWithoutALayout) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> refused = {
      {131072, 32},  // beyond 16-bit page numbers
      {16384, 8},    // blocks the file system does not know
      {16384, 0},
      {4096, 16},    // smaller than any card
      {16640, 16},   // 65 x 256 pages: not a whole number of FAT clusters
  };
  for (const auto& [pages, pages_per_block] : refused) {
    auto layout = ComputeFormatLayout(pages, pages_per_block);
    ASSERT_FALSE(layout.ok()) << pages << " pages, " << pages_per_block << " per block";
    EXPECT_EQ(layout.code(), FormatError::UnsupportedGeometry);
    EXPECT_FALSE(layout.message().empty());
  }
}

struct UnplugCase {
  std::int64_t unplug_after;
  const char* phase;
};

class FormatUnplugged : public ::testing::TestWithParam<UnplugCase> {};

TEST_P(FormatUnplugged, FailsWithTheBlockAndLeavesTheCardUnformatted) {
  const UnplugCase& c = GetParam();
  testing::CardBench bench;
  bench.InsertErasedPs2Card();
  bench.Start();
  ASSERT_TRUE(bench.access().OpenCard());
  // The card held an older file system: its superblock must not outlive a broken format.
  ASSERT_TRUE(FormatPs2Card(bench.access(), FormatOptions{Ps2TimeFromUnixSeconds(0), {}}).ok());

  bench.adapter().SetFaultPlan({.unplug_after = c.unplug_after});
  auto formatted = FormatPs2Card(bench.access(), FormatOptions{kFormatTime, {}});
  ASSERT_FALSE(formatted.ok()) << c.phase;
  EXPECT_EQ(formatted.code(), FormatError::TransferFailed);
  EXPECT_EQ(formatted.message().rfind("the card adapter stopped answering while formatting block ", 0), 0u)
      << formatted.message();
  EXPECT_FALSE(RawCard(bench.cardPortImage()).HasMagic()) << c.phase;

  // Plugged back in, the card formats normally.
  bench.adapter().Replug();
  ASSERT_TRUE(bench.access().OpenCard());
  auto again = FormatPs2Card(bench.access(), FormatOptions{kFormatTime, {}});
  ASSERT_TRUE(again.ok()) << again.message();
  const RawCard card(bench.cardPortImage());
  EXPECT_TRUE(card.HasMagic());
  EXPECT_EQ(PageData(card, 82), ExpectedRootEntry(0x8427, 2, "."));
}

// Transfers of an 8 MB format: one per erase (block 0, then blocks 6..1023), then 33 per rewritten
// block (erase plus packet and data for each of 16 pages) for blocks 1..5 and finally block 0.
INSTANTIATE_TEST_SUITE_P(Phases, FormatUnplugged,
                         ::testing::Values(UnplugCase{1, "AfterErasingTheOldSuperblock"},
                                           UnplugCase{600, "WhileErasingDataBlocks"},
                                           UnplugCase{1030, "WhileWritingTheFatBlocks"},
                                           UnplugCase{1185, "BeforeProgrammingBlock0"}),
                         [](const auto& info) { return std::string(info.param.phase); });

TEST(FormatPs2Card, FirstFailingTransferIsNamedInTheMessage) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card();
  bench.Start();
  ASSERT_TRUE(bench.access().OpenCard());
  bench.adapter().SetFaultPlan({.fail_transfer = 1});
  auto formatted = FormatPs2Card(bench.access(), FormatOptions{kFormatTime, {}});
  ASSERT_FALSE(formatted.ok());
  EXPECT_EQ(formatted.message(),
            "the card adapter stopped answering while formatting block 0: the card adapter did not complete a "
            "transfer");
}

TEST(Ps2TimeFromUnixSeconds, GivesJapanTime) {
  struct Case {
    std::int64_t unix_seconds;
    std::array<std::uint8_t, 8> bytes;  // as stored on the card
  };
  const std::vector<Case> cases = {
      {1767225600, {0, 0, 0, 9, 1, 1, 0xEA, 0x07}},      // 2026-01-01 00:00:00 UTC
      {1767211200, {0, 0, 0, 5, 1, 1, 0xEA, 0x07}},      // 2025-12-31 20:00 UTC: already the new year
      {951750000, {0, 0, 0, 0, 29, 2, 0xD0, 0x07}},      // leap day 2000
      {1735657199, {0, 59, 59, 23, 31, 12, 0xE8, 0x07}},  // last second of 2024 in Japan
  };
  for (const auto& c : cases) {
    const Ps2Time t = Ps2TimeFromUnixSeconds(c.unix_seconds);
    std::array<std::uint8_t, 8> bytes;
    std::memcpy(bytes.data(), &t, 8);
    EXPECT_EQ(bytes, c.bytes) << c.unix_seconds;
  }
}

}  // namespace
}  // namespace tq::ps2fs
