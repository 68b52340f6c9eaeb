// The report stylesheet "estils.css".
//
// Every report page links "estils.css" in its own directory. Two producers
// write it: every task report run writes the fixed default text
// (WriteDefaultStylesheet), and the styles editor writes a stylesheet built
// from style settings (TEstils), block by block (BuildStyleBlock,
// AssembleStylesheet, WriteStyles). The two do not agree on the values.
// Nothing is kept between runs of the host.
//
// Every line written ends in "\r\n"; files are written byte for byte. Numbers
// never follow the process locale.
//
// Thread rules: the module-wide state below is not locked. A task report
// run uses it on the runner's worker thread while the main thread waits for
// the job; the preview window and the styles editor use it on the main
// thread.
#pragma once

#include <cstdint>
#include <functional>

#include "base/dstring.h"
#include "base/vector.h"

// One font component of the stylesheet.
struct TTipus_Font {
    // The component's whole block, every line ending in "\r\n".
    DString CssText;
    // As written after "font-family: " (a family list or one font name).
    DString FontFamily;
    // The text colour: six upper-case hexadecimal digits, red first, no "#".
    DString ColourHex;
    // "blink", "bold" or empty; shown by the styles editor, never written.
    DString StyleWord;
    // A colour with red in the low byte, then green, then blue (used by the
    // background).
    uint32_t Colour = 0;
    // In pixels.
    int32_t FontSize = 0;
};

// The components, with the selector of each one's block.
enum class TStyleMember {
    kTitle,         // ".Title"
    kMainHeader,    // ".Cabezera"
    kMainContent,   // ".Contenido"
    kStatsHeader,   // ".Cab_statics"
    kStatsContent,  // ".Con_statics"
    kComment,       // ".Comentari"
    kPageBreak,     // "p.page"
    kBackground,    // "body"
};

// Style settings: the eight components. The vector part stays empty and is
// only copied along. Copying copies every component.
class TEstils : public Vector<TTipus_Font> {
public:
    TEstils();
    TEstils(const TEstils& other);
    TEstils& operator=(const TEstils& other);

    TTipus_Font& Member(TStyleMember member);
    const TTipus_Font& Member(TStyleMember member) const;

    TTipus_Font Title;
    TTipus_Font MainHeader;
    TTipus_Font MainContent;
    TTipus_Font StatsHeader;
    TTipus_Font StatsContent;
    TTipus_Font Comment;
    TTipus_Font PageBreak;
    TTipus_Font Background;
};

// The directory the task report writes "estils.css" into (the report page's
// directory); empty for the working directory. Set before each report run.
const DString& ReportDirectory();
void SetReportDirectory(const DString& directory);

// The last stylesheet text produced: the default text after a task report
// run, the styles editor's preview text after each change. The preview
// window's Save writes it beside a saved page.
const DString& CurrentStylesheetText();
void SetCurrentStylesheetText(const DString& text);

// The style settings in force (reset when a preview window is created, set
// by the styles editor's OK) and the styles editor's working copy.
TEstils& CurrentStyles();
TEstils& WorkingStyles();

// Called by WriteStyles so that the preview window reloads its page; none
// until a preview window registers one.
void SetStylesheetReloadHook(std::function<void()> reload);

// The report directory's "estils.css", which WriteDefaultStylesheet writes.
DString DefaultStylesheetPath();

// Makes the default text the current stylesheet text and writes it to the
// report directory's "estils.css", creating or truncating the file. When the
// file cannot be written, shows "No se pudo crear el archivo " + path and
// goes on: the report run continues.
void WriteDefaultStylesheet();

// Whether the stylesheet at path is one to keep: a file with content whose
// last non-blank character closes a block or a comment ('}' or "*/"). An
// empty or cut-off stylesheet (an earlier write that failed part way) is
// not.
bool IsCompleteStylesheet(const DString& path);

// Every page links "estils.css" in its own folder. The task report writes
// it; the other pages do not, so a folder without a complete one gets the
// default stylesheet through WriteDefaultStylesheet (with the report
// directory set to directory). A complete one, perhaps edited, is kept.
void ProvideStylesheet(const DString& directory);

// Sets the settings to their defaults. Fields without a default keep their
// values: the page-break and background blocks, the background's texts and
// every component's Colour but the background's, which becomes white.
void ResetStyles(TEstils& styles);

// Rebuilds one component's block from its fields, and the page-break block.
void BuildStyleBlock(TEstils& styles, TStyleMember member);

// The blocks in the order background, title, main header, main content,
// statistics header, statistics content, comment, page break.
DString AssembleStylesheet(const TEstils& styles);

// Writes AssembleStylesheet(styles) to path, creating or truncating the file,
// then asks the preview window to reload. A file that cannot be written gets
// the message of WriteDefaultStylesheet; the reload is asked for anyway.
void WriteStyles(const TEstils& styles, const DString& path);
