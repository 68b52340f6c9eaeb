#include "ui/browser.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineView>
#include <filesystem>
#include <string>

#include "base/message.h"
#include "reports/stylesheet.h"
#include "support/support.h"
#include "tests/ui/preview_support.h"
#include "ui/qtext.h"

namespace {

using namespace preview_testing;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// A report page in the report pages' form: the stylesheet link, a title and
// `breaks` page-break blocks.
std::string ReportPage(const std::string& title, int breaks) {
    std::string page =
        "<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" + title +
        "</title>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"estils.css\" />\r\n"
        "</head>\r\n<body>\r\n<p class=\"Title\">" +
        title + "</p>\r\n";
    for (int i = 1; i <= breaks; ++i) {
        page +=
            "<p CLASS=page align=center> </p>\r\n<div align=left CLASS=Cabezera>\r\n    <p>Page " +
            std::to_string(i + 1) + "</p>\r\n</div>\r\n<p class=\"Contenido\">rows</p>\r\n";
    }
    return page + "</body>\r\n</html>\r\n";
}

constexpr const char* kStylesheet =
    ".Title { color: #00FF00; }\r\np.page { page-break-before: always }\r\n";

class PreviewWindowTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = dir.Path().string() + "/";
        WriteFile(dir.File("Arxiu7.htm"), ReportPage("Task One", 0));
        WriteFile(dir.File("estils.css"), kStylesheet);
        SetCurrentStylesheetText("");
    }
    void TearDown() override { DestroyPreviewWindow(); }

    // The window of the first preview, showing `file`, loaded.
    TForm_browser* Show(const std::string& file) {
        TForm_browser* window = PreviewWindow(dir_.c_str(), file.c_str());
        LoadWaiter loaded(window->CppWebBrowser1);
        window->Navigate(file.c_str());
        EXPECT_TRUE(loaded.Wait());
        return window;
    }

    TempDir dir;
    std::string dir_;
    TRecordingMessageSink messages;
    TScopedMessageSink scoped{&messages};
};

TEST_F(PreviewWindowTest, HasTheControlsOfTheDesign) {
    TForm_browser* window = PreviewWindow(dir_.c_str(), dir.File("Arxiu7.htm").c_str());
    EXPECT_EQ(window->windowTitle(), "Print Preview");
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_NE(window->findChild<QWebEngineView*>("CppWebBrowser1"), nullptr);
    auto* tools = window->findChild<QMenu*>("Tools1");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->title(), "Tools");
    EXPECT_TRUE(tools->menuAction()->isVisible());
    QStringList items;
    for (QAction* action : tools->actions()) items << action->objectName() + "=" + action->text();
    EXPECT_EQ(items, QStringList({"Print1=Print", "Save1=Save", "EXIT1=Exit"}));
    auto* format = window->findChild<QMenu*>("Format1");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->title(), "Format");
    EXPECT_FALSE(format->menuAction()->isVisible());
    auto* edit_style = window->findChild<QAction*>("Editstyle1");
    ASSERT_NE(edit_style, nullptr);
    EXPECT_EQ(edit_style->text(), "Edit style");
    auto* save = window->findChild<QFileDialog*>("SaveDialogFiltres");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->nameFilters(), QStringList("Arxiu web (*.html)"));
}

TEST_F(PreviewWindowTest, IsCreatedOnceAndKeepsItsFirstReport) {
    TForm_browser* first = PreviewWindow(dir_.c_str(), dir.File("Arxiu7.htm").c_str());
    TForm_browser* second = PreviewWindow(dir_.c_str(), dir.File("Arxiu8.htm").c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(ExistingPreviewWindow(), first);
    EXPECT_EQ(std::string(first->ReportFile().Text()), dir.File("Arxiu7.htm"));
    DestroyPreviewWindow();
    EXPECT_EQ(ExistingPreviewWindow(), nullptr);
}

TEST_F(PreviewWindowTest, CreationResetsTheStyleSettings) {
    CurrentStyles().Title.FontSize = 9;
    PreviewWindow(dir_.c_str(), dir.File("Arxiu7.htm").c_str());
    EXPECT_EQ(CurrentStyles().Title.FontSize, 32);
}

TEST_F(PreviewWindowTest, ShowsThePageWithItsStylesheet) {
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    QString colour = RunScript(window->CppWebBrowser1,
                               "getComputedStyle(document.querySelector('.Title')).color");
    EXPECT_EQ(colour, "rgb(0, 255, 0)");
}

// Exit deletes the window's report and the stylesheet; closing by the frame
// (or Escape) deletes nothing. Either way the modal show ends.
TEST_F(PreviewWindowTest, ExitDeletesTheFilesTheFrameKeepsThem) {
    struct Case {
        const char* how;
        std::function<void(TForm_browser*)> close;
        bool deleted;
    };
    const Case cases[] = {
        {"Exit", [](TForm_browser* w) { w->EXIT1->trigger(); }, true},
        {"frame", [](TForm_browser* w) { w->close(); }, false},
        {"Escape", [](TForm_browser* w) { w->reject(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        WriteFile(dir.File("Arxiu7.htm"), ReportPage("Task One", 0));
        WriteFile(dir.File("estils.css"), ".Title {}\r\n");
        TForm_browser* window = Show(dir.File("Arxiu7.htm"));
        OnNextModal(nullptr, [&](QWidget* modal) {
            EXPECT_EQ(modal, window);
            c.close(window);
        });
        window->exec();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(fs::exists(dir.File("Arxiu7.htm")), !c.deleted);
        EXPECT_EQ(fs::exists(dir.File("estils.css")), !c.deleted);
    }
}

TEST_F(PreviewWindowTest, ExitOfAReusedWindowDeletesItsFirstReportNotTheShownOne) {
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    window->EXIT1->trigger();
    ASSERT_FALSE(fs::exists(dir.File("Arxiu7.htm")));
    WriteFile(dir.File("Arxiu8.htm"), ReportPage("Task Two", 0));
    WriteFile(dir.File("estils.css"), ".Title {}\r\n");
    EXPECT_EQ(Show(dir.File("Arxiu8.htm")), window);
    OnNextModal(nullptr, [&](QWidget*) { window->EXIT1->trigger(); });
    window->exec();
    EXPECT_TRUE(fs::exists(dir.File("Arxiu8.htm")));
    EXPECT_FALSE(fs::exists(dir.File("estils.css")));
}

// The window shows a page only once it has loaded it: right after a new
// report is asked for, and while it loads, it says so instead of showing the
// page it held before.
TEST_F(PreviewWindowTest, APageShowsOnlyOnceLoadedAndNeverTheOneBefore) {
    WriteFile(dir.File("Arxiu8.htm"), ReportPage("Task Two", 0));
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    window->show();
    EXPECT_TRUE(WaitUntil([&] { return window->PageShown(); }));
    window->Clear();
    EXPECT_FALSE(window->PageShown());
    EXPECT_TRUE(window->LabelLoading->isVisible());
    EXPECT_STREQ(window->ShownFile().Text(), "");
    window->Navigate(dir.File("Arxiu8.htm").c_str());
    EXPECT_FALSE(window->PageShown());
    ASSERT_TRUE(WaitUntil([&] { return window->PageShown(); }, kPageTimeoutMs));
    EXPECT_FALSE(window->LabelLoading->isVisible());
    EXPECT_EQ(RunScript(window->CppWebBrowser1, "document.title"), "Task Two");
    window->hide();
}

TEST(PreviewSaveName, TakesHtmlOutOfTheFileNameAndAppendsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"/out/day1", "/out/day1.html"},
        {"/out/day1.html", "/out/day1.html"},
        {"/out/a.html.html", "/out/a.html"},
        {"/out/x.htmlday.html", "/out/xday.html"},
        {"/out/results.htm", "/out/results.htm.html"},
        // Folders keep their names: only the file is renamed.
        {"/pages.html/day1", "/pages.html/day1.html"},
        {"C:\\out\\day1", "C:/out/day1.html"},
    };
    for (const auto& [chosen, saved] : cases) {
        EXPECT_STREQ(TForm_browser::SaveFileName(chosen).Text(), saved) << chosen;
    }
}

class PreviewSaveTest : public PreviewWindowTest {
protected:
    // Triggers Save and answers its dialog with `name` in `folder`
    // (cancels when name is empty).
    void Save(TForm_browser* window, const std::string& folder, const std::string& name) {
        OnNextModal(nullptr, [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog, window->SaveDialogFiltres);
            if (name.empty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(QString::fromStdString(folder));
            // The name as typed: the file name box has the focus.
            auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(typed, nullptr);
            typed->setText(QString::fromStdString(name));
            static_cast<QDialog*>(dialog)->accept();
        });
        window->Save1->trigger();
    }
    TempDir out;
};

TEST_F(PreviewSaveTest, WritesTheShownPageAsHtmlWithTheStylesheetBesideIt) {
    WriteFile(dir.File("Standings.htm"), ReportPage("Standings", 0));
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    // The window now shows the standings: Save writes them, not the task.
    LoadWaiter loaded(window->CppWebBrowser1);
    window->Navigate(dir.File("Standings.htm").c_str());
    ASSERT_TRUE(loaded.Wait());
    SetCurrentStylesheetText(".Title { color: red; }\r\n");
    Save(window, out.Path().string(), "day1");
    EXPECT_EQ(ReadFile(out.File("day1.html")), ReportPage("Standings", 0));
    EXPECT_EQ(ReadFile(out.File("estils.css")), ".Title { color: red; }\r\n");
    EXPECT_EQ(std::string(window->SaveTarget().Text()), out.File("day1.html"));
    EXPECT_TRUE(messages.Messages().empty());
}

// Save takes the page the report wrote, also before the view has it.
TEST_F(PreviewSaveTest, SaveWhileTheNewPageLoadsWritesTheNewPage) {
    WriteFile(dir.File("Arxiu8.htm"), ReportPage("Task Two", 0));
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    window->Navigate(dir.File("Arxiu8.htm").c_str());
    Save(window, out.Path().string(), "copy");
    EXPECT_EQ(ReadFile(out.File("copy.html")), ReportPage("Task Two", 0));
}

TEST_F(PreviewSaveTest, WithoutAStylesheetTextCopiesTheShownPagesOwn) {
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    Save(window, out.Path().string(), "a.html.html");
    EXPECT_TRUE(fs::exists(out.File("a.html")));
    EXPECT_EQ(ReadFile(out.File("estils.css")), kStylesheet);
}

TEST_F(PreviewSaveTest, CancelWritesNothing) {
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    Save(window, out.Path().string(), "");
    EXPECT_TRUE(fs::is_empty(out.Path()));
    EXPECT_STREQ(window->SaveTarget().Text(), "");
}

// Save writes only regular files, and never over the competition file the
// page comes from or the changes SQLite keeps beside it (a link to either
// included); it says why it refuses.
TEST_F(PreviewSaveTest, ATargetThatMustNotBeWrittenIsRefusedWithItsReason) {
    std::string competition = dir.File("Race.mdb");
    std::string wal = competition + "-wal";
    WriteFile(competition, "the competition");
    WriteFile(wal, "unsaved changes");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directory(out.File("taken.html")); }, "taken",
         "is not a regular file"},
        {"a link to the competition file",
         [&] { fs::create_symlink(competition, out.File("linked.html")); }, "linked",
         "is the competition file"},
        {"a hard link to the competition file",
         [&] { fs::create_hard_link(competition, out.File("hard.html")); }, "hard",
         "is the competition file"},
        {"a link to the competition's changes",
         [&] { fs::create_symlink(wal, out.File("changes.html")); }, "changes",
         "where SQLite keeps changes"},
        {"a stylesheet linked to the competition file",
         [&] { fs::create_symlink(competition, out.File("estils.css")); }, "day1",
         "is the competition file"},
        {"a stylesheet linked to the competition's changes",
         [&] { fs::create_symlink(wal, out.File("estils.css")); }, "day1",
         "where SQLite keeps changes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(out.Path())) fs::remove_all(entry);
        messages.Clear();
        c.make();
        TForm_browser* window = Show(dir.File("Arxiu7.htm"));
        window->SetCompetitionFile(competition.c_str());
        Save(window, out.Path().string(), c.name);
        auto shown = messages.Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(std::string(shown[0].text.Text()).find(c.reason), std::string::npos)
            << shown[0].text.Text();
        EXPECT_STREQ(shown[0].caption.Text(), "Ventalo Competition");
        EXPECT_EQ(ReadFile(competition), "the competition");
        EXPECT_EQ(ReadFile(wal), "unsaved changes");
        EXPECT_FALSE(fs::exists(out.File("day1.html")));
        if (!fs::is_symlink(out.File("estils.css"))) {
            EXPECT_FALSE(fs::exists(out.File("estils.css")));
        }
    }
}

TEST_F(PreviewWindowTest, ReloadShowsARewrittenStylesheet) {
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    TEstils styles;
    ResetStyles(styles);
    styles.Title.FontFamily = "serif";
    styles.Title.FontSize = 12;
    styles.Title.ColourHex = "FF0000";
    BuildStyleBlock(styles, TStyleMember::kTitle);
    LoadWaiter reloaded(window->CppWebBrowser1);
    // The stylesheet writer asks the window to reload.
    WriteStyles(styles, (dir_ + "estils.css").c_str());
    ASSERT_TRUE(reloaded.Wait());
    QString colour = RunScript(window->CppWebBrowser1,
                               "getComputedStyle(document.querySelector('.Title')).color");
    EXPECT_EQ(colour, "rgb(255, 0, 0)");
}

// The page printed through the print dialog: the hint first, then the
// dialog with a landscape printer; the printer here writes a PDF file.
TEST_F(PreviewWindowTest, PrintShowsTheHintThenPrintsTheShownPageLandscape) {
    WriteFile(dir.File("Arxiu7.htm"), ReportPage("Task One", 2));
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    std::string pdf = dir.File("printed.pdf");
    bool landscape = false;
    OnNextModal(nullptr, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "PrintDialog1");
        landscape = dialog->printer()->pageLayout().orientation() == QPageLayout::Landscape;
        dialog->printer()->setOutputFileName(QString::fromStdString(pdf));
        // Accepting through done() keeps the printer as set here.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    window->Print1->trigger();
    EXPECT_TRUE(landscape);
    auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_STREQ(shown[0].text.Text(),
                 "By default select horitzontal format for a good print. If you wants to do an "
                 "impression grouping by ... select vertical format");
    EXPECT_STREQ(shown[0].caption.Text(), "Ventalo Competition");
    std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       842 x 595 pts (A4)"), std::string::npos) << info;
}

TEST_F(PreviewWindowTest, PrintCancelledInTheDialogPrintsNothing) {
    TForm_browser* window = Show(dir.File("Arxiu7.htm"));
    OnNextModal(nullptr, [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    window->Print1->trigger();
    EXPECT_EQ(messages.Messages().size(), 1u);
}

// Printing to a file is writing it: the competition file and the changes
// SQLite keeps beside it are refused under any name.
TEST_F(PreviewWindowTest, PrintingIntoTheCompetitionFileIsRefused) {
    std::string competition = dir.File("Race.mdb");
    std::string wal = competition + "-wal";
    TempDir out;
    struct Case {
        const char* what;
        std::string target;
        const char* reason;
    };
    const Case cases[] = {
        {"the competition file", competition, "is the competition file"},
        {"a link to it", out.File("linked.pdf"), "is the competition file"},
        {"its changes", wal, "where SQLite keeps changes"},
        {"a link to its changes", out.File("changes.pdf"), "where SQLite keeps changes"},
    };
    fs::create_symlink(competition, out.File("linked.pdf"));
    fs::create_symlink(wal, out.File("changes.pdf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(competition, "the competition");
        WriteFile(wal, "unsaved changes");
        messages.Clear();
        TForm_browser* window = Show(dir.File("Arxiu7.htm"));
        window->SetCompetitionFile(competition.c_str());
        OnNextModal(nullptr, [&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->printer()->setOutputFileName(QString::fromStdString(c.target));
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        window->Print1->trigger();
        auto shown = messages.Messages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(std::string(shown[1].text.Text()).find(c.reason), std::string::npos)
            << shown[1].text.Text();
        EXPECT_EQ(ReadFile(competition), "the competition");
        EXPECT_EQ(ReadFile(wal), "unsaved changes");
    }
}

}  // namespace
