#pragma once
// How long counted link work takes on the adapter's full-speed USB link. Nobody here has timed the
// adapter, so the figures are a model, stated once:
// - every packet, reply and data phase is one synchronous bulk transfer, which completes at the
//   earliest in the next 1 ms frame; a frame carries at most 19 bulk packets of 64 bytes (1216 bytes),
//   so a 512-byte data phase takes one frame and larger transfers one frame per 1216 bytes;
// - the protocol's pauses are waited out in full;
// - flash work: a page is programmed while the 10 ms pause after its data runs, so it costs nothing on
//   top; a block erase has no pause in the protocol, so the adapter holds its next reply for a typical
//   NAND block erase time of 2 ms.

#include <cstdint>

namespace tq::link {

struct LinkStats;

inline constexpr std::int64_t kUsbFrameMs = 1;
inline constexpr std::int64_t kUsbBytesPerFrame = 19 * 64;
inline constexpr std::int64_t kBlockEraseMs = 2;

// USB frames one transfer of `bytes` occupies.
constexpr std::int64_t UsbFramesFor(std::int64_t bytes) {
  return bytes <= kUsbBytesPerFrame ? 1 : (bytes + kUsbBytesPerFrame - 1) / kUsbBytesPerFrame;
}

struct ModelledTime {
  std::int64_t transfers_ms = 0;
  std::int64_t pauses_ms = 0;
  std::int64_t flash_ms = 0;
  std::int64_t total_ms() const { return transfers_ms + pauses_ms + flash_ms; }
};

ModelledTime ModelledUsbTime(const LinkStats& stats);

}  // namespace tq::link
