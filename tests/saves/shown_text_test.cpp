// Text read off a card as both front ends show it: characters kept, control characters and bytes
// that are no UTF-8 escaped, so nothing a card holds can drive a terminal or vanish from the scene.

#include "core/saves/shown_text.h"

#include <gtest/gtest.h>

namespace tq::saves {
namespace {

using namespace std::string_literals;

TEST(VisibleText, EscapesControlCharactersAndStrayBytesAndKeepsCharacters) {
  struct Case {
    const char* label;
    std::string utf8;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text", "GAME 2 (C) ~\\", "GAME 2 (C) ~\\"},
      {"characters of every length", "ｱ人あ\U0001F600", "ｱ人あ\U0001F600"},
      {"terminal title sequence", "\x1B]0;x\x07", "\\u001b]0;x\\u0007"},
      {"line breaks and tab", "a\r\nb\tc", "a\\u000d\\u000ab\\u0009c"},
      {"NUL and DEL", "a\0b\x7F"s, "a\\u0000b\\u007f"},
      {"C1 control (CSI)", "a\xC2\x9B" "2J", "a\\u009b2J"},
      {"first character after C1", "\xC2\xA0", "\xC2\xA0"},
      {"lone continuation byte", "a\x80z", "a\\u0080z"},
      {"lead byte cut short", "a\xE3\x81", "a\\u00e3\\u0081"},
      {"overlong form", "\xC0\x9B", "\\u00c0\\u009b"},
      {"overlong three-byte form", "\xE0\x80\x9B", "\\u00e0\\u0080\\u009b"},
      {"surrogate", "\xED\xA0\x80", "\\u00ed\\u00a0\\u0080"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.utf8), c.shown) << c.label;
}

TEST(VisibleText, ShiftJisTitlesEndAtTheirNulAndShowTheirControlBytesEscaped) {
  EXPECT_EQ(ShownSjisText("\x82\xA0\x1B[2J\x82\xA2\0JUNK"s), "あ\\u001b[2Jい");
  // A lead byte before a control byte: the lead byte is no character, the control byte still shows.
  EXPECT_EQ(ShownSjisText("\x82\x0A!"), "\uFFFD\\u000a!");
}

}  // namespace
}  // namespace tq::saves
