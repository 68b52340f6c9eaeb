/*
 * Edits a working copy of the style settings and makes it current only on OK. Open copies the
 * current settings, writes the sample page and a stylesheet built from them, then runs the dialog.
 * Choosing a list entry shows that component's values. Change format edits the working copy
 * through the font and colour dialogs, rebuilds that component's style block, rewrites Preview.css
 * and reloads the sample. List index and kComponents index are the same number, with the
 * background at index 0 and the fonts after it. OK copies Preview.css to estils.css and writes the
 * settings beside the preview window's page; Cancel and reject only delete the temporary files.
 */
#include "ui/styleseditor.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>

#include "base/message.h"
#include "base/paths.h"
#include "reports/pagewriter.h"
#include "reports/stylesheet.h"
#include "ui/browser.h"
#include "ui/filebytes.h"
#include "ui/qtext.h"
#include "ui/windowplace.h"

namespace {

// Relative names, so both files land in the process's working directory, which is also where
// LoadSample looks.
constexpr const char* kSampleFile = "HTMLTemp.html";
constexpr const char* kPreviewCss = "Preview.css";

// The list's entries, in order, and the component each stands for.
struct TComponentEntry {
    const char* text;
    TStyleMember member;
};
// Order matters: the list index chosen by the user indexes this array directly, and
// kBackgroundEntry must point at the Background entry.
constexpr TComponentEntry kComponents[] = {
    {"Background", TStyleMember::kBackground},  {"Title", TStyleMember::kTitle},
    {"Header", TStyleMember::kStatsHeader},     {"Content", TStyleMember::kStatsContent},
    {"Main Header", TStyleMember::kMainHeader}, {"Main Content", TStyleMember::kMainContent},
    {"Coments", TStyleMember::kComment},
};
constexpr int kBackgroundEntry = 0;

// Takes exactly Length bytes, so the written file never depends on a terminator.
QByteArray Bytes(const DString& text) { return QByteArray(text.Text(), text.Length()); }

// A colour with red in the low byte, as the style settings keep it.
uint32_t LowRed(const QColor& colour) {
    // For red 0x12, green 0x34 and blue 0x56 the result is 0x563412; the top byte stays zero.
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

// Inverse of LowRed: 0x563412 gives red 0x12, green 0x34 and blue 0x56; the top byte is ignored.
QColor FromLowRed(uint32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Uses the same channel order as CSS, so the colour above gives "123456". Channels run from 0 to
// 255, so six digits plus the terminator fit the 8-byte buffer.
DString RedFirstHex(const QColor& colour) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", colour.red(), colour.green(), colour.blue());
    return DString(hex);
}

// The component's font as the font dialog offers it: the first family of
// its list, at its size.
QFont FontOf(const TTipus_Font& component) {
    // For a family list such as "Arial", sans-serif this keeps the text before the first comma,
    // trims it and strips the quotes, giving Arial.
    QString family = ToQString(component.FontFamily).section(',', 0, 0).trimmed();
    family.remove('"').remove('\'');
    QFont font(family);
    // A size of zero or less leaves the font at the toolkit's default size.
    if (component.FontSize > 0) font.setPointSize(component.FontSize);
    return font;
}

// Uses the statistics classes so the preview shows their styles; an empty value gives an empty
// cell, as for section headings.
void StatsRow(DString& page, const char* title, const char* value) {
    page << "<tr><td class=\"Cab_statics\">" << title << "</td><td class=\"Con_statics\">" << value
         << "</td></tr>" << kCrLf;
}

}  // namespace

TForm_Edit_Styles::TForm_Edit_Styles(QWidget* owner) : QDialog(owner) {
    setObjectName("Form_Edit_Styles");
    setWindowTitle("Styles editor");
    FixWindowSize(this, 993, 665);
    KeepWindowPlace(this);

    CppWebBrowser_Preview = new QWebEngineView(this);
    CppWebBrowser_Preview->setObjectName("CppWebBrowser_Preview");
    ComboBox_Component = new QComboBox(this);
    ComboBox_Component->setObjectName("ComboBox_Component");
    for (const TComponentEntry& entry : kComponents) ComboBox_Component->addItem(entry.text);
    // Starts with nothing selected; the handlers treat index -1 as no component.
    ComboBox_Component->setCurrentIndex(-1);
    auto make_edit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        // Display only: values change only through the font and colour dialogs.
        edit->setEnabled(false);
        edit->setMinimumWidth(230);
        return edit;
    };
    Edit_Font = make_edit("Edit_Font");
    Edit_Size = make_edit("Edit_Size");
    Edit_Style = make_edit("Edit_Style");
    Shape1 = new QFrame(this);
    Shape1->setObjectName("Shape1");
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setFixedSize(65, 25);
    // Without automatic background filling, the palette's Window colour set by ShowSwatch would
    // not be painted.
    Shape1->setAutoFillBackground(true);
    Button_Change = new QPushButton("Change format", this);
    Button_Change->setObjectName("Button_Change");
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName("ColorDialog1");
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
    FontDialog1 = new QFontDialog(this);
    FontDialog1->setObjectName("FontDialog1");
    FontDialog1->setOption(QFontDialog::DontUseNativeDialog);

    auto* controls = new QGridLayout;
    controls->addWidget(new QLabel("Component:", this), 0, 0);
    controls->addWidget(ComboBox_Component, 0, 1);
    controls->addWidget(new QLabel("Font:", this), 1, 0);
    controls->addWidget(Edit_Font, 1, 1);
    controls->addWidget(new QLabel("Size:", this), 2, 0);
    controls->addWidget(Edit_Size, 2, 1);
    controls->addWidget(new QLabel("Style:", this), 3, 0);
    controls->addWidget(Edit_Style, 3, 1);
    controls->addWidget(new QLabel("Background color:", this), 4, 0);
    controls->addWidget(Shape1, 4, 1, Qt::AlignLeft);
    controls->addWidget(Button_Change, 5, 1);
    controls->setRowStretch(6, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    controls->addLayout(buttons, 7, 0, 1, 2);
    auto* preview = new QVBoxLayout;
    preview->addWidget(new QLabel("Preview:", this));
    preview->addWidget(CppWebBrowser_Preview, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(preview, 1);
    layout->addLayout(controls);

    connect(ComboBox_Component, &QComboBox::currentIndexChanged, this,
            [this] { ComboBox_ComponentChange(); });
    connect(Button_Change, &QPushButton::clicked, this, [this] { Button_ChangeClick(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

int TForm_Edit_Styles::Open() {
    WorkingStyles() = CurrentStyles();
    // The swatch shows the background before any entry is chosen.
    ShowSwatch(FromLowRed(WorkingStyles().Background.Colour));
    // On failure the editor is never shown, and the working copy stays as copied.
    if (!WriteBytes(kSampleFile, Bytes(SamplePage()))) {
        DString message("No se pudo escribir en ");
        message << ToDString(QDir::current().absoluteFilePath(kSampleFile));
        ShowMessage(message, kCaption);
        return QDialog::Rejected;
    }
    // The sample shows the settings in force from the start, not whatever
    // "Preview.css" an earlier editor left behind.
    WriteBytes(kPreviewCss, Bytes(AssembleStylesheet(WorkingStyles())));
    LoadSample();
    return exec();
}

DString TForm_Edit_Styles::SamplePage() {
    DString page("");
    page << "<html>" << kCrLf << "<head>" << kCrLf << "<meta charset=\"utf-8\">" << kCrLf;
    page << "<title>Ventalo_Bonus_Test</title>" << kCrLf;
    // A relative link, so it resolves next to the sample page in the working directory.
    page << "<link rel=\"stylesheet\" type=\"text/css\" href=\"" << kPreviewCss << "\" />" << kCrLf;
    page << "</head>" << kCrLf << "<body>" << kCrLf;
    page << "<table width=\"100%\" border=\"0\"><tr>" << kCrLf;
    page << "<td><p class=\"Title\">Ventalo_Bonus_Test</p></td>" << kCrLf;
    page << "<td align=\"right\"><img src=" << LogoUrl() << " width=250 height=36></td>" << kCrLf;
    page << "</tr></table>" << kCrLf;
    page << "<H3>Ager, Catalunya</H3>" << kCrLf << "<H3>Task 1</H3>" << kCrLf;
    page << "<table border=\"1\">" << kCrLf;
    page << "<tr><td class=\"Cabezera\">TurnPoint</td><td class=\"Cabezera\">Distance</td>"
         << "<td class=\"Cabezera\">Name</td><td class=\"Cabezera\">Vel.</td></tr>" << kCrLf;
    page << "<tr><td class=\"Contenido\">Start</td><td class=\"Contenido\">0.0</td>"
         << "<td class=\"Contenido\">Sant Roc</td><td class=\"Contenido\">0</td></tr>" << kCrLf;
    page << "<tr><td class=\"Contenido\">Goal</td><td class=\"Contenido\">62.4</td>"
         << "<td class=\"Contenido\">Organya</td><td class=\"Contenido\">0</td></tr>" << kCrLf;
    page << "</table><br>" << kCrLf;
    page << "<table width=\"975\" border=\"1\"><tr>" << kCrLf;
    // Thirteen headers over thirteen values, so each value sits under its header; the four point
    // columns add up to the total: 563 + 0 + 324 + 113 = 1000.
    for (const char* header : {"Pos.", "Name", "Nat", "Start", "Finish", "Time", "km/h", "km",
                               "P km", "P Dec.", "P km/h", "P Arr.", "Total"}) {
        page << "<td class=\"Cabezera\">" << header << "</td>";
    }
    page << kCrLf << "</tr><tr>" << kCrLf;
    for (const char* value : {"1", "Núria Sabaté", "ESP", "12:30:00", "14:05:12", "01:35:12",
                              "39.3", "62.4", "563", "0", "324", "113", "1000"}) {
        page << "<td class=\"Contenido\">" << value << "</td>";
    }
    page << kCrLf << "</tr></table>" << kCrLf;
    page << "<div align=left CLASS=Cabezera>" << kCrLf << "    <p>Page 2</p>" << kCrLf << "</div>"
         << kCrLf;
    page << "<table border=\"0\">" << kCrLf;
    StatsRow(page, "General Task Statics", "");
    StatsRow(page, "Pilots", "");
    StatsRow(page, "Total:", "92");
    StatsRow(page, "Absent:", "2");
    StatsRow(page, "Present:", "90");
    StatsRow(page, "Tops", "");
    StatsRow(page, "Sum of Flown Distances:", "4215.7 km");
    StatsRow(page, "Average Distance of Launched Pilots: ", "46.8 km");
    StatsRow(page, "Maximum Distance: ", "62.4 km");
    StatsRow(page, "Scoring formula: ", "GAP version 2002");
    StatsRow(page, "Formula Parameter ", "");
    StatsRow(page, "Minimum Distance: ", "5 km");
    StatsRow(page, "Nominal Distance: ", "45 km");
    StatsRow(page, "Day Quality ", "");
    StatsRow(page, "C Launch: ", "1.000");
    StatsRow(page, "C Distance:", "1.000");
    StatsRow(page, "Scoring", "");
    StatsRow(page, "Distance Weight:", "0.563");
    StatsRow(page, "Available Distance Points: ", "563");
    page << "</table>" << kCrLf;
    page << "<span class=\"Contenido\"><br>" << kCrLf << "</span></body>" << kCrLf << "</html>"
         << kCrLf;
    return page;
}

// Routes Escape and closing the window through the Cancel handler, so the temporary files are
// deleted as well.
void TForm_Edit_Styles::reject() { ButtonCancelClick(); }

void TForm_Edit_Styles::ComboBox_ComponentChange() {
    int entry = ComboBox_Component->currentIndex();
    // Index -1 means no component is chosen, and the edits keep their text.
    if (entry < 0) return;
    // The background has no font, so only the swatch changes and the font edits keep the previous
    // component's text.
    if (entry == kBackgroundEntry) {
        ShowSwatch(FromLowRed(WorkingStyles().Background.Colour));
        return;
    }
    const TTipus_Font& font = WorkingStyles().Member(kComponents[entry].member);
    Edit_Font->setText(ToQString(font.FontFamily));
    // Shows the start of a long family list rather than its end.
    Edit_Font->setCursorPosition(0);
    Edit_Size->setText(QString::number(font.FontSize));
    Edit_Style->setText(ToQString(font.StyleWord));
}

void TForm_Edit_Styles::Button_ChangeClick() {
    int entry = ComboBox_Component->currentIndex();
    if (entry < 0) {
        ShowMessage("Select a Component please.", kCaption);
    } else if (entry == kBackgroundEntry) {
        ColorDialog1->setWindowTitle("Background colour");
        // The dialog opens at the working background colour, not at the last one picked.
        ColorDialog1->setCurrentColor(FromLowRed(WorkingStyles().Background.Colour));
        if (ColorDialog1->exec() == QDialog::Accepted) {
            QColor colour = ColorDialog1->selectedColor();
            ShowSwatch(colour);
            WorkingStyles().Background.Colour = LowRed(colour);
            RebuildPreviewStylesheet(entry);
        }
    } else {
        TTipus_Font& font = WorkingStyles().Member(kComponents[entry].member);
        // Opens at the component's own font, reduced by FontOf to one family.
        FontDialog1->setCurrentFont(FontOf(font));
        if (FontDialog1->exec() == QDialog::Accepted) {
            QFont chosen = FontDialog1->selectedFont();
            ColorDialog1->setWindowTitle(QString("Text colour of ") + kComponents[entry].text);
            // The colour dialog starts at the last text colour chosen in this editor, which all
            // components share, not at the component's stored colour.
            ColorDialog1->setCurrentColor(font_colour_);
            // Cancelling the colour dialog still applies the chosen font with the previous text
            // colour; cancelling the font dialog changes nothing.
            if (ColorDialog1->exec() == QDialog::Accepted) {
                font_colour_ = ColorDialog1->selectedColor();
            }
            font.FontFamily = ToDString(chosen.family());
            // A font given in pixels reports a point size of -1, so the pixel size is stored
            // instead.
            font.FontSize = chosen.pointSize() > 0 ? chosen.pointSize() : chosen.pixelSize();
            font.ColourHex = RedFirstHex(font_colour_);
            Edit_Font->setText(chosen.family());
            Edit_Font->setCursorPosition(0);
            Edit_Size->setText(QString::number(font.FontSize));
            RebuildPreviewStylesheet(entry);
        }
    }
    // Reloads in every case, even when nothing changed.
    LoadSample();
}

void TForm_Edit_Styles::RebuildPreviewStylesheet(int component) {
    BuildStyleBlock(WorkingStyles(), kComponents[component].member);
    DString css = AssembleStylesheet(WorkingStyles());
    // A failed write is reported, but the stylesheet text is still set below.
    if (!WriteBytes(kPreviewCss, Bytes(css))) {
        DString message(kPreviewCss);
        message << " file could not be created " << kPreviewCss;
        ShowMessage(message, kCaption);
    }
    // This sets the current stylesheet text on each change, before OK.
    SetCurrentStylesheetText(css);
}

void TForm_Edit_Styles::ButtonOkClick() {
    // Copied before anything else so the writes below use the accepted settings.
    CurrentStyles() = WorkingStyles();
    QFile preview(kPreviewCss);
    // estils.css in the working directory becomes a byte copy of the preview sheet, taken before
    // that sheet is removed.
    if (preview.open(QIODevice::ReadOnly)) WriteBytes("estils.css", preview.readAll());
    preview.close();
    QFile::remove(kSampleFile);
    QFile::remove(kPreviewCss);
    QDialog::accept();
    // Beside the page the preview window shows, which then reloads with it.
    DString folder("");
    if (TForm_browser* window = ExistingPreviewWindow()) {
        // A shown page decides the folder; when no page is shown, the window's report directory is
        // used.
        folder = window->ShownFile().IsEmpty() ? ToPosixPath(window->ReportDirectory())
                                               : DirectoryOf(ToPosixPath(window->ShownFile()));
    }
    WriteStyles(CurrentStyles(), Join(folder, "estils.css"));
}

void TForm_Edit_Styles::ButtonCancelClick() {
    // Removing a missing file just fails quietly, so Cancel works whichever files exist.
    QFile::remove(kPreviewCss);
    QFile::remove(kSampleFile);
    QDialog::reject();
}

void TForm_Edit_Styles::LoadSample() {
    // Built from the absolute path, so it compares equal to the URL the view loaded before.
    QUrl sample = QUrl::fromLocalFile(QDir::current().absoluteFilePath(kSampleFile));
    if (CppWebBrowser_Preview->url() == sample) {
        // Loading the same page again may keep the old stylesheet.
        CppWebBrowser_Preview->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    } else {
        CppWebBrowser_Preview->load(sample);
    }
}

void TForm_Edit_Styles::ShowSwatch(QColor colour) {
    // Changes a copy of the palette and sets it back, the usual way to recolour one widget.
    QPalette palette = Shape1->palette();
    palette.setColor(QPalette::Window, colour);
    Shape1->setPalette(palette);
}
