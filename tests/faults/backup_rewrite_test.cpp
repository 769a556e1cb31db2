// One erase block rewritten through the backup blocks, with the adapter pulled at each step of the
// rewrite: fetching the pages it lacks, the copy into backup block 1, the two marker pages, the erase
// and programming of the block itself, and the erase of the marker. The next mount must do what the
// console does at insertion (nothing, drop the copy, or finish the rewrite from it), after which
// every block but the scratch copy is as before or as after, and the independent image check passes.

#include <gtest/gtest.h>

#include <fstream>

#include "core/ps2fs/backup_blocks.h"
#include "core/ps2fs/mount_warnings.h"
#include "tests/faults/card_contents.h"
#include "tests/faults/fault_bench.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ps2_image_check.h"

namespace tq::faults {
namespace {

using ps2fs::fstest::Pattern;
using ps2fs::fstest::SaverContents;

constexpr std::size_t kBlockBytes = 16 * 528;
constexpr std::uint32_t kImageBlock = 1023;   // backup block 1 of an 8 MB card
constexpr std::uint32_t kMarkerBlock = 1022;  // backup block 2

SaverContents SaveA() { return {"BASLUS-20001AAAA", {{"DATA", Pattern(3000, 1)}, {"ICON", Pattern(700, 2)}}}; }
SaverContents SaveB() { return {"BASLUS-20002BBBB", {{"BIG", Pattern(9000, 3)}}}; }

bool SameBlock(const Bytes& a, const Bytes& b, std::size_t block) {
  const auto from = static_cast<std::ptrdiff_t>(block * kBlockBytes);
  return std::equal(a.begin() + from, a.begin() + from + static_cast<std::ptrdiff_t>(kBlockBytes), b.begin() + from);
}

Bytes BlockOf(const Bytes& image, std::size_t block) {
  const auto from = image.begin() + static_cast<std::ptrdiff_t>(block * kBlockBytes);
  return Bytes(from, from + static_cast<std::ptrdiff_t>(kBlockBytes));
}

std::uint32_t MarkerWord(const Bytes& image, int page) {
  const std::size_t at = kMarkerBlock * kBlockBytes + static_cast<std::size_t>(page) * 528;
  return LoadLe32(image.data() + at);
}

void WriteImageInPlace(const std::string& path, const Bytes& image) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  ASSERT_TRUE(file.good()) << path;
}

class BackupRewrite : public FaultBench {
 protected:
  void SetUp() override {
    FaultBench::SetUp();
    bench_.InsertErasedPs2Card();
    StartComponent();
    ASSERT_NO_FATAL_FAILURE(FormatCard(1700000000));
    for (const SaverContents& saver : {SaveA(), SaveB()}) ASSERT_NO_FATAL_FAILURE(ImportSetupSaver(saver));
  }

  // Stages new content for the second cluster of BIG: its block also holds clusters of the other save.
  void StageRewrite() {
    auto entries = ScanEntries();
    ASSERT_TRUE(entries.contains(SaveB().name + "/BIG"));
    const std::uint32_t first = entries.at(SaveB().name + "/BIG").firstCluster;
    const std::uint32_t second = fm_.Volume().Fat().Get(first) & 0x7FFFFFFFu;
    ps2fs::ClusterBuffer data{};
    const Bytes pattern = Pattern(data.size(), 77);
    std::copy(pattern.begin(), pattern.end(), data.begin());
    ASSERT_TRUE(fm_.Volume().CachedWrite(second, data).ok());
    ASSERT_EQ(fm_.Cache().SlotCount(), 1u);
    target_block_ = static_cast<std::size_t>(fm_.Volume().PageOfCluster(second) / 16);
  }

  std::size_t target_block_ = 0;
};

TEST_F(BackupRewrite, MountCompletesOrDropsARewriteCutAtAnyStep) {
  const std::string card = bench_.cardPortImage();
  const Bytes old_image = testing::ReadFileBytes(card);
  ASSERT_TRUE(testing::CheckPs2Image(old_image).problems.empty());
  bench_.adapter().Replug();
  const CardSaves old_saves = ReadPs2Saves();
  ASSERT_TRUE(old_saves.has_value());

  ASSERT_NO_FATAL_FAILURE(StageRewrite());
  std::int64_t start = bench_.adapter().transfers();
  auto committed = fm_.CommitChanges();
  ASSERT_TRUE(committed.ok()) << committed.message();
  const std::int64_t transfers = bench_.adapter().transfers() - start;
  const Bytes new_image = testing::ReadFileBytes(card);
  ASSERT_FALSE(SameBlock(old_image, new_image, target_block_));
  EXPECT_EQ(MarkerWord(new_image, 0), 0xFFFFFFFFu) << "a finished rewrite leaves backup block 2 erased";
  EXPECT_EQ(BlockOf(new_image, kImageBlock), BlockOf(new_image, target_block_))
      << "backup block 1 keeps the copy of the block last written, as on a console's card";
  bench_.adapter().Replug();
  const CardSaves new_saves = ReadPs2Saves();
  ASSERT_TRUE(new_saves.has_value());
  ASSERT_NE(new_saves->at(SaveB().name), old_saves->at(SaveB().name));

  std::map<std::string, int> seen;  // what the mount did, over all cuts
  for (std::int64_t k = 1; k <= transfers; ++k) {
    SCOPED_TRACE("cut after transfer " + std::to_string(k));
    ASSERT_NO_FATAL_FAILURE(WriteImageInPlace(card, old_image));
    bench_.adapter().Replug();
    ASSERT_NO_FATAL_FAILURE(StageRewrite());
    bench_.adapter().SetFaultPlan({.unplug_after = k});
    auto cut = fm_.CommitChanges();
    bench_.adapter().Replug();
    const Bytes at_cut = testing::ReadFileBytes(card);
    if (cut.ok()) {
      EXPECT_EQ(at_cut, new_image) << "reported success with the rewrite incomplete";
      continue;
    }
    const bool page0 = MarkerWord(at_cut, 0) != 0xFFFFFFFFu;
    const bool page1 = MarkerWord(at_cut, 1) != 0xFFFFFFFFu;
    if (page0) {
      EXPECT_EQ(MarkerWord(at_cut, 0), target_block_ | ps2fs::kBackupMarkBit);
    }

    auto mounted = fm_.Volume().MountCard();
    ASSERT_TRUE(mounted.ok()) << mounted.message();
    const auto& warnings = fm_.Volume().MountWarnings();
    const bool told = std::find(warnings.begin(), warnings.end(), std::string(ps2fs::kCompletedRewriteWarning)) !=
                      warnings.end();
    const Bytes after = testing::ReadFileBytes(card);
    const bool target_new = SameBlock(after, new_image, target_block_);
    if (page0 && page1) {
      ++seen["completed"];
      EXPECT_TRUE(told);
      EXPECT_TRUE(target_new) << "both marker pages written: the copy is whole and must be finished";
    } else if (page0) {
      ++seen["dropped"];
      EXPECT_FALSE(told);
      EXPECT_TRUE(SameBlock(after, old_image, target_block_)) << "a copy that may be partial is never used";
    } else {
      ++seen[target_new ? "nothing to do, new" : "nothing to do, old"];
      EXPECT_FALSE(told);
      EXPECT_TRUE(target_new || SameBlock(after, old_image, target_block_));
    }
    EXPECT_EQ(MarkerWord(after, 0), 0xFFFFFFFFu);
    EXPECT_EQ(MarkerWord(after, 1), 0xFFFFFFFFu);
    for (std::size_t b = 0; b < old_image.size() / kBlockBytes; ++b) {
      if (b == kImageBlock || b == target_block_) continue;
      EXPECT_TRUE(SameBlock(after, old_image, b)) << "block " << b << " changed";
    }
    const testing::Ps2ImageReport report = testing::CheckPs2Image(after);
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.directories, 2);

    const CardSaves now = ReadPs2Saves();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->at(SaveA().name), old_saves->at(SaveA().name));
    EXPECT_EQ(now->at(SaveB().name), target_new ? new_saves->at(SaveB().name) : old_saves->at(SaveB().name));
  }
  // Cuts before the marker, between its two pages, and after both.
  EXPECT_GT(seen["completed"], 0);
  EXPECT_GT(seen["dropped"], 0);
  EXPECT_GT(seen["nothing to do, old"], 0);
}

}  // namespace
}  // namespace tq::faults
