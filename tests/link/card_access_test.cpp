// Card access: what OpenCard makes of each reply, detection, page latching, block rewrites and the
// erase delay counted in wall-clock seconds.

#include "core/link/card_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/link/scripted_transport.h"
#include "tests/support/card_bench.h"

namespace tq::link {
namespace {

using ::testing::ElementsAre;

// One reply case. Kind 2 selects the SmartMedia slot and any other value the PS2 port. reply is
// what the transport answers, and fill pads the rest of the read. The last five fields are what
// the access must report afterwards.
struct OpenCase {
  const char* name;
  std::uint8_t kind;
  std::vector<std::uint8_t> reply;
  std::uint8_t fill;
  bool opened;
  bool ps1;
  std::int32_t block_bytes;
  std::int32_t card_bytes;
};

// Each case first opens a card with a different geometry, then sends the case's reply. Sizes are
// whole 528-byte pages, so 8448 is a 16-page block and 8650752 is 16384 pages.
TEST(OpenCard, JudgesEveryKindOfReply) {
  const std::vector<OpenCase> cases = {
      {"8 MB PS2 card", 1, {0x00, 0x02, 0x10, 0x00, 0x00, 0x40, 0x00, 0x00}, 0, true, false, 8448, 8650752},
      {"16 MB PS2 card", 1, {0x00, 0x02, 0x10, 0x00, 0x00, 0x80, 0x00, 0x00}, 0, true, false, 8448, 17301504},
      {"no card", 1, {}, 0xFF, false, false, 8448, 8650752},
      {"PS1 card", 1, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}, 0, false, true, 128, 131072},
      {"5Ah without the rest", 1, {0x5A, 0x00, 0x10, 0x00, 0x00, 0x40, 0x00, 0x00}, 0, false, false, 8448, 8650752},
      {"zero pages per block", 1, {0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00}, 0, false, false, 8448, 8650752},
      {"zero pages", 1, {0x00, 0x02, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, false, false, 8448, 8650752},
      {"SmartMedia 4 MB", 2, {0xEC, 0xE3, 0x00, 0x00}, 0, true, false, 8448, 4325376},
      {"SmartMedia byte 2 not judged", 2, {0xEC, 0x73, 0xFF, 0x00}, 0, true, false, 16896, 17301504},
      {"SmartMedia E6h is 8 MB", 2, {0x98, 0xE6, 0x00, 0x00}, 0, true, false, 8448, 8650752},
      {"SmartMedia 32 MB", 2, {0x98, 0x75, 0x00, 0x00}, 0, true, false, 16896, 34603008},
      {"SmartMedia 64 MB", 2, {0x98, 0x76, 0x00, 0x00}, 0, true, false, 16896, 69206016},
      {"SmartMedia slot empty", 2, {}, 0xFF, false, false, 8448, 8650752},
      {"SmartMedia byte 3 FFh", 2, {0xEC, 0x73, 0x00, 0xFF}, 0, false, false, 8448, 8650752},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedTransport transport;
    VirtualClock clock;
    testing::TempDir work;
    TCardAccess access;
    ASSERT_TRUE(access.Init(work.path().string(), transport, clock).ok());
    access.SelectCard(c.kind == 2 ? DetectedCard::SmartMedia : DetectedCard::PS2);
    // A card opened before must not leave its geometry behind.
    transport.QueueReply(c.kind == 2 ? std::vector<std::uint8_t>{0xEC, 0x76, 0x00, 0x00}
                                     : std::vector<std::uint8_t>{0x00, 0x02, 0x20, 0x00, 0x00, 0xFF, 0x00, 0x00});
    // This priming open must succeed, or the size checks below could not show that a failed open
    // drops the earlier geometry.
    ASSERT_TRUE(access.OpenCard());
    transport.QueueReply(c.reply, c.fill);
    const CardOpenResult opened = access.OpenCard();
    EXPECT_EQ(opened.ok(), c.opened);
    // A successful result dereferences to the geometry, which must equal what the access now
    // reports.
    if (opened) {
      EXPECT_EQ(*opened, access.Geometry());
    }
    EXPECT_EQ(access.Opened(), c.opened);
    EXPECT_EQ(access.HoldsPs1Card(), c.ps1);
    // A PS1 card is never opened: it comes back as the Ps1Card error, exactly when HoldsPs1Card is
    // set.
    EXPECT_EQ(!opened.ok() && opened.code() == CardError::Ps1Card, c.ps1);
    // Every failing case expects 8448 and 8650752 here, not the primed card's sizes, and this
    // holds for the SmartMedia cases too.
    EXPECT_EQ(access.BlockBytes(), c.block_bytes);
    EXPECT_EQ(access.CardBytes(), c.card_bytes);
  }
}

TEST(OpenCard, SmartMediaLeavesThePs1MarkAndAFailedQueryIsNoCard) {
  testing::ScriptedTransport transport;
  VirtualClock clock;
  testing::TempDir work;
  TCardAccess access;
  ASSERT_TRUE(access.Init(work.path().string(), transport, clock).ok());
  // Eight 5Ah bytes, the PS1 reply from the table above, set the PS1 mark and make this open fail.
  transport.QueueReply({0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A});
  EXPECT_FALSE(access.OpenCard());
  access.SelectCard(DetectedCard::SmartMedia);
  transport.QueueReply({0xEC, 0xE6, 0x00, 0x00});
  EXPECT_TRUE(access.OpenCard());
  // A later successful SmartMedia open leaves the PS1 mark set.
  EXPECT_TRUE(access.HoldsPs1Card());
  // No reply at all: not a card, and the problem is said.
  const CardOpenResult unanswered = access.OpenCard();
  ASSERT_FALSE(unanswered);
  EXPECT_EQ(unanswered.code(), CardError::TransferFailed);
  EXPECT_FALSE(access.Opened());
  EXPECT_FALSE(access.LastOpenProblem().empty());
  // The result's message and LastOpenProblem hold the same text.
  EXPECT_EQ(access.LastOpenProblem(), unanswered.message());
}

// A smartmedia_pages of zero inserts no SmartMedia card; expected is the list DetectCards must
// return, in order.
struct DetectCase {
  const char* name;
  bool ps2, ps1;
  int smartmedia_pages;
  std::vector<DetectedCard> expected;
};

TEST(DetectCards, ListsThePortFirstAndIdentifiesOnlyWhenSomethingIsThere) {
  const std::vector<DetectCase> cases = {
      {"PS2 and SmartMedia", true, false, 32768, {DetectedCard::PS2, DetectedCard::SmartMedia}},
      {"PS1 only", false, true, 0, {DetectedCard::PS1}},
      {"SmartMedia only", false, false, 8192, {DetectedCard::SmartMedia}},
      {"nothing", false, false, 0, {}},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CardBench bench;
    if (c.ps2) bench.InsertErasedPs2Card();
    if (c.ps1) bench.InsertPs1Card();
    if (c.smartmedia_pages) bench.InsertErasedSmartMedia(c.smartmedia_pages);
    bench.Start();
    // Discards the traffic from Start, so the trace holds only what DetectCards sends.
    bench.TakeTrace();
    auto found = bench.access().DetectCards();
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, c.expected);
    // Both 512-byte probes run in every case. The two further sends, with a 1000 sleep between
    // them, and the final read come only when something was found, so the empty case stops after
    // four lines.
    std::vector<std::string> expected_trace = {"send 51260000000000000000000000000000", "read 512",
                                               "send 2c880000000000000000000000000000", "read 512"};
    if (!c.expected.empty()) {
      for (const char* line : {"send ca590200000000000000000000000000", "sleep 1000",
                               "send ca590300000000000000000000000000", "read 512"}) {
        expected_trace.push_back(line);
      }
    }
    EXPECT_EQ(bench.TakeTrace(), expected_trace);
  }
}

// SelectCard works without Init: PS1 and PS2 both map to the card port, and SmartMedia maps to the
// slot.
TEST(DetectCards, SelectCardPicksThePortOrTheSlot) {
  TCardAccess access;
  access.SelectCard(DetectedCard::SmartMedia);
  EXPECT_EQ(access.CardKind(), CardKindCode::SmartMediaSlot);
  access.SelectCard(DetectedCard::PS1);
  EXPECT_EQ(access.CardKind(), CardKindCode::CardPort);
  access.SelectCard(DetectedCard::PS2);
  EXPECT_EQ(access.CardKind(), CardKindCode::CardPort);
}

TEST(PageAccess, APageReadSendsTheLowSixteenBitsOfThePage) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(256);
  bench.Start();
  EXPECT_EQ(Encode(PageNo{70000}), (PacketArguments{0x70, 0x11}));  // 11170h
  bench.TakeTrace();
  PageRecord record{};
  ASSERT_TRUE(bench.access().Pages().ReadPage(PageNo{70000}, record).ok());
  // 70000 is 11170h, and only its low sixteen bits go out, low byte first, as the 70 11 in the
  // sent packet.
  EXPECT_EQ(bench.TakeTrace().front(), "send a5697011000000000000000000000000");
}

TEST(PageAccess, WriteBlockErasesThenProgramsEveryPageOfTheBlock) {
  testing::CardBench bench;
  bench.InsertErasedSmartMedia(32768);
  bench.Start();
  TCardAccess& access = bench.access();
  access.SelectCard(DetectedCard::SmartMedia);
  ASSERT_TRUE(access.OpenCard());
  ASSERT_EQ(access.PagesPerBlock(), 32);

  // At 32 pages per block a block is 32 × 528 = 16896 bytes. Each page's first byte is set to its
  // index plus one, so the pages can be told apart after writing.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(access.BlockBytes()));
  for (int page = 0; page < 32; ++page) block[static_cast<std::size_t>(page) * 528] = static_cast<std::uint8_t>(page + 1);
  bench.TakeTrace();
  // 0x1E0 / 32 is block 15, whose pages run from 1E0h to 1FFh.
  ASSERT_TRUE(access.WriteBlock(BlockNo{0x1E0 / 32}, block).ok());
  const auto trace = bench.TakeTrace();
  // The trace holds one erase send, then three lines per page. trace[1] starts page 1E0h and
  // trace[94] = 1 + 31 × 3 starts page 1FFh, each page number sent low byte first.
  ASSERT_EQ(trace.size(), 1u + 32 * 3);
  EXPECT_EQ(trace[0], "send 3781e001000000000000000000000000");  // no erase delay on SmartMedia
  EXPECT_EQ(trace[1], "send bc35e001000000000000000000000000");
  EXPECT_EQ(trace[94], "send bc35ff01000000000000000000000000");

  PageRecord record{};
  ASSERT_TRUE(access.Pages().ReadPage(PageNo{0x1E0 + 31}, record).ok());
  // Page 1FFh is the block's 32nd page, so its first byte is 31 + 1 = 32.
  EXPECT_EQ(record[0], 32);
}

// Delays of 0 and -1 add no wait. A positive delay ends at the (delay + 1)th change of second, so
// delay 2, starting 250 ms into a second, waits 2750 ms.
TEST(PageAccess, EraseDelayEndsAtTheChangeOfSecondAfterTheConfiguredTicks) {
  struct Case {
    std::int32_t delay;
    std::int64_t erase_done_ms;  // wall clock when the programming starts
  };
  // The bench's clock starts 250 ms into a second.
  for (const Case& c : std::vector<Case>{{0, testing::CardBench::kStartMs},
                                         {-1, testing::CardBench::kStartMs},
                                         {2, testing::CardBench::kStartMs - 250 + 3000},
                                         {3, testing::CardBench::kStartMs - 250 + 4000}}) {
    SCOPED_TRACE(c.delay);
    testing::CardBench bench;
    bench.InsertErasedPs2Card(256);
    bench.Start();
    bench.access().UseSettings({.erase_delay = c.delay});
    ASSERT_TRUE(bench.access().OpenCard());
    const std::vector<std::uint8_t> block(8448, 0xFF);
    // Over the write, paused_ms grows only by 16 pages × 10 ms. Subtracting that from now_ms gives
    // the moment the erase wait ended.
    const std::int64_t paused_before = bench.clock().paused_ms();
    ASSERT_TRUE(bench.access().WriteBlock(BlockNo{1}, block).ok());
    const std::int64_t programming_ms = bench.clock().paused_ms() - paused_before;
    EXPECT_EQ(programming_ms, 16 * 10);
    EXPECT_EQ(bench.clock().now_ms() - programming_ms, c.erase_done_ms);
  }
}

TEST(PageAccess, AFailedTransferStopsABlockWrite) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(256);
  bench.Start();
  ASSERT_TRUE(bench.access().OpenCard());
  const std::vector<std::uint8_t> block(8448, 0x00);
  bench.adapter().SetFaultPlan({.fail_transfer = 5});  // the second page's data phase
  auto written = bench.access().WriteBlock(BlockNo{0}, block);
  ASSERT_FALSE(written.ok());
  // The failed transfer is the last trace line: the write returns an error without going on to
  // later pages.
  EXPECT_EQ(bench.TakeTrace().back(), "write 512 failed");
}

}  // namespace
}  // namespace tq::link
