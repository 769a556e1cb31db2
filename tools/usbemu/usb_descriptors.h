#pragma once
// The USB descriptors of the card adapter as the emulated adapter presents them: a full-speed device
// 4670:9394 with one configuration whose vendor-specific interface 0 has one bulk IN endpoint (the
// reply pipe) and one bulk OUT endpoint (the command pipe), and three string descriptors.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tq::usbemu {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kReplyEndpoint = 0x81;    // bulk IN, endpoint 1
inline constexpr std::uint8_t kCommandEndpoint = 0x02;  // bulk OUT, endpoint 2
inline constexpr std::uint16_t kMaxPacketBytes = 64;    // full speed bulk
inline constexpr std::uint16_t kUsEnglish = 0x0409;

// The texts of the string descriptors; the plug description shows the first two.
struct AdapterStrings {
  std::string manufacturer = "Tessa Quillon";
  std::string product = "Emulated card adapter";
  std::string serial = "EMU00001";
};

Bytes DeviceDescriptor();
// The configuration descriptor followed by its interface and endpoint descriptors.
Bytes ConfigurationDescriptor();
// String descriptor `index` (0 = the language list); nullopt for an index the device does not have.
std::optional<Bytes> StringDescriptor(std::uint8_t index, const AdapterStrings& strings);

// Lower-case hexadecimal digits, two per byte, as sysfs "descriptors" files are written in umockdev's
// device descriptions.
std::string HexDigits(const Bytes& bytes);

}  // namespace tq::usbemu
