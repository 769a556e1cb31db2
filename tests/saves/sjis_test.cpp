// Save titles from Shift-JIS to UTF-8.

#include "core/saves/sjis.h"

#include <gtest/gtest.h>

namespace tq::saves {
namespace {

// The label names the instantiated test, sjis holds the raw title bytes and utf8 the expected
// text.
struct SjisCase {
  const char* label;
  std::string sjis;
  std::string utf8;
};

class SjisTitles : public ::testing::TestWithParam<SjisCase> {};

TEST_P(SjisTitles, DecodeToUtf8) { EXPECT_EQ(SjisToUtf8(GetParam().sjis), GetParam().utf8); }

// The cases are built with explicit lengths where a NUL must survive, as in "AB\0CD". Every bad
// case shows one U+FFFD in place of the undecodable code and keeps the text around it, including a
// control byte that follows a lead byte.
INSTANTIATE_TEST_SUITE_P(
    Titles, SjisTitles,
    ::testing::Values(
        SjisCase{"Ascii", "GAME 2 (C) ~\\", "GAME 2 (C) ~\\"},
        SjisCase{"FullWidthLettersDigitsAndSpace", "\x82\x60\x82\x81\x82\x4F\x81\x40\x81\x49", "Ａａ０\u3000！"},
        SjisCase{"Hiragana", "\x82\xA0\x82\xF1", "あん"},
        SjisCase{"Katakana", "\x83\x41\x83\x93\x83\x5B", "アンゼ"},
        SjisCase{"HalfWidthKatakana", "\xB1\xDD", "ｱﾝ"},
        SjisCase{"Kanji", "\x90\x6C\x8A\xD4", "人間"},
        SjisCase{"EndsAtTheFirstNul", std::string("AB\0CD", 5), "AB"},
        SjisCase{"UnassignedDoubleByteCode", "A\x85\x40Z", "A\uFFFDZ"},
        SjisCase{"LeadByteWithoutTrail", "AB\x82", "AB\uFFFD"},
        SjisCase{"LeadByteBeforeAControlByte", "\x82\x0A!", "\uFFFD\n!"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tq::saves
