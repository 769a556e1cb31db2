#include "core/saves/shown_text.h"

#include <cstdint>
#include <cstdio>

#include "core/saves/sjis.h"

namespace tq::saves {
namespace {

bool IsContinuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

std::uint32_t DecodeCharacter(std::string_view text, std::size_t at, std::size_t length) {
  static constexpr std::uint8_t kLeadBits[] = {0x7F, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t code_point = static_cast<std::uint8_t>(text[at]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) code_point = code_point << 6 | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
  return code_point;
}

void AppendEscape(std::string& out, std::uint32_t value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(value));
  out += escape;
}

// Length of the UTF-8 character at `at`; 0 when the bytes there are not one.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto lead = static_cast<std::uint8_t>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(text[at + i])) return 0;
  }
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not characters.
  const auto second = length > 1 ? static_cast<std::uint8_t>(text[at + 1]) : std::uint8_t{0};
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90)) {
    return 0;
  }
  return length;
}

// C0 (00h to 1Fh), DEL and C1 (80h to 9Fh): a terminal takes each of them as a command.
bool IsControlCharacter(std::uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
}

}  // namespace

std::string VisibleText(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = Utf8CharacterLength(utf8, i);
    if (length == 0) {
      AppendEscape(shown, static_cast<std::uint8_t>(utf8[i]));
      ++i;
      continue;
    }
    const std::uint32_t code_point = DecodeCharacter(utf8, i, length);
    if (IsControlCharacter(code_point)) AppendEscape(shown, code_point);
    else shown.append(utf8, i, length);
    i += length;
  }
  return shown;
}

std::string ShownSjisText(std::string_view sjis) { return VisibleText(SjisToUtf8(sjis)); }

}  // namespace tq::saves
