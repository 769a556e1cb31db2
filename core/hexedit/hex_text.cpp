/*
 * Converts between bytes and the text forms the editor shows or reads: spaced upper-case hex pairs
 * (optionally in CRLF lines), offsets in hex or decimal, and one display character per byte.
 * Parsing shares one blank set, so the spaces and CRLF the formatters write are read back, as are
 * tabs and commas. Failures come back as HexResult failures whose message quotes the input at
 * fault.
 */
#include "core/hexedit/hex_text.h"

#include <algorithm>
#include <cctype>

namespace tq::hexedit {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The comma counts as a separator, so "4A,6F" parses like "4A 6F".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string FormatHexBytes(Bytes bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string FormatHexLines(Bytes bytes, std::size_t bytes_per_line) {
  // A width of 0 would never advance the loop, so it becomes 1. With 5 bytes and 2 per line the
  // output is three lines, the last holding one byte; no bytes give an empty string.
  bytes_per_line = std::max<std::size_t>(bytes_per_line, 1);
  std::string text;
  text.reserve(bytes.size() * 3 + bytes.size() / bytes_per_line * 2 + 2);
  for (std::size_t start = 0; start < bytes.size(); start += bytes_per_line) {
    text += FormatHexBytes(bytes.subspan(start, std::min(bytes_per_line, bytes.size() - start)));
    text += "\r\n";
  }
  return text;
}

HexResult<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    // A prefix is taken only when the second character is x or X, so "00" is read as a byte.
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    const int high = i < text.size() ? HexValue(text[i]) : -1;
    const int low = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    if (high < 0 || low < 0) {
      // The fault is the first of the pair that is not a digit, since both digits must be
      // adjacent. If that lies past the end, the text ran out mid-byte, as with "4A 6". Positions
      // are shown 1-based, so "4G" names "G" at position 2.
      const std::size_t bad = high < 0 ? i : i + 1;
      if (bad >= text.size()) {
        return Fail(HexError::BadHexText, "Hex text ends with half a byte; give two digits per byte.");
      }
      return Fail(HexError::BadHexText, "\"" + std::string(1, text[bad]) + "\" at position " +
                                            std::to_string(bad + 1) + " is not a hex digit.");
    }
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    i += 2;
  }
  return bytes;
}

std::string FormatOffset(std::size_t offset, OffsetBase base, std::size_t size) {
  if (base == OffsetBase::Hexadecimal) {
    std::string text(8, '0');
    // Digits fill from the right and the loop stops once offset is 0, leaving the leading zeros:
    // 1F0h gives "000001F0".
    for (int i = 7; i >= 0 && offset > 0; --i, offset >>= 4) text[static_cast<std::size_t>(i)] = kDigits[offset & 0x0F];
    while (offset > 0) {  // files past 4 GB get more digits rather than a wrong offset
      text.insert(text.begin(), kDigits[offset & 0x0F]);
      offset >>= 4;
    }
    return text;
  }
  // The decimal width comes from the largest offset, size - 1, with at least 8 digits. A
  // 1,000,000,000-byte document pads to 9 digits, so 42 shows as "000000042"; size 0 counts as
  // offset 0.
  const std::size_t width = std::max<std::size_t>(std::to_string(size > 0 ? size - 1 : 0).size(), 8);
  std::string digits = std::to_string(offset);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

HexResult<std::size_t> ParseOffset(std::string_view text, OffsetBase base) {
  text = Trimmed(text);
  const std::string original(text);
  bool hex = base == OffsetBase::Hexadecimal;
  // Each marker is removed only when something follows it, so "0x", "$" or "h" alone stay and then
  // fail the digit check.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '$') {
    hex = true;
    text.remove_prefix(1);
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    hex = true;
    text.remove_suffix(1);
  }
  // The length is limited to 16 digits before any value is built.
  if (text.empty() || text.size() > 16) {
    return Fail(HexError::BadOffset, "\"" + original + "\" is not an offset.");
  }
  std::size_t value = 0;
  for (char c : text) {
    const int digit = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) {
      return Fail(HexError::BadOffset, "\"" + original + "\" is not a " +
                                           std::string(hex ? "hexadecimal" : "decimal") + " offset.");
    }
    value = value * (hex ? 16 : 10) + static_cast<std::size_t>(digit);
  }
  return value;
}

char32_t CharacterFor(std::uint8_t b, bool masked) {
  // Unmasked control bytes show the glyphs of the old PC character set, which fixed-pitch fonts carry
  // (smiley for 01h, note for 0Dh, house for 7Fh), so each one can be told apart at a glance.
  static constexpr char32_t kControlGlyphs[32] = {
      U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  const bool control = b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0);
  const bool white = b == 0x20 || b == 0xA0;
  // Masking is tested first, so with it on, C1 controls and A0h also become '.'.
  if (masked && (control || white)) return U'.';
  if (b >= 0x80 && b < 0xA0) return U'.';  // C1 controls have no glyphs of their own
  if (b < 0x20) return kControlGlyphs[b];
  if (b == 0x7F) return U'\u2302';
  if (white) return U' ';
  // The remaining bytes are printable ASCII or Latin-1, whose code points equal the byte values.
  return static_cast<char32_t>(b);
}

}  // namespace tq::hexedit
