// Which pages of a PS2 card image its file system uses, and the ECC check of an image limited to
// them: on a card with savers (one of them deleted), the used pages are exactly the tables, the
// directories' entries and the files' bytes; stale spare bytes elsewhere are ignored, single flipped
// bits are put right before the walk reads the page, and damage beyond correction is named.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/cardimage/used_page_check.h"
#include "core/cardimage/used_pages.h"
#include "core/link/ps2_page_ecc.h"
#include "tests/ps2fs/ps2fs_support.h"

namespace tq::cardimage {
namespace {
using ps2fs::TfileIP;
using ps2fs::fstest::ByteVector;
using ps2fs::fstest::CardImageView;
using ps2fs::fstest::Pattern;
using Pages = std::vector<std::int64_t>;

constexpr std::size_t kRecord = 528;
constexpr std::int64_t kCardPages = 16384;

std::uint8_t* DataOf(ByteVector& image, std::int64_t page) {
  return image.data() + static_cast<std::size_t>(page) * kRecord;
}

void FlipBits(ByteVector& image, std::int64_t page, std::size_t byte, std::uint8_t bits) {
  DataOf(image, page)[byte] ^= bits;
}

// The pages that hold `bytes` bytes of the chain from relative cluster `first`, read with the test's
// own view of the FAT.
Pages PagesOf(const CardImageView& view, std::uint32_t first, std::uint64_t bytes) {
  Pages pages;
  std::uint32_t cluster = first;
  for (std::uint64_t page = 0; page < (bytes + 511) / 512; ++page) {
    if (page > 0 && page % 2 == 0) cluster = view.Fat(cluster) & 0x7FFFFFFF;
    pages.push_back(ps2fs::fstest::PageOfRelative(view, cluster) + static_cast<std::int64_t>(page % 2));
  }
  return pages;
}

UsedPages Walk(const ByteVector& image) {
  return FindUsedPages(kCardPages, [&](std::int64_t page) {
    return std::span<const std::uint8_t>(image.data() + static_cast<std::size_t>(page) * kRecord, 512);
  });
}

Pages Sorted(Pages pages) {
  std::sort(pages.begin(), pages.end());
  return pages;
}

// An 8 MB card holding savers A (three files, one empty) and C (one file of 100 bytes, which fills
// half of a page of its cluster), and the entry of a deleted saver B between them.
class UsedPageTest : public ps2fs::fstest::FormattedCardTest {
 protected:
  void SetUp() override {
    FormattedCardTest::SetUp();
    ps2fs::fstest::SaverContents a;
    a.name = "BASLUS-20001AAA";
    a.files = {{"icon.sys", Pattern(964, 1)}, {"DATA", Pattern(3000, 2)}, {"EMPTY", {}}};
    ps2fs::fstest::SaverContents b;
    b.name = "BASLUS-20002BBB";
    b.files = {{"DATA", Pattern(5000, 3)}};
    ps2fs::fstest::SaverContents c;
    c.name = "BASLUS-20003CCC";
    c.files = {{"SMALL", Pattern(100, 4)}};
    ImportSaver(a);
    ImportSaver(b);
    ImportSaver(c);
    const CardImageView before_delete = View();
    deleted_page_ = PagesOf(before_delete, FindChildEntry(b.name, "DATA").firstCluster, 5000)[3];
    ASSERT_TRUE(fm_.DeleteSaver(FindRootEntry(b.name)).ok());

    const CardImageView view = View();
    image_ = view.bytes();
    // The 8 MB layout: superblock page 0, the indirect FAT in cluster 8, the FAT in clusters 9-40.
    std::set<std::int64_t> used = {0, 16};
    for (std::int64_t page = 18; page <= 81; ++page) used.insert(page);
    const auto add = [&](const Pages& pages) { used.insert(pages.begin(), pages.end()); };
    add(PagesOf(view, 0, std::uint64_t{view.EntryLength(0, 0)} * 512));
    for (const auto* saver : {&a, &c}) {
      const TfileIP directory = FindRootEntry(saver->name);
      add(PagesOf(view, directory.firstCluster, std::uint64_t{directory.Length()} * 512));
      for (const auto& [name, bytes] : saver->files) {
        if (!bytes.empty()) add(PagesOf(view, FindChildEntry(saver->name, name).firstCluster, bytes.size()));
      }
    }
    used_.assign(used.begin(), used.end());

    const TfileIP data = FindChildEntry(a.name, "DATA");
    data_first_ = data.firstCluster;
    data_pages_ = PagesOf(view, data.firstCluster, 3000);
    data_fat_page_ = view.FatPageOf(data.firstCluster);
    data_fat_byte_ = (data.firstCluster % 128) * 4;
    const TfileIP small = FindChildEntry(c.name, "SMALL");
    small_page_ = PagesOf(view, small.firstCluster, 100)[0];
    const TfileIP c_entry = FindRootEntry(c.name);
    c_entry_page_ = ps2fs::fstest::PageOfRelative(view, c_entry.entryCluster) + c_entry.entryOffset / 512;
  }

  ByteVector image_;
  Pages used_;
  std::uint32_t data_first_ = 0;  // saver A's DATA: 3000 bytes in six pages
  Pages data_pages_;
  std::int64_t data_fat_page_ = 0;
  std::size_t data_fat_byte_ = 0;  // of DATA's first cluster's FAT entry in its page
  std::int64_t small_page_ = 0;
  std::int64_t c_entry_page_ = 0;  // the root's page holding saver C's entry
  std::int64_t deleted_page_ = 0;  // a page of the deleted saver's file
};

TEST_F(UsedPageTest, UsedPagesAreTheTablesTheEntriesAndTheFilesBytes) {
  const UsedPages used = Walk(image_);
  EXPECT_TRUE(used.file_system);
  EXPECT_EQ(Sorted(used.pages), used_);
  // What the walk must leave out: the rest of the superblock's cluster, the half page of C's small
  // file's cluster, the deleted saver and the backup blocks.
  const Pages left_out = {1, small_page_ + 1, deleted_page_, 16352, 16368};
  for (std::int64_t page : left_out) {
    EXPECT_THAT(used.pages, ::testing::Not(::testing::Contains(page))) << "page " << page;
  }
}

// Damaged file systems are walked as far as they go and no further, without looping.
TEST_F(UsedPageTest, ADirectoryLinkedIntoTheRootOrALoopingChainEndsTheWalkThere) {
  ByteVector looped_directory = image_;
  StoreLe32(DataOf(looped_directory, c_entry_page_) + 0x10, 0);  // saver C's directory is the root
  const UsedPages walked = Walk(looped_directory);
  EXPECT_THAT(walked.pages, ::testing::Not(::testing::Contains(small_page_)));
  EXPECT_THAT(walked.pages, ::testing::Contains(data_pages_.back()));

  ByteVector looped_chain = image_;
  const CardImageView view = View();
  const std::uint32_t second = view.Fat(data_first_) & 0x7FFFFFFF;
  StoreLe32(DataOf(looped_chain, view.FatPageOf(second)) + (second % 128) * 4, 0x80000000 | data_first_);
  const UsedPages looped = Walk(looped_chain);
  EXPECT_THAT(looped.pages, ::testing::Not(::testing::Contains(data_pages_.front())));
  EXPECT_THAT(looped.pages, ::testing::Contains(small_page_));
}

// Where an image is spoiled, and what the check must say: the pages corrected and the pages damaged
// beyond correction. Corrected pages get their original data back; every other page keeps what the
// spoiled image holds.
struct Places {
  const Pages& used;
  const Pages& data;
  std::int64_t data_fat_page;
  std::size_t data_fat_byte;
  std::int64_t small;
  std::int64_t c_entry;
  std::int64_t deleted;
};

struct Spoil {
  const char* name;
  void (*spoil)(ByteVector& image, const Places& at);
  Pages (*corrected)(const Places& at);
  Pages (*damaged)(const Places& at);
  bool file_system = true;
};

void ZeroSpare(ByteVector& image, std::int64_t page) { std::fill_n(DataOf(image, page) + 512, 16, 0x00); }

// Spare bytes that are not the ECC of their data, on every page the file system does not use, as a
// tool that keeps no ECC leaves them.
void StaleSparesOnUnusedPages(ByteVector& image, const Places& at) {
  for (std::int64_t page = 0; page < kCardPages; ++page) {
    if (!std::binary_search(at.used.begin(), at.used.end(), page)) ZeroSpare(image, page);
  }
}

Pages None(const Places&) { return {}; }

const Spoil kSpoils[] = {
    {"StaleSparesOnEveryUnusedPage", StaleSparesOnUnusedPages, None, None},
    {"OneBitInAFilePage", [](ByteVector& image, const Places& at) { FlipBits(image, at.data[1], 200, 0x08); },
     [](const Places& at) { return Pages{at.data[1]}; }, None},
    {"OneBitOfTheStoredEcc", [](ByteVector& image, const Places& at) { DataOf(image, at.data[1])[513] ^= 0x10; },
     None, None},
    {"TwoBitsInAFilePage", [](ByteVector& image, const Places& at) { FlipBits(image, at.data[2], 7, 0x11); }, None,
     [](const Places& at) { return Pages{at.data[2]}; }},
    {"TwoBitsInADeletedSaversPage", [](ByteVector& image, const Places& at) { FlipBits(image, at.deleted, 7, 0x11); },
     None, None},
    // The walk reads the FAT as corrected: read as it is, DATA's chain would leave the card at its
    // first link and the damage in its last page would go unseen.
    {"OneBitInTheFatBesideDamageFurtherDownTheChain",
     [](ByteVector& image, const Places& at) {
       FlipBits(image, at.data_fat_page, at.data_fat_byte + 2, 0x10);
       FlipBits(image, at.data.back(), 30, 0x03);
     },
     [](const Places& at) { return Pages{at.data_fat_page}; }, [](const Places& at) { return Pages{at.data.back()}; }},
    {"OneBitInASaversEntryBesideDamageInItsFile",
     [](ByteVector& image, const Places& at) {
       FlipBits(image, at.c_entry, 0x12, 0x10);  // the first cluster, far outside the card
       FlipBits(image, at.small, 0, 0x81);
     },
     [](const Places& at) { return Pages{at.c_entry}; }, [](const Places& at) { return Pages{at.small}; }},
    // Read as it is, page 0 would hold no superblock and every page would be checked.
    {"OneBitInTheSuperblockBesideStaleSpares",
     [](ByteVector& image, const Places& at) {
       StaleSparesOnUnusedPages(image, at);
       FlipBits(image, 0, 3, 0x20);
     },
     [](const Places&) { return Pages{0}; }, None},
    {"NoSuperblockSoEveryPageWithAnEccCounts",
     [](ByteVector& image, const Places&) {
       std::fill_n(DataOf(image, 0), 512, 0x00);
       const auto spare = link::Ps2PageSpare(std::span<const std::uint8_t, 512>(DataOf(image, 0), 512));
       std::copy(spare.begin(), spare.end(), DataOf(image, 0) + 512);
       ZeroSpare(image, 1);
     },
     None, [](const Places&) { return Pages{1}; }, false},
};

TEST_F(UsedPageTest, TheCheckCorrectsAndNamesOnlyWhatTheFileSystemUses) {
  const Places at{used_, data_pages_, data_fat_page_, data_fat_byte_, small_page_, c_entry_page_, deleted_page_};
  for (const Spoil& s : kSpoils) {
    SCOPED_TRACE(s.name);
    ByteVector image = image_;
    s.spoil(image, at);
    const ByteVector spoiled = image;
    const UsedPageCheck check = CheckUsedPages(image, ImageLayout::WithSpare, kCardPages);
    EXPECT_EQ(check.file_system, s.file_system);
    EXPECT_EQ(check.corrected, s.corrected(at));
    EXPECT_EQ(check.damaged, s.damaged(at));
    for (std::int64_t page = 0; page < kCardPages; ++page) {
      const bool corrected = std::find(check.corrected.begin(), check.corrected.end(), page) != check.corrected.end();
      const ByteVector& expected = corrected ? image_ : spoiled;
      const auto at_page = static_cast<std::ptrdiff_t>(page * static_cast<std::int64_t>(kRecord));
      ASSERT_TRUE(std::equal(image.begin() + at_page, image.begin() + at_page + 512, expected.begin() + at_page))
          << "data of page " << page;
    }
  }
}

TEST(DescribePageList, NamesAFewPagesAndCountsTheRest) {
  const struct {
    Pages pages;
    const char* text;
  } cases[] = {
      {{7}, "page 7"},
      {{7, 90}, "pages 7 and 90"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "pages 1, 2, 3, 4, 5, 6, 7, 8 and 9"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "pages 1, 2, 3, 4, 5, 6, 7, 8, ... and 3 more"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribePageList(c.pages), c.text);
}

}  // namespace
}  // namespace tq::cardimage
