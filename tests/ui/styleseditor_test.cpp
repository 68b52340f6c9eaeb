/*
 * Drives the styles editor that the report preview window opens. Each test works in its own
 * working directory, beside a report folder that holds a page and a stylesheet with a green Title.
 * Tests open the editor through the window's "Edit style" action and pick a component. They answer
 * the font and colour dialogs with callbacks queued through OnNextModal before the click that
 * opens them. They then check the working styles, the Preview.css and sample page written in the
 * working directory, and the colours computed in the web views. OK makes the edited styles current
 * and writes them beside the report. Cancel and Escape leave the settings unchanged.
 */
#include "ui/styleseditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineView>
#include <filesystem>
#include <string>

#include "base/message.h"
#include "reports/stylesheet.h"
#include "support/support.h"
#include "tests/ui/preview_support.h"
#include "ui/browser.h"
#include "ui/qtext.h"

namespace {

using namespace preview_testing;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// A small report page with CRLF line ends that links estils.css and has one paragraph of class
// Title. SetUp gives that class a green colour, so a change of colour can be seen in the view.
constexpr const char* kPage =
    "<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>Open</title>\r\n"
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"estils.css\" />\r\n</head>\r\n<body>\r\n"
    "<p class=\"Title\">Open</p>\r\n</body>\r\n</html>\r\n";

// Substring test over a DString's text.
bool Contains(const DString& text, const std::string& part) {
    return std::string(text.Text()).find(part) != std::string::npos;
}

// The computed colour of the first element matching selector, once it is
// `expected` or the page's load time has passed: the view reloads its page
// after each change, so an early answer may come from the page before.
std::string Colour(QWebEngineView* view, const char* selector, const char* property,
                   const std::string& expected) {
    std::string colour;
    WaitUntil(
        [&] {
            // Selector and property are spliced into the script, so the property must use its
            // script name, such as "backgroundColor".
            colour = RunScript(view, QString("getComputedStyle(document.querySelector('%1')).%2")
                                         .arg(selector, property))
                         .toStdString();
            return colour == expected;
        },
        kPageTimeoutMs);
    // After a timeout this is the last value read, so the caller's comparison reports the colour
    // the page actually showed.
    return colour;
}

// A preview window showing a report page, with the working directory in a
// folder of its own (the editor's files go there).
class StylesEditorTest : public testing::Test {
protected:
    void SetUp() override {
        // The old directory is kept so TearDown can return to it. The editor's files then land in
        // work, where the tests look for them.
        old_dir_ = fs::current_path();
        fs::current_path(work.Path());
        WriteFile(reports.File("Arxiu3.htm"), kPage);
        WriteFile(reports.File("estils.css"), ".Title { color: #00FF00; }\r\n");
        // The report folder is passed with a trailing slash.
        std::string dir = reports.Path().string() + "/";
        window = PreviewWindow(dir.c_str(), reports.File("Arxiu3.htm").c_str());
        // The waiter is made before Navigate, so the load signal cannot be missed.
        LoadWaiter loaded(window->CppWebBrowser1);
        window->Navigate(reports.File("Arxiu3.htm").c_str());
        ASSERT_TRUE(loaded.Wait());
        // Clears the current stylesheet text, so later tests can tell whether the editor set it.
        SetCurrentStylesheetText("");
    }
    void TearDown() override {
        DestroyPreviewWindow();
        // The window is destroyed before the directory is restored.
        fs::current_path(old_dir_);
    }

    // Opens the editor through the preview window's "Edit style" and runs
    // body in it once its sample page has loaded; body must close it.
    void OpenEditor(const std::function<void(TForm_Edit_Styles*)>& body) {
        // Reset, so a pointer left from a previous call is never mistaken for the new editor.
        opened = nullptr;
        // The editor is modal, so the trigger below does not return until it closes. The body
        // therefore has to be queued first and runs inside the editor's modal loop.
        OnNextModal(nullptr, [&](QWidget* modal) {
            opened = qobject_cast<TForm_Edit_Styles*>(modal);
            ASSERT_NE(opened, nullptr);
            // The sample page loads after the editor shows. The body waits until the page is
            // complete and has its own title, so it does not act on an empty view.
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return RunScript(opened->CppWebBrowser_Preview, "document.readyState") ==
                               "complete" &&
                           RunScript(opened->CppWebBrowser_Preview, "document.title") ==
                               "Ventalo_Bonus_Test";
                },
                kPageTimeoutMs));
            body(opened);
            // Closes with Cancel if the body left the editor open; otherwise the trigger would
            // never return.
            if (opened->isVisible()) opened->ButtonCancel->click();
        });
        window->Editstyle1->trigger();
    }

    // Picks the list entry and changes it through the dialogs: the font
    // dialog (for a font entry) and then the colour dialog; a null colour
    // cancels the colour dialog.
    void Change(TForm_Edit_Styles* editor, const QString& entry, const QFont& font,
                const QColor& colour) {
        editor->ComboBox_Component->setCurrentText(entry);
        // An invalid colour rejects the dialog, which is how a cancelled colour is tested; any
        // other colour is set and accepted.
        auto answer_colour = [colour](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "ColorDialog1");
            if (!colour.isValid()) {
                dialog->reject();
                return;
            }
            dialog->setCurrentColor(colour);
            static_cast<QDialog*>(dialog)->accept();
        };
        // Background opens only the colour dialog; every other entry opens the font dialog first
        // and then the colour dialog.
        if (entry == "Background") {
            OnNextModal(editor, answer_colour);
        } else {
            OnNextModal(editor, [editor, font, answer_colour](QWidget* modal) {
                auto* dialog = qobject_cast<QFontDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->objectName(), "FontDialog1");
                dialog->setCurrentFont(font);
                // The colour callback is queued before the font dialog is accepted, because the
                // colour dialog opens as soon as the font dialog closes.
                OnNextModal(editor, answer_colour);
                static_cast<QDialog*>(dialog)->accept();
            });
        }
        // Each change reloads the preview, so the waiter is made before the click and the checks
        // run on the new page.
        LoadWaiter reloaded(editor->CppWebBrowser_Preview);
        editor->Button_Change->click();
        EXPECT_TRUE(reloaded.Wait());
    }

    // work becomes the working directory; reports holds the page and its stylesheet.
    TempDir work;
    TempDir reports;
    fs::path old_dir_;
    TForm_browser* window = nullptr;
    TForm_Edit_Styles* opened = nullptr;
    // Messages shown during a test are recorded here instead of being displayed. scoped is
    // declared after messages, so it is destroyed first and the recorder outlives its
    // registration.
    TRecordingMessageSink messages;
    TScopedMessageSink scoped{&messages};
};

TEST_F(StylesEditorTest, HasTheControlsOfTheDesignAndShowsTheSamplePage) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        EXPECT_EQ(editor->windowTitle(), "Styles editor");
        EXPECT_EQ(editor->parent(), window);
        // The editor keeps the size it was designed with, 993 by 665.
        EXPECT_EQ(editor->size(), QSize(993, 665));
        QStringList items;
        for (int i = 0; i < editor->ComboBox_Component->count(); ++i)
            items << editor->ComboBox_Component->itemText(i);
        EXPECT_EQ(items, QStringList({"Background", "Title", "Header", "Content", "Main Header",
                                      "Main Content", "Coments"}));
        // No component is selected at first, so Change without a pick asks for one (see
        // ChangeWithoutAComponentAsksForOne).
        EXPECT_EQ(editor->ComboBox_Component->currentIndex(), -1);
        for (const char* name : {"Edit_Font", "Edit_Size", "Edit_Style"}) {
            auto* edit = editor->findChild<QLineEdit*>(name);
            ASSERT_NE(edit, nullptr) << name;
            // The font, size and style fields are display only; changes go through the dialogs.
            EXPECT_FALSE(edit->isEnabled()) << name;
        }
        for (const char* name : {"CppWebBrowser_Preview", "Shape1", "ColorDialog1", "FontDialog1"})
            EXPECT_NE(editor->findChild<QObject*>(name), nullptr) << name;
        EXPECT_EQ(editor->Button_Change->text(), "Change format");
        EXPECT_EQ(editor->ButtonOk->text(), "Ok");
        EXPECT_EQ(editor->ButtonCancel->text(), "Cancel");
        QStringList labels;
        for (QLabel* label : editor->findChildren<QLabel*>()) labels << label->text();
        for (const char* label :
             {"Preview:", "Component:", "Font:", "Size:", "Style:", "Background color:"})
            EXPECT_TRUE(labels.contains(label)) << label;
        // The sample page, written in the working directory, is shown.
        EXPECT_TRUE(fs::exists(work.File("HTMLTemp.html")));
        EXPECT_EQ(editor->CppWebBrowser_Preview->url(),
                  QUrl::fromLocalFile(QString::fromStdString(work.File("HTMLTemp.html"))));
        EXPECT_EQ(RunScript(editor->CppWebBrowser_Preview, "document.title"), "Ventalo_Bonus_Test");
        // Styled by the settings in force from the start.
        EXPECT_EQ(ReadFile(work.File("Preview.css")), AssembleStylesheet(CurrentStyles()).Text());
        EXPECT_TRUE(WaitUntil([&] {
            return RunScript(editor->CppWebBrowser_Preview,
                             "getComputedStyle(document.querySelector('.Title')).fontSize") ==
                   "32px";
        }));
        // The logo is in the page itself: it shows offline.
        EXPECT_TRUE(WaitUntil([&] {
            // A naturalWidth of 250 shows the image was decoded from the page itself, with no
            // network.
            return RunScript(editor->CppWebBrowser_Preview,
                             "String(document.querySelector('img').naturalWidth)") == "250";
        }));
    });
    // The window keeps the editor it opened, even after it closed.
    EXPECT_EQ(window->StylesEditor(), opened);
}

TEST_F(StylesEditorTest, SamplePageLinksThePreviewStylesheetAndUsesTheReportClasses) {
    // SamplePage is static, so the page text can be checked without opening the editor.
    std::string page = TForm_Edit_Styles::SamplePage().Text();
    EXPECT_NE(page.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"Preview.css\" />\r\n"),
              std::string::npos);
    for (const char* part : {"<title>Ventalo_Bonus_Test</title>", "class=\"Title\"",
                             "class=\"Cabezera\">TurnPoint", "class=\"Cabezera\">P Arr.",
                             "class=\"Contenido\"", "<p>Page 2</p>", "class=\"Cab_statics\"",
                             "class=\"Con_statics\"", "GAP version 2002", "Available Distance "}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
}

TEST_F(StylesEditorTest, ListEntriesShowTheirComponent) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        editor->ComboBox_Component->setCurrentText("Main Header");
        // These are the values of the default styles, read when the entry is picked.
        EXPECT_EQ(editor->Edit_Font->text(), "Arial, Helvetica, sans-serif");
        EXPECT_EQ(editor->Edit_Size->text(), "15");
        EXPECT_EQ(editor->Edit_Style->text(), "bold");
        editor->ComboBox_Component->setCurrentText("Title");
        EXPECT_EQ(editor->Edit_Size->text(), "32");
        EXPECT_EQ(editor->Edit_Style->text(), "blink");
        editor->ComboBox_Component->setCurrentText("Background");
        // The Background entry shows its colour in the swatch, white by default.
        EXPECT_EQ(editor->Shape1->palette().color(QPalette::Window), QColor(Qt::white));
    });
}

TEST_F(StylesEditorTest, ABoldRedTitleFontRebuildsTheTitleBlockAndTheSample) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        QFont font("DejaVu Sans", 12);
        font.setBold(true);
        Change(editor, "Title", font, Qt::red);
        const TTipus_Font& title = WorkingStyles().Title;
        // Each CSS property of the Title block is rebuilt from the chosen font and colour.
        EXPECT_TRUE(Contains(title.CssText, "font-size: 12px;")) << title.CssText.Text();
        EXPECT_TRUE(Contains(title.CssText, "color: #FF0000;")) << title.CssText.Text();
        EXPECT_TRUE(Contains(title.CssText, "font-family: DejaVu Sans;")) << title.CssText.Text();
        // Bold in the font dialog does not replace the stored style word, which stays "blink".
        EXPECT_STREQ(title.StyleWord.Text(), "blink");
        EXPECT_EQ(editor->Edit_Font->text(), "DejaVu Sans");
        EXPECT_EQ(editor->Edit_Size->text(), "12");
        EXPECT_EQ(editor->Edit_Style->text(), "blink");
        DString css = AssembleStylesheet(WorkingStyles());
        EXPECT_EQ(ReadFile(work.File("Preview.css")), css.Text());
        // While editing, the current stylesheet text already follows the edited styles, even
        // though the current styles do not.
        EXPECT_STREQ(CurrentStylesheetText().Text(), css.Text());
        // Qt::red is written as #FF0000, which the browser computes as rgb(255, 0, 0).
        EXPECT_EQ(Colour(editor->CppWebBrowser_Preview, ".Title", "color", "rgb(255, 0, 0)"),
                  "rgb(255, 0, 0)");
        // The settings in force are not touched before OK.
        EXPECT_EQ(CurrentStyles().Title.FontSize, 32);
    });
}

TEST_F(StylesEditorTest, ContentFontChangesTheStatisticsBlockWhichHasNoColour) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        Change(editor, "Content", QFont("DejaVu Serif", 9), Qt::blue);
        // The Content entry edits the statistics block, StatsContent.
        const DString& block = WorkingStyles().StatsContent.CssText;
        EXPECT_TRUE(Contains(block, "font-family: DejaVu Serif;")) << block.Text();
        // The trailing space matches only the size 9, not a longer size that starts with it.
        EXPECT_TRUE(Contains(block, "font-size: 9px ")) << block.Text();
        // The block gets no colour property even though blue was chosen.
        EXPECT_FALSE(Contains(block, "color")) << block.Text();
    });
}

TEST_F(StylesEditorTest, BackgroundColourFillsTheSwatchAndTheBodyBlock) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        Change(editor, "Background", QFont(), QColor(255, 0, 0));
        // The stored value puts red in the lowest byte: QColor(255, 0, 0) becomes 0x0000FF, while
        // the CSS still reads #FF0000.
        EXPECT_EQ(WorkingStyles().Background.Colour, 0x0000FFu);
        EXPECT_TRUE(Contains(WorkingStyles().Background.CssText, "background-color: #FF0000;"));
        EXPECT_EQ(editor->Shape1->palette().color(QPalette::Window), QColor(255, 0, 0));
        EXPECT_EQ(
            Colour(editor->CppWebBrowser_Preview, "body", "backgroundColor", "rgb(255, 0, 0)"),
            "rgb(255, 0, 0)");
    });
}

TEST_F(StylesEditorTest, ACancelledColourKeepsTheLastFontColour) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        Change(editor, "Coments", QFont("DejaVu Sans", 10), QColor());
        // With no colour chosen yet, a cancelled colour dialog writes black.
        EXPECT_TRUE(Contains(WorkingStyles().Comment.CssText, "color: #000000;"));
        Change(editor, "Main Content", QFont("DejaVu Sans", 11), QColor(0, 128, 0));
        Change(editor, "Coments", QFont("DejaVu Sans", 10), QColor());
        // A cancelled colour takes the last colour chosen for any component, here the Main Content
        // green #008000, not the Comments block's own earlier colour.
        EXPECT_TRUE(Contains(WorkingStyles().Comment.CssText, "color: #008000;"));
    });
}

// The font dialog opens at the chosen component's own font (not at the last
// font chosen for another one), and each colour dialog says what it colours.
TEST_F(StylesEditorTest, TheDialogsOfChangeStartAtTheComponentAndSayWhatTheyAreFor) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        Change(editor, "Title", QFont("DejaVu Sans", 12), Qt::red);
        Change(editor, "Content", QFont("DejaVu Serif", 9), Qt::blue);
        // offered and text_colour_title are filled inside the callbacks, so they can be checked
        // after the click returns.
        QFont offered;
        QString text_colour_title;
        editor->ComboBox_Component->setCurrentText("Title");
        OnNextModal(editor, [&](QWidget* modal) {
            auto* fonts = qobject_cast<QFontDialog*>(modal);
            ASSERT_NE(fonts, nullptr);
            // Read before accept: this is the font the dialog opened with, which must be the
            // Title's 12 pt, not the Content's 9 pt chosen just before.
            offered = fonts->currentFont();
            OnNextModal(editor, [&](QWidget* colours) {
                text_colour_title = colours->windowTitle();
                // Rejecting the colour dialog still lets the change finish and reload the preview.
                static_cast<QDialog*>(colours)->reject();
            });
            static_cast<QDialog*>(fonts)->accept();
        });
        LoadWaiter reloaded(editor->CppWebBrowser_Preview);
        editor->Button_Change->click();
        EXPECT_TRUE(reloaded.Wait());
        EXPECT_EQ(offered.family(), "DejaVu Sans");
        EXPECT_EQ(offered.pointSize(), 12);
        EXPECT_EQ(text_colour_title, "Text colour of Title");

        QString background_title;
        editor->ComboBox_Component->setCurrentText("Background");
        OnNextModal(editor, [&](QWidget* colours) {
            background_title = colours->windowTitle();
            static_cast<QDialog*>(colours)->reject();
        });
        LoadWaiter reloaded_again(editor->CppWebBrowser_Preview);
        editor->Button_Change->click();
        EXPECT_TRUE(reloaded_again.Wait());
        EXPECT_EQ(background_title, "Background colour");
    });
}

TEST_F(StylesEditorTest, ChangeWithoutAComponentAsksForOne) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        // Copied before the click so the assembled stylesheets can be compared afterwards.
        TEstils before = WorkingStyles();
        LoadWaiter reloaded(editor->CppWebBrowser_Preview);
        editor->Button_Change->click();
        // Even with no component picked, the click reloads the preview.
        EXPECT_TRUE(reloaded.Wait());
        auto shown = messages.Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_STREQ(shown[0].text.Text(), "Select a Component please.");
        EXPECT_STREQ(shown[0].caption.Text(), "Ventalo Competition");
        EXPECT_STREQ(AssembleStylesheet(WorkingStyles()).Text(), AssembleStylesheet(before).Text());
        // The current stylesheet text stays empty, as SetUp left it.
        EXPECT_STREQ(CurrentStylesheetText().Text(), "");
    });
}

TEST_F(StylesEditorTest, OkMakesTheStylesCurrentAndThePreviewWindowShowsThem) {
    // Made before the editor opens, because OK reloads the window's own page.
    LoadWaiter reloaded(window->CppWebBrowser1);
    OpenEditor([&](TForm_Edit_Styles* editor) {
        Change(editor, "Title", QFont("DejaVu Sans", 20), QColor(0, 0, 255));
        editor->ButtonOk->click();
        EXPECT_FALSE(editor->isVisible());
    });
    // QColor(0, 0, 255) is kept as ColourHex "0000FF".
    EXPECT_EQ(CurrentStyles().Title.FontSize, 20);
    EXPECT_STREQ(CurrentStyles().Title.ColourHex.Text(), "0000FF");
    DString css = AssembleStylesheet(CurrentStyles());
    EXPECT_EQ(ReadFile(work.File("estils.css")), css.Text());
    // OK removes the sample page and the preview stylesheet from the working directory.
    EXPECT_FALSE(fs::exists(work.File("HTMLTemp.html")));
    EXPECT_FALSE(fs::exists(work.File("Preview.css")));
    // Written beside the shown report, which reloads with it.
    EXPECT_EQ(ReadFile(reports.File("estils.css")), css.Text());
    ASSERT_TRUE(reloaded.Wait());
    EXPECT_EQ(Colour(window->CppWebBrowser1, ".Title", "color", "rgb(0, 0, 255)"),
              "rgb(0, 0, 255)");
}

TEST_F(StylesEditorTest, CancelKeepsTheSettingsButSaveWritesTheLastEditedText) {
    TEstils before = CurrentStyles();
    // Filled inside the editor, so the text assembled at the last change can be compared after
    // Cancel.
    DString edited("");
    OpenEditor([&](TForm_Edit_Styles* editor) {
        Change(editor, "Title", QFont("DejaVu Sans", 14), Qt::red);
        Change(editor, "Main Header", QFont("DejaVu Sans", 18), Qt::blue);
        edited = AssembleStylesheet(WorkingStyles());
        editor->ButtonCancel->click();
    });
    EXPECT_STREQ(AssembleStylesheet(CurrentStyles()).Text(), AssembleStylesheet(before).Text());
    EXPECT_FALSE(fs::exists(work.File("HTMLTemp.html")));
    EXPECT_FALSE(fs::exists(work.File("Preview.css")));
    EXPECT_FALSE(fs::exists(work.File("estils.css")));
    // After Cancel the report's stylesheet still holds the green rule SetUp wrote.
    EXPECT_EQ(ReadFile(reports.File("estils.css")), ".Title { color: #00FF00; }\r\n");
    // Save beside a copy of the page writes the last edited text.
    TempDir out;
    // Answers the window's Save dialog: it picks the out folder and types "day1" into the dialog's
    // name field.
    OnNextModal(nullptr, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(out.Path().string()));
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("day1");
        static_cast<QDialog*>(dialog)->accept();
    });
    window->Save1->trigger();
    // The stylesheet saved beside the copy is the text of the last edit, though Cancel left the
    // current styles unchanged.
    EXPECT_EQ(ReadFile(out.File("estils.css")), edited.Text());
}

TEST_F(StylesEditorTest, EscapeCancelsToo) {
    OpenEditor([&](TForm_Edit_Styles* editor) {
        Change(editor, "Title", QFont("DejaVu Sans", 14), Qt::red);
        // reject() is what the Escape key calls, so it must undo like Cancel.
        editor->reject();
    });
    EXPECT_EQ(CurrentStyles().Title.FontSize, 32);
    EXPECT_FALSE(fs::exists(work.File("Preview.css")));
}

TEST_F(StylesEditorTest, ASamplePageThatCannotBeWrittenKeepsTheEditorClosed) {
    // A directory at the sample page's path makes writing the page fail.
    fs::create_directory(work.File("HTMLTemp.html"));
    window->Editstyle1->trigger();
    auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    // The message names the full path of the page that could not be written.
    EXPECT_EQ(std::string(shown[0].text.Text()),
              "No se pudo escribir en " + work.File("HTMLTemp.html"));
    ASSERT_NE(window->StylesEditor(), nullptr);
    // The editor is created but never shown when its page cannot be written.
    EXPECT_FALSE(window->StylesEditor()->isVisible());
}

TEST_F(StylesEditorTest, APreviewStylesheetThatCannotBeWrittenIsReportedAndTheEditorStays) {
    // A directory at Preview.css makes each change fail to write the stylesheet.
    fs::create_directory(work.File("Preview.css"));
    OpenEditor([&](TForm_Edit_Styles* editor) {
        Change(editor, "Title", QFont("DejaVu Sans", 14), Qt::red);
        auto shown = messages.Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_STREQ(shown[0].text.Text(), "Preview.css file could not be created Preview.css");
        EXPECT_TRUE(editor->isVisible());
        // The current stylesheet text is still updated when the file cannot be written.
        EXPECT_STREQ(CurrentStylesheetText().Text(), AssembleStylesheet(WorkingStyles()).Text());
        editor->ButtonCancel->click();
    });
}

}  // namespace
