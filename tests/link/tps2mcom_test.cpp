// The command component: packet bytes, transfer patterns and their pauses, identify replies, and
// failed transfers failing their operation.

#include "core/link/tps2mcom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/link/scripted_transport.h"
#include "tests/support/card_bench.h"

namespace tq::link {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each trace entry is what the bench saw: "send" with the 16 packet bytes in hex, "read" or
// "write" with a byte count, or "sleep" with milliseconds.
struct CommandCase {
  const char* name;
  std::function<void(TPS2Mcom&)> call;
  std::vector<std::string> trace;
};

TEST(CommandSet, EveryCommandSendsItsPacketAndPattern) {
  const PageRecord record{};
  // The write cases capture this zeroed record by reference; only the packets and the order of
  // transfers and pauses are checked, not the data.
  const std::vector<CommandCase> cases = {
      {"reset", [](TPS2Mcom& c) { (void)c.ResetAdapter(); }, {"send ca590200000000000000000000000000"}},
      {"ps2 query", [](TPS2Mcom& c) { (void)c.PS2CardQuery(); },
       {"send 51260000000000000000000000000000", "read 512"}},
      {"sm query", [](TPS2Mcom& c) { (void)c.SMCardQuery(); }, {"send 2c880000000000000000000000000000", "read 512"}},
      // Page 300 = 012Ch travels low byte first; frame 300 high byte first.
      {"ps2 page read", [](TPS2Mcom& c) { PageRecord r; (void)c.PS2PageRead(PageNo{300}, r); },
       {"send a5692c01000000000000000000000000", "read 512"}},
      {"sm page read", [](TPS2Mcom& c) { PageRecord r; (void)c.SMPageRead(PageNo{300}, r); },
       {"send a9852c01000000000000000000000000", "read 512"}},
      {"ps2 page write", [&](TPS2Mcom& c) { (void)c.PS2PageWrite(PageNo{300}, record); },
       {"send c8a22c01000000000000000000000000", "write 512", "sleep 10"}},
      {"sm page write", [&](TPS2Mcom& c) { (void)c.SMPageWrite(PageNo{300}, record); },
       {"send bc352c01000000000000000000000000", "write 512", "sleep 10"}},
      {"ps2 erase", [](TPS2Mcom& c) { (void)c.PS2BlockErase(PageNo{0x120}); }, {"send 8c672001000000000000000000000000"}},
      {"sm erase", [](TPS2Mcom& c) { (void)c.SMBlockErase(PageNo{0x120}); }, {"send 37812001000000000000000000000000"}},
      {"ps1 frame read", [](TPS2Mcom& c) { PageRecord r; (void)c.PS1FrameRead(FrameNo{300}, r); },
       {"send e3a4012c000000000000000000000000", "sleep 20", "read 512"}},
      {"ps1 frame write", [&](TPS2Mcom& c) { (void)c.PS1FrameWrite(FrameNo{300}, record); },
       {"send e9dc012c000000000000000000000000", "write 512", "sleep 10"}},
      {"identify", [](TPS2Mcom& c) { (void)c.IdentifyAdapter(); },
       {"send ca590200000000000000000000000000", "sleep 1000", "send ca590300000000000000000000000000", "read 512"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CardBench bench;
    bench.InsertErasedPs2Card(256);
    bench.Start();
    // Start's own transfers are taken off the trace here, so the second TakeTrace holds only the
    // command under test.
    bench.TakeTrace();
    c.call(bench.command());
    EXPECT_THAT(bench.TakeTrace(), ElementsAreArray(c.trace));
  }
}

// Identify pauses 1000 ms and a page write 10 ms, so 1010 must show both on the virtual clock and
// in the recorder's paused_ms.
TEST(CommandSet, PauseTotalsAreCountedNotSlept) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(256);
  bench.Start();
  const auto before = bench.clock().paused_ms();
  ASSERT_TRUE(bench.command().IdentifyAdapter().ok());
  PageRecord frame{};
  ASSERT_TRUE(bench.command().PS2PageWrite(PageNo{0}, frame).ok());
  EXPECT_EQ(bench.clock().paused_ms() - before, 1010);
  EXPECT_EQ(bench.recorder().stats().paused_ms, 1010);
}

TEST(CommandSet, IdentifyIsTrueOnlyForA021) {
  struct Case {
    std::vector<std::uint8_t> reply;
    bool answered;
  };
  // Only A0 21 in the first two bytes counts as an answer; a different second byte or the two
  // swapped gives false, yet the call itself still succeeds.
  for (const Case& c : std::vector<Case>{{{0xA0, 0x21}, true}, {{0xA0, 0x22}, false}, {{0x21, 0xA0}, false}}) {
    testing::ScriptedTransport transport;
    VirtualClock clock;
    // Built straight on the scripted transport, so the reply is exactly the queued bytes padded
    // with zeros to 512.
    TPS2Mcom com(transport, clock);
    transport.QueueReply(c.reply);
    auto result = com.IdentifyAdapter();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result, c.answered);
  }
}

TEST(CommandSet, WritesSendOnlyTheDataBytesAndDestructionClosesThePipes) {
  testing::ScriptedTransport transport;
  VirtualClock clock;
  {
    TPS2Mcom com(transport, clock);
    PageRecord record;
    // Byte i holds i modulo 256, so record byte 511 is 0xFF; the check on the last written byte
    // shows the block lines up with the record.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(com.PS2PageWrite(PageNo{1}, record).ok());
    ASSERT_EQ(transport.written.size(), 1u);
    ASSERT_EQ(transport.written[0].size(), 512u);
    EXPECT_EQ(transport.written[0][511], static_cast<std::uint8_t>(511));
  }
  // Leaving the scope destroys the component, which must close the transport's pipes exactly once.
  EXPECT_EQ(transport.closes, 1);
}

TEST(CommandSet, AFailedTransferFailsTheOperationAndHandsOnNoStaleBytes) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(256);
  bench.Start();
  TPS2Mcom& com = bench.command();

  PageRecord record;
  record.fill(0x11);
  // The packet goes out, the reply does not come back.
  bench.adapter().SetFaultPlan({.fail_transfer = 2});
  // With the second transfer failing, the packet is sent but the reply read fails, and the record
  // must keep its 0x11 fill.
  auto read = com.PS2PageRead(PageNo{0}, record);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), LinkError::TransferFailed);
  EXPECT_EQ(record[0], 0x11) << "a reply that did not arrive was handed on as card data";

  bench.adapter().SetFaultPlan({.fail_transfer = 1});
  auto query = com.PS2CardQuery();
  EXPECT_FALSE(query.ok());
  // The comma operator sets the plan before the call; counting sends and reads in the identify
  // trace, the third transfer is its reply read.
  auto identify = (bench.adapter().SetFaultPlan({.fail_transfer = 3}), com.IdentifyAdapter());
  EXPECT_FALSE(identify.ok());

  bench.adapter().SetFaultPlan({.unplug_after = 0});
  bench.adapter().SetFaultPlan({.unplug_after = 1});
  // The first reset still gets through; the next finds the adapter gone and must fail with
  // NotPresent, not TransferFailed.
  EXPECT_TRUE(com.ResetAdapter().ok());
  auto after_unplug = com.ResetAdapter();
  ASSERT_FALSE(after_unplug.ok());
  EXPECT_EQ(after_unplug.code(), LinkError::NotPresent);
}

}  // namespace
}  // namespace tq::link
