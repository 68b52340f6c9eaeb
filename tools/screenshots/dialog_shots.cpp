// Pictures of the report filter dialog, the wait window, a message box and
// the stand-in host's main window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "api/module.h"
#include "base/message.h"
#include "db/database.h"
#include "jobs/slow_process.h"
#include "reports/competitionreport.h"
#include "reports/requests.h"
#include "tools/host/hostwindow.h"
#include "tools/host/modulebinding.h"
#include "tools/screenshots/shots.h"
#include "ui/esperar_proceso.h"
#include "ui/filtres.h"
#include "ui/messagebox.h"
#include "ui/qtext.h"

namespace {

// Calls act once with the visible window named name, from a timer, so that
// the caller can block in a modal loop meanwhile. Gives up after 30 s.
void WhenWindowShows(const QString& name, std::function<void(QWidget*)> act) {
    // The timer has no parent: it deletes itself once the window is found, or after 30 s without
    // it; the return after act makes act run only once.
    auto* poll = new QTimer();
    auto started = std::chrono::steady_clock::now();
    QObject::connect(poll, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->objectName() != name) continue;
            poll->stop();
            poll->deleteLater();
            act(w);
            return;
        }
        // On giving up, closing the active modal widget ends the modal loop the caller is blocked
        // in, so the shot can still return.
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30)) {
            poll->stop();
            poll->deleteLater();
            std::fprintf(stderr, "ventalo-screenshots: %s never showed\n", qPrintable(name));
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
    // Polled every 50 ms, so at most about 600 times before giving up.
    poll->start(50);
}

// The filter dialog as an organiser fills it for a nation's task report.
std::unique_ptr<TForm_Filtres> FilledDialog(const TShotContext& context, int task_key) {
    DString path = ToDString(context.competition);
    auto dialog = std::make_unique<TForm_Filtres>(nullptr);
    dialog->Executa(path.Text(), task_key, 0, 1);
    dialog->OmpleGrid(path.Text(), task_key);
    dialog->OmpleAtributs();
    return dialog;
}

VENTALO_SHOT("filter-dialog", [](const TShotContext& context) {
    auto dialog = FilledDialog(context, 2);
    dialog->CheckBoxNation->setChecked(true);
    dialog->ComboBoxNation->setCurrentIndex(0);
    dialog->CheckBoxattPk[0]->setChecked(true);
    dialog->ComboBoxTitle->setEditText("Ventalo Demo Open 2003 - Italian pilots");
    dialog->ComboBoxComment->setEditText("Provisional results");
    SaveShot(context, dialog.get(), "filter-dialog");
    ModuleDatabase().Close();
});

// The real competition report of the demo, held after it has run until the
// picture is taken: the wait window shows what the job last reported.
struct THeldReport {
    // The request points into database and report_file through c_str(), so this struct must
    // outlive the job; taken is atomic because the GUI thread sets it while the job's thread reads
    // it.
    TDatosPrintCompeti request;
    std::string database;
    std::string report_file;
    std::atomic<bool> taken{false};
};

// Runs the real report, then holds the job for up to 30 s until the picture is taken, so the wait
// window stays up; the report's own result is returned either way.
bool HeldReportJob(void* request, DString& message, TMonitorProc* monitor) {
    auto* held = static_cast<THeldReport*>(request);
    bool ok = CompetitionReportJob(&held->request, message, monitor);
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!held->taken && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ok;
}

VENTALO_SHOT("wait-window", [](const TShotContext& context) {
    auto held = std::make_shared<THeldReport>();
    held->database = ToDString(context.competition).Text();
    held->report_file = QDir(context.out_dir).filePath("wait-window.htm").toStdString();
    held->request.DatabasePath = held->database.c_str();
    held->request.TaskName = "";
    held->request.ReportFile = held->report_file.c_str();
    // held is captured as a shared_ptr so the callback keeps it alive; context is captured by
    // reference, which holds because the callback runs while RunSlowProcess blocks below.
    WhenWindowShows("Form_Esperar_Proceso", [&context, held](QWidget* w) {
        auto* bar = w->findChild<QProgressBar*>("ProgressBarProceso");
        SettleEvents(50);
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!bar->isVisible() && std::chrono::steady_clock::now() < limit) SettleEvents(100);
        SaveShot(context, w, "wait-window");
        // Lets HeldReportJob return, which ends the slow process and the wait window.
        held->taken = true;
    });
    TWaitWindowDisplay display;
    DString message("");
    RunSlowProcess(HeldReportJob, held.get(), message, "Printing Competition",
                   "Ventalo Competition", true, display, held);
    // The report and estils.css are removed from the output folder once the job is done.
    QFile::remove(QString::fromStdString(held->report_file));
    QFile::remove(QDir(context.out_dir).filePath("estils.css"));
});

VENTALO_SHOT("message-box", [](const TShotContext& context) {
    QWidget owner;
    owner.resize(640, 480);
    // owner is local, so it is set back to nullptr before it goes out of scope.
    SetOwnerWindow(&owner);
    // OK with no task selected: the dialog asks for one.
    auto dialog = FilledDialog(context, 999);
    dialog->show();
    // Armed before the click below, since that click blocks in the message box; the callback takes
    // the picture and then presses Ok to end it.
    WhenWindowShows(kMessageBoxName, [&context](QWidget* w) {
        SaveShot(context, w, "message-box");
        static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    dialog->ButtonOK->click();
    dialog->close();
    SetOwnerWindow(nullptr);
    ModuleDatabase().Close();
});

VENTALO_SHOT("host-main-window", [](const TShotContext& context) {
    TModuleBinding module;
    QString library = QCoreApplication::applicationDirPath() + "/libventalo.so";
    // A library that fails to load throws with the module's error, which main counts as a failed
    // shot.
    if (!module.Load(library.toStdString())) {
        throw std::runtime_error(module.Error());
    }
    {
        THostWindow window(module);
        QByteArray home = (QCoreApplication::applicationDirPath() + "/").toUtf8();
        module.Init_Competition(home.constData(), &window);
        window.resize(900, 640);
        if (!window.OpenCompetition(context.competition)) throw std::runtime_error("open failed");
        window.ScoreTask(window.Tasks().front().key);
        SaveShot(context, &window, "host-main-window");
    }
});

}  // namespace
