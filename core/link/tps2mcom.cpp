/*
 * Turns each adapter command into transport transfers. Each command sends a 16-byte packet, then
 * optionally reads the reply into the shared transfer buffer or writes that buffer's data phase,
 * with clock pauses where the protocol places them. Page and frame operations encode their number
 * into the packet's two arguments and differ only in the pattern they use. Reads copy the buffer
 * to the caller only after every transfer succeeded, so a failed reply never reaches card data.
 */
#include "core/link/tps2mcom.h"

#include <algorithm>
#include <span>

namespace tq::link {

CommandPacket MakePacket(command::Code command, std::uint8_t a, std::uint8_t b) {
  // Value-initialisation leaves the twelve bytes after the arguments zero.
  CommandPacket packet{};
  packet[0] = command.code;
  packet[1] = command.sub;
  packet[2] = a;
  packet[3] = b;
  return packet;
}

CommandPacket MakePacket(command::Code command, PacketArguments arguments) {
  return MakePacket(command, arguments.a, arguments.b);
}

TPS2Mcom::TPS2Mcom(Transport& transport, Clock& clock) : transport_(transport), clock_(clock) {}

// The transport is only referenced, so it must outlive this object for the pipes to be closed
// here.
TPS2Mcom::~TPS2Mcom() { transport_.ClosePipes(); }

LinkStatus TPS2Mcom::Send(command::Code command, std::uint8_t a, std::uint8_t b) {
  const CommandPacket packet = MakePacket(command, a, b);
  return transport_.SendPacket(std::span<const std::uint8_t, kPacketBytes>(packet));
}

LinkStatus TPS2Mcom::ReadIntoTransferBuffer() {
  return transport_.ReadReply(std::span<std::uint8_t>(transfer_.data(), kDataPhaseBytes));
}

LinkStatus TPS2Mcom::SendAndRead(command::Code command, std::uint8_t a, std::uint8_t b) {
  if (auto sent = Send(command, a, b); !sent) return sent;
  return ReadIntoTransferBuffer();
}

LinkStatus TPS2Mcom::SendAndWrite(command::Code command, std::uint8_t a, std::uint8_t b,
                                  const PageRecord& record) {
  // The record is copied in first because the data phase is sent from transfer_, not from the
  // caller's record.
  transfer_ = record;
  if (auto sent = Send(command, a, b); !sent) return sent;
  auto written = transport_.WriteData(std::span<const std::uint8_t>(transfer_.data(), kDataPhaseBytes));
  if (!written) return written;
  // The pause follows only a successful data phase; a failed send or write returns at once without
  // it.
  clock_.Pause(command::kAfterDataWrite);
  return LinkStatus::Ok();
}

LinkStatus TPS2Mcom::SendPauseRead(command::Code command, std::uint8_t a, std::uint8_t b) {
  if (auto sent = Send(command, a, b); !sent) return sent;
  // Frame reads wait between the packet and the reply read; page reads go straight to the reply.
  clock_.Pause(command::kBeforeFrameReply);
  return ReadIntoTransferBuffer();
}

LinkStatus TPS2Mcom::ReadInto(command::Code command, std::uint8_t a, std::uint8_t b, PageRecord& out) {
  auto status = SendAndRead(command, a, b);
  // On failure `out` keeps whatever it held before the call.
  if (status) out = transfer_;
  return status;
}

LinkStatus TPS2Mcom::ResetAdapter() {
  return Send(command::kReset, command::kResetArgument, 0);
}

LinkResult<bool> TPS2Mcom::IdentifyAdapter() {
  // Identification is a reset, a pause, then the reset code again with the identify argument,
  // whose reply is read.
  if (auto reset = ResetAdapter(); !reset) return reset.failure();
  clock_.Pause(command::kAfterReset);
  if (auto read = SendAndRead(command::kReset, command::kIdentifyArgument, 0); !read) {
    return read.failure();
  }
  // A reply with other bytes is a successful exchange that yields false, not a failure.
  return transfer_[0] == command::kIdentifyReply0 && transfer_[1] == command::kIdentifyReply1;
}

LinkResult<std::array<std::uint8_t, 8>> TPS2Mcom::PS2CardQuery() {
  if (auto read = SendAndRead(command::kPS2CardQuery, 0, 0); !read) return read.failure();
  std::array<std::uint8_t, 8> reply{};
  // The answer is taken from the start of the buffer the reply was read into.
  std::copy_n(transfer_.begin(), reply.size(), reply.begin());
  return reply;
}

LinkResult<std::array<std::uint8_t, 4>> TPS2Mcom::SMCardQuery() {
  if (auto read = SendAndRead(command::kSMCardQuery, 0, 0); !read) return read.failure();
  std::array<std::uint8_t, 4> reply{};
  std::copy_n(transfer_.begin(), reply.size(), reply.begin());
  return reply;
}

LinkStatus TPS2Mcom::PS2PageRead(PageNo page, PageRecord& out) {
  const PacketArguments at = Encode(page);
  return ReadInto(command::kPS2PageRead, at.a, at.b, out);
}

LinkStatus TPS2Mcom::SMPageRead(PageNo page, PageRecord& out) {
  const PacketArguments at = Encode(page);
  return ReadInto(command::kSMPageRead, at.a, at.b, out);
}

LinkStatus TPS2Mcom::PS2PageWrite(PageNo page, const PageRecord& record) {
  const PacketArguments at = Encode(page);
  return SendAndWrite(command::kPS2PageWrite, at.a, at.b, record);
}

LinkStatus TPS2Mcom::SMPageWrite(PageNo page, const PageRecord& record) {
  const PacketArguments at = Encode(page);
  return SendAndWrite(command::kSMPageWrite, at.a, at.b, record);
}

LinkStatus TPS2Mcom::PS2BlockErase(PageNo first_page) {
  const PacketArguments at = Encode(first_page);
  // Erases send only the packet: no reply is read and no pause follows.
  return Send(command::kPS2BlockErase, at.a, at.b);
}

LinkStatus TPS2Mcom::SMBlockErase(PageNo first_page) {
  const PacketArguments at = Encode(first_page);
  return Send(command::kSMBlockErase, at.a, at.b);
}

LinkStatus TPS2Mcom::PS1FrameRead(FrameNo frame, PageRecord& out) {
  const PacketArguments at = Encode(frame);
  auto status = SendPauseRead(command::kPS1FrameRead, at.a, at.b);
  // The whole buffer is copied, although a frame occupies only its first bytes.
  if (status) out = transfer_;
  return status;
}

LinkStatus TPS2Mcom::PS1FrameWrite(FrameNo frame, const PageRecord& record) {
  const PacketArguments at = Encode(frame);
  return SendAndWrite(command::kPS1FrameWrite, at.a, at.b, record);
}

}  // namespace tq::link
