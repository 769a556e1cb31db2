// Mounting: what a formatted card loads, and which superblocks and link failures refuse the card.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/ps2fs/ps2fs_support.h"
#include "vadapter/card_images.h"

namespace tq::ps2fs::fstest {
namespace {

using layout::kEndOfChain;
using layout::kFreeEntry;

class MountTest : public FormattedCardTest {};

TEST_F(MountTest, LoadsSuperblockIndirectFatAndFatOfAFormattedCard) {
  TCardVolume& volume = fm_.Volume();
  auto mounted = volume.MountCard();
  ASSERT_TRUE(mounted.ok()) << mounted.message();

  EXPECT_TRUE(volume.Mounted());
  EXPECT_TRUE(fm_.CardAccess().Opened());
  EXPECT_EQ(volume.FatClusterCount(), 32);
  EXPECT_EQ(volume.IfcPage(), 16);
  EXPECT_EQ(volume.IfcTable()[0], 9u);
  EXPECT_EQ(volume.IfcTable()[31], 40u);
  EXPECT_EQ(volume.IfcTable()[32], 0xFFFFFFFFu);
  EXPECT_EQ(volume.AllocOffset(), 41u);
  EXPECT_EQ(volume.Fat().LoadedEntries(), 8192u);
  EXPECT_EQ(volume.Fat().Get(0), kEndOfChain);  // the root directory
  EXPECT_EQ(volume.Fat().Get(1), kFreeEntry);
  EXPECT_EQ(volume.Fat().Get(8192), kEndOfChain);   // beyond the loaded entries
  EXPECT_EQ(volume.Fat().Get(32767), kEndOfChain);
  EXPECT_EQ(volume.Fat().ClusterLimit(), 8192u - 41u);

  // Superblock, the marker pages of backup block 2 (erased: no rewrite to finish), indirect FAT,
  // then both pages of each FAT cluster in FAT order.
  std::vector<int> expected = {0, 16352, 16353, 16};
  for (int page = 18; page <= 81; ++page) expected.push_back(page);
  EXPECT_EQ(PagesRead(bench_.TakeTrace()), expected);

  ClusterBuffer root{};
  ASSERT_TRUE(volume.ReadCluster(0, root).ok());
  EXPECT_EQ(PagesRead(bench_.TakeTrace()), (std::vector<int>{82, 83}));
  EXPECT_EQ(root[64], '.');
  EXPECT_EQ(LoadLe32(root.data() + 4), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.data() + 512 + 64)), "..");
}

struct SuperblockCase {
  const char* what;
  int page;
  int offset;
  ByteVector bytes;
  std::optional<FsError> refusal;  // nullopt: the card still mounts
};

class BadSuperblockTest : public FormattedCardTest, public ::testing::WithParamInterface<SuperblockCase> {};

TEST_P(BadSuperblockTest, MountsOrRefusesAndClosesTheCard) {
  const SuperblockCase& c = GetParam();
  PatchPage(Image(), c.page, c.offset, c.bytes);
  auto mounted = fm_.Volume().MountCard();
  if (!c.refusal) {
    EXPECT_TRUE(mounted.ok()) << mounted.message();
    return;
  }
  ASSERT_FALSE(mounted.ok());
  EXPECT_EQ(mounted.code(), *c.refusal) << mounted.message();
  EXPECT_FALSE(mounted.message().empty());
  EXPECT_FALSE(fm_.Volume().Mounted());
  EXPECT_FALSE(fm_.CardAccess().Opened());
}

ByteVector Le32Bytes(std::uint32_t value) {
  ByteVector bytes(4);
  StoreLe32(bytes.data(), value);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Superblocks, BadSuperblockTest,
    ::testing::Values(
        SuperblockCase{"version text is not compared", 0, 28, {'9', '.', '9'}, std::nullopt},
        SuperblockCase{"magic space after the 27 characters is not compared", 0, 27, {'_'}, std::nullopt},
        SuperblockCase{"first magic byte", 0, 0, {'s'}, FsError::NotFormatted},
        SuperblockCase{"last compared magic byte", 0, 26, {'T'}, FsError::NotFormatted},
        SuperblockCase{"no FAT clusters", 0, 0x31, {0}, FsError::Corrupt},
        SuperblockCase{"129 FAT clusters", 0, 0x31, {129}, FsError::Corrupt},
        SuperblockCase{"255 FAT clusters", 0, 0x31, {255}, FsError::Corrupt},
        SuperblockCase{"no indirect FAT cluster", 0, 0x50, {0}, FsError::Corrupt},
        SuperblockCase{"a FAT cluster beyond the card", 16, 4 * 5, Le32Bytes(9000), FsError::Corrupt},
        SuperblockCase{"the last FAT cluster at the card's end", 16, 4 * 31, Le32Bytes(8191), FsError::Corrupt}),
    [](const ::testing::TestParamInfo<SuperblockCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Superblock fields the mount does not rely on may disagree with the card: it still mounts, and says
// what it found.
struct OddSuperblockCase {
  const char* what;
  int offset;
  ByteVector bytes;      // empty: the card as formatted
  const char* warning;   // a part of the one warning expected; null: none
};

class OddSuperblockTest : public FormattedCardTest, public ::testing::WithParamInterface<OddSuperblockCase> {};

TEST_P(OddSuperblockTest, MountsWithAWarningThatSaysWhat) {
  const OddSuperblockCase& c = GetParam();
  if (!c.bytes.empty()) PatchPage(Image(), 0, c.offset, c.bytes);
  auto mounted = fm_.Volume().MountCard();
  ASSERT_TRUE(mounted.ok()) << mounted.message();
  const std::vector<std::string>& warnings = fm_.Volume().MountWarnings();
  if (c.warning == nullptr) {
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return;
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
}

ByteVector Le16Bytes(std::uint16_t value) {
  ByteVector bytes(2);
  StoreLe16(bytes.data(), value);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Superblocks, OddSuperblockTest,
    ::testing::Values(OddSuperblockCase{"as formatted", 0, {}, nullptr},
                      OddSuperblockCase{"page length", 0x28, Le16Bytes(1024), "pages of 1024 bytes"},
                      OddSuperblockCase{"pages per cluster", 0x2A, Le16Bytes(4), "and 4 pages per cluster"},
                      OddSuperblockCase{"pages per block", 0x2C, Le16Bytes(32), "says 32 pages per erase block, but "
                                                                                "the card reports 16"},
                      OddSuperblockCase{"first data cluster", 0x34, Le32Bytes(40), "first data cluster at 40, but "
                                                                                   "its FAT ends before cluster 41"},
                      OddSuperblockCase{"root directory cluster", 0x3C, Le32Bytes(7), "names cluster 7 as the root"},
                      OddSuperblockCase{"one block for both backups", 0x40, Le32Bytes(1022),
                                        "backup blocks 1022 and 1022, which cannot be used; changes are written in "
                                        "place"},
                      OddSuperblockCase{"backup block in the FAT", 0x44, Le32Bytes(3), "backup blocks 1023 and 3,"}),
    [](const ::testing::TestParamInfo<OddSuperblockCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(MountTest, RefusesMissingErasedAndPs1CardsAsNoCardOrUnformatted) {
  std::filesystem::remove(Image());
  auto missing = fm_.Volume().MountCard();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.code(), FsError::NoCard);

  bench_.InsertErasedPs2Card();
  auto erased = fm_.Volume().MountCard();
  ASSERT_FALSE(erased.ok());
  EXPECT_EQ(erased.code(), FsError::NotFormatted);
  EXPECT_FALSE(fm_.CardAccess().Opened());

  bench_.InsertPs1Card();
  auto ps1 = fm_.Volume().MountCard();
  ASSERT_FALSE(ps1.ok());
  EXPECT_EQ(ps1.code(), FsError::NoCard);
  EXPECT_NE(ps1.message().find("PS1"), std::string::npos) << ps1.message();
}

TEST_F(MountTest, AFailedTransferFailsTheMount) {
  // Transfers of a mount: query packet and reply, then a packet and a reply per page.
  for (std::int64_t failing : {std::int64_t{2}, std::int64_t{4}, std::int64_t{6}, std::int64_t{40}}) {
    SCOPED_TRACE(failing);
    bench_.adapter().SetFaultPlan({failing, 0});
    auto mounted = fm_.Volume().MountCard();
    ASSERT_FALSE(mounted.ok());
    EXPECT_EQ(mounted.code(), failing == 2 ? FsError::NoCard : FsError::LinkFailed) << mounted.message();
    EXPECT_FALSE(fm_.Volume().Mounted());
  }
  bench_.adapter().SetFaultPlan({});
  EXPECT_TRUE(fm_.Volume().MountCard().ok());
}

TEST_F(MountTest, OperationsBeforeAMountReportIt) {
  ClusterBuffer buffer{};
  auto read = fm_.Volume().ReadCluster(0, buffer);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), FsError::NotMounted);
  TfileIP record;
  auto listed = fm_.Volume().ReadFirstEntry(record);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.code(), FsError::NotMounted);
}

}  // namespace
}  // namespace tq::ps2fs::fstest
