#include "core/link/tps2mcom.h"

#include <algorithm>
#include <span>

namespace tq::link {

CommandPacket MakePacket(command::Code command, std::uint8_t a, std::uint8_t b) {
  CommandPacket packet{};
  packet[0] = command.code;
  packet[1] = command.sub;
  packet[2] = a;
  packet[3] = b;
  return packet;
}

TPS2Mcom::TPS2Mcom(Transport& transport, Clock& clock) : transport_(transport), clock_(clock) {}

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
  transfer_ = record;
  if (auto sent = Send(command, a, b); !sent) return sent;
  auto written = transport_.WriteData(std::span<const std::uint8_t>(transfer_.data(), kDataPhaseBytes));
  if (!written) return written;
  clock_.Pause(command::kAfterDataWrite);
  return LinkStatus::Ok();
}

LinkStatus TPS2Mcom::SendPauseRead(command::Code command, std::uint8_t a, std::uint8_t b) {
  if (auto sent = Send(command, a, b); !sent) return sent;
  clock_.Pause(command::kBeforeFrameReply);
  return ReadIntoTransferBuffer();
}

LinkStatus TPS2Mcom::ReadInto(command::Code command, std::uint8_t a, std::uint8_t b, PageRecord& out) {
  auto status = SendAndRead(command, a, b);
  if (status) out = transfer_;
  return status;
}

LinkStatus TPS2Mcom::ResetAdapter() {
  return Send(command::kReset, command::kResetArgument, 0);
}

LinkResult<bool> TPS2Mcom::IdentifyAdapter() {
  if (auto reset = ResetAdapter(); !reset) return reset.failure();
  clock_.Pause(command::kAfterReset);
  if (auto read = SendAndRead(command::kReset, command::kIdentifyArgument, 0); !read) {
    return read.failure();
  }
  return transfer_[0] == command::kIdentifyReply0 && transfer_[1] == command::kIdentifyReply1;
}

LinkResult<std::array<std::uint8_t, 8>> TPS2Mcom::PS2CardQuery() {
  if (auto read = SendAndRead(command::kPS2CardQuery, 0, 0); !read) return read.failure();
  std::array<std::uint8_t, 8> reply{};
  std::copy_n(transfer_.begin(), reply.size(), reply.begin());
  return reply;
}

LinkResult<std::array<std::uint8_t, 4>> TPS2Mcom::SMCardQuery() {
  if (auto read = SendAndRead(command::kSMCardQuery, 0, 0); !read) return read.failure();
  std::array<std::uint8_t, 4> reply{};
  std::copy_n(transfer_.begin(), reply.size(), reply.begin());
  return reply;
}

LinkStatus TPS2Mcom::PS2PageRead(std::uint8_t page_lo, std::uint8_t page_hi, PageRecord& out) {
  return ReadInto(command::kPS2PageRead, page_lo, page_hi, out);
}

LinkStatus TPS2Mcom::SMPageRead(std::uint8_t page_lo, std::uint8_t page_hi, PageRecord& out) {
  return ReadInto(command::kSMPageRead, page_lo, page_hi, out);
}

LinkStatus TPS2Mcom::PS2PageWrite(std::uint8_t page_lo, std::uint8_t page_hi, const PageRecord& record) {
  return SendAndWrite(command::kPS2PageWrite, page_lo, page_hi, record);
}

LinkStatus TPS2Mcom::SMPageWrite(std::uint8_t page_lo, std::uint8_t page_hi, const PageRecord& record) {
  return SendAndWrite(command::kSMPageWrite, page_lo, page_hi, record);
}

LinkStatus TPS2Mcom::PS2BlockErase(std::uint8_t page_lo, std::uint8_t page_hi) {
  return Send(command::kPS2BlockErase, page_lo, page_hi);
}

LinkStatus TPS2Mcom::SMBlockErase(std::uint8_t page_lo, std::uint8_t page_hi) {
  return Send(command::kSMBlockErase, page_lo, page_hi);
}

LinkStatus TPS2Mcom::PS1FrameRead(std::uint8_t frame_hi, std::uint8_t frame_lo, PageRecord& out) {
  auto status = SendPauseRead(command::kPS1FrameRead, frame_hi, frame_lo);
  if (status) out = transfer_;
  return status;
}

LinkStatus TPS2Mcom::PS1FrameWrite(std::uint8_t frame_hi, std::uint8_t frame_lo, const PageRecord& frame) {
  return SendAndWrite(command::kPS1FrameWrite, frame_hi, frame_lo, frame);
}

}  // namespace tq::link
