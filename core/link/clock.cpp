/*
 * Real and counted time: SystemClock sleeps the calling thread and reads the system clock, while
 * VirtualClock passes no time and only adds to its counters.
 */
#include "core/link/clock.h"

#include <thread>

namespace tq::link {

void SystemClock::Pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::int64_t SystemClock::WallClockSecond() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void SystemClock::Yield() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

void VirtualClock::Pause(std::chrono::milliseconds duration) {
  // Advancing now_ms_ too lets WallClockSecond see the pause.
  now_ms_ += duration.count();
  paused_ms_ += duration.count();
  ++pause_count_;
}

}  // namespace tq::link
