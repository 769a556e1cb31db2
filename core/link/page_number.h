#pragma once
// Page, block and frame numbers, and how a command packet carries them in its arguments A and B.
// Pages travel low byte first, frames high byte first; both are two bytes wide, so the adapter
// reaches pages 0 to 65535 only and a larger page number is sent modulo 65536. This is the one
// place that splits a number into packet bytes or joins it back.

#include <cstdint>

namespace tq::link {

// Pages a command packet can name.
inline constexpr std::int64_t kAddressablePages = 65536;

struct PageNo {
  std::uint32_t value = 0;
};
struct BlockNo {
  std::uint32_t value = 0;
};
struct FrameNo {
  std::uint16_t value = 0;
};

// Arguments A and B of a command packet.
struct PacketArguments {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  friend bool operator==(const PacketArguments&, const PacketArguments&) = default;
};

constexpr PacketArguments Encode(PageNo page) {
  return {static_cast<std::uint8_t>(page.value & 0xFF), static_cast<std::uint8_t>((page.value >> 8) & 0xFF)};
}
constexpr PageNo DecodePage(PacketArguments arguments) {
  return PageNo{static_cast<std::uint32_t>(arguments.a | arguments.b << 8)};
}

constexpr PacketArguments Encode(FrameNo frame) {
  return {static_cast<std::uint8_t>((frame.value >> 8) & 0xFF), static_cast<std::uint8_t>(frame.value & 0xFF)};
}
constexpr FrameNo DecodeFrame(PacketArguments arguments) {
  return FrameNo{static_cast<std::uint16_t>(arguments.a << 8 | arguments.b)};
}

}  // namespace tq::link
