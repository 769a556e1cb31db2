#pragma once
// "RO2D.cfg": the two link settings that persist between runs, as two text lines ended by CR LF:
// the parallel-port base in decimal, then the extra erase delay in decimal.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace tq::link {

class TCardAccess;

inline constexpr std::string_view kConfigFileName = "RO2D.cfg";
inline constexpr std::string_view kDefaultPortText = "888";
inline constexpr std::string_view kDefaultDelayText = "00000000";

enum class ConfigError : std::uint8_t {
  NotAnInteger,  // a line of the file is not a decimal integer
  CannotWrite,   // the file could not be created or written
};
using ConfigStatus = Status<ConfigError>;

struct LinkSettings {
  std::uint16_t port_base = 888;
  std::int32_t erase_delay = 0;
};

// The settings a file's text holds: line 1 the port base, line 2 the erase delay; a missing or empty
// line takes its default text.
Result<LinkSettings, ConfigError> ParseConfigText(std::string_view text);

// Reads the file from the card-access object's working folder into its settings, creating it with
// the default texts when it is missing.
ConfigStatus LoadConfig(TCardAccess& access);
ConfigStatus SaveConfig(TCardAccess& access, std::uint16_t port, std::int32_t delay);

// Hexadecimal text to a number, digits "0"-"9" and "A"-"F" only. Empty or invalid text gives 65535.
int ParseHexText(std::string_view text);

// Upper-case hexadecimal of a port value, at least three digits ("378", "3BC", "5678").
std::string PortHex(std::uint16_t port);

}  // namespace tq::link
