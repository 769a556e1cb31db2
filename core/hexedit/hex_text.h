#pragma once
// Bytes as hexadecimal text and back, offsets in either base, and the character each byte shows in the
// character pane: the text forms shared by the window, the clipboard, printing and "save as hex text".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/bytes.h"
#include "core/hexedit/hex_error.h"

namespace tq::hexedit {

enum class OffsetBase { Hexadecimal, Decimal };

inline std::uint8_t SwappedNibbles(std::uint8_t b) { return static_cast<std::uint8_t>((b << 4) | (b >> 4)); }

// "4A 6F 00" (upper case, one space between bytes).
std::string FormatHexBytes(Bytes bytes);
// FormatHexBytes in lines of `bytes_per_line` bytes, each ending in "\r\n" the way text files on the
// card's home platform do; readable back by ParseHexBytes.
std::string FormatHexLines(Bytes bytes, std::size_t bytes_per_line);
// Reads hex digit pairs, allowing white space between pairs and an optional "0x" before each; an odd
// digit count or any other character is refused with the position of the fault.
HexResult<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

// The offset column: 8 hex digits, or decimal padded to the digits the largest offset of `size` needs.
std::string FormatOffset(std::size_t offset, OffsetBase base, std::size_t size);
// Go-to input: "0x1F0", "1F0h" and "$1F0" are hexadecimal whatever the base; bare digits are read in
// `base`.
HexResult<std::size_t> ParseOffset(std::string_view text, OffsetBase base);

// What the character pane shows for `b`: printable ASCII and Latin-1 as themselves; with masking on,
// white space and control bytes show as '.'; with masking off, control bytes below 20h and 7Fh show
// as the PC character set's symbols for them, white space and 00h as a blank, C1 controls still as '.'.
char32_t CharacterFor(std::uint8_t b, bool masked);

}  // namespace tq::hexedit
