/*
 * Builds the adapter's standard USB descriptors as raw byte vectors: the device descriptor, the
 * configuration with its interface and two bulk endpoints, and string descriptors taken from
 * AdapterStrings. Multi-byte fields are split low byte first by Low and High. HexDigits turns any
 * of these vectors into the hex text form.
 */
#include "tools/usbemu/usb_descriptors.h"

#include "core/link/adapter_info.h"

namespace tq::usbemu {
namespace {

constexpr std::uint8_t kDeviceType = 1;
constexpr std::uint8_t kConfigurationType = 2;
constexpr std::uint8_t kStringType = 3;
constexpr std::uint8_t kInterfaceType = 4;
constexpr std::uint8_t kEndpointType = 5;
constexpr std::uint8_t kBulk = 2;
constexpr std::uint8_t kVendorSpecificClass = 0xFF;

constexpr std::uint8_t kManufacturerIndex = 1;
constexpr std::uint8_t kProductIndex = 2;
constexpr std::uint8_t kSerialIndex = 3;

// USB descriptors store 16-bit fields low byte first, so 64 becomes 0x40, 0x00.
std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t High(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }

// This is the 7-byte endpoint descriptor: length, type, address, bulk attributes, 16-bit max
// packet size and polling interval 0.
Bytes Endpoint(std::uint8_t address) {
  return {7, kEndpointType, address, kBulk, Low(kMaxPacketBytes), High(kMaxPacketBytes), 0};
}

// The texts are ASCII, so each character is one UTF-16 code unit.
Bytes TextDescriptor(const std::string& text) {
  // bLength is 2 plus two bytes per character, so "EMU00001" gives an 18-byte descriptor.
  Bytes bytes{static_cast<std::uint8_t>(2 + 2 * text.size()), kStringType};
  for (const char c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

}  // namespace

// Endpoint 0's max packet size is a single byte, so only its low byte (64) is written.
Bytes DeviceDescriptor() {
  return {18, kDeviceType,
          0x00, 0x02,  // USB 2.0
          0, 0, 0,     // class, subclass and protocol come from the interface
          Low(kMaxPacketBytes),
          Low(link::kAdapterVendorId), High(link::kAdapterVendorId),
          Low(link::kAdapterProductId), High(link::kAdapterProductId),
          0x00, 0x01,  // device release 1.00
          kManufacturerIndex, kProductIndex, kSerialIndex,
          1};          // one configuration
}

Bytes ConfigurationDescriptor() {
  const Bytes reply = Endpoint(kReplyEndpoint);
  const Bytes command = Endpoint(kCommandEndpoint);
  // wTotalLength counts the configuration, interface and both endpoints: 9 + 9 + 7 + 7 = 32.
  const std::uint16_t total = 9 + 9 + reply.size() + command.size();
  Bytes bytes{9, kConfigurationType, Low(total), High(total),
              1,     // one interface
              1,     // configuration value
              0,     // no configuration string
              0x80,  // bus powered
              50};   // 100 mA
  // Interface 0, alternate setting 0, two endpoints, vendor-specific class with subclass and
  // protocol 0, and no interface string.
  const Bytes interface{9, kInterfaceType, 0, 0, 2, kVendorSpecificClass, 0, 0, 0};
  bytes.insert(bytes.end(), interface.begin(), interface.end());
  bytes.insert(bytes.end(), reply.begin(), reply.end());
  bytes.insert(bytes.end(), command.begin(), command.end());
  return bytes;
}

std::optional<Bytes> StringDescriptor(std::uint8_t index, const AdapterStrings& strings) {
  switch (index) {
    // Index 0 is the language list, holding only US English, written as bytes 0x09, 0x04.
    case 0: return Bytes{4, kStringType, Low(kUsEnglish), High(kUsEnglish)};
    case kManufacturerIndex: return TextDescriptor(strings.manufacturer);
    case kProductIndex: return TextDescriptor(strings.product);
    case kSerialIndex: return TextDescriptor(strings.serial);
    default: return std::nullopt;
  }
}

std::string HexDigits(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    // The high nibble comes first, so 0xAB becomes "ab" and 0x02 becomes "02".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace tq::usbemu
