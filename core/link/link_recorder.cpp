/*
 * Counts link events into a LinkStats and, when a trace is open, writes one line per event. The
 * recording transport and clock forward each call and then report it, so the counters match what
 * the inner link did. LinkStats::Since and ModelledUsbTime turn the counters into the work and
 * estimated time of a span.
 */
#include "core/link/link_recorder.h"

#include "core/link/commands.h"

namespace tq::link {

namespace {

bool Is(std::span<const std::uint8_t, 16> packet, command::Code code) {
  return packet[0] == code.code && packet[1] == code.sub;
}

}  // namespace

// Field-by-field difference: keep a copy of stats() before a command and call Since on a later
// copy to get that command's work.
LinkStats LinkStats::Since(const LinkStats& earlier) const {
  LinkStats used;
  used.packets = packets - earlier.packets;
  used.reads = reads - earlier.reads;
  used.read_bytes = read_bytes - earlier.read_bytes;
  used.writes = writes - earlier.writes;
  used.written_bytes = written_bytes - earlier.written_bytes;
  used.pauses = pauses - earlier.pauses;
  used.paused_ms = paused_ms - earlier.paused_ms;
  used.failed_transfers = failed_transfers - earlier.failed_transfers;
  used.page_reads = page_reads - earlier.page_reads;
  used.page_writes = page_writes - earlier.page_writes;
  used.erases = erases - earlier.erases;
  used.usb_frames = usb_frames - earlier.usb_frames;
  return used;
}

ModelledTime ModelledUsbTime(const LinkStats& stats) {
  // Three parts: the time of the USB frames, the protocol pauses as they were paused, and a fixed
  // time per block erase.
  return {stats.usb_frames * kUsbFrameMs, stats.paused_ms, stats.erases * kBlockEraseMs};
}

LinkRecorder::~LinkRecorder() {
  if (trace_) std::fclose(trace_);
}

bool LinkRecorder::OpenTrace(const std::string& path) {
  // A trace already open is closed first; on failure trace_ stays null and later events write
  // nothing.
  if (trace_) std::fclose(trace_);
  trace_ = std::fopen(path.c_str(), "w");
  return trace_ != nullptr;
}

void LinkRecorder::Line(const std::string& text) {
  if (!trace_) return;
  std::fputs(text.c_str(), trace_);
  std::fputc('\n', trace_);
  // Flushing each line keeps the file current up to the last event.
  std::fflush(trace_);
}

void LinkRecorder::OnSend(std::span<const std::uint8_t, 16> packet, bool ok) {
  // Failed sends are counted too, both as packets and as failed transfers.
  ++stats_.packets;
  stats_.usb_frames += UsbFramesFor(static_cast<std::int64_t>(packet.size()));
  if (!ok) ++stats_.failed_transfers;
  // Commands are told apart by code and sub-code alone; resets and card queries count only as
  // packets.
  if (Is(packet, command::kPS2PageRead) || Is(packet, command::kSMPageRead) || Is(packet, command::kPS1FrameRead)) {
    ++stats_.page_reads;
  } else if (Is(packet, command::kPS2PageWrite) || Is(packet, command::kSMPageWrite) ||
             Is(packet, command::kPS1FrameWrite)) {
    ++stats_.page_writes;
  } else if (Is(packet, command::kPS2BlockErase) || Is(packet, command::kSMBlockErase)) {
    ++stats_.erases;
  }
  if (!trace_) return;  // the text is made only for a trace
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "send ";
  // Two hex digits per byte: 32 characters for the 16-byte packet.
  for (std::uint8_t b : packet) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  if (!ok) text += " failed";
  Line(text);
}

void LinkRecorder::OnRead(std::size_t bytes, bool ok) {
  ++stats_.reads;
  stats_.usb_frames += UsbFramesFor(static_cast<std::int64_t>(bytes));
  // The read and its USB frames are counted whatever the outcome; its bytes only when the transfer
  // succeeded.
  if (ok) stats_.read_bytes += static_cast<std::int64_t>(bytes);
  else ++stats_.failed_transfers;
  if (trace_) Line("read " + std::to_string(bytes) + (ok ? "" : " failed"));
}

void LinkRecorder::OnWrite(std::size_t bytes, bool ok) {
  ++stats_.writes;
  stats_.usb_frames += UsbFramesFor(static_cast<std::int64_t>(bytes));
  if (ok) stats_.written_bytes += static_cast<std::int64_t>(bytes);
  else ++stats_.failed_transfers;
  if (trace_) Line("write " + std::to_string(bytes) + (ok ? "" : " failed"));
}

void LinkRecorder::OnPause(std::int64_t ms) {
  ++stats_.pauses;
  stats_.paused_ms += ms;
  if (trace_) Line("sleep " + std::to_string(ms));
}

LinkStatus RecordingTransport::SendPacket(std::span<const std::uint8_t, 16> packet) {
  // The inner call comes first, so the report carries its outcome.
  auto status = inner_.SendPacket(packet);
  recorder_.OnSend(packet, status.ok());
  return status;
}

LinkStatus RecordingTransport::ReadReply(std::span<std::uint8_t> buffer) {
  auto status = inner_.ReadReply(buffer);
  recorder_.OnRead(buffer.size(), status.ok());
  return status;
}

LinkStatus RecordingTransport::WriteData(std::span<const std::uint8_t> buffer) {
  auto status = inner_.WriteData(buffer);
  recorder_.OnWrite(buffer.size(), status.ok());
  return status;
}

void RecordingClock::Pause(std::chrono::milliseconds duration) {
  // Reported before the pause passes, so the trace line comes before the sleep.
  recorder_.OnPause(duration.count());
  inner_.Pause(duration);
}

}  // namespace tq::link
