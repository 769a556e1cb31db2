#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tq::link {

inline constexpr std::uint16_t kAdapterVendorId = 0x4670;
inline constexpr std::uint16_t kAdapterProductId = 0x9394;
// The id the program asks for at start-up.
inline constexpr std::string_view kAdapterHardwareId = "USB\\VID_4670&PID_9394\\INST_0";

// What one enumeration learns about an adapter interface.
struct AdapterInfo {
  std::uint16_t VID = 0;
  std::uint16_t PID = 0;
  std::string HardwareId;
  std::string Manufacturer;
  std::string Product;
  std::string SerialNumber;
  std::string PhysicalDescriptor;
  std::string DevicePath;
};

// The four hexadecimal digits after the first `marker` ("VID_" or "PID_") of a hardware id; 0 when the
// marker is missing or the digits are not hexadecimal, an id no adapter has.
std::uint16_t ParseHardwareIdNumber(std::string_view hardware_id, std::string_view marker);

// The bus name: the hardware id up to its first backslash.
std::string_view HardwareIdBus(std::string_view hardware_id);

// A fresh record for `hardware_id`: ids parsed, text fields empty.
AdapterInfo MakeAdapterInfo(std::string_view hardware_id);

}  // namespace tq::link

namespace tq::link {

// The text a plug event shows: "Plug of USB: VID=4670 PID=9394 <description> (<maker>: <product>)".
std::string DescribeArrival(const AdapterInfo& info, std::string_view device_description);
inline constexpr std::string_view kUnplugDescription = "Unplug device ";

}  // namespace tq::link
