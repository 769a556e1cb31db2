/*
 * Tests single-frame access to a PS1 card through the card bench. Each read or write of one
 * 128-byte frame must send exactly one packet. That packet carries the frame number high byte
 * first, and the access must land on that frame of the card image in the port. The fixture
 * patterns frames 64 to 1023, writes the image into the port, starts the bench and drains the
 * startup trace. Each test therefore counts only its own packets. Other tests cover refusal of
 * out-of-range frames without traffic, a failed reply leaving buffer and card untouched, and the
 * checksum rule.
 */
#include "core/ps1/ps1_frames.h"

#include <gtest/gtest.h>

#include "tests/ps1/ps1_test_support.h"
#include "tests/support/card_bench.h"

namespace tq::ps1 {
namespace {

using namespace tq::ps1::testing;
namespace cmd = link::command;

class Ps1FramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Frames 0 to 63, the first 8192 bytes, keep the builder's formatted content; only the rest
    // get a per-frame pattern.
    for (int frame = 64; frame < 1024; ++frame) {
      for (int i = 0; i < 128; ++i) card_.bytes()[static_cast<std::size_t>(frame * 128 + i)] = PatternByte(frame, i);
    }
    WriteWholeFile(bench_.cardPortImage(), card_.bytes());
    bench_.Start();
    // Draining the trace here makes the packet counts below start from zero.
    bench_.TakeTrace();
  }

  tq::testing::CardBench bench_;
  Ps1CardBuilder card_;
};

struct FrameAddress {
  int frame;
  std::uint8_t a;  // high byte
  std::uint8_t b;  // low byte
};

TEST_F(Ps1FramesTest, FrameNumbersTravelHighByteFirstAndReachTheirFrame) {
  // Worked example: 700 is 0x02BC, so a is 0x02 and b is 0xBC; 1023 is 0x03FF, the last frame of a
  // 131072-byte card.
  for (const FrameAddress c : {FrameAddress{0, 0x00, 0x00}, FrameAddress{64, 0x00, 0x40},
                               FrameAddress{700, 0x02, 0xBC}, FrameAddress{1023, 0x03, 0xFF}}) {
    SCOPED_TRACE(c.frame);
    link::PageRecord buffer{};
    ASSERT_TRUE(ReadFrame(bench_.access(), c.frame, buffer).ok());
    auto sent = SentPackets(bench_.TakeTrace());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].Is(cmd::kPS1FrameRead));
    EXPECT_EQ(sent[0].a, c.a);
    EXPECT_EQ(sent[0].b, c.b);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 128), card_.Frame(c.frame));

    link::PageRecord written{};
    // The frame number is truncated to a byte, so frame 700 writes 0xBC everywhere, which lets
    // byte 127 show which write landed there.
    written.fill(static_cast<std::uint8_t>(c.frame));
    ASSERT_TRUE(WriteFrame(bench_.access(), c.frame, written).ok());
    sent = SentPackets(bench_.TakeTrace());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].Is(cmd::kPS1FrameWrite));
    EXPECT_EQ(sent[0].a, c.a);
    EXPECT_EQ(sent[0].b, c.b);
    const auto image = ReadWholeFile(bench_.cardPortImage());
    // Checking the frame's last byte catches a write that starts at the right frame but stops
    // short.
    EXPECT_EQ(image[static_cast<std::size_t>(c.frame * 128 + 127)], static_cast<std::uint8_t>(c.frame));
  }
}

TEST_F(Ps1FramesTest, FramesOutsideTheCardAreRefusedWithoutSending) {
  link::PageRecord buffer{};
  // -1 is below the card, 1024 is one past the last frame and 4096 is far past it.
  for (int frame : {-1, 1024, 4096}) {
    EXPECT_EQ(ReadFrame(bench_.access(), frame, buffer).code(), CardServiceError::OutsideCard);
    EXPECT_EQ(WriteFrame(bench_.access(), frame, buffer).code(), CardServiceError::OutsideCard);
  }
  EXPECT_TRUE(bench_.TakeTrace().empty());
}

TEST_F(Ps1FramesTest, AFailedTransferIsAFailureNotCardData) {
  link::PageRecord buffer{};
  buffer.fill(0xEE);
  // Transfer 1 is the packet, transfer 2 the reply.
  bench_.adapter().SetFaultPlan({.fail_transfer = 2});
  auto read = ReadFrame(bench_.access(), 700, buffer);
  EXPECT_EQ(read.code(), CardServiceError::LinkFailed);
  EXPECT_NE(read.message().find("frame 700"), std::string::npos) << read.message();
  // The buffer keeps its 0xEE fill, so a failed reply is never copied in as card data.
  EXPECT_EQ(buffer[0], 0xEE);

  bench_.adapter().SetFaultPlan({.fail_transfer = 2});
  EXPECT_EQ(WriteFrame(bench_.access(), 700, buffer).code(), CardServiceError::LinkFailed);
  EXPECT_EQ(ReadWholeFile(bench_.cardPortImage()), card_.bytes());
}

TEST(Ps1FrameChecksum, IsTheXorOfTheFirst127Bytes) {
  Ps1Frame frame{};
  frame[0] = 0xA0;
  frame[8] = frame[9] = 0xFF;
  frame[127] = 0x55;
  FrameChecksum(frame);
  // The two 0xFF bytes cancel and the old byte 127 (0x55) is not part of the XOR, leaving 0xA0.
  EXPECT_EQ(frame[127], 0xA0);
  frame[10] = 'B';
  frame[11] = 'A';
  FrameChecksum(frame);
  EXPECT_EQ(frame[127], 0xA0 ^ 'B' ^ 'A');
}

}  // namespace
}  // namespace tq::ps1
