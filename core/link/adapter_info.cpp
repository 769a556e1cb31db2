/*
 * Reads the vendor and product numbers out of a device's hardware id text, and builds the one-line
 * message shown when a device is plugged in.
 */
#include "core/link/adapter_info.h"

namespace tq::link {

std::uint16_t ParseHardwareIdNumber(std::string_view hardware_id, std::string_view marker) {
  const auto at = hardware_id.find(marker);
  if (at == std::string_view::npos) return 0;
  // Exactly four characters must follow the marker: for "USB\VID_4670&PID_9394" and "VID_" they
  // are "4670", giving 4670h. Four hex digits fit in 16 bits, so the value cannot overflow.
  const auto digits = hardware_id.substr(at + marker.size(), 4);
  if (digits.size() != 4) return 0;
  std::uint16_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return 0;
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

std::string_view HardwareIdBus(std::string_view hardware_id) {
  // With no backslash, find yields npos and substr keeps the whole id.
  return hardware_id.substr(0, hardware_id.find('\\'));
}

AdapterInfo MakeAdapterInfo(std::string_view hardware_id) {
  AdapterInfo info;
  info.HardwareId = std::string(hardware_id);
  info.VID = ParseHardwareIdNumber(hardware_id, "VID_");
  info.PID = ParseHardwareIdNumber(hardware_id, "PID_");
  return info;
}

}  // namespace tq::link

#include <cstdio>

namespace tq::link {

std::string DescribeArrival(const AdapterInfo& info, std::string_view device_description) {
  // The longest text the format can yield is "VID=FFFF PID=FFFF ", which fits.
  char ids[40];
  std::snprintf(ids, sizeof ids, "VID=%X PID=%X ", static_cast<unsigned>(info.VID),
                static_cast<unsigned>(info.PID));
  std::string text = "Plug of " + std::string(HardwareIdBus(info.HardwareId)) + ": " + ids +
                     std::string(device_description);
  if (!info.Manufacturer.empty()) text += " (" + info.Manufacturer + ": " + info.Product + ")";
  return text;
}

}  // namespace tq::link
