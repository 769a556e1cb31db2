#pragma once
// Text read off a card, made fit to show. A card may hold any byte in a title or a name: a control
// character among them would move a terminal's cursor, retitle the terminal or clear it, and over the
// scene it is drawn as nothing at all. tq and the desktop program show such text through these
// functions, so both show the same characters the same way.

#include <string>
#include <string_view>

namespace tq::saves {

// `utf8` with every control character (C0, DEL and C1), and every byte that is not part of a UTF-8
// character, written as "\u00XX" (lower-case hex), the escape JSON gives the same characters.
std::string VisibleText(std::string_view utf8);

// A Shift-JIS title or code as it is shown: decoded up to its first NUL, control characters escaped.
std::string ShownSjisText(std::string_view sjis);

}  // namespace tq::saves
