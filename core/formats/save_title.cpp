/*
 * Turns the Shift-JIS title of a PS2 save's icon.sys into ASCII: AsciiFromShiftJis walks the text
 * one or two bytes at a time, and AsciiTitleOf cuts the 68-byte title field at the line-break
 * offset icon.sys stores and joins the two converted lines.
 */
#include "core/formats/save_title.h"

#include <algorithm>

#include "core/formats/byte_io.h"

namespace tq::formats {

std::string AsciiFromShiftJis(Bytes text) {
  static constexpr struct {
    unsigned code;
    char ascii;
  } kSigns[] = {{0x8140, ' '}, {0x8143, ','}, {0x8144, '.'}, {0x8146, ':'}, {0x8147, ';'}, {0x8148, '?'},
                {0x8149, '!'}, {0x815B, '-'}, {0x815E, '/'}, {0x8165, '\''}, {0x8166, '\''}, {0x8167, '"'},
                {0x8168, '"'}, {0x8169, '('}, {0x816A, ')'}, {0x817B, '+'}, {0x817C, '-'}, {0x8181, '='},
                {0x8183, '<'}, {0x8184, '>'}, {0x8190, '$'}, {0x8193, '%'}, {0x8194, '#'}, {0x8195, '&'},
                {0x8196, '*'}, {0x8197, '@'}};
  std::string ascii;
  // The loop advances i itself: one byte for a single-byte character, two for a double-byte one.
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t lead = text[i];
    if (lead == 0) break;
    if (lead < 0x80) {
      // Control bytes and 7Fh are consumed but add nothing.
      if (lead >= 0x20 && lead < 0x7F) ascii += static_cast<char>(lead);
      ++i;
      continue;
    }
    // A lead byte without its second byte ends the text instead of reading past the span.
    if (i + 1 >= text.size()) break;
    const unsigned code = (static_cast<unsigned>(lead) << 8) | text[i + 1];
    i += 2;
    // The three ranges map by offset: 0x8252 - 0x824F = 3 gives '3'.
    if (code >= 0x824F && code <= 0x8258) {
      ascii += static_cast<char>('0' + (code - 0x824F));
    } else if (code >= 0x8260 && code <= 0x8279) {
      ascii += static_cast<char>('A' + (code - 0x8260));
    } else if (code >= 0x8281 && code <= 0x829A) {
      ascii += static_cast<char>('a' + (code - 0x8281));
    } else {
      // Codes outside the ranges and absent from the table add nothing.
      for (const auto& sign : kSigns) {
        if (sign.code == code) ascii += sign.ascii;
      }
    }
  }
  return ascii;
}

std::string AsciiTitleOf(const Ps2Save& save) {
  constexpr std::size_t kIconSysBytes = 964;
  constexpr std::size_t kTitleOffset = 0xC0;
  constexpr std::size_t kTitleBytes = 68;
  const auto icon_sys = std::find_if(save.files.begin(), save.files.end(),
                                     [](const Ps2File& file) { return file.name == "icon.sys"; });
  if (icon_sys == save.files.end() || icon_sys->data.size() < kIconSysBytes) return {};
  const Bytes title = Bytes(icon_sys->data).subspan(kTitleOffset, kTitleBytes);
  // The split read from bytes 6 and 7 is clamped to 68, so neither subspan starts past the title
  // field.
  const std::size_t split = std::min<std::size_t>(LoadLe16(icon_sys->data.data() + 6), kTitleBytes);
  std::string line1 = AsciiFromShiftJis(title.subspan(0, split));
  std::string line2 = AsciiFromShiftJis(title.subspan(split));
  // On a line of only spaces, find_last_not_of gives npos and npos + 1 wraps to 0, emptying the
  // line.
  line2.erase(line2.find_last_not_of(' ') + 1);
  if (!line1.empty() && line1.back() != ' ') {
    line2.erase(0, line2.find_first_not_of(' ') == std::string::npos ? line2.size() : line2.find_first_not_of(' '));
    return line2.empty() ? line1 : line1 + " " + line2;
  }
  return line1 + line2;
}

}  // namespace tq::formats
