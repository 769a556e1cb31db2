/*
 * Tests the text conversions of the hex editor: formatting and parsing hex bytes, formatting and
 * parsing offsets in two bases, the character the character pane shows for each byte, and the
 * column arithmetic of RowLayout with the printed row RowText builds from it.
 */
#include "core/hexedit/hex_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/hexedit/hex_layout.h"

namespace tq::hexedit {
namespace {

using Buffer = std::vector<std::uint8_t>;
using ::testing::ElementsAreArray;

// Round trip of every byte value at three line widths; with 7 per line, 256 bytes leave a short
// last line of 4.
TEST(HexTextTest, HexBytesReadBackWhatIsWritten) {
  Buffer all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  for (std::size_t per_line : {1u, 7u, 16u}) {
    auto back = ParseHexBytes(FormatHexLines(all, per_line));
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_THAT(*back, ElementsAreArray(all)) << per_line;
  }
  // Bytes are two uppercase digits, blank-separated, with no trailing blank.
  EXPECT_EQ(FormatHexBytes(Buffer{0x0A, 0xB0, 0xFF}), "0A B0 FF");
}

// Accepted: digits with no separators, mixed case, tabs and CRLF between pairs, 0x or 0X prefixes
// with commas; empty text parses to no bytes, unlike ByteSearch, where an empty pattern is
// refused.
TEST(HexTextTest, ParseHexBytesAcceptsCommonSpellings) {
  struct Case {
    std::string text;
    Buffer expected;
  };
  for (const Case& c : {Case{"4a6F", {0x4A, 0x6F}}, Case{" 4A\t6F\r\n00 ", {0x4A, 0x6F, 0x00}},
                        Case{"0x4A,0X6f", {0x4A, 0x6F}}, Case{"", {}}}) {
    auto bytes = ParseHexBytes(c.text);
    ASSERT_TRUE(bytes.ok()) << c.text << ": " << bytes.message();
    EXPECT_THAT(*bytes, ElementsAreArray(c.expected)) << c.text;
  }
}

// Positions count from 1: G is the fifth character of "4A 6G"; in "A 6F" the lone A is followed by
// the blank at position 2, which is reported; a trailing lone digit is half a byte.
TEST(HexTextTest, ParseHexBytesSaysWhereTheTextIsWrong) {
  struct Case {
    std::string text;
    std::string said;
  };
  for (const Case& c : {Case{"4A 6G", "\"G\" at position 5"}, Case{"4A 6", "half a byte"},
                        Case{"4A-6F", "\"-\" at position 3"}, Case{"A 6F", "\" \" at position 2"}}) {
    auto bytes = ParseHexBytes(c.text);
    ASSERT_FALSE(bytes.ok()) << c.text;
    EXPECT_EQ(bytes.code(), HexError::BadHexText);
    EXPECT_THAT(bytes.message(), ::testing::HasSubstr(c.said)) << c.text;
  }
}

// Offsets get at least eight digits; the third argument can widen them, as 1000000000 gives nine
// digits for 7, and a value wider than the width still prints in full, as 0x123456789 with 0.
TEST(HexTextTest, OffsetsInBothBases) {
  EXPECT_EQ(FormatOffset(0x1F0, OffsetBase::Hexadecimal, 0x1000), "000001F0");
  EXPECT_EQ(FormatOffset(496, OffsetBase::Decimal, 4096), "00000496");
  EXPECT_EQ(FormatOffset(7, OffsetBase::Decimal, 1000000000), "000000007");
  EXPECT_EQ(FormatOffset(0x123456789ull, OffsetBase::Hexadecimal, 0), "123456789");
}

// Bare digits follow the view's base, while a 0x prefix, a trailing h or a $ prefix forces hex
// even in decimal, and surrounding blanks are trimmed; refused are empty text, trailing junk, hex
// digits in decimal, a prefix with no digits and a minus sign.
TEST(HexTextTest, GoToOffsetReadsPrefixesAndTheViewsBase) {
  struct Case {
    std::string text;
    OffsetBase base;
    std::size_t expected;
  };
  for (const Case& c : {Case{"1F0", OffsetBase::Hexadecimal, 0x1F0}, Case{"100", OffsetBase::Decimal, 100},
                        Case{"0x100", OffsetBase::Decimal, 0x100}, Case{"100h", OffsetBase::Decimal, 0x100},
                        Case{"$ff", OffsetBase::Decimal, 0xFF}, Case{"  42 ", OffsetBase::Decimal, 42}}) {
    auto offset = ParseOffset(c.text, c.base);
    ASSERT_TRUE(offset.ok()) << c.text << ": " << offset.message();
    EXPECT_EQ(*offset, c.expected) << c.text;
  }
  for (const std::string bad : {"", "12x", "1F", "0x", "-5"}) {
    auto offset = ParseOffset(bad, OffsetBase::Decimal);
    ASSERT_FALSE(offset.ok()) << bad;
    EXPECT_EQ(offset.code(), HexError::BadOffset);
  }
}

// Masked, every byte without a plain printable glyph, blanks 0x20 and 0xA0 included, becomes '.';
// unmasked, control bytes get visible symbols, 0x00 and 0xA0 show as a blank and 0x85 stays '.';
// 0xE9 shows as é either way.
TEST(HexTextTest, CharacterPaneMasksWhiteSpaceAndControlBytes) {
  struct Case {
    std::uint8_t byte;
    char32_t masked;
    char32_t unmasked;
  };
  for (const Case& c : {Case{'A', U'A', U'A'}, Case{0x00, U'.', U' '}, Case{0x01, U'.', U'\u263A'}, Case{0x0A, U'.', U'\u25D9'},
                        Case{0x20, U'.', U' '}, Case{0x7F, U'.', U'\u2302'}, Case{0x85, U'.', U'.'},
                        Case{0xA0, U'.', U' '}, Case{0xE9, U'\u00E9', U'\u00E9'}}) {
    EXPECT_EQ(CharacterFor(c.byte, true), c.masked) << int{c.byte};
    EXPECT_EQ(CharacterFor(c.byte, false), c.unmasked) << int{c.byte};
  }
}

// Byte i starts at cell 3i plus one per group boundary before it: byte 3 at 9, byte 4 at 12 + 1 =
// 13; the pane is 16 digit cells, 7 separating blanks and 1 group blank, 24 cells.
TEST(RowLayoutTest, GroupsAddABlankAndHitsFindTheByteAndNibble) {
  const RowLayout layout{8, 4};
  // "00 11 22 33  44 55 66 77": groups of 4 bytes with an extra blank between them.
  EXPECT_EQ(layout.HexCell(0), 0u);
  EXPECT_EQ(layout.HexCell(3), 9u);
  EXPECT_EQ(layout.HexCell(4), 13u);
  EXPECT_EQ(layout.HexPaneCells(), 24u);
  // Either digit cell of a byte maps back to that byte, the first to nibble 0 and the second to
  // nibble 1; a cell far past the row is clamped to the last byte.
  for (const RowLayout& each : {RowLayout{16, 1}, RowLayout{8, 4}, RowLayout{12, 5}, RowLayout{1, 1}}) {
    for (std::size_t i = 0; i < each.bytes_per_line; ++i) {
      EXPECT_EQ(each.HexHit(each.HexCell(i)).index, i);
      EXPECT_EQ(each.HexHit(each.HexCell(i)).nibble, 0);
      EXPECT_EQ(each.HexHit(each.HexCell(i) + 1).index, i);
      EXPECT_EQ(each.HexHit(each.HexCell(i) + 1).nibble, 1);
    }
    EXPECT_EQ(each.HexHit(1000).index, each.bytes_per_line - 1);
  }
}

// A full last row adds one more empty row, so the caret can sit just past the last byte where
// typing appends; an empty file still gets one row.
TEST(RowLayoutTest, RowsLeaveRoomToAppend) {
  const RowLayout layout{16, 1};
  EXPECT_EQ(layout.RowCount(0), 1u);
  EXPECT_EQ(layout.RowCount(15), 1u);
  EXPECT_EQ(layout.RowCount(16), 2u);
}

// Row layout: eight-digit offset, two blanks, hex groups separated by an extra blank, two blanks,
// characters encoded as UTF-8. Row 1 holds only three bytes, so the missing hex cells are padded
// with blanks. Masked, 0x00 and 0x20 print '.', unmasked they print a blank; 0x01 unmasked prints
// its symbol.
TEST(RowLayoutTest, PrintedRowShowsOffsetHexAndCharacters) {
  const Buffer bytes = {'T', 'Q', 0x00, 0x20, 0xE9, 0xFF, 'x'};
  RowTextOptions options;
  options.layout = RowLayout{4, 2};
  EXPECT_EQ(RowText(bytes, 0, options), "00000000  54 51  00 20  TQ..");
  EXPECT_EQ(RowText(bytes, 1, options), "00000004  E9 FF  78     \xC3\xA9\xC3\xBFx");
  options.masked = false;
  options.base = OffsetBase::Decimal;
  EXPECT_EQ(RowText(bytes, 0, options), "00000000  54 51  00 20  TQ  ");
  EXPECT_EQ(RowText(Buffer{0x01}, 0, options), "00000000  01            \xE2\x98\xBA");
}

}  // namespace
}  // namespace tq::hexedit
