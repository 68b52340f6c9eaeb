/*
 * Produces the report stylesheet in two ways: as a fixed default text, and as per-component blocks
 * built from a TEstils's font fields and joined in a fixed order. All text passes through Line,
 * which appends a lead, the text, a given number of trailing blanks and "\r\n". Module state is
 * kept at file scope: the report directory, the last stylesheet text and the reload hook, plus two
 * function-local TEstils objects. WriteDefaultStylesheet writes into whatever report directory was
 * set last, and ProvideStylesheet sets it just before writing. AssembleStylesheet only joins
 * stored CssText, so a component's changed fields show up there only after BuildStyleBlock has
 * rebuilt it.
 */
#include "reports/stylesheet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "base/message.h"
#include "base/paths.h"
#include "reports/pagewriter.h"

namespace {

// The whitespace before a line.
constexpr const char* kNone = "";
constexpr const char* k3 = "   ";
constexpr const char* k7 = "       ";
constexpr const char* k3Tab = "   \t";
constexpr const char* k4Tab = "    \t";
constexpr const char* k3Tab4 = "   \t    ";

// Used both as text inside lines and as the FontFamily value that ResetStyles stores.
constexpr const char* kTimesNewRoman = "\"Times New Roman\", Times, serif";
constexpr const char* kArial = "Arial, Helvetica, sans-serif";
// Shared by the default text and PageBreakBlock, so both end with the same page-break rule.
constexpr const char* kPageBreakLine = "p.page { page-break-before: always }";

// Appends lead, text, `trail` blanks and "\r\n".
void Line(DString& out, const char* lead, const DString& text, int trail = 0) {
    out << lead << text;
    // Pads the line with trailing blanks before the line break; a trail of 0 adds none.
    for (int i = 0; i < trail; ++i) out << ' ';
    out << "\r\n";
}

// Joins a prefix, a DString and a suffix into one line text, for lines built from a field or a
// constant.
DString Concat(const char* a, const DString& b, const char* c) {
    DString text = "";
    text << a << b << c;
    return text;
}

// Depends on no TEstils: it has no body block and no colour lines, and its selectors and sizes are
// fixed.
DString DefaultStylesheetText() {
    DString css = "";
    Line(css, kNone, ".Cabezera {", 34);
    Line(css, k3Tab, "font-size: 10px;", 23);
    Line(css, k4Tab, "font-family: Arial, Helvetica, sans-serif;");
    Line(css, k3Tab, "font-weight: bold;", 20);
    Line(css, kNone, "}", 44);
    Line(css, kNone, ".Contenido {font-family: Arial, Helvetica, sans-serif; font-size: 10px; }");
    Line(css, kNone, ".ContenidoName {", 29);
    Line(css, k3, "font-family: Arial, Helvetica, sans-serif;");
    Line(css, k3, "font-size: 9px;", 26);
    Line(css, k3, "font-weight: bold;", 24);
    Line(css, kNone, "}", 44);
    Line(css, kNone, ".Cab_statics {", 31);
    Line(css, k3Tab, "font-size: 10px;", 22);
    Line(css, k4Tab, "font-weight: bold;", 20);
    Line(css, kNone, "}", 44);
    Line(css, kNone, ".Con_statics {font-size: 9px}", 15);
    Line(css, kNone, ".Title {", 37);
    Line(css, kNone, Concat("font-family: ", kTimesNewRoman, ";"), 5);
    Line(css, kNone, "font-size: 28px;", 29);
    Line(css, kNone, "text-decoration: blink;", 22);
    Line(css, kNone, "}", 44);
    Line(css, kNone, ".Comentari {font-family: Arial, Helvetica, sans-serif; font-size: 8px; }");
    // The page-break rule is always the last line of the default text.
    Line(css, kNone, kPageBreakLine, 9);
    return css;
}

DString PageBreakBlock() {
    DString css = "";
    Line(css, kNone, kPageBreakLine, 9);
    return css;
}

// The background colour with red first, as six upper-case hexadecimal digits.
DString BackgroundHex(uint32_t colour) {
    // Swaps the low and high bytes and drops anything above 24 bits: Colour 0x0000FF, which is red
    // in the low byte, becomes 0xFF0000 and gives "FF0000".
    uint32_t rgb = ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
    char hex[8];
    // "%06X" pads to six digits, and the 8-byte buffer holds those six plus the terminator.
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(rgb));
    return DString(hex);
}

DString FamilyLine(const TTipus_Font& font) {
    return Concat("font-family: ", font.FontFamily, ";");
}

DString SizeLine(const TTipus_Font& font, const char* unit) {
    DString text = "font-size: ";
    text << static_cast<int>(font.FontSize) << unit;
    return text;
}

// ColourHex is inserted after '#' exactly as stored, with no check of its length or digits.
DString ColourLine(const TTipus_Font& font) { return Concat("color: #", font.ColourHex, ";"); }

// Looks up the component with Member and writes that component's block. The background block uses
// only Colour; the other blocks use FontFamily, FontSize and, except for statistics content,
// ColourHex.
DString BuildBlock(const TEstils& styles, TStyleMember member) {
    const TTipus_Font& font = styles.Member(member);
    DString css = "";
    switch (member) {
        case TStyleMember::kBackground:
            Line(css, kNone, "body {");
            Line(css, kNone, Concat("background-color: #", BackgroundHex(font.Colour), ";"));
            Line(css, kNone, "}");
            break;
        case TStyleMember::kTitle:
            Line(css, kNone, ".Title {", 41);
            Line(css, k7, FamilyLine(font), 5);
            Line(css, k7, SizeLine(font, "px;"), 26);
            Line(css, k7, "text-decoration: blink;", 19);
            Line(css, k7, ColourLine(font), 5);
            Line(css, kNone, "}", 48);
            break;
        case TStyleMember::kStatsHeader:
            Line(css, kNone, ".Cab_statics {", 31);
            Line(css, k7, FamilyLine(font), 5);
            Line(css, k3Tab4, SizeLine(font, "px;"), 22);
            Line(css, k4Tab, "font-weight: bold;", 20);
            Line(css, k7, ColourLine(font), 5);
            Line(css, kNone, "}", 44);
            break;
        case TStyleMember::kStatsContent:
            // No colour line, and "px" without a semicolon.
            Line(css, kNone, ".Con_statics {", 35);
            Line(css, k7, FamilyLine(font), 5);
            Line(css, k7, SizeLine(font, "px"), 27);
            Line(css, kNone, "}", 48);
            break;
        case TStyleMember::kMainHeader:
            Line(css, kNone, ".Cabezera {", 34);
            Line(css, k4Tab, FamilyLine(font));
            Line(css, k3Tab, SizeLine(font, "px;"), 23);
            Line(css, k3Tab, "font-weight: bold;", 20);
            Line(css, k7, ColourLine(font), 5);
            Line(css, kNone, "}", 44);
            break;
        case TStyleMember::kMainContent:
            Line(css, kNone, ".Contenido {", 35);
            Line(css, k3Tab, FamilyLine(font));
            Line(css, k3Tab, SizeLine(font, "px;"), 26);
            Line(css, k7, ColourLine(font), 5);
            Line(css, kNone, "}");
            break;
        case TStyleMember::kComment:
            Line(css, kNone, ".Comentari {", 37);
            Line(css, k7, FamilyLine(font));
            Line(css, k7, SizeLine(font, "px;"), 26);
            Line(css, k7, ColourLine(font), 5);
            Line(css, kNone, "}", 48);
            break;
        case TStyleMember::kPageBreak:
            // The page-break block does not depend on any field, so the shared block is returned
            // directly.
            return PageBreakBlock();
    }
    // Every enumerator has a case, so css holds the component's block here.
    return css;
}

// On failure it shows a message and returns without throwing, so the caller goes on.
void WriteOrComplain(const DString& path, const DString& text) {
    if (WriteReportFile(path, text)) return;
    DString message = "No se pudo crear el archivo ";
    message << path;
    ShowMessage(message, kCaption);
}

DString g_report_directory = "";
DString g_current_stylesheet = "";
// Stays empty until SetStylesheetReloadHook is called; WriteStyles tests it before calling.
std::function<void()> g_reload;

}  // namespace

// Both constructors build the base vector with the same arguments; the font components start from
// their member defaults.
TEstils::TEstils() : Vector<TTipus_Font>(10, 10) {}

// Copy construction goes through operator=, so the field-by-field copy lives in one place.
TEstils::TEstils(const TEstils& other) : Vector<TTipus_Font>(10, 10) { *this = other; }

TEstils& TEstils::operator=(const TEstils& other) {
    // Self-assignment returns early, before the base and the eight components are copied onto
    // themselves.
    if (this == &other) return *this;
    Vector<TTipus_Font>::operator=(other);
    Title = other.Title;
    MainHeader = other.MainHeader;
    MainContent = other.MainContent;
    StatsHeader = other.StatsHeader;
    StatsContent = other.StatsContent;
    Comment = other.Comment;
    PageBreak = other.PageBreak;
    Background = other.Background;
    return *this;
}

TTipus_Font& TEstils::Member(TStyleMember member) {
    // Reuses the const overload's switch; the cast removes only the const that as_const added,
    // because *this is non-const here.
    return const_cast<TTipus_Font&>(std::as_const(*this).Member(member));
}

const TTipus_Font& TEstils::Member(TStyleMember member) const {
    switch (member) {
        case TStyleMember::kTitle:
            return Title;
        case TStyleMember::kMainHeader:
            return MainHeader;
        case TStyleMember::kMainContent:
            return MainContent;
        case TStyleMember::kStatsHeader:
            return StatsHeader;
        case TStyleMember::kStatsContent:
            return StatsContent;
        case TStyleMember::kComment:
            return Comment;
        case TStyleMember::kPageBreak:
            return PageBreak;
        case TStyleMember::kBackground:
            return Background;
    }
    // Reached only for a value outside the enumerators, which then maps to Title.
    return Title;
}

const DString& ReportDirectory() { return g_report_directory; }

void SetReportDirectory(const DString& directory) { g_report_directory = directory; }

const DString& CurrentStylesheetText() { return g_current_stylesheet; }

void SetCurrentStylesheetText(const DString& text) { g_current_stylesheet = text; }

TEstils& CurrentStyles() {
    // Created on the first call and returned on every later one; CurrentStyles and WorkingStyles
    // are two separate objects.
    static TEstils styles;
    return styles;
}

TEstils& WorkingStyles() {
    static TEstils styles;
    return styles;
}

void SetStylesheetReloadHook(std::function<void()> reload) { g_reload = std::move(reload); }

// Reads the report directory at call time, so the path follows the latest SetReportDirectory.
DString DefaultStylesheetPath() {
    // The directory may still be written the Windows way, ending in '\'.
    return Join(ToPosixPath(g_report_directory), "estils.css");
}

void WriteDefaultStylesheet() {
    // The text is stored before the write, so CurrentStylesheetText returns the default even when
    // the file cannot be written.
    g_current_stylesheet = DefaultStylesheetText();
    WriteOrComplain(DefaultStylesheetPath(), g_current_stylesheet);
}

bool IsCompleteStylesheet(const DString& path) {
    std::error_code error;
    // The error_code overload does not throw: a missing path or a failed status check both return
    // false.
    if (!std::filesystem::is_regular_file(path.Text(), error)) return false;
    std::ifstream file(path.Text(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file made only of blanks, tabs and line breaks gives npos and counts as incomplete.
    std::string::size_type end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return false;
    return text[end] == '}' || (end >= 1 && text.compare(end - 1, 2, "*/") == 0);
}

void ProvideStylesheet(const DString& directory) {
    DString path = Join(ToPosixPath(directory), "estils.css");
    // A FIFO, a device or a folder of that name is not ours to replace.
    std::error_code error;
    // A missing path does not throw and gives a status where exists is false, so the checks go on.
    auto status = std::filesystem::status(path.Text(), error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return;
    if (IsCompleteStylesheet(path)) return;
    // The module's report directory changes as a side effect and stays set after this call.
    SetReportDirectory(directory);
    WriteDefaultStylesheet();
}

void ResetStyles(TEstils& styles) {
    // Sets the text fields and the size and clears ColourHex; Colour is not touched.
    auto set = [](TTipus_Font& font, const DString& css, const char* family, int size,
                  const char* style) {
        font.CssText = css;
        font.FontFamily = family;
        font.FontSize = size;
        font.StyleWord = style;
        font.ColourHex = "";
    };

    DString css = "";
    Line(css, kNone, ".Title {", 41);
    Line(css, k7, Concat("font-family: ", kTimesNewRoman, ";"), 5);
    Line(css, k7, "font-size: 32px;", 26);
    Line(css, k7, "text-decoration: blink;", 19);
    Line(css, kNone, "}", 48);
    set(styles.Title, css, kTimesNewRoman, 32, "blink");

    css = "";
    Line(css, kNone, ".Cabezera {", 34);
    Line(css, k4Tab, "font-family: Arial, Helvetica, sans-serif;");
    Line(css, k3Tab, "font-size: 15px;", 23);
    Line(css, k3Tab, "font-weight: bold;", 20);
    Line(css, kNone, "}", 44);
    set(styles.MainHeader, css, kArial, 15, "bold");

    css = "";
    Line(css, kNone, ".Contenido {", 35);
    Line(css, k3Tab, "font-family: Arial, Helvetica, sans-serif;");
    Line(css, k3Tab, "font-size: 14px;", 26);
    Line(css, kNone, "}");
    set(styles.MainContent, css, kArial, 14, "");

    css = "";
    Line(css, kNone, ".Cab_statics {", 31);
    Line(css, k3Tab, "font-size: 15px;", 22);
    Line(css, k4Tab, "font-weight: bold;", 20);
    // The statistics header has no font-family line by default, so its FontFamily is left empty.
    Line(css, kNone, "}", 44);
    set(styles.StatsHeader, css, "", 15, "bold");

    css = "";
    Line(css, kNone, ".Con_statics {", 35);
    // "px" is written without a semicolon, the same shape BuildBlock writes for this component.
    Line(css, k7, "font-size: 14px", 27);
    Line(css, kNone, "}", 48);
    set(styles.StatsContent, css, "", 14, "");

    css = "";
    Line(css, kNone, ".Comentari {", 37);
    Line(css, k7, "font-family: Arial, Helvetica, sans-serif;");
    Line(css, k7, "font-size: 10px;", 26);
    Line(css, kNone, "}", 48);
    set(styles.Comment, css, kArial, 10, "");

    styles.PageBreak.CssText = PageBreakBlock();
    // 0xFFFFFF has three equal bytes, so BackgroundHex gives "FFFFFF" whichever byte holds red.
    styles.Background.Colour = 0xFFFFFF;
}

void BuildStyleBlock(TEstils& styles, TStyleMember member) {
    styles.Member(member).CssText = BuildBlock(styles, member);
    // The page-break block is set again on every call, so the assembled text ends with the
    // page-break rule after any component is built.
    styles.PageBreak.CssText = PageBreakBlock();
}

DString AssembleStylesheet(const TEstils& styles) {
    DString css = "";
    // A component never built or reset adds its current CssText, which may be empty.
    css << styles.Background.CssText << styles.Title.CssText << styles.MainHeader.CssText
        << styles.MainContent.CssText << styles.StatsHeader.CssText << styles.StatsContent.CssText
        << styles.Comment.CssText << styles.PageBreak.CssText;
    return css;
}

void WriteStyles(const TEstils& styles, const DString& path) {
    // The path is converted with ToPosixPath before writing.
    WriteOrComplain(ToPosixPath(path), AssembleStylesheet(styles));
    // The reload runs only when a hook is registered, and whether or not the write succeeded.
    if (g_reload) g_reload();
}
