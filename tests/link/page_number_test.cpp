// The one split of page and frame numbers into packet bytes and back, and the one SmartMedia
// device-code table, as the command component and the virtual adapter both use them.

#include "core/link/page_number.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/link/card_geometry.h"

namespace tq::link {
namespace {

TEST(PageNumbers, PagesTravelLowByteFirstAndFramesHighByteFirst) {
  struct Case {
    std::uint32_t number;
    PacketArguments page;   // as a page number
    PacketArguments frame;  // as a frame number
  };
  for (const Case& c : std::vector<Case>{{0, {0x00, 0x00}, {0x00, 0x00}},
                                         {300, {0x2C, 0x01}, {0x01, 0x2C}},
                                         {1023, {0xFF, 0x03}, {0x03, 0xFF}},
                                         {65535, {0xFF, 0xFF}, {0xFF, 0xFF}}}) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(Encode(PageNo{c.number}), c.page);
    EXPECT_EQ(DecodePage(c.page).value, c.number);
    EXPECT_EQ(Encode(FrameNo{static_cast<std::uint16_t>(c.number)}), c.frame);
    EXPECT_EQ(DecodeFrame(c.frame).value, c.number);
  }
}

TEST(PageNumbers, PagesBeyondTheCommandsReachAreSentModulo65536) {
  EXPECT_EQ(Encode(PageNo{65536 + 5}), Encode(PageNo{5}));
  EXPECT_EQ(DecodePage(Encode(PageNo{131071})).value, 65535u);
  EXPECT_EQ((CardGeometry{32, 131072}.ReachablePages()), kAddressablePages);
  EXPECT_EQ((CardGeometry{16, 8192}.ReachablePages()), 8192);
}

TEST(SmartMediaTypes, EverySizeTheAdapterKnowsAnswersWithACodeThatGivesItBack) {
  struct Case {
    std::int32_t pages;
    std::int32_t pages_per_block;
  };
  for (const Case& c : std::vector<Case>{{8192, 16}, {16384, 16}, {32768, 32}, {65536, 32}, {131072, 32}}) {
    SCOPED_TRACE(c.pages);
    const std::optional<std::uint8_t> code = SmartMediaDeviceCodeFor(c.pages);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(SmartMediaGeometryFor(*code), (CardGeometry{c.pages_per_block, c.pages}));
  }
  EXPECT_FALSE(SmartMediaDeviceCodeFor(12345).has_value());
  EXPECT_EQ(SmartMediaGeometryFor(0x00), kDefaultGeometry);
}

}  // namespace
}  // namespace tq::link
