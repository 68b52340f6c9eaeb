// Pictures of the preview window showing a task page and the standings of
// the demo competition, while a report loads, and of the styles editor
// opened from it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

#include "reports/competitionreport.h"
#include "reports/requests.h"
#include "reports/stylesheet.h"
#include "reports/taskreport.h"
#include "tools/screenshots/shots.h"
#include "ui/browser.h"
#include "ui/qtext.h"
#include "ui/styleseditor.h"

namespace {

// Writes the task report of task 1 beside the competition; its path, or
// empty when the job failed.
QString WriteTaskPage(const TShotContext& context) {
    QString page = QFileInfo(context.competition).dir().filePath("Arxiu1.htm");
    DString database = ToDString(context.competition);
    DString report = ToDString(page);
    TFiltre task;
    task.Name = "per task";
    task.Text = "Task 1";
    task.Item = 1;
    TDatosPrintTask request;
    request.Filters.AddCopy(task);
    request.DatabasePath = database.Text();
    request.ReportFile = report.Text();
    request.TaskName = "Task 1";
    request.TaskCount = 5;
    SetReportDirectory(ToDString(QFileInfo(page).path()));
    PreviewMode = true;
    DString message("");
    if (!TaskReportJob(&request, message, nullptr)) {
        std::fprintf(stderr, "ventalo-screenshots: %s\n", message.Text());
        return {};
    }
    return page;
}

// Waits until the view has loaded a page (or 30 seconds pass).
void WaitForPage(QWebEngineView* view) {
    bool loaded = false;
    auto connection = QObject::connect(view, &QWebEngineView::loadFinished, [&] { loaded = true; });
    QElapsedTimer timer;
    timer.start();
    while (!loaded && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(connection);
}

// Writes the standings beside the competition, as the report dialog does:
// with the default stylesheet, since the standings write none. Their path,
// or empty when the job failed.
QString WriteStandingsPage(const TShotContext& context) {
    QString page = QFileInfo(context.competition).dir().filePath("Arxiu2.htm");
    DString database = ToDString(context.competition);
    DString report = ToDString(page);
    TDatosPrintCompeti request;
    request.DatabasePath = database.Text();
    request.ReportFile = report.Text();
    request.TaskName = "";
    QFile::remove(QFileInfo(page).dir().filePath("estils.css"));
    ProvideStylesheet(ToDString(QFileInfo(page).path()));
    PreviewMode = true;
    DString message("");
    if (!CompetitionReportJob(&request, message, nullptr)) {
        std::fprintf(stderr, "ventalo-screenshots: %s\n", message.Text());
        return {};
    }
    return page;
}

TForm_browser* ShowPage(const QString& page) {
    if (page.isEmpty()) return nullptr;
    TForm_browser* window = PreviewWindow(ToDString(QFileInfo(page).path() + "/"), ToDString(page));
    window->Navigate(ToDString(page));
    window->show();
    WaitForPage(window->CppWebBrowser1);
    // The view paints a moment after the load.
    SettleEvents(1500);
    return window;
}

TForm_browser* ShowTaskPage(const TShotContext& context, QString& page) {
    page = WriteTaskPage(context);
    return ShowPage(page);
}

VENTALO_SHOT("preview-task-page", [](const TShotContext& context) {
    QString page;
    TForm_browser* window = ShowTaskPage(context, page);
    if (window == nullptr) throw 1;
    bool saved = SaveShot(context, window, "preview-task-page");
    DestroyPreviewWindow();
    QFile::remove(page);
    if (!saved) throw 1;
});

VENTALO_SHOT("preview-standings", [](const TShotContext& context) {
    QString page = WriteStandingsPage(context);
    TForm_browser* window = ShowPage(page);
    if (window == nullptr) throw 1;
    bool saved = SaveShot(context, window, "preview-standings");
    DestroyPreviewWindow();
    QFile::remove(page);
    QFile::remove(QFileInfo(page).dir().filePath("estils.css"));
    if (!saved) throw 1;
});

// The preview while the next report is made and loads: no earlier page.
VENTALO_SHOT("preview-loading", [](const TShotContext& context) {
    QString page;
    TForm_browser* window = ShowTaskPage(context, page);
    if (window == nullptr) throw 1;
    window->Clear();
    bool saved = SaveShot(context, window, "preview-loading");
    DestroyPreviewWindow();
    QFile::remove(page);
    if (!saved) throw 1;
});

VENTALO_SHOT("styles-editor", [](const TShotContext& given) {
    // The working directory changes below: every path absolute.
    TShotContext context{QFileInfo(given.competition).absoluteFilePath(),
                         QFileInfo(given.out_dir).absoluteFilePath()};
    QString page;
    TForm_browser* window = ShowTaskPage(context, page);
    if (window == nullptr) throw 1;
    // The editor's files go to the working directory: the output folder.
    QString old_dir = QDir::currentPath();
    QDir::setCurrent(context.out_dir);
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TForm_Edit_Styles*>(QApplication::activeModalWidget());
        if (editor == nullptr) return;
        WaitForPage(editor->CppWebBrowser_Preview);
        editor->ComboBox_Component->setCurrentText("Main Header");
        SettleEvents(1500);
        saved = SaveShot(context, editor, "styles-editor");
        editor->ButtonCancel->click();
    });
    window->Editstyle1->trigger();
    QDir::setCurrent(old_dir);
    DestroyPreviewWindow();
    QFile::remove(page);
    if (!saved) throw 1;
});

}  // namespace
