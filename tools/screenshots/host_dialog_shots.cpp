// Pictures of the host's editing dialogs on the demo competition: the
// pilots, a task's course with its drawing, and a task's results.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <stdexcept>

#include "demo/democompetition.h"
#include "tools/host/coursedialog.h"
#include "tools/host/pilotsdialog.h"
#include "tools/host/resultsdialog.h"
#include "tools/host/tracklogsdialog.h"
#include "tools/screenshots/shots.h"

namespace {

template <class Dialog>
void Loaded(Dialog& dialog) {
    QString error;
    if (!dialog.Load(error)) throw std::runtime_error(error.toStdString());
}

VENTALO_SHOT("host-pilots", [](const TShotContext& context) {
    TPilotsDialog dialog(context.competition, nullptr);
    Loaded(dialog);
    SaveShot(context, &dialog, "host-pilots");
});

VENTALO_SHOT("host-course", [](const TShotContext& context) {
    TCourseDialog dialog(context.competition, 1, nullptr);
    Loaded(dialog);
    dialog.findChild<QTableWidget*>("TableTurnpoints")->setCurrentCell(2, 0);
    SaveShot(context, &dialog, "host-course");
});

// The elapsed-time task with its goal line.
VENTALO_SHOT("host-course-elapsed", [](const TShotContext& context) {
    TCourseDialog dialog(context.competition, 2, nullptr);
    Loaded(dialog);
    SaveShot(context, &dialog, "host-course-elapsed");
});

VENTALO_SHOT("host-results", [](const TShotContext& context) {
    TResultsDialog dialog(context.competition, 1, nullptr);
    Loaded(dialog);
    SaveShot(context, &dialog, "host-results");
});

// The demo's first task with the tracklogs its pilots flew, checked.
VENTALO_SHOT("host-tracklogs", [](const TShotContext& context) {
    QString folder = QDir(context.out_dir).filePath("host-tracklogs-igc");
    TDemoOptions options;
    options.tracks = folder.toStdString();
    WriteDemoCompetition(context.competition.toUtf8().constData(), options);
    {
        TTracklogsDialog dialog(context.competition, 1, nullptr);
        Loaded(dialog);
        dialog.AddPaths({folder + "/task-1"});
        dialog.Check();
        SaveShot(context, &dialog, "host-tracklogs");
    }
    QDir(folder).removeRecursively();
});

}  // namespace
