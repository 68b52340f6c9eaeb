#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

const std::string R(kReplacementCharacter);

struct Utf8Case {
    const char* name;
    std::string text;
    std::string valid;     // ValidUtf8(text)
    std::string terminal;  // TerminalText(text)
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, ReplacesWhatCannotBeShown) {
    EXPECT_EQ(ValidUtf8(GetParam().text), GetParam().valid);
    EXPECT_EQ(TerminalText(GetParam().text), GetParam().terminal);
}

// Character by character, the sequence lengths span a text exactly when it
// is well-formed, which is when ValidUtf8 leaves it as it is.
TEST_P(Utf8Test, SequenceLengthsSpanExactlyTheWellFormedTexts) {
    const std::string& text = GetParam().text;
    size_t i = 0;
    for (size_t length = 1; i < text.size() && length > 0; i += length) {
        length = Utf8SequenceLength(text, i);
    }
    EXPECT_EQ(i == text.size(), GetParam().valid == text) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Test,
    ::testing::Values(
        Utf8Case{"Ascii", "Ana Gomez", "Ana Gomez", "Ana Gomez"},
        Utf8Case{"EveryLength", "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xAA\x82",
                 "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xAA\x82",
                 "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xAA\x82"},
        Utf8Case{"LatinOneByte", "Jos\xE9 L", "Jos" + R + " L", "Jos" + R + " L"},
        Utf8Case{"LoneContinuation",
                 "a\x80"
                 "b",
                 "a" + R + "b", "a" + R + "b"},
        Utf8Case{"Overlong", "\xC0\xAF", R + R, R + R},
        Utf8Case{"CutAtTheEnd", "x\xE2\x82", "x" + R, "x" + R},
        Utf8Case{"CutBeforeAscii",
                 "\xE2\x82"
                 "A",
                 R + "A", R + "A"},
        Utf8Case{"Surrogate", "\xED\xA0\x80", R + R + R, R + R + R},
        Utf8Case{"AboveTheLastCharacter", "\xF4\x90\x80\x80", R + R + R + R, R + R + R + R},
        Utf8Case{"NeverALead", "\xF5\xFF", R + R, R + R},
        Utf8Case{"LastCharacter", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        Utf8Case{"Escape", "\x1B]0;owned\x07name", "\x1B]0;owned\x07name",
                 R + "]0;owned" + R + "name"},
        Utf8Case{"TabStays", "a\tb\nc\rd", "a\tb\nc\rd", "a\tb" + R + "c" + R + "d"},
        Utf8Case{"DeleteAndC1",
                 "a\x7F"
                 "b\xC2\x9B"
                 "c\xC2\xA0",
                 "a\x7F"
                 "b\xC2\x9B"
                 "c\xC2\xA0",
                 "a" + R + "b" + R + "c\xC2\xA0"}),
    testing_support::CaseName());

}  // namespace
