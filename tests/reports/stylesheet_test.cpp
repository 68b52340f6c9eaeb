/*
 * Tests how style settings become the reports' estils.css stylesheet. WriteDefaultStylesheet
 * writes a fixed default text into the report directory and also keeps it as the current in-memory
 * text. ResetStyles fills each TEstils member's font fields and BuildStyleBlock turns one member
 * into its CssText block. AssembleStylesheet joins the blocks in a fixed order, and WriteStyles
 * writes that text to a given path and then calls the reload hook. A file that cannot be created
 * gives one recorded message while the run goes on, and every expected text is spelled out byte
 * for byte through L, trailing blanks and CR LF included.
 */
#include "reports/stylesheet.h"

#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "support/support.h"

namespace {

using testing_support::CommaLocale;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A stylesheet line: text, `trail` blanks, CR LF.
std::string L(const std::string& text, int trail = 0) {
    // For example, L("}", 44) is the brace, 44 blanks and CR LF, 47 characters in all. The blank
    // counts reproduce the written file's trailing spaces exactly.
    return text + std::string(trail, ' ') + "\r\n";
}

const std::string kTnr = "\"Times New Roman\", Times, serif";

// The default text is a fixed layout, not one built from reset settings. Its sizes are 10, 9 and
// 28 px, against 15, 14 and 32 after a reset. It has a .ContenidoName block and no body block, and
// it ends with the page-break line.
const std::string kDefaultText =
    L(".Cabezera {", 34) + L("   \tfont-size: 10px;", 23) +
    L("    \tfont-family: Arial, Helvetica, sans-serif;") + L("   \tfont-weight: bold;", 20) +
    L("}", 44) + L(".Contenido {font-family: Arial, Helvetica, sans-serif; font-size: 10px; }") +
    L(".ContenidoName {", 29) + L("   font-family: Arial, Helvetica, sans-serif;") +
    L("   font-size: 9px;", 26) + L("   font-weight: bold;", 24) + L("}", 44) +
    L(".Cab_statics {", 31) + L("   \tfont-size: 10px;", 22) + L("    \tfont-weight: bold;", 20) +
    L("}", 44) + L(".Con_statics {font-size: 9px}", 15) + L(".Title {", 37) +
    L("font-family: " + kTnr + ";", 5) + L("font-size: 28px;", 29) +
    L("text-decoration: blink;", 22) + L("}", 44) +
    L(".Comentari {font-family: Arial, Helvetica, sans-serif; font-size: 8px; }") +
    L("p.page { page-break-before: always }", 9);

// The page-break rule, the same line in the default text and at the end of every assembled
// stylesheet.
const std::string kPageBreak = L("p.page { page-break-before: always }", 9);

// The blocks of freshly reset settings, in the assembled order.
const std::string kResetTitle = L(".Title {", 41) + L("       font-family: " + kTnr + ";", 5) +
                                L("       font-size: 32px;", 26) +
                                L("       text-decoration: blink;", 19) + L("}", 48);
// In the reset header the family line comes before the size line, the other way round from the
// default text.
const std::string kResetMainHeader =
    L(".Cabezera {", 34) + L("    \tfont-family: Arial, Helvetica, sans-serif;") +
    L("   \tfont-size: 15px;", 23) + L("   \tfont-weight: bold;", 20) + L("}", 44);
// This block's closing brace has no trailing blanks, unlike the other blocks.
const std::string kResetMainContent = L(".Contenido {", 35) +
                                      L("   \tfont-family: Arial, Helvetica, sans-serif;") +
                                      L("   \tfont-size: 14px;", 26) + L("}");
// No family line here: a reset leaves the stats header's family empty.
const std::string kResetStatsHeader = L(".Cab_statics {", 31) + L("   \tfont-size: 15px;", 22) +
                                      L("    \tfont-weight: bold;", 20) + L("}", 44);
// The size line ends in px with no semicolon.
const std::string kResetStatsContent =
    L(".Con_statics {", 35) + L("       font-size: 14px", 27) + L("}", 48);
const std::string kResetComment = L(".Comentari {", 37) +
                                  L("       font-family: Arial, Helvetica, sans-serif;") +
                                  L("       font-size: 10px;", 26) + L("}", 48);

class StylesheetTest : public testing::Test {
protected:
    // Points the stylesheet writer at the temporary directory, in the form that ends in a
    // separator.
    void SetUp() override { SetReportDirectory(DString((dir_.Path().string() + "/").c_str())); }
    // The report directory and the reload hook are settings that outlive a test, so both are
    // cleared here for the tests that follow.
    void TearDown() override {
        SetReportDirectory("");
        SetStylesheetReloadHook(nullptr);
    }

    std::string Css() const { return dir_.File("estils.css"); }

    TempDir dir_;
    TRecordingMessageSink messages_;
    // Declared after messages_, so it is built after the recorder it installs and destroyed before
    // it.
    TScopedMessageSink sink_{&messages_};
};

TEST_F(StylesheetTest, DefaultStylesheetIsWrittenByteForByte) {
    // 1085 characters in the 23 lines, counted line by line, and 23 CR LF.
    ASSERT_EQ(kDefaultText.size(), 1131u);
    WriteDefaultStylesheet();
    EXPECT_EQ(ReadFile(Css()), kDefaultText);
    // The same text is also kept in memory as the current stylesheet.
    EXPECT_EQ(std::string(CurrentStylesheetText().Text()), kDefaultText);
    // A successful write reports nothing.
    EXPECT_TRUE(messages_.Messages().empty());
}

// Whatever the styles editor left, the next task report run writes the
// default text again, the old file cut to it.
TEST_F(StylesheetTest, DefaultStylesheetReplacesAnEditedOne) {
    // 5000 bytes, longer than the default's 1131, so a write that did not truncate would leave old
    // bytes after the new text.
    WriteFile(Css(), std::string(5000, 'x'));
    SetCurrentStylesheetText("edited");
    WriteDefaultStylesheet();
    EXPECT_EQ(ReadFile(Css()), kDefaultText);
    EXPECT_EQ(std::string(CurrentStylesheetText().Text()), kDefaultText);
}

// The report directory may be written the way the dialog keeps it, ending
// in a backslash, or without a separator.
TEST_F(StylesheetTest, ReportDirectoryInEitherForm) {
    for (const char* suffix : {"\\", ""}) {
        // Removed before each pass so the file from the previous pass cannot satisfy the check.
        std::remove(Css().c_str());
        SetReportDirectory(DString((dir_.Path().string() + suffix).c_str()));
        WriteDefaultStylesheet();
        EXPECT_EQ(ReadFile(Css()), kDefaultText) << "suffix '" << suffix << "'";
    }
}

TEST_F(StylesheetTest, UnwritableDefaultStylesheetIsReportedAndTheRunGoesOn) {
    // A subdirectory that is never created, so the file cannot be opened.
    std::string missing = dir_.File("missing") + "/";
    SetReportDirectory(DString(missing.c_str()));
    SetCurrentStylesheetText("old");
    WriteDefaultStylesheet();
    auto seen = messages_.Messages();
    ASSERT_EQ(seen.size(), 1u);
    // The message is a fixed prefix followed by the full path the writer tried.
    EXPECT_EQ(seen[0].text, ("No se pudo crear el archivo " + missing + "estils.css").c_str());
    EXPECT_EQ(seen[0].caption, "Ventalo Competition");
    // The in-memory text is set all the same.
    EXPECT_EQ(std::string(CurrentStylesheetText().Text()), kDefaultText);
}

TEST(StyleSettingsTest, ResetSettingsAssembleFromTheTitleOn) {
    TEstils styles;
    ResetStyles(styles);
    // A fresh TEstils has no background block, and a reset does not build one, so the text starts
    // at the Title block. The default's .ContenidoName block belongs to no member.
    std::string css = AssembleStylesheet(styles).Text();
    EXPECT_EQ(css, kResetTitle + kResetMainHeader + kResetMainContent + kResetStatsHeader +
                       kResetStatsContent + kResetComment + kPageBreak);
    EXPECT_EQ(css.find("body"), std::string::npos);
    EXPECT_EQ(css.find(".ContenidoName"), std::string::npos);
}

struct ResetCase {
    TStyleMember member;
    const char* family;
    int size;
    const char* style;
};

void PrintTo(const ResetCase& c, std::ostream* os) {
    testing_support::PrintFields(os, static_cast<int>(c.member), c.family, c.size, c.style);
}

class ResetFieldsTest : public testing::TestWithParam<ResetCase> {};

TEST_P(ResetFieldsTest, SetsTheFontFieldsAndClearsTheColour) {
    TEstils styles;
    TTipus_Font& font = styles.Member(GetParam().member);
    // Both colour fields are set first, to show which of them the reset clears.
    font.ColourHex = "00FF00";
    font.Colour = 0x00FF00;
    ResetStyles(styles);
    EXPECT_EQ(font.FontFamily, GetParam().family);
    EXPECT_EQ(font.FontSize, GetParam().size);
    EXPECT_EQ(font.StyleWord, GetParam().style);
    EXPECT_EQ(font.ColourHex, "");
    EXPECT_EQ(font.Colour, 0x00FF00u);  // no default: kept
}

// The title gets 32 and blink, the headers 15 and bold, the contents 14. The stats members get an
// empty family.
INSTANTIATE_TEST_SUITE_P(
    Members, ResetFieldsTest,
    testing::Values(
        ResetCase{TStyleMember::kTitle, "\"Times New Roman\", Times, serif", 32, "blink"},
        ResetCase{TStyleMember::kMainHeader, "Arial, Helvetica, sans-serif", 15, "bold"},
        ResetCase{TStyleMember::kMainContent, "Arial, Helvetica, sans-serif", 14, ""},
        ResetCase{TStyleMember::kStatsHeader, "", 15, "bold"},
        ResetCase{TStyleMember::kStatsContent, "", 14, ""},
        ResetCase{TStyleMember::kComment, "Arial, Helvetica, sans-serif", 10, ""}));

TEST(StyleSettingsTest, ResetMakesTheBackgroundWhiteAndKeepsItsBlock) {
    TEstils styles;
    // The block is built while the colour is 0x0000FF. The reset then makes the colour white
    // without rebuilding the block, so the block still says #FF0000. The page-break block, made
    // stale, is restored.
    styles.Background.Colour = 0x0000FF;
    BuildStyleBlock(styles, TStyleMember::kBackground);
    styles.PageBreak.CssText = "stale";
    ResetStyles(styles);
    EXPECT_EQ(styles.Background.Colour, 0xFFFFFFu);
    EXPECT_EQ(std::string(styles.Background.CssText.Text()),
              L("body {") + L("background-color: #FF0000;") + L("}"));
    EXPECT_EQ(styles.PageBreak.CssText, kPageBreak.c_str());
}

struct BlockCase {
    const char* name;
    TStyleMember member;
    const char* family;
    int size;
    const char* hex;
    uint32_t colour;
    std::string expected;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class BuildStyleBlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(BuildStyleBlockTest, BuildsTheBlockFromTheFields) {
    const BlockCase& c = GetParam();
    TEstils styles;
    TTipus_Font& font = styles.Member(c.member);
    font.FontFamily = c.family;
    font.FontSize = c.size;
    font.ColourHex = c.hex;
    font.Colour = c.colour;
    // Made stale so the check below shows that building any member rewrites the page-break block.
    styles.PageBreak.CssText = "stale";
    BuildStyleBlock(styles, c.member);
    EXPECT_EQ(std::string(font.CssText.Text()), c.expected);
    EXPECT_EQ(std::string(styles.PageBreak.CssText.Text()), kPageBreak);
}

// Background ignores family, size and hex and reads only Colour, so 0x12AB0C comes out as #0CAB12,
// its bytes reversed. The other members take their colour line from ColourHex, except the stats
// content block, which has none.
INSTANTIATE_TEST_SUITE_P(
    Members, BuildStyleBlockTest,
    testing::Values(
        // Windows order: red is the low byte.
        BlockCase{"PureRedBackground", TStyleMember::kBackground, "", 0, "", 0x0000FF,
                  L("body {") + L("background-color: #FF0000;") + L("}")},
        BlockCase{"MixedBackground", TStyleMember::kBackground, "", 0, "", 0x12AB0C,
                  L("body {") + L("background-color: #0CAB12;") + L("}")},
        BlockCase{"Title", TStyleMember::kTitle, "Verdana", 9, "1A2B3C", 0,
                  L(".Title {", 41) + L("       font-family: Verdana;", 5) +
                      L("       font-size: 9px;", 26) + L("       text-decoration: blink;", 19) +
                      L("       color: #1A2B3C;", 5) + L("}", 48)},
        BlockCase{"MainHeader", TStyleMember::kMainHeader, "Arial", 16, "000080", 0,
                  L(".Cabezera {", 34) + L("    \tfont-family: Arial;") +
                      L("   \tfont-size: 16px;", 23) + L("   \tfont-weight: bold;", 20) +
                      L("       color: #000080;", 5) + L("}", 44)},
        BlockCase{"MainContent", TStyleMember::kMainContent, "Arial", 12, "FF0000", 0,
                  L(".Contenido {", 35) + L("   \tfont-family: Arial;") +
                      L("   \tfont-size: 12px;", 26) + L("       color: #FF0000;", 5) + L("}")},
        BlockCase{"StatsHeader", TStyleMember::kStatsHeader, "Tahoma", 11, "00FF00", 0,
                  L(".Cab_statics {", 31) + L("       font-family: Tahoma;", 5) +
                      L("   \t    font-size: 11px;", 22) + L("    \tfont-weight: bold;", 20) +
                      L("       color: #00FF00;", 5) + L("}", 44)},
        // No colour line, and "px" without a semicolon.
        BlockCase{"StatsContent", TStyleMember::kStatsContent, "Tahoma", 10, "00FF00", 0,
                  L(".Con_statics {", 35) + L("       font-family: Tahoma;", 5) +
                      L("       font-size: 10px", 27) + L("}", 48)},
        BlockCase{"Comment", TStyleMember::kComment, "Courier New", 8, "808080", 0,
                  L(".Comentari {", 37) + L("       font-family: Courier New;") +
                      L("       font-size: 8px;", 26) + L("       color: #808080;", 5) +
                      L("}", 48)},
        BlockCase{"PageBreakOnly", TStyleMember::kPageBreak, "", 0, "", 0,
                  L("p.page { page-break-before: always }", 9)}),
    testing_support::CaseName());

// A Qt application runs under the user's locale; CSS numbers must not.
TEST(StyleSettingsTest, NumbersIgnoreTheProcessLocale) {
    // CommaLocale keeps a comma-style locale in force until the test ends. The size must still
    // print as 1234 with no separator, and 0xABCDEF as #EFCDAB.
    CommaLocale comma;
    TEstils styles;
    styles.Title.FontSize = 1234;
    styles.Background.Colour = 0xABCDEF;
    BuildStyleBlock(styles, TStyleMember::kTitle);
    BuildStyleBlock(styles, TStyleMember::kBackground);
    std::string css = AssembleStylesheet(styles).Text();
    EXPECT_NE(css.find("font-size: 1234px;"), std::string::npos) << css;
    EXPECT_NE(css.find("background-color: #EFCDAB;"), std::string::npos) << css;
}

TEST(StyleSettingsTest, AssembleStartsWithTheBackgroundAndEndsWithThePageBreak) {
    TEstils styles;
    const TStyleMember order[] = {TStyleMember::kBackground,  TStyleMember::kTitle,
                                  TStyleMember::kMainHeader,  TStyleMember::kMainContent,
                                  TStyleMember::kStatsHeader, TStyleMember::kStatsContent,
                                  TStyleMember::kComment,     TStyleMember::kPageBreak};
    std::string expected;
    int n = 0;
    for (TStyleMember member : order) {
        // Each member gets a numbered marker, so the assembled text shows both the order and that
        // nothing is added between blocks.
        std::string block = "block" + std::to_string(n++) + "\r\n";
        styles.Member(member).CssText = block.c_str();
        expected += block;
    }
    EXPECT_EQ(std::string(AssembleStylesheet(styles).Text()), expected);
}

TEST(StyleSettingsTest, CopyTakesEveryFieldOfEveryMember) {
    TEstils original;
    ResetStyles(original);
    original.Background.Colour = 0x0000FF;
    BuildStyleBlock(original, TStyleMember::kBackground);
    original.Comment.ColourHex = "123456";
    // Both the copy constructor and assignment are checked against the original.
    TEstils copy(original);
    TEstils assigned;
    assigned = original;
    for (const TEstils* styles : {&copy, &assigned}) {
        EXPECT_EQ(AssembleStylesheet(*styles), AssembleStylesheet(original));
        EXPECT_EQ(styles->Background.Colour, 0x0000FFu);
        EXPECT_EQ(styles->Comment.ColourHex, "123456");
        EXPECT_EQ(styles->Title.StyleWord, "blink");
        EXPECT_EQ(styles->Title.FontFamily, kTnr.c_str());
        EXPECT_EQ(styles->MainHeader.FontSize, 15);
    }
    // Changing the copy leaves the original at 32, so the two do not share font settings.
    copy.Title.FontSize = 40;
    EXPECT_EQ(original.Title.FontSize, 32);
}

TEST_F(StylesheetTest, WriteStylesWritesTheAssembledTextAndAsksForAReload) {
    int reloads = 0;
    // The hook counts its calls and must run exactly once per WriteStyles.
    SetStylesheetReloadHook([&] { ++reloads; });
    TEstils styles;
    ResetStyles(styles);
    // Pre-filled with 5000 bytes, so the write must replace the old file, not overlay it.
    WriteFile(Css(), std::string(5000, 'x'));
    WriteStyles(styles, DString(Css().c_str()));
    EXPECT_EQ(ReadFile(Css()), AssembleStylesheet(styles).Text());
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(StylesheetTest, UnwritableStylesAreReportedAndTheReloadIsStillAsked) {
    int reloads = 0;
    SetStylesheetReloadHook([&] { ++reloads; });
    TEstils styles;
    ResetStyles(styles);
    std::string path = dir_.File("missing/estils.css");
    WriteStyles(styles, DString(path.c_str()));
    auto seen = messages_.Messages();
    ASSERT_EQ(seen.size(), 1u);
    // Here the message carries the path exactly as passed, file name included.
    EXPECT_EQ(seen[0].text, ("No se pudo crear el archivo " + path).c_str());
    EXPECT_EQ(seen[0].caption, "Ventalo Competition");
    // The reload is asked for even when the write failed.
    EXPECT_EQ(reloads, 1);
}

TEST(StyleSettingsTest, WriteStylesWithoutAPreviewWindowJustWrites) {
    // A plain test with its own TempDir and no fixture, so the report directory and message sink
    // are left as they are.
    TempDir dir;
    // A null hook must be accepted: the file is written and nothing is called.
    SetStylesheetReloadHook(nullptr);
    TEstils styles;
    ResetStyles(styles);
    WriteStyles(styles, DString(dir.File("estils.css").c_str()));
    EXPECT_EQ(ReadFile(dir.File("estils.css")), AssembleStylesheet(styles).Text());
}

}  // namespace
