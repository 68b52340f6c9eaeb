#include "ui/browser.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "base/message.h"
#include "base/paths.h"
#include "reports/pagewriter.h"
#include "reports/stylesheet.h"
#include "ui/filebytes.h"
#include "ui/pagerender.h"
#include "ui/qtext.h"
#include "ui/styleseditor.h"
#include "ui/windowplace.h"

namespace {

TForm_browser* g_window = nullptr;

void DeleteQuietly(const DString& path) { QFile::remove(ToQString(ToPosixPath(path))); }

// A relative path names a file below the working directory.
QUrl PageUrl(const DString& file) {
    return QUrl::fromLocalFile(QFileInfo(ToQString(ToPosixPath(file))).absoluteFilePath());
}

}  // namespace

TForm_browser::TForm_browser(const DString& report_dir, const DString& report_file)
    : report_dir_(report_dir), report_file_(report_file) {
    setObjectName("Form_browser");
    setWindowTitle("Print Preview");
    setSizeGripEnabled(true);
    resize(870, 640);
    KeepWindowPlace(this);

    auto* menu_bar = new QMenuBar(this);
    Tools1 = menu_bar->addMenu("Tools");
    Tools1->setObjectName("Tools1");
    Print1 = Tools1->addAction("Print");
    Print1->setObjectName("Print1");
    Save1 = Tools1->addAction("Save");
    Save1->setObjectName("Save1");
    EXIT1 = Tools1->addAction("Exit");
    EXIT1->setObjectName("EXIT1");
    Format1 = menu_bar->addMenu("Format");
    Format1->setObjectName("Format1");
    Format1->menuAction()->setVisible(false);
    Editstyle1 = Format1->addAction("Edit style");
    Editstyle1->setObjectName("Editstyle1");

    CppWebBrowser1 = new QWebEngineView(this);
    CppWebBrowser1->setObjectName("CppWebBrowser1");
    LabelLoading = new QLabel("Loading the report...", this);
    LabelLoading->setObjectName("LabelLoading");
    LabelLoading->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu_bar);
    pages_ = new QStackedLayout;
    pages_->addWidget(LabelLoading);
    pages_->addWidget(CppWebBrowser1);
    layout->addLayout(pages_);
    // The page of the last Navigate comes to the front once its load has
    // ended (one that fails shows the view's own error page). The end of an
    // earlier load, still under way when Navigate came, does not count.
    connect(CppWebBrowser1->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& load) {
                if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
                if (!shown_file_.IsEmpty() && load.url() == PageUrl(shown_file_)) {
                    pages_->setCurrentWidget(CppWebBrowser1);
                }
            });

    SaveDialogFiltres = new QFileDialog(this);
    SaveDialogFiltres->setObjectName("SaveDialogFiltres");
    SaveDialogFiltres->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogFiltres->setNameFilter("Arxiu web (*.html)");
    // The toolkit's own dialog looks and behaves the same on every desktop.
    SaveDialogFiltres->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialogFiltres->setDirectory(ToQString(ToPosixPath(report_dir)));

    connect(Print1, &QAction::triggered, this, [this] { Print1Click(); });
    connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
    connect(EXIT1, &QAction::triggered, this, [this] { EXIT1Click(); });
    connect(Editstyle1, &QAction::triggered, this, [this] { Editstyle1Click(); });

    ResetStyles(CurrentStyles());
}

TForm_browser::~TForm_browser() = default;

void TForm_browser::Navigate(const DString& file) {
    shown_file_ = file;
    pages_->setCurrentWidget(LabelLoading);
    CppWebBrowser1->load(PageUrl(file));
}

void TForm_browser::Clear() {
    // The old page stays in the view, out of sight, until the next Navigate
    // replaces it: a blank page loaded here could still be arriving then and
    // take the place of the new one.
    shown_file_ = "";
    pages_->setCurrentWidget(LabelLoading);
}

bool TForm_browser::PageShown() const { return pages_->currentWidget() == CppWebBrowser1; }

void TForm_browser::Reload() {
    // A plain reload may keep the old stylesheet from the cache.
    CppWebBrowser1->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

DString TForm_browser::SaveFileName(const DString& chosen) {
    QString path = ToQString(ToPosixPath(chosen));
    qsizetype slash = path.lastIndexOf('/');
    QString folder = path.left(slash + 1);
    QString name = path.mid(slash + 1);
    name.remove(".html");
    return ToDString(folder + name + ".html");
}

void TForm_browser::closeEvent(QCloseEvent* event) {
    // Closing by the frame ends the modal show and keeps the files.
    QDialog::closeEvent(event);
}

void TForm_browser::Print1Click() {
    ShowMessage(
        "By default select horitzontal format for a good print. If you wants to do an "
        "impression grouping by ... select vertical format",
        kCaption);
    QPrinter printer;
    PrepareReportPrinter(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("PrintDialog1");
    if (dialog.exec() != QDialog::Accepted) return;
    // Printing to a file writes it: never over the competition file.
    if (!printer.outputFileName().isEmpty()) {
        DString problem = OutputProblem(ToDString(printer.outputFileName()), competition_file_);
        if (!problem.IsEmpty()) {
            ShowMessage(problem, kCaption);
            return;
        }
    }
    QString error;
    if (!PrintPageOn(ToQString(ToPosixPath(shown_file_)), printer, error)) {
        ShowMessage(ToDString(error), kCaption);
    }
}

void TForm_browser::Save1Click() {
    if (SaveDialogFiltres->exec() != QDialog::Accepted) return;
    QStringList chosen = SaveDialogFiltres->selectedFiles();
    if (chosen.isEmpty()) return;
    save_target_ = SaveFileName(ToDString(chosen.first()));
    QString target = ToQString(save_target_);
    DString css_target = Join(DirectoryOf(save_target_), "estils.css");
    // Neither copy goes over the competition file (a link to it included) or
    // into anything but a regular file.
    for (const DString& output : {save_target_, css_target}) {
        DString problem = OutputProblem(output, competition_file_);
        if (!problem.IsEmpty()) {
            ShowMessage(problem, kCaption);
            return;
        }
    }

    // The page as the window shows it: after a standings page, the standings.
    QFile shown(ToQString(ToPosixPath(shown_file_)));
    QByteArray page;
    if (shown.open(QIODevice::ReadOnly)) page = shown.readAll();
    if (!WriteBytes(target, page)) {
        DString message("No se pudo escribir en ");
        message << save_target_;
        ShowMessage(message, kCaption);
        return;
    }

    // The saved page links "estils.css" beside it. Until a report run or the
    // styles editor has produced a stylesheet text, the shown page's own
    // stylesheet is the one it was seen with.
    QByteArray css(CurrentStylesheetText().Text(), CurrentStylesheetText().Length());
    if (CurrentStylesheetText().IsEmpty()) {
        QFile own(ToQString(Join(DirectoryOf(ToPosixPath(shown_file_)), "estils.css")));
        if (own.open(QIODevice::ReadOnly)) css = own.readAll();
    }
    if (DirectoryExists(save_target_)) WriteBytes(ToQString(css_target), css);
}

void TForm_browser::EXIT1Click() {
    accept();
    // Errors of the deletions (files already gone) do not matter.
    DeleteQuietly(report_file_);
    DeleteQuietly(Join(ToPosixPath(report_dir_), "estils.css"));
}

void TForm_browser::Editstyle1Click() {
    // One editor at a time is kept: the one before goes.
    delete styles_editor_;
    styles_editor_ = new TForm_Edit_Styles(this);
    styles_editor_->Open();
}

TForm_browser* PreviewWindow(const DString& report_dir, const DString& report_file) {
    if (g_window == nullptr) {
        g_window = new TForm_browser(report_dir, report_file);
        SetStylesheetReloadHook([] {
            if (g_window != nullptr) g_window->Reload();
        });
        // The window has no owner: it goes before the application does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_window,
                         [] { DestroyPreviewWindow(); });
    }
    return g_window;
}

TForm_browser* ExistingPreviewWindow() { return g_window; }

void DestroyPreviewWindow() {
    if (g_window == nullptr) return;
    SetStylesheetReloadHook(nullptr);
    delete g_window;
    g_window = nullptr;
}
