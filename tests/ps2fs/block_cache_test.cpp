// The write-back block cache: which pages it fetches, which blocks a commit rewrites, its file, and
// how it fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <random>

#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/file_bytes.h"
#include "vadapter/card_images.h"

namespace tq::ps2fs::fstest {
namespace {

std::vector<int> Range(int first, int last) {
  std::vector<int> pages(static_cast<std::size_t>(last - first + 1));
  std::iota(pages.begin(), pages.end(), first);
  return pages;
}

class BlockCacheTest : public FormattedCardTest {
 protected:
  void SetUp() override {
    FormattedCardTest::SetUp();
    // Block 100 (pages 1600..1615) holds a pattern per page, so kept pages can be told apart.
    for (int page = 1600; page < 1616; ++page) PatchPage(Image(), page, 0, Pattern(512, static_cast<std::uint8_t>(page)));
    auto mounted = fm_.Volume().MountCard();
    ASSERT_TRUE(mounted.ok()) << mounted.message();
    bench_.TakeTrace();
  }
  TBlockCache& cache() { return fm_.Cache(); }
};

TEST_F(BlockCacheTest, FetchesOnlyTheMissingPagesAndKeepsTheRestOfTheBlock) {
  ClusterBuffer written{};
  const ByteVector data = Pattern(1024, 0xA5);
  std::copy(data.begin(), data.end(), written.begin());
  ASSERT_TRUE(cache().CachedWriteCluster(1604, written).ok());
  EXPECT_TRUE(bench_.TakeTrace().empty()) << "a write into an unread block sends nothing";
  ASSERT_EQ(cache().SlotCount(), 1u);
  EXPECT_EQ(cache().SlotBlock(0), 1600);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(cache().PageState(0, i), (i == 4 || i == 5) ? TBlockCache::kPageCurrent : TBlockCache::kPageMissing)
        << "page " << i;
  }

  // Reading another cluster of that block fetches just its two pages.
  ClusterBuffer read{};
  ASSERT_TRUE(cache().CachedReadCluster(1608, read).ok());
  EXPECT_EQ(PagesRead(bench_.TakeTrace()), (std::vector<int>{1608, 1609}));
  const ByteVector page1608 = Pattern(512, static_cast<std::uint8_t>(1608));
  EXPECT_TRUE(std::equal(page1608.begin(), page1608.end(), read.begin()));

  // The written cluster reads back from the cache without touching the card.
  ASSERT_TRUE(cache().CachedReadCluster(1604, read).ok());
  EXPECT_TRUE(bench_.TakeTrace().empty());
  EXPECT_EQ(read, written);

  ASSERT_TRUE(cache().CommitCache().ok());
  const auto trace = bench_.TakeTrace();
  std::vector<int> missing = Range(1600, 1603);
  for (int page : {1606, 1607, 1610, 1611, 1612, 1613, 1614, 1615}) missing.push_back(page);
  EXPECT_EQ(PagesRead(trace), missing);
  // Through the backup blocks: the copy, the two marker pages, the block itself, the marker erased.
  EXPECT_EQ(BlocksErased(trace), (std::vector<int>{kBackupCopyPage, 1600, kBackupMarkerPage}));
  std::vector<int> programmed = Range(kBackupCopyPage, kBackupCopyPage + 15);
  for (int page : {kBackupMarkerPage, kBackupMarkerPage + 1}) programmed.push_back(page);
  for (int page : Range(1600, 1615)) programmed.push_back(page);
  EXPECT_EQ(PagesWritten(trace), programmed);
  EXPECT_EQ(cache().SlotCount(), 0u);

  const CardImageView view = View();
  for (int page = 1600; page < 1616; ++page) {
    ByteVector expected = Pattern(512, static_cast<std::uint8_t>(page));
    if (page == 1604) expected.assign(data.begin(), data.begin() + 512);
    if (page == 1605) expected.assign(data.begin() + 512, data.end());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), view.PageData(page))) << "page " << page;
  }
}

TEST_F(BlockCacheTest, CommitRewritesOnlyChangedBlocksAndAnEmptyCommitSendsNothing) {
  ClusterBuffer buffer{};
  ASSERT_TRUE(cache().CachedReadCluster(806, buffer).ok());
  EXPECT_EQ(PagesRead(bench_.TakeTrace()), (std::vector<int>{806, 807})) << "a first read loads its cluster alone";
  ASSERT_TRUE(cache().CachedReadCluster(806, buffer).ok());
  EXPECT_TRUE(bench_.TakeTrace().empty()) << "a cluster read once is served from the cache";
  ASSERT_TRUE(cache().CachedWriteCluster(1600, buffer).ok());
  ASSERT_TRUE(cache().CachedReadCluster(802, buffer).ok());
  EXPECT_EQ(PagesRead(bench_.TakeTrace()), (std::vector<int>{802, 803})) << "another cluster of a cached block";
  // Written back with the bytes the card holds: block 800 stays as it is.
  ASSERT_TRUE(cache().CachedWriteCluster(802, buffer).ok());
  EXPECT_FALSE(cache().SlotChanged(0));
  EXPECT_TRUE(cache().SlotChanged(1));

  ASSERT_TRUE(cache().CommitCache().ok());
  const auto trace = bench_.TakeTrace();
  EXPECT_EQ(PagesRead(trace), Range(1602, 1615)) << "the rest of a block only read is never fetched";
  EXPECT_EQ(BlocksRewritten(trace), (std::vector<int>{1600})) << "a block only read is not rewritten";
  EXPECT_EQ(PagesWritten(trace).size(), 16u + 2u + 16u);

  ASSERT_TRUE(cache().CommitCache().ok());
  ASSERT_TRUE(fm_.CommitChanges().ok());
  EXPECT_TRUE(bench_.TakeTrace().empty());
}

// The commit writes blocks by the order their writes give (write_order.h), slot order among equals;
// a block that unlinks goes with its earliest unlink, any other with its latest part.
TEST_F(BlockCacheTest, CommitWritesBlocksInTheOrderOfTheirWrites) {
  struct Write {
    int page;
    WriteOrder order;
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
    std::vector<int> blocks;  // first pages, in the order rewritten
  };
  using namespace write_order;
  const Case cases[] = {
      {"import: data, FAT, the save's entries, the root entry, then lengths",
       {{3200, kLink}, {1600, kOther}, {800, kFat}, {4800, kUnreachable}, {6400, kLink - 1}},
       {4800, 800, 6400, 3200, 1600}},
      {"delete: the root entry, the save's entries, then the FAT",
       {{800, kFat}, {1600, kUnlink + 1}, {3200, kUnlink}, {4800, kOther}},
       {3200, 1600, 800, 4800}},
      {"a block that unlinks and holds FAT goes first; one that links and holds data goes last",
       {{800, kFat}, {1600, kUnlink}, {1602, kFat}, {3200, kUnreachable}, {3202, kLink}, {4800, kUnreachable}},
       {1600, 4800, 800, 3200}},
      {"a block that links takes its own length change with it, ahead of another directory's length",
       {{1600, kOther}, {3200, kLink}, {3202, kOther}, {4800, kUnreachable}},
       {4800, 3200, 1600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClusterBuffer data{};
    for (const Write& w : c.writes) {
      data.fill(static_cast<std::uint8_t>(w.page + w.order));
      ASSERT_TRUE(cache().CachedWriteCluster(w.page, data, w.order).ok());
    }
    bench_.TakeTrace();
    ASSERT_TRUE(fm_.CommitChanges().ok());
    EXPECT_EQ(BlocksRewritten(bench_.TakeTrace()), c.blocks);
  }
}

// The block buffer keeps the slot used last: reads and writes that hop between blocks must still
// see every earlier write, and the commit must carry each of them to the card.
TEST_F(BlockCacheTest, ReadsAndWritesHoppingBetweenBlocksSeeEveryWrite) {
  constexpr int kFirstPage = 1600;
  constexpr int kClusters = 6 * 8;  // six blocks of eight clusters
  std::vector<ClusterBuffer> model(kClusters);
  {
    const CardImageView before = View();
    for (int c = 0; c < kClusters; ++c) {
      std::copy_n(before.PageData(kFirstPage + 2 * c), 512, model[c].begin());
      std::copy_n(before.PageData(kFirstPage + 2 * c + 1), 512, model[c].begin() + 512);
    }
  }
  std::mt19937 random(1213);
  ClusterBuffer buffer{};
  for (int step = 0; step < 600; ++step) {
    const int c = static_cast<int>(random() % kClusters);
    const int page = kFirstPage + 2 * c;
    if (random() % 2 == 0) {
      ASSERT_TRUE(cache().CachedReadCluster(page, buffer).ok());
      ASSERT_EQ(buffer, model[c]) << "step " << step << ", cluster at page " << page;
    } else {
      // Now and then the same bytes again, which leaves the page as the card holds it.
      if (random() % 4 != 0) {
        for (auto& byte : buffer) byte = static_cast<std::uint8_t>(random());
      } else {
        buffer = model[c];
      }
      ASSERT_TRUE(cache().CachedWriteCluster(page, buffer).ok());
      model[c] = buffer;
    }
  }
  ASSERT_TRUE(cache().CommitCache().ok());
  const CardImageView after = View();
  for (int c = 0; c < kClusters; ++c) {
    EXPECT_TRUE(std::equal(model[c].begin(), model[c].begin() + 512, after.PageData(kFirstPage + 2 * c)) &&
                std::equal(model[c].begin() + 512, model[c].end(), after.PageData(kFirstPage + 2 * c + 1)))
        << "cluster at page " << kFirstPage + 2 * c;
  }
}

TEST_F(BlockCacheTest, CacheFileIsMadeByTheFirstCachedBlockAndHoldsOnlyTheSlotsUsed) {
  const std::string path = bench_.workFolder().string() + "/~RO2D.tmp";
  EXPECT_EQ(fm_.Cache().path(), path);
  EXPECT_FALSE(std::filesystem::exists(path)) << "opening and mounting make no cache file";

  ClusterBuffer buffer{};
  buffer.fill(0x5A);
  ASSERT_TRUE(cache().CachedWriteCluster(1600, buffer).ok());
  ASSERT_TRUE(cache().CachedReadCluster(3200, buffer).ok());
  EXPECT_EQ(std::filesystem::file_size(path), 2u * 8448u) << "two slots of 16-page blocks";

  WriteFileBytes(path, ByteVector(10, 0x11));
  ASSERT_TRUE(fm_.Initialise(transport_, clock_, bench_.workFolder().string()).ok());
  EXPECT_EQ(std::filesystem::file_size(path), 10u) << "an existing cache file is kept";

  TPS2MFMSYS nowhere;
  auto opened = nowhere.Initialise(transport_, clock_, bench_.workFolder().string() + "/no/such/folder");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.code(), FsError::FileIo);
  auto written = nowhere.Cache().CachedWriteCluster(0, buffer);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.code(), FsError::FileIo);
}

TEST_F(BlockCacheTest, TwoProgramsInOneFolderKeepTheirSlotsApart) {
  // The desktop program and tq share the working folder; each may be changing a card of its own.
  TPS2MFMSYS other;
  ASSERT_TRUE(other.Initialise(transport_, clock_, bench_.workFolder().string()).ok());
  ASSERT_TRUE(other.Volume().MountCard().ok());
  ClusterBuffer ours{};
  ours.fill(0x5A);
  ClusterBuffer theirs{};
  theirs.fill(0xA5);
  ASSERT_TRUE(cache().CachedWriteCluster(1600, ours).ok());
  ASSERT_TRUE(other.Cache().CachedWriteCluster(1600, theirs).ok());
  ClusterBuffer read{};
  ASSERT_TRUE(cache().CachedReadCluster(1600, read).ok());
  EXPECT_EQ(read, ours);
  ASSERT_TRUE(other.Cache().CachedReadCluster(1600, read).ok());
  EXPECT_EQ(read, theirs);
}

TEST_F(BlockCacheTest, AFailedReadOrWriteFailsTheCacheOperation) {
  ClusterBuffer buffer{};
  bench_.adapter().SetFaultPlan({2, 0});  // the reply of the first page read
  auto read = cache().CachedReadCluster(3200, buffer);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), FsError::LinkFailed);
  EXPECT_EQ(cache().SlotCount(), 0u) << "a block that could not be read is not cached";

  bench_.adapter().SetFaultPlan({});
  ASSERT_TRUE(cache().CachedWriteCluster(1600, buffer).ok());
  ASSERT_TRUE(cache().CachedWriteCluster(3200, buffer).ok());
  ASSERT_TRUE(cache().CompletePages().ok());
  bench_.TakeTrace();
  // The commit's first block goes to backup block 1 first: erase, then 16 page writes of packet,
  // data; fail the fifth page's data. The card's own blocks are not touched.
  bench_.adapter().SetFaultPlan({1 + 2 * 5, 0});
  auto committed = fm_.CommitChanges();
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.code(), FsError::LinkFailed);
  auto trace = bench_.TakeTrace();
  EXPECT_EQ(BlocksErased(trace), (std::vector<int>{kBackupCopyPage})) << "the commit stops at the failed copy";

  // Failing the erase of the block itself (after the copy: 1 + 32, the two marker pages: 4) stops
  // the commit there too.
  bench_.adapter().SetFaultPlan({});
  ASSERT_TRUE(cache().CachedWriteCluster(1600, buffer).ok());
  ASSERT_TRUE(cache().CompletePages().ok());
  bench_.TakeTrace();
  bench_.adapter().SetFaultPlan({1 + 32 + 4 + 1, 0});
  committed = fm_.CommitChanges();
  ASSERT_FALSE(committed.ok());
  trace = bench_.TakeTrace();
  EXPECT_EQ(BlocksErased(trace), (std::vector<int>{kBackupCopyPage, 1600}));
  EXPECT_EQ(PagesWritten(trace).size(), 16u + 2u) << "the copy and the marker; nothing of the block itself";
}

// A cache emptied before the card was opened has the fewest slots: 1024, fewer than the 2048 blocks
// of this 16 MB card.
TEST(BlockCacheLimitTest, AFullSlotTableFailsTheOperationThatAskedForASlot) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(vadapter::Ps2CardPagesFor(16));
  bench.Start();
  TBlockCache cache(bench.access());
  ASSERT_TRUE(cache.Open(bench.workFolder().string() + "/").ok());
  ASSERT_TRUE(bench.access().OpenCard());
  ASSERT_EQ(cache.SlotCapacity(), TBlockCache::kMinSlots);
  ClusterBuffer buffer{};
  for (std::size_t block = 0; block < TBlockCache::kMinSlots; ++block) {
    ASSERT_TRUE(cache.CachedWriteCluster(static_cast<int>(block) * 16, buffer).ok()) << block;
  }
  bench.TakeTrace();
  auto written = cache.CachedWriteCluster(1024 * 16, buffer);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.code(), FsError::CacheFull);
  auto read = cache.CachedReadCluster(1025 * 16, buffer);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), FsError::CacheFull);
  EXPECT_TRUE(PagesRead(bench.TakeTrace()).empty()) << "no block is read that could not be kept";
  EXPECT_EQ(cache.SlotCount(), TBlockCache::kMinSlots);
  // Blocks already cached are still served.
  EXPECT_TRUE(cache.CachedWriteCluster(2, buffer).ok());
}

// Emptied with the card open, the cache holds every block of the card, and a commit writes them all.
TEST(BlockCacheLimitTest, ACacheSizedToA16MbCardHoldsEveryBlock) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(vadapter::Ps2CardPagesFor(16));
  bench.Start();
  ASSERT_TRUE(bench.access().OpenCard());
  TBlockCache cache(bench.access());
  ASSERT_TRUE(cache.Open(bench.workFolder().string() + "/").ok());
  ClusterBuffer buffer{};
  for (int block = 0; block < 2048; ++block) {
    buffer[0] = static_cast<std::uint8_t>(block);
    buffer[1] = static_cast<std::uint8_t>(block >> 8);
    ASSERT_TRUE(cache.CachedWriteCluster(block * 16, buffer).ok()) << block;
  }
  EXPECT_EQ(cache.SlotCount(), 2048u);
  ASSERT_TRUE(cache.CommitCache().ok());
  const auto image = tq::testing::ReadFileBytes(bench.cardPortImage());
  for (int block : {0, 1023, 1024, 2047}) {
    const std::size_t at = static_cast<std::size_t>(block) * 16 * 528;
    EXPECT_EQ(image[at] | image[at + 1] << 8, block) << "block " << block;
  }
}

}  // namespace
}  // namespace tq::ps2fs::fstest
