/*
 * Reads and writes the two-line settings file and converts port texts. A missing file is first
 * written with the default texts, a missing or empty line takes its default, and each line must
 * pass the strict integer reader before any setting is applied.
 */
#include "core/link/link_config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/link/card_access.h"

namespace tq::link {
namespace {

// A line as the settings file's integer reader takes it: optional leading blanks, an optional sign,
// then decimal digits or a "$"/"0x" hexadecimal number, within 32 bits. Anything else is refused.
bool ParseIntegerLine(const std::string& text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Text with nothing after the blanks, sign or prefix ("", "-", "0x") is refused.
  if (i == text.size()) return false;
  std::int64_t result = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    result = result * base + digit;
    // Checking after each digit keeps the 64-bit sum from overflowing; "$100000000" fails at its
    // ninth digit.
    if (result > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return false;
  }
  // A decimal number must fit a signed 32-bit value: "-2147483648" passes, "2147483648" is
  // refused.
  if (base == 10 && result > (negative ? std::int64_t{1} << 31 : std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  // Hexadecimal texts wrap into 32 bits, as the integer reader of the original file format does.
  value = negative ? -result : result;
  // For example "$FFFFFFFF" reads as 4294967295 and becomes -1.
  if (base == 16) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return true;
}

std::string StripLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

ConfigStatus WriteConfigFile(const std::string& path, std::string_view line1, std::string_view line2) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << line1 << "\r\n" << line2 << "\r\n";
  // Flushing before the check lets a failed open or write show in the stream state.
  out.flush();
  if (!out) return Fail(ConfigError::CannotWrite, "Cannot write '" + path + "'");
  return ConfigStatus::Ok();
}

}  // namespace

Result<LinkSettings, ConfigError> ParseConfigText(std::string_view text) {
  std::string port_text;
  std::string delay_text;
  // Only the first two lines count; a CR before each LF is stripped, and anything after the second
  // line is ignored.
  std::size_t line_end = text.find('\n');
  port_text = StripLineEnd(std::string(text.substr(0, line_end)));
  if (line_end != std::string_view::npos) {
    const std::string_view rest = text.substr(line_end + 1);
    delay_text = StripLineEnd(std::string(rest.substr(0, rest.find('\n'))));
  }
  if (port_text.empty()) port_text = kDefaultPortText;
  if (delay_text.empty()) delay_text = kDefaultDelayText;

  std::int64_t port = 0;
  std::int64_t delay = 0;
  if (!ParseIntegerLine(port_text, port)) {
    return Fail(ConfigError::NotAnInteger, "'" + port_text + "' is not a valid integer value");
  }
  if (!ParseIntegerLine(delay_text, delay)) {
    return Fail(ConfigError::NotAnInteger, "'" + delay_text + "' is not a valid integer value");
  }
  // The port is cut to 16 bits, so "70000" gives 4464 and "-1" gives 65535.
  return LinkSettings{static_cast<std::uint16_t>(port), static_cast<std::int32_t>(delay)};
}

ConfigStatus LoadConfig(TCardAccess& access) {
  const std::string path = access.SettingsFolder() + std::string(kConfigFileName);

  std::string text;
  // A new file is written with the defaults, and the still empty text then parses to those same
  // defaults; an existing file that cannot be opened also reads as empty text.
  if (!std::filesystem::exists(path)) {
    if (auto written = WriteConfigFile(path, kDefaultPortText, kDefaultDelayText); !written) return written;
  } else {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  auto settings = ParseConfigText(text);
  if (!settings) return settings.failure();
  // Settings are applied only when both lines parse.
  access.UseSettings(*settings);
  return ConfigStatus::Ok();
}

ConfigStatus SaveConfig(TCardAccess& access, std::uint16_t port, std::int32_t delay) {
  return WriteConfigFile(access.SettingsFolder() + std::string(kConfigFileName), std::to_string(port),
                         std::to_string(delay));
}

int ParseHexText(std::string_view text) {
  if (text.empty()) return 65535;
  int sum = 0;
  int weight = 1;
  bool invalid = false;
  // Digits are weighted from the right: "3BC" gives 12 + 11*16 + 3*256 = 956.
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const char c = *it;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else {
      // Lower-case letters count as invalid; note that "FFFF" also gives 65535.
      invalid = true;
      continue;
    }
    // Unsigned arithmetic: a long text wraps instead of overflowing; only the low 16 bits are kept.
    sum = static_cast<int>(static_cast<unsigned>(sum) + static_cast<unsigned>(digit) * static_cast<unsigned>(weight));
    weight = static_cast<int>(static_cast<unsigned>(weight) * 16u);
  }
  return invalid ? 65535 : sum;
}

std::string PortHex(std::uint16_t port) {
  char text[8];
  // At least three digits; the buffer holds the longest 16-bit value ("FFFF") plus its terminator.
  std::snprintf(text, sizeof text, "%03X", static_cast<unsigned>(port));
  return text;
}

}  // namespace tq::link
