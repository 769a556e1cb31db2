// The link's counters: which packets are card work of which kind, and the modelled USB time.

#include <gtest/gtest.h>

#include <array>

#include "core/link/commands.h"
#include "core/link/link_recorder.h"

namespace tq::link {
namespace {

// Only bytes 0 and 1 carry the command and its sub-code; the other fourteen stay zero, so the
// recorder has nothing else to classify by.
std::array<std::uint8_t, 16> Packet(command::Code code) {
  std::array<std::uint8_t, 16> packet{};
  packet[0] = code.code;
  packet[1] = code.sub;
  return packet;
}

TEST(LinkRecorder, CountsCardWorkByCommand) {
  struct Case {
    const char* name;
    command::Code code;
    std::int64_t page_reads, page_writes, erases;
  };
  const Case cases[] = {
      {"PS2 page read", command::kPS2PageRead, 1, 0, 0},
      {"SmartMedia page read", command::kSMPageRead, 1, 0, 0},
      {"PS1 frame read", command::kPS1FrameRead, 1, 0, 0},
      {"PS2 page write", command::kPS2PageWrite, 0, 1, 0},
      {"SmartMedia page write", command::kSMPageWrite, 0, 1, 0},
      {"PS1 frame write", command::kPS1FrameWrite, 0, 1, 0},
      {"PS2 block erase", command::kPS2BlockErase, 0, 0, 1},
      {"SmartMedia block erase", command::kSMBlockErase, 0, 0, 1},
      {"card query", command::kPS2CardQuery, 0, 0, 0},
      {"reset", command::kReset, 0, 0, 0},
  };
  // A fresh recorder per case keeps one command's counts out of the next; every case expects
  // exactly one packet, including query and reset, which do no card work.
  for (const Case& c : cases) {
    LinkRecorder recorder;
    recorder.OnSend(Packet(c.code), true);
    EXPECT_EQ(recorder.stats().page_reads, c.page_reads) << c.name;
    EXPECT_EQ(recorder.stats().page_writes, c.page_writes) << c.name;
    EXPECT_EQ(recorder.stats().erases, c.erases) << c.name;
    EXPECT_EQ(recorder.stats().packets, 1) << c.name;
  }
  // Same code, other sub-code: not the command.
  LinkRecorder recorder;
  // Byte 0 matches the block erase but sub-code 0 does not, so the recorder must compare both
  // bytes before counting an erase.
  recorder.OnSend(Packet({command::kPS2BlockErase.code, 0}), true);
  EXPECT_EQ(recorder.stats().erases, 0);
}

TEST(LinkRecorder, ModelsTheUsbTimeOfTransfersPausesAndErases) {
  LinkRecorder recorder;
  recorder.OnSend(Packet(command::kPS2BlockErase), true);  // 1 frame, 2 ms erase
  recorder.OnSend(Packet(command::kPS2PageWrite), true);   // 1 frame
  recorder.OnWrite(528, true);                             // 1 frame
  recorder.OnPause(10);
  recorder.OnRead(512, true);                               // 1 frame
  recorder.OnRead(static_cast<std::size_t>(kUsbBytesPerFrame) + 1, true);  // 2 frames
  // Six frames give transfers_ms 6: one per packet, one for the 528-byte write, one for the
  // 512-byte read and two for the read one byte over a frame. Flash time comes only from the
  // erase's 2 ms, since the page write adds none here, so the total is 6 + 10 + 2 = 18.
  const ModelledTime time = ModelledUsbTime(recorder.stats());
  EXPECT_EQ(time.transfers_ms, 6);
  EXPECT_EQ(time.pauses_ms, 10);
  EXPECT_EQ(time.flash_ms, 2);
  EXPECT_EQ(time.total_ms(), 18);
}

TEST(LinkRecorder, SinceCountsOnlyTheLaterWork) {
  LinkRecorder recorder;
  recorder.OnSend(Packet(command::kPS2PageRead), true);
  recorder.OnRead(512, true);
  const LinkStats before = recorder.stats();
  // The false flag marks this send as failed, yet it still counts as a packet, an erase and a USB
  // frame, as the expectations below show.
  recorder.OnSend(Packet(command::kPS2BlockErase), false);
  recorder.OnPause(10);
  const LinkStats used = recorder.stats().Since(before);
  EXPECT_EQ(used.packets, 1);
  EXPECT_EQ(used.reads, 0);
  EXPECT_EQ(used.page_reads, 0);
  EXPECT_EQ(used.erases, 1);
  EXPECT_EQ(used.failed_transfers, 1);
  EXPECT_EQ(used.paused_ms, 10);
  EXPECT_EQ(used.usb_frames, 1);
}

}  // namespace
}  // namespace tq::link
