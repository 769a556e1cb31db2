#pragma once
// The command component: builds 16-byte command packets, runs the four transfer patterns and offers
// one operation per adapter command. Every operation reports whether its transfers went through; a
// reply that did not arrive is never handed on as card data.

#include <array>
#include <cstdint>

#include "core/link/clock.h"
#include "core/link/commands.h"
#include "core/link/link_error.h"
#include "core/link/page_number.h"
#include "core/link/page_record.h"
#include "core/link/transport.h"

namespace tq::link {

// Packet layout: code, sub-code, argument A, argument B, twelve zero bytes.
CommandPacket MakePacket(command::Code command, std::uint8_t a, std::uint8_t b);
CommandPacket MakePacket(command::Code command, PacketArguments arguments);

class TPS2Mcom {
 public:
  TPS2Mcom(Transport& transport, Clock& clock);
  ~TPS2Mcom();  // closes the pipes
  TPS2Mcom(const TPS2Mcom&) = delete;
  TPS2Mcom& operator=(const TPS2Mcom&) = delete;

  // The USB link has no busy state: always ready. Card work still fails if a transfer fails.
  bool LinkReady() const { return true; }

  LinkStatus ResetAdapter();
  // True when the adapter answered the identify exchange with A0h 21h.
  LinkResult<bool> IdentifyAdapter();

  LinkResult<std::array<std::uint8_t, 8>> PS2CardQuery();
  LinkResult<std::array<std::uint8_t, 4>> SMCardQuery();

  LinkStatus PS2PageRead(PageNo page, PageRecord& out);
  LinkStatus SMPageRead(PageNo page, PageRecord& out);
  LinkStatus PS2PageWrite(PageNo page, const PageRecord& record);
  LinkStatus SMPageWrite(PageNo page, const PageRecord& record);
  // Erases the block that starts at `first_page`.
  LinkStatus PS2BlockErase(PageNo first_page);
  // Erases the block that starts at `first_page`.
  LinkStatus SMBlockErase(PageNo first_page);
  // Frames travel in the first 128 bytes of the 528-byte buffer.
  LinkStatus PS1FrameRead(FrameNo frame, PageRecord& out);
  LinkStatus PS1FrameWrite(FrameNo frame, const PageRecord& record);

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
