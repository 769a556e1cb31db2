#include "tools/smtemplates/sm_spare.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <set>

#include "sm_card_reader.h"

namespace tq::smtemplates {
namespace {

TEST(SmBlockAddress, MatchesKnownFields) {
  struct Vector {
    std::uint16_t logical_block;
    std::uint16_t field;
  };
  const Vector vectors[] = {
      {0, 0x1001}, {1, 0x1002}, {2, 0x1004}, {3, 0x1007}, {500, 0x13E9}, {999, 0x17CF},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(EncodeBlockAddress(v.logical_block), std::optional<std::uint16_t>(v.field))
        << "logical block " << v.logical_block;
  }
}

// Every block number a zone can hold must come back out of a host's decoder unchanged, and no two
// blocks may share a field, or a host would map them onto each other.
TEST(SmBlockAddress, EveryZoneBlockRoundTripsThroughAHostDecoder) {
  std::set<std::uint16_t> seen;
  for (std::uint16_t block = 0; block < kMaxLogicalBlocksPerZone; ++block) {
    const auto field = EncodeBlockAddress(block);
    ASSERT_TRUE(field.has_value()) << block;
    EXPECT_EQ(std::popcount(static_cast<unsigned>(*field)) % 2, 0) << "odd parity at " << block;
    const auto decoded = testing::DecodeAddressField(static_cast<std::uint8_t>(*field >> 8),
                                                     static_cast<std::uint8_t>(*field));
    EXPECT_EQ(decoded, std::optional<std::uint16_t>(block));
    EXPECT_TRUE(seen.insert(*field).second) << "field shared by block " << block;
  }
}

TEST(SmBlockAddress, RefusesBlocksNoZoneHas) {
  EXPECT_FALSE(EncodeBlockAddress(1000).has_value());
  EXPECT_FALSE(EncodeBlockAddress(0xFFFF).has_value());
}

// The spare's byte positions are what other drivers read; a field in the wrong place would look
// like a broken address or a bad block to them.
TEST(SmSpare, ProgrammedSpareLaysOutFieldsWhereDriversReadThem) {
  std::array<std::uint8_t, kPageDataBytes> data{};
  data[0] = 0x01;    // first half ECC: AA AA AB
  data[511] = 0x80;  // second half ECC: 55 55 57
  std::array<std::uint8_t, kPageSpareBytes> raw{};
  StoreSpare(MakeProgrammedSpare(data, 0x1007), raw);
  const std::array<std::uint8_t, kPageSpareBytes> expected{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                           0x10, 0x07, 0x55, 0x55, 0x57, 0x10,
                                                           0x07, 0xAA, 0xAA, 0xAB};
  EXPECT_EQ(raw, expected);
  const SmSpare loaded = LoadSpare(raw);
  EXPECT_EQ(loaded.block_address.get(), 0x1007);
  EXPECT_EQ(loaded.block_address_copy.get(), 0x1007);
}

TEST(SmSpare, ErasedSpareIsAllOnes) {
  std::array<std::uint8_t, kPageSpareBytes> raw{};
  StoreSpare(MakeErasedSpare(), raw);
  for (std::uint8_t byte : raw) EXPECT_EQ(byte, 0xFF);
}

}  // namespace
}  // namespace tq::smtemplates
