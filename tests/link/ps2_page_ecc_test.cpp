// The check and correction of a page against the ECC stored with it: every single flipped data bit
// is put right, a flipped ECC bit leaves the data alone, and anything more leaves the whole page as
// it was.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "core/link/ps2_page_ecc.h"

namespace tq::link {
namespace {

using Page = std::array<std::uint8_t, 512>;
using Spare = std::array<std::uint8_t, 16>;

Page PatternPage() {
  Page page;
  std::mt19937 random(7);
  for (std::uint8_t& b : page) b = static_cast<std::uint8_t>(random());
  return page;
}

const char* Name(EccVerdict verdict) {
  switch (verdict) {
    case EccVerdict::Matches:
      return "matches";
    case EccVerdict::Corrected:
      return "corrected";
    case EccVerdict::Uncorrectable:
      return "uncorrectable";
  }
  return "?";
}

TEST(Ps2PageCorrection, EverySingleFlippedDataBitIsPutRight) {
  const Page good = PatternPage();
  const Spare spare = Ps2PageSpare(good);
  for (std::size_t byte = 0; byte < good.size(); ++byte) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      Page page = good;
      page[byte] ^= static_cast<std::uint8_t>(1u << bit);
      const EccVerdict verdict = CorrectPs2Page(page, spare);
      ASSERT_EQ(Name(verdict), std::string("corrected")) << "byte " << byte << " bit " << bit;
      ASSERT_TRUE(page == good) << "byte " << byte << " bit " << bit;
    }
  }
}

// A page of pattern data spoiled one way, the verdict, and whether the data is the good page
// afterwards (true) or stays as spoiled (false).
struct Spoil {
  const char* name;
  void (*spoil)(Page& data, Spare& spare);
  EccVerdict verdict;
  bool restored;
};

const Spoil kSpoils[] = {
    {"Untouched", [](Page&, Spare&) {}, EccVerdict::Matches, true},
    {"OneBitInEachOfTwoChunks",
     [](Page& data, Spare&) {
       data[3] ^= 0x40;
       data[300] ^= 0x01;
     },
     EccVerdict::Corrected, true},
    {"OneBitOfTheColumnParity", [](Page&, Spare& spare) { spare[0] ^= 0x04; }, EccVerdict::Matches, true},
    {"OneBitOfALineParity", [](Page&, Spare& spare) { spare[10] ^= 0x20; }, EccVerdict::Matches, true},
    {"TwoBitsInOneByte", [](Page& data, Spare&) { data[130] ^= 0x81; }, EccVerdict::Uncorrectable, false},
    {"TwoBytesOfOneChunk",
     [](Page& data, Spare&) {
       data[400] ^= 0x02;
       data[401] ^= 0x02;
     },
     EccVerdict::Uncorrectable, false},
    // One chunk beyond correction: the single flip in another chunk is not trusted either.
    {"CorrectableBesideUncorrectable",
     [](Page& data, Spare&) {
       data[5] ^= 0x10;
       data[200] ^= 0x0C;
     },
     EccVerdict::Uncorrectable, false},
    {"ZeroSpareOfAToolThatKeptNoEcc", [](Page&, Spare& spare) { spare.fill(0x00); }, EccVerdict::Uncorrectable,
     false},
};

TEST(Ps2PageCorrection, SpoiledPagesGetTheirVerdict) {
  const Page good = PatternPage();
  for (const Spoil& s : kSpoils) {
    SCOPED_TRACE(s.name);
    Page page = good;
    Spare spare = Ps2PageSpare(good);
    s.spoil(page, spare);
    const Page spoiled = page;
    EXPECT_STREQ(Name(CorrectPs2Page(page, spare)), Name(s.verdict));
    EXPECT_TRUE(page == (s.restored ? good : spoiled));
  }
}

}  // namespace
}  // namespace tq::link
