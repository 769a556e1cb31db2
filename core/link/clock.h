#pragma once
// Card time. Every pause of the adapter protocol and every wall-clock reading of the erase delay goes
// through a Clock, so hardware runs on real time while tests and the virtual adapter count time.

#include <chrono>
#include <cstdint>

namespace tq::link {

class Clock {
 public:
  virtual ~Clock() = default;
  // A protocol pause: the adapter needs this much time before the next exchange.
  virtual void Pause(std::chrono::milliseconds duration) = 0;
  // The current time of day in whole seconds; the erase delay counts changes of this value.
  virtual std::int64_t WallClockSecond() = 0;
  // Lets a little time pass inside a busy-wait on WallClockSecond.
  virtual void Yield() = 0;
};

class SystemClock final : public Clock {
 public:
  void Pause(std::chrono::milliseconds duration) override;
  std::int64_t WallClockSecond() override;
  void Yield() override;
};

// Counts time instead of passing it. Starts at a chosen wall-clock millisecond; pauses and yields
// advance it. The total of the protocol pauses tells what a run would cost on hardware.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(std::int64_t start_ms = 0) : now_ms_(start_ms) {}

  void Pause(std::chrono::milliseconds duration) override;
  std::int64_t WallClockSecond() override { return now_ms_ / 1000; }
  void Yield() override { now_ms_ += 1; }

  std::int64_t now_ms() const { return now_ms_; }
  std::int64_t paused_ms() const { return paused_ms_; }
  std::int64_t pause_count() const { return pause_count_; }

 private:
  std::int64_t now_ms_;
  std::int64_t paused_ms_ = 0;
  std::int64_t pause_count_ = 0;
};

}  // namespace tq::link
