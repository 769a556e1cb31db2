// What a card file is found to be from its size and first bytes, for every kind users hold, and the
// reasons given for what is none of them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cardfile/card_file_kind.h"
#include "core/formats/card_images.h"
#include "core/ps2fs/ps2_format_layout.h"
#include "vadapter/card_images.h"

namespace tq::cardfile {
namespace {

using Bytes = std::vector<std::uint8_t>;
// 8 * kMb is 8388608 bytes, which is 16384 raw pages of 512 bytes; a records file of the same
// pages is 16384 * 528 = 8650752 bytes.
constexpr std::uint64_t kMb = 1 << 20;

// The first page of a card whose superblock describes `clusters` clusters of 2 pages.
Bytes SuperblockPage(std::uint32_t clusters, std::uint16_t pages_per_block = 16, std::uint16_t page_len = 512) {
  // Value-initialised, so every field not set below stays zero; only the magic and the geometry
  // fields are filled in.
  ps2fs::Ps2Superblock superblock{};
  std::memcpy(superblock.magic.data(), ps2fs::kSuperblockMagic.data(), superblock.magic.size());
  superblock.page_len = page_len;
  superblock.pages_per_cluster = 2;
  superblock.pages_per_block = pages_per_block;
  superblock.clusters_per_card = clusters;
  // The page past the superblock's own bytes is left at 0xFF, as an erased page reads.
  Bytes page(512, 0xFF);
  std::memcpy(page.data(), &superblock, sizeof superblock);
  return page;
}

// One PS2 file to recognise: its first page, its total size in bytes, and the layout, page count
// and formatted flag expected back.
struct Ps2Case {
  const char* name;
  Bytes head;
  std::uint64_t size;
  CardFileLayout layout;
  std::int32_t pages;
  bool formatted;
};
void PrintTo(const Ps2Case& c, std::ostream* out) { *out << c.name; }

class Ps2CardFiles : public ::testing::TestWithParam<Ps2Case> {};

TEST_P(Ps2CardFiles, LayoutAndGeometryComeFromSizeAndSuperblock) {
  const Ps2Case& c = GetParam();
  // The recogniser is given only a name, the total size and the head bytes, never the rest of the
  // file.
  auto kind = RecogniseCardFile("card", c.size, c.head);
  ASSERT_TRUE(kind) << kind.message();
  EXPECT_EQ(kind->layout, c.layout);
  // With a superblock, pages follow from clusters times 2 pages per cluster, e.g. Raw32: 32768 * 2
  // = 65536, agreeing with 32 MB / 512; without one they follow from the size alone.
  EXPECT_EQ(kind->geometry.pages, c.pages);
  // Every case uses the default of 16 pages per block or has no superblock, so 16 is expected
  // throughout.
  EXPECT_EQ(kind->geometry.pages_per_block, 16);
  EXPECT_EQ(kind->formatted, c.formatted);
}

// The generator names each instance after its name field, so a failure reads as
// Kinds/Ps2CardFiles.LayoutAndGeometryComeFromSizeAndSuperblock/Raw8.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Ps2CardFiles,
    ::testing::Values(
        // 8 MB in records is also a whole number of raw blocks: the superblock decides.
        Ps2Case{"Records8", SuperblockPage(8192), 16384ull * 528, CardFileLayout::Ps2Records, 16384, true},
        Ps2Case{"Raw8", SuperblockPage(8192), 8 * kMb, CardFileLayout::Ps2RawPages, 16384, true},
        Ps2Case{"Records16", SuperblockPage(16384), 32768ull * 528, CardFileLayout::Ps2Records, 32768, true},
        Ps2Case{"Raw32", SuperblockPage(32768), 32 * kMb, CardFileLayout::Ps2RawPages, 65536, true},
        Ps2Case{"ErasedRecords8", Bytes(512, 0xFF), 16384ull * 528, CardFileLayout::Ps2Records, 16384, false},
        Ps2Case{"ZeroFilledRaw16", Bytes(512, 0x00), 16 * kMb, CardFileLayout::Ps2RawPages, 32768, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One file that must be refused: the error code expected and a piece of text the message has to
// contain.
struct RefusedCase {
  const char* name;
  Bytes head;
  std::uint64_t size;
  CardFileError error;
  const char* reason;  // a part of the message
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedFiles : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFiles, SayWhyAndWhatACardFileIs) {
  const RefusedCase& c = GetParam();
  // The name "x.bin" is checked below to appear in the message, so each refusal names the file it
  // is about.
  auto kind = RecogniseCardFile("x.bin", c.size, c.head);
  ASSERT_FALSE(kind);
  EXPECT_EQ(kind.code(), c.error);
  EXPECT_NE(kind.message().find(c.reason), std::string::npos) << kind.message();
  EXPECT_NE(kind.message().find("x.bin"), std::string::npos) << kind.message();
}

// CutShort is 8388096 bytes, neither whole 512-byte pages of an 8 MB card nor whole 528-byte
// records; the 64 MB cases describe 131072 pages; AnyOtherFile has a size that fits but a head
// that is neither a superblock nor erased.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedFiles,
    ::testing::Values(
        RefusedCase{"CutShort", SuperblockPage(8192), 8 * kMb - 512, CardFileError::UnknownKind, "cut short or padded"},
        RefusedCase{"TooLargeToServe", SuperblockPage(65536), 64 * kMb, CardFileError::Unsupported, "64 MB"},
        RefusedCase{"ErasedTooLarge", Bytes(512, 0xFF), 131072ull * 528, CardFileError::Unsupported, "64 MB"},
        RefusedCase{"OddPageSize", SuperblockPage(8192, 16, 1024), 8 * kMb, CardFileError::Unsupported, "pages of 1024"},
        RefusedCase{"ErasedOddSize", Bytes(512, 0xFF), 5 * kMb, CardFileError::UnknownKind, "no card file"},
        RefusedCase{"AnyOtherFile", Bytes(512, 0x41), 8 * kMb, CardFileError::UnknownKind, "no PS2 superblock"}),
    [](const auto& info) { return std::string(info.param.name); });

// PS1 files carry no superblock, so each image format is made by writing one formatted card in
// that format and recognising the result.
TEST(Ps1CardFiles, EveryImageLayoutAndABlankCard) {
  const Bytes card = vadapter::FormattedPs1Card();
  struct Case {
    formats::CardImageFormat format;
    CardFileLayout layout;
  };
  for (const Case c : {Case{formats::CardImageFormat::Raw, CardFileLayout::Ps1Raw},
                       Case{formats::CardImageFormat::Gme, CardFileLayout::Ps1Gme},
                       Case{formats::CardImageFormat::Vmp, CardFileLayout::Ps1Vmp},
                       Case{formats::CardImageFormat::Mem, CardFileLayout::Ps1Mem}}) {
    // The whole written file is passed as the head, so a format's header is fully visible to the
    // recogniser.
    const Bytes file = formats::WriteCardImage(card, c.format);
    auto kind = RecogniseCardFile("card", file.size(), file);
    ASSERT_TRUE(kind) << kind.message();
    EXPECT_EQ(kind->layout, c.layout);
    EXPECT_TRUE(kind->formatted);
  }
  // A 131072-byte file that is all 0xFF or all 0x00 counts as a raw PS1 card, only not formatted.
  for (const std::uint8_t fill : {0xFF, 0x00}) {
    const Bytes blank(131072, fill);
    auto kind = RecogniseCardFile("card", blank.size(), blank);
    ASSERT_TRUE(kind) << kind.message();
    EXPECT_EQ(kind->layout, CardFileLayout::Ps1Raw);
    EXPECT_FALSE(kind->formatted);
  }
  // A headered image's size with other bytes in it is no card.
  const Bytes other(131200, 0x41);
  // 131200 is 131072 + 128 bytes; filled with 0x41, its size alone must not make it a card.
  EXPECT_FALSE(RecogniseCardFile("card", other.size(), other));
}

}  // namespace
}  // namespace tq::cardfile
