#pragma once
// The command component: builds 16-byte command packets, runs the four transfer patterns and offers
// one operation per adapter command. Every operation reports whether its transfers went through; a
// reply that did not arrive is never handed on as card data.

#include <array>
#include <cstdint>

#include "core/link/clock.h"
#include "core/link/commands.h"
#include "core/link/link_error.h"
#include "core/link/page_record.h"
#include "core/link/transport.h"

namespace tq::link {

// Packet layout: code, sub-code, argument A, argument B, twelve zero bytes.
CommandPacket MakePacket(command::Code command, std::uint8_t a, std::uint8_t b);

class TPS2Mcom {
 public:
  TPS2Mcom(Transport& transport, Clock& clock);
  ~TPS2Mcom();  // closes the pipes
  TPS2Mcom(const TPS2Mcom&) = delete;
  TPS2Mcom& operator=(const TPS2Mcom&) = delete;

  // Settings kept in "RO2D.cfg". PortBase is stored and edited only; the USB link does not use it.
  std::uint16_t PortBase = 888;
  // Extra wall-clock second ticks to wait after each PS2 block erase.
  std::int32_t EraseDelay = 0;

  // The USB link has no busy state: always ready. Card work still fails if a transfer fails.
  bool LinkReady() const { return true; }

  LinkStatus ResetAdapter();
  // True when the adapter answered the identify exchange with A0h 21h.
  LinkResult<bool> IdentifyAdapter();

  LinkResult<std::array<std::uint8_t, 8>> PS2CardQuery();
  LinkResult<std::array<std::uint8_t, 4>> SMCardQuery();

  LinkStatus PS2PageRead(std::uint8_t page_lo, std::uint8_t page_hi, PageRecord& out);
  LinkStatus SMPageRead(std::uint8_t page_lo, std::uint8_t page_hi, PageRecord& out);
  LinkStatus PS2PageWrite(std::uint8_t page_lo, std::uint8_t page_hi, const PageRecord& record);
  LinkStatus SMPageWrite(std::uint8_t page_lo, std::uint8_t page_hi, const PageRecord& record);
  LinkStatus PS2BlockErase(std::uint8_t page_lo, std::uint8_t page_hi);
  LinkStatus SMBlockErase(std::uint8_t page_lo, std::uint8_t page_hi);
  // Frames travel in the first 128 bytes of the 528-byte buffer.
  LinkStatus PS1FrameRead(std::uint8_t frame_hi, std::uint8_t frame_lo, PageRecord& out);
  LinkStatus PS1FrameWrite(std::uint8_t frame_hi, std::uint8_t frame_lo, const PageRecord& frame);

  Clock& clock() { return clock_; }
  Transport& transport() { return transport_; }

 private:
  LinkStatus Send(command::Code command, std::uint8_t a, std::uint8_t b);
  LinkStatus SendAndRead(command::Code command, std::uint8_t a, std::uint8_t b);
  LinkStatus SendAndWrite(command::Code command, std::uint8_t a, std::uint8_t b, const PageRecord& record);
  LinkStatus SendPauseRead(command::Code command, std::uint8_t a, std::uint8_t b);
  LinkStatus ReadIntoTransferBuffer();
  LinkStatus ReadInto(command::Code command, std::uint8_t a, std::uint8_t b, PageRecord& out);

  Transport& transport_;
  Clock& clock_;
  // One buffer shared by all commands: reads fill its first 512 bytes, writes send its first 512.
  PageRecord transfer_{};
};

}  // namespace tq::link
