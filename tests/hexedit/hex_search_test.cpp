/*
 * Tests ByteSearch, which finds a text or hex pattern in a byte buffer at or after a start offset
 * and keeps the last accepted pattern for FindNext. Find parses the pattern, stores it and returns
 * a status holding an optional offset, so a search that finds nothing is still ok with an empty
 * optional. FindNext reuses the stored pattern and finds nothing until some Find has succeeded.
 * Matching runs over plain bytes, so the 16-byte row boundaries of the fixture buffer never stop a
 * match.
 */
#include "core/hexedit/hex_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/hexedit/hex_layout.h"

namespace tq::hexedit {
namespace {

using Buffer = std::vector<std::uint8_t>;

// 40 bytes seen as rows of 16: "SAVE" straddles rows 0 and 1 (offsets 14 to 17), the bytes DE AD BE EF
// straddle rows 1 and 2 (30 to 33), and "SAVE" comes again at 36.
Buffer ThreeRows() {
  Buffer bytes(40, 0x00);
  const std::string save = "SAVE";
  std::copy(save.begin(), save.end(), bytes.begin() + 14);
  const Buffer dead = {0xDE, 0xAD, 0xBE, 0xEF};
  std::copy(dead.begin(), dead.end(), bytes.begin() + 30);
  std::copy(save.begin(), save.end(), bytes.begin() + 36);
  return bytes;
}

// from is the offset the search starts at, itself included; expected is empty when no match starts
// at or after it.
struct FindCase {
  const char* name;
  std::string pattern;
  PatternKind kind;
  std::size_t from;
  std::optional<std::size_t> expected;
};

class FindTest : public ::testing::TestWithParam<FindCase> {};

// A missing match is still an ok result, so the status is checked first and the optional compared
// after.
TEST_P(FindTest, FindsForwardsFromTheCaret) {
  const Buffer bytes = ThreeRows();
  ByteSearch search;
  auto found = search.Find(bytes, GetParam().pattern, GetParam().kind, GetParam().from);
  ASSERT_TRUE(found.ok()) << found.message();
  EXPECT_EQ(*found, GetParam().expected);
}

// Traces: "0xBE 0xEF" lands at 32 inside DE AD BE EF; from 15, inside the first SAVE, the next
// match is 36; from 36 the match at 36 itself counts; from 37 nothing is left; the six-byte
// pattern from 35 would need byte 40, one past the end, so it finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FindTest,
    ::testing::Values(FindCase{"TextAcrossRowBoundary", "SAVE", PatternKind::Text, 0, 14},
                      FindCase{"HexAcrossRowBoundary", "de ad BEEF", PatternKind::Hex, 0, 30},
                      FindCase{"HexWithPrefixes", "0xBE 0xEF", PatternKind::Hex, 0, 32},
                      FindCase{"FromInsideAMatchFindsTheNextOne", "SAVE", PatternKind::Text, 15, 36},
                      FindCase{"FromTheMatchItselfFindsIt", "SAVE", PatternKind::Text, 36, 36},
                      FindCase{"NothingAfterTheLastMatch", "SAVE", PatternKind::Text, 37, std::nullopt},
                      FindCase{"TextIsCaseSensitive", "save", PatternKind::Text, 0, std::nullopt},
                      FindCase{"LongerThanTheRest", "00 53 41 56 45 00", PatternKind::Hex, 35, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ByteSearchTest, FindNextWalksThroughEveryMatchThenStops) {
  const Buffer bytes = ThreeRows();
  ByteSearch search;
  // The hex spelling of "SAVE" finds the same offset as the text form.
  auto first = search.Find(bytes, "53 41 56 45", PatternKind::Hex, 0);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(*first, 14u);
  // Starting one past the first match at 14 skips it and reaches 36; from 37 the last match is
  // behind.
  EXPECT_EQ(search.FindNext(bytes, **first + 1), 36u);
  EXPECT_EQ(search.FindNext(bytes, 37), std::nullopt);
  EXPECT_EQ(search.PatternSize(), 4u);
}

// A fresh search has no pattern, so FindNext returns nothing even on a buffer with matches.
TEST(ByteSearchTest, FindNextWithoutAPatternFindsNothing) {
  const Buffer bytes = ThreeRows();
  ByteSearch search;
  EXPECT_FALSE(search.HasPattern());
  EXPECT_EQ(search.FindNext(bytes, 0), std::nullopt);
}

// Each bad pattern fails with its own code and a message, and the stored "SAVE" stays, so FindNext
// from 15 still reaches 36.
TEST(ByteSearchTest, BadPatternsAreRefusedAndKeepThePreviousOne) {
  const Buffer bytes = ThreeRows();
  ByteSearch search;
  ASSERT_TRUE(search.Find(bytes, "SAVE", PatternKind::Text, 0).ok());
  struct Bad {
    std::string pattern;
    PatternKind kind;
    HexError code;
  };
  // G is not a hex digit, three digits leave half a byte, blanks alone count as an empty hex
  // pattern, and empty text is empty.
  for (const Bad& bad : {Bad{"DE AG", PatternKind::Hex, HexError::BadHexText},
                         Bad{"DEA", PatternKind::Hex, HexError::BadHexText},
                         Bad{"  ", PatternKind::Hex, HexError::EmptyPattern},
                         Bad{"", PatternKind::Text, HexError::EmptyPattern}}) {
    auto found = search.Find(bytes, bad.pattern, bad.kind, 0);
    ASSERT_FALSE(found.ok()) << bad.pattern;
    EXPECT_EQ(found.code(), bad.code) << bad.pattern;
    EXPECT_FALSE(found.message().empty());
  }
  EXPECT_EQ(search.FindNext(bytes, 15), 36u);
}

}  // namespace
}  // namespace tq::hexedit
