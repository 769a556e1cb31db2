// What the save commands ask of the card, page by page, on a fixed card: an 8 MB PS2 card holding
// one save of one 1 MB file. Each count is the work the operation's algorithm needs plus the fixed
// costs named beside it, so a page read twice or a block rewritten for nothing shows up here.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;

struct CardWork {
  long pages_read = -1, pages_written = -1, erases = -1;
  friend bool operator==(const CardWork&, const CardWork&) = default;
};

std::ostream& operator<<(std::ostream& out, const CardWork& work) {
  return out << work.pages_read << " read, " << work.pages_written << " written, " << work.erases << " erased";
}

CardWork CardWorkOf(const std::string& output) {
  CardWork work;
  const std::size_t at = output.find("card: ");
  if (at != std::string::npos) {
    std::sscanf(output.c_str() + at, "card: %ld pages read, %ld pages written, %ld blocks erased", &work.pages_read,
                &work.pages_written, &work.erases);
  }
  return work;
}

void PutHeader(std::ofstream& out, std::uint16_t mode, std::uint32_t length, const std::string& name) {
  char entry[512] = {};
  entry[0] = static_cast<char>(mode);
  entry[1] = static_cast<char>(mode >> 8);
  for (int i = 0; i < 4; ++i) entry[4 + i] = static_cast<char>(length >> (8 * i));
  name.copy(entry + 64, name.size());
  out.write(entry, sizeof entry);
}

// The card's shape as `tq mkcard ps2` lays it out.
constexpr long kFatPages = 64;  // 32 FAT clusters of two pages
constexpr long kBlockPages = 16;
constexpr long kDataPages = 2048;  // the 1 MB file
// Mount: the superblock, backup block 2's marker pages, the indirect FAT page and the FAT.
constexpr long kMount = 1 + 2 + 1 + kFatPages;
// Opening the card with the save: the mount, the root directory (".", ".." and the save: two
// clusters) and the save's directory (".", ".." and its file: two clusters). Only `ls` prints
// titles; for it the saver list also reads the two clusters of the file that gives the title of a
// save without icon.sys.
constexpr long kOpen = kMount + 4 + 4;
constexpr long kOpenWithTitles = kOpen + 4;
// Opening the card without it: the mount and the root directory's "." and ".." (one cluster).
constexpr long kOpenEmpty = kMount + 2;
// The journal behind undo reads the two backup blocks before their first rewrite.
constexpr long kBackupBlocksKept = 2 * kBlockPages;
// Each block a commit changes goes to backup block 1, marks backup block 2 (two pages), goes to its
// place and ends with backup block 2 erased: three erases and 16 + 2 + 16 pages programmed.
constexpr CardWork Commit(long blocks) { return {0, blocks * (2 * kBlockPages + 2), blocks * 3}; }

class LinkCostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.file("adapter"));
    ASSERT_EQ(RunTq({"mkcard", "ps2", temp.file("adapter/card-port.img")}).exit_code, 0);
    std::ofstream out(psu, std::ios::binary);
    PutHeader(out, 0x8427, 3, "BASLUS-20001MEGA");
    PutHeader(out, 0x8427, 0, ".");
    PutHeader(out, 0x8427, 0, "..");
    PutHeader(out, 0x8497, kDataPages * 512, "DATA");
    for (long i = 0; i < kDataPages * 512; ++i) out.put(static_cast<char>(i * 7 + i / 509));
  }
  CardWork Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work"), "--yes", "--stats"});
    const TqRun run = RunTq(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return CardWorkOf(run.output);
  }
  TempDir temp;
  const std::string psu = temp.file("BASLUS-20001MEGA.psu");
  const std::string cache_file = temp.file("work/~RO2D.tmp");
};

TEST_F(LinkCostsTest, EachSaveCommandDoesTheWorkItsAlgorithmNeedsAndNoMore) {
  // A restore of the 1 MB save onto the empty card: the file's 1024 clusters and the save's directory
  // cluster fill blocks 5 (from its seventh cluster) to 133 of the data area: 130 blocks to write.
  const long restore_blocks = 130;
  // The empty root holds only "." and "..": the save's entry first gets a slot the root counts, in a
  // commit of its own that rewrites the block of the root's new cluster, the FAT's first block and the
  // root's first block. The restore's commit rewrites the first two again; the root's first block it
  // no longer needs to.
  const long growth_blocks = 3 - 1;
  const long restore_reads =
      kOpenEmpty               // the open, which also serves as the flow's look at the card before it writes
      + 4 + 2                  // directory clusters the new entries go in, through the cache
      + 2 + (2 + 4) + 6        // pages of changed blocks nothing wrote, fetched for the commit: the FAT's
                               // last cluster, the indirect FAT's and the FAT's first block, the last data block
      + kBackupBlocksKept + 10 // undo: the backup blocks, and the FAT pages the open read before the
                               // journal began
      + 8 + (restore_blocks - 2) * kBlockPages - 6  // undo: the pages of the rewritten blocks nothing read
      + kOpen                  // the list of savers made again after the write
      + (kBlockPages - 2);     // the growth: the pages of the root's new cluster's block nothing wrote
  CardWork restore = Commit(restore_blocks + growth_blocks);
  restore.pages_read = restore_reads;
  EXPECT_EQ(Run({"restore", psu}), restore) << "restore onto the empty card";
  // The block cache's file holds one slot per block the restore cached, each changed.
  EXPECT_EQ(fs::file_size(cache_file), static_cast<std::uintmax_t>(restore_blocks) * 8448u);

  EXPECT_EQ(Run({"ls"}), (CardWork{kOpenWithTitles, 0, 0})) << "ls";

  // The save's directory is read again by the backup itself, then its data once.
  EXPECT_EQ(Run({"backup", "BASLUS-20001MEGA", temp.file("back.psu")}), (CardWork{kOpen + 4 + kDataPages, 0, 0}))
      << "backup";

  // A delete needs the save's directory, the root directory and the FAT, never the file's data: two
  // blocks change, the one holding the FAT's first five clusters and the one holding both directories.
  const long delete_reads = kOpen
                            + 4                       // the save's directory, walked
                            + 8                       // the directories' clusters it changes, through the cache
                            + 2 + 6 + 6               // the pages of the two rewritten blocks nothing read
                            + kBackupBlocksKept + 10  // undo: the backup blocks, the FAT pages the mount read
                            + kOpenEmpty;             // the list of savers made again after the write
  CardWork deleted = Commit(2);
  deleted.pages_read = delete_reads;
  EXPECT_EQ(Run({"delete", "BASLUS-20001MEGA"}), deleted) << "delete";
}

// Commands that only read the card never make the block cache's file.
TEST_F(LinkCostsTest, OnlyACommandThatWritesMakesTheCacheFile) {
  EXPECT_EQ(Run({"ls"}), (CardWork{kOpenEmpty, 0, 0}));
  EXPECT_EQ(Run({"check"}).pages_written, 0);
  EXPECT_FALSE(fs::exists(cache_file)) << "ls and check";
  ASSERT_EQ(Run({"restore", psu}).erases, 3 * (130 + 2));  // the save's blocks and the root's growth
  ASSERT_TRUE(fs::exists(cache_file));
  fs::remove(cache_file);
  EXPECT_EQ(Run({"backup", "BASLUS-20001MEGA", temp.file("back.psu")}).pages_written, 0);
  EXPECT_FALSE(fs::exists(cache_file)) << "backup";
}

}  // namespace
}  // namespace tq::testing
