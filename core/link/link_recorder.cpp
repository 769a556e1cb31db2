#include "core/link/link_recorder.h"

namespace tq::link {

LinkRecorder::~LinkRecorder() {
  if (trace_) std::fclose(trace_);
}

bool LinkRecorder::OpenTrace(const std::string& path) {
  if (trace_) std::fclose(trace_);
  trace_ = std::fopen(path.c_str(), "w");
  return trace_ != nullptr;
}

void LinkRecorder::Line(const std::string& text) {
  if (!trace_) return;
  std::fputs(text.c_str(), trace_);
  std::fputc('\n', trace_);
  std::fflush(trace_);
}

void LinkRecorder::OnSend(std::span<const std::uint8_t, 16> packet, bool ok) {
  ++stats_.packets;
  if (!ok) ++stats_.failed_transfers;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "send ";
  for (std::uint8_t b : packet) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  if (!ok) text += " failed";
  Line(text);
}

void LinkRecorder::OnRead(std::size_t bytes, bool ok) {
  ++stats_.reads;
  if (ok) stats_.read_bytes += static_cast<std::int64_t>(bytes);
  else ++stats_.failed_transfers;
  Line("read " + std::to_string(bytes) + (ok ? "" : " failed"));
}

void LinkRecorder::OnWrite(std::size_t bytes, bool ok) {
  ++stats_.writes;
  if (ok) stats_.written_bytes += static_cast<std::int64_t>(bytes);
  else ++stats_.failed_transfers;
  Line("write " + std::to_string(bytes) + (ok ? "" : " failed"));
}

void LinkRecorder::OnPause(std::int64_t ms) {
  ++stats_.pauses;
  stats_.paused_ms += ms;
  Line("sleep " + std::to_string(ms));
}

LinkStatus RecordingTransport::SendPacket(std::span<const std::uint8_t, 16> packet) {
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
  recorder_.OnPause(duration.count());
  inner_.Pause(duration);
}

}  // namespace tq::link
