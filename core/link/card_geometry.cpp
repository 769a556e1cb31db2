#include "core/link/card_geometry.h"

#include <array>

namespace tq::link {
namespace {

// Several makers' codes name the same size; the first row of a size is the code the virtual
// adapter answers with.
constexpr std::array<SmartMediaDevice, 7> kSmartMediaDevices{{
    {0xE3, {16, 8192}},
    {0x6B, {16, 8192}},
    {0xE5, {16, 8192}},
    {0xE6, {16, 16384}},
    {0x73, {32, 32768}},
    {0x75, {32, 65536}},
    {0x76, {32, 131072}},
}};

}  // namespace

CardGeometry SmartMediaGeometryFor(std::uint8_t device_code) {
  for (const SmartMediaDevice& type : kSmartMediaDevices) {
    if (type.device_code == device_code) return type.geometry;
  }
  return kDefaultGeometry;
}

std::optional<std::uint8_t> SmartMediaDeviceCodeFor(std::int32_t pages) {
  for (const SmartMediaDevice& type : kSmartMediaDevices) {
    if (type.geometry.pages == pages) return type.device_code;
  }
  return std::nullopt;
}

}  // namespace tq::link
