#pragma once
// Watches the link: counts every packet, data phase and pause, and can write one trace line per event
// ("send" and the 16 packet bytes as hex, "read N", "write N", "sleep MS"). Wraps any transport and
// clock, so hardware runs can be traced the same way as virtual ones.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/link/clock.h"
#include "core/link/transport.h"
#include "core/link/usb_time_model.h"

namespace tq::link {

struct LinkStats {
  std::int64_t packets = 0;
  std::int64_t reads = 0;
  std::int64_t read_bytes = 0;
  std::int64_t writes = 0;
  std::int64_t written_bytes = 0;
  std::int64_t pauses = 0;
  std::int64_t paused_ms = 0;
  std::int64_t failed_transfers = 0;
  // What the packets asked the card to do.
  std::int64_t page_reads = 0;   // PS2 and SmartMedia pages, PS1 frames
  std::int64_t page_writes = 0;  // likewise
  std::int64_t erases = 0;       // erase blocks
  // USB frames the transfers occupy (see usb_time_model.h).
  std::int64_t usb_frames = 0;

  // The work counted between `earlier` and this.
  LinkStats Since(const LinkStats& earlier) const;
};


class LinkRecorder {
 public:
  LinkRecorder() = default;
  ~LinkRecorder();
  LinkRecorder(const LinkRecorder&) = delete;
  LinkRecorder& operator=(const LinkRecorder&) = delete;

  // Starts writing trace lines to `path`; false when it cannot be created.
  bool OpenTrace(const std::string& path);

  void OnSend(std::span<const std::uint8_t, 16> packet, bool ok);
  void OnRead(std::size_t bytes, bool ok);
  void OnWrite(std::size_t bytes, bool ok);
  void OnPause(std::int64_t ms);

  const LinkStats& stats() const { return stats_; }

 private:
  void Line(const std::string& text);
  LinkStats stats_;
  std::FILE* trace_ = nullptr;
};

// A transport that reports every transfer to a recorder and passes it on.
class RecordingTransport final : public Transport {
 public:
  RecordingTransport(Transport& inner, LinkRecorder& recorder) : inner_(inner), recorder_(recorder) {}

  void Connect() override { inner_.Connect(); }
  bool IsPresent() const override { return inner_.IsPresent(); }
  const AdapterInfo& Info() const override { return inner_.Info(); }
  std::string DevicePath() const override { return inner_.DevicePath(); }
  LinkStatus SendPacket(std::span<const std::uint8_t, 16> packet) override;
  LinkStatus ReadReply(std::span<std::uint8_t> buffer) override;
  LinkStatus WriteData(std::span<const std::uint8_t> buffer) override;
  void ClosePipes() override { inner_.ClosePipes(); }
  std::vector<DeviceChange> PollDeviceChanges() override { return inner_.PollDeviceChanges(); }
  std::string UnusableCard(AdapterSlot slot) const override { return inner_.UnusableCard(slot); }
  std::string ReadOnlyCard(AdapterSlot slot) const override { return inner_.ReadOnlyCard(slot); }

 private:
  Transport& inner_;
  LinkRecorder& recorder_;
};

// A clock that reports every protocol pause to a recorder and passes it on.
class RecordingClock final : public Clock {
 public:
  RecordingClock(Clock& inner, LinkRecorder& recorder) : inner_(inner), recorder_(recorder) {}
  void Pause(std::chrono::milliseconds duration) override;
  std::int64_t WallClockSecond() override { return inner_.WallClockSecond(); }
  void Yield() override { inner_.Yield(); }

 private:
  Clock& inner_;
  LinkRecorder& recorder_;
};

}  // namespace tq::link
