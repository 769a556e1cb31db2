#pragma once
// Save titles are Shift-JIS (the PC code page 932 flavour: 00h to 7Fh are ASCII, A1h to DFh half-width
// katakana, the rest double-byte JIS X 0208 with the vendor rows). Front ends that print or draw text
// want UTF-8.

#include <string>
#include <string_view>

namespace tq::saves {

// The text up to the first NUL as UTF-8. A double-byte code with no character, a lead byte without its
// trail byte, and any other byte that is not Shift-JIS become U+FFFD, one per code, so the rest of the
// title still reads.
std::string SjisToUtf8(std::string_view sjis);

}  // namespace tq::saves
