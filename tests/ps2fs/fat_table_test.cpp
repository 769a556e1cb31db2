// Chains in the in-memory FAT: allocation order, extension, release, and walks over corrupt chains.

#include <gtest/gtest.h>

#include <vector>

#include "core/common/bytes.h"
#include "core/ps2fs/fat_table.h"

namespace tq::ps2fs {
namespace {

using layout::kEndOfChain;
using layout::kFreeEntry;

// Bit 31 of a FAT entry, which marks a link in use.
constexpr std::uint32_t kInUse = 0x80000000u;

// A FAT of `fat_clusters` clusters loaded page by page from `entries` (missing entries free).
TFatTable MakeFat(std::uint16_t fat_clusters, std::uint32_t cluster_limit, std::vector<std::uint32_t> entries) {
  // Each FAT cluster holds 256 entries. Entries not given are padded with kFreeEntry.
  entries.resize(static_cast<std::size_t>(fat_clusters) * 256, kFreeEntry);
  TFatTable fat;
  fat.Clear();
  std::vector<std::uint8_t> page(512);
  // Each 512-byte page holds 128 four-byte entries.
  for (std::size_t first = 0; first < entries.size(); first += 128) {
    for (std::size_t i = 0; i < 128; ++i) StoreLe32(page.data() + 4 * i, entries[first + i]);
    fat.AppendPage(page);
  }
  // cluster_limit is the card's cluster count, which bounds allocation and chain walks below the
  // FAT's own size.
  fat.SetGeometry(fat_clusters, cluster_limit);
  return fat;
}

std::vector<std::uint32_t> Snapshot(const TFatTable& fat, std::uint32_t count) {
  std::vector<std::uint32_t> values;
  for (std::uint32_t c = 0; c < count; ++c) values.push_back(fat.Get(c));
  return values;
}

TEST(FatTableTest, AllocationTakesTheLowestFreeEntryAndExtensionLinksIt) {
  // Fills entries 0 through 40 with end-of-chain, marking them used, so 41 is the lowest free
  // entry.
  std::vector<std::uint32_t> entries(41, kEndOfChain);  // 0..40 in use
  TFatTable fat = MakeFat(32, 8151, entries);
  // Entry 43 has no in-use bit, so it counts as free despite its stale link and is taken third.
  fat.Set(43, 0x00000009);  // a released file cluster keeps its stale link and is free

  auto first = fat.AllocChain();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, 41u);
  EXPECT_EQ(fat.Get(41), kEndOfChain);

  auto added = fat.ExtendChain(41);
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(*added, 42u);
  EXPECT_EQ(fat.Get(41), 42u | kInUse);
  EXPECT_EQ(fat.Get(42), kEndOfChain);

  auto again = fat.ExtendChain(42);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, 43u);
  EXPECT_EQ(fat.Get(42), 43u | kInUse);

  auto chain = fat.FollowChain(41);
  ASSERT_TRUE(chain.ok());
  EXPECT_EQ(*chain, (std::vector<std::uint32_t>{41, 42, 43}));
}

TEST(FatTableTest, NeverHandsOutTheFatsLastEntryNorAClusterBeyondTheCard) {
  // 32 FAT clusters give 8192 entries; only the last one, 8191, is left free.
  std::vector<std::uint32_t> all_used(8192, kEndOfChain);
  all_used[8191] = kFreeEntry;
  TFatTable fat = MakeFat(32, 8192, all_used);
  auto none = fat.AllocChain();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.code(), FsError::CardFull);

  // Freeing 8190 leaves one usable entry, and allocation takes it.
  fat.Set(8190, kFreeEntry);
  auto last_usable = fat.AllocChain();
  ASSERT_TRUE(last_usable.ok());
  EXPECT_EQ(*last_usable, 8190u);

  // The card ends before the FAT does: entries past its clusters are never taken.
  std::vector<std::uint32_t> used_to_card_end(8151, kEndOfChain);
  // Entries 8151 and up are free padding but lie past the card's 8151 clusters.
  TFatTable short_card = MakeFat(32, 8151, used_to_card_end);
  auto beyond = short_card.AllocChain();
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.code(), FsError::CardFull);
}

TEST(FatTableTest, AFailedExtensionChangesNothing) {
  std::vector<std::uint32_t> all_used(8192, kEndOfChain);
  TFatTable fat = MakeFat(32, 8151, all_used);
  const auto before = Snapshot(fat, 8192);
  // Cluster 100 is an end-of-chain entry, but no entry is free to extend it with.
  auto added = fat.ExtendChain(100);
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.code(), FsError::CardFull);
  EXPECT_EQ(Snapshot(fat, 8192), before);
}

TEST(FatTableTest, FreeingAChainClearsOnlyTheInUseBits) {
  std::vector<std::uint32_t> entries(20, kEndOfChain);
  // Chain 5 → 9 → 12. Freeing it strips bit 31 from each entry, leaving the stale links 9 and 12,
  // and the final end-of-chain becomes kFreeEntry.
  entries[5] = 9 | kInUse;
  entries[9] = 12 | kInUse;
  entries[12] = kEndOfChain;
  TFatTable fat = MakeFat(1, 255, entries);

  ASSERT_TRUE(fat.FreeChain(5).ok());
  EXPECT_EQ(fat.Get(5), 0x00000009u);
  EXPECT_EQ(fat.Get(9), 0x0000000Cu);
  EXPECT_EQ(fat.Get(12), kFreeEntry);
  // Neighbouring clusters outside the chain keep their values.
  EXPECT_EQ(fat.Get(4), kEndOfChain);
  EXPECT_EQ(fat.Get(6), kEndOfChain);

  // "No cluster" (the first cluster of "." and "..") releases nothing.
  const auto before = Snapshot(fat, 256);
  ASSERT_TRUE(fat.FreeChain(0xFFFFFFFFu).ok());
  EXPECT_EQ(Snapshot(fat, 256), before);

  // A one-cluster chain, and a chain already released, only lose bit 31.
  ASSERT_TRUE(fat.FreeChain(3).ok());
  EXPECT_EQ(fat.Get(3), kFreeEntry);
  // Cluster 5 now lacks the in-use bit, so freeing it again changes nothing.
  ASSERT_TRUE(fat.FreeChain(5).ok());
  EXPECT_EQ(fat.Get(5), 0x00000009u);
}

TEST(FatTableTest, FindsTheClusterThatLinksToAnother) {
  std::vector<std::uint32_t> entries(20, kFreeEntry);
  entries[3] = 7 | kInUse;
  entries[7] = 8 | kInUse;
  entries[8] = kEndOfChain;
  TFatTable fat = MakeFat(1, 255, entries);
  struct Case {
    std::uint32_t cluster;
    std::optional<std::uint32_t> predecessor;
  };
  for (const Case& c : {Case{8, 7}, Case{7, 3}, Case{3, std::nullopt}, Case{100, std::nullopt}}) {
    // Searches the chain starting at 3. The first cluster and any cluster outside the chain, such
    // as 100, have no predecessor.
    auto found = fat.FindPredecessor(3, c.cluster);
    ASSERT_TRUE(found.ok()) << found.message();
    EXPECT_EQ(*found, c.predecessor) << "cluster " << c.cluster;
  }
  // The second argument caps the walk at two clusters.
  auto two = fat.FollowChain(3, 2);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(*two, (std::vector<std::uint32_t>{3, 7}));
}

struct CorruptChain {
  const char* what;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
  std::uint32_t first;
};

class CorruptChainTest : public ::testing::TestWithParam<CorruptChain> {};

TEST_P(CorruptChainTest, EveryWalkFailsAndNothingChanges) {
  std::vector<std::uint32_t> entries(256, kFreeEntry);
  for (auto [cluster, value] : GetParam().entries) entries[cluster] = value;
  // With a card limit of 200, link 200 and first cluster 250 fall past the card, and 40000 falls
  // past this 256-entry FAT.
  TFatTable fat = MakeFat(1, 200, entries);
  const auto before = Snapshot(fat, 256);

  auto chain = fat.FollowChain(GetParam().first);
  ASSERT_FALSE(chain.ok());
  EXPECT_EQ(chain.code(), FsError::Corrupt);
  auto freed = fat.FreeChain(GetParam().first);
  ASSERT_FALSE(freed.ok());
  EXPECT_EQ(freed.code(), FsError::Corrupt);
  // Cluster 150 is in none of these chains, so the search walks until it reaches the corruption.
  auto predecessor = fat.FindPredecessor(GetParam().first, 150);
  ASSERT_FALSE(predecessor.ok());
  EXPECT_EQ(predecessor.code(), FsError::Corrupt);
  // Even FreeChain must fail before changing any entry.
  EXPECT_EQ(Snapshot(fat, 256), before);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, CorruptChainTest,
    ::testing::Values(CorruptChain{"cycle", {{5, 9 | kInUse}, {9, 12 | kInUse}, {12, 5 | kInUse}}, 5},
                      CorruptChain{"self_loop", {{5, 5 | kInUse}}, 5},
                      CorruptChain{"link_beyond_the_card", {{5, 9 | kInUse}, {9, 200 | kInUse}}, 5},
                      CorruptChain{"link_beyond_the_fat", {{5, 40000 | kInUse}}, 5},
                      CorruptChain{"first_cluster_beyond_the_card", {}, 250}),
    [](const ::testing::TestParamInfo<CorruptChain>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tq::ps2fs
