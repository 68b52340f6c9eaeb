// ventalo-screenshots OUT_DIR [NAME...]: writes the PNG of every registered
// shot (or of the named ones) into OUT_DIR.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "api/module.h"
#include "demo/democompetition.h"
#include "scoring/formulainterface.h"
#include "tools/screenshots/shots.h"
#include "ui/qtext.h"

namespace {

// Created on first use, so RegisterShot works whenever it is first called; std::map keeps the
// names sorted, so shots run in name order.
std::map<std::string, TShotFunction>& Shots() {
    static std::map<std::string, TShotFunction> shots;
    return shots;
}

// Scores every task of the competition with its own formula, as an organiser
// does before printing.
void ScoreEveryTask(const DString& path) {
    // If the file cannot be opened no task is read and nothing is scored; formula stays 1 unless
    // the competition row holds a value above 0.
    sqlite3* db = nullptr;
    std::vector<int> tasks;
    int formula = 1;
    if (sqlite3_open_v2(path.Text(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select tasPk from tblTask order by tasPk", -1, &st, nullptr);
        // A failed prepare leaves st null, so the loop is skipped and finalizing it does nothing.
        while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
            tasks.push_back(sqlite3_column_int(st, 0));
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "select comFormulaID from tblCompetition", -1, &st, nullptr);
        if (st != nullptr && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) > 0) {
            formula = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    for (int task : tasks) {
        Calcul_formula(path.Text(), formula, task);
    }
}

}  // namespace

bool RegisterShot(const char* name, TShotFunction shot) {
    // A second shot registered under the same name replaces the first.
    Shots()[name] = std::move(shot);
    return true;
}

// Keeps the event loop turning for ms milliseconds, up to 20 ms per call, so pending paints and
// timers run.
void SettleEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool SaveShot(const TShotContext& context, QWidget* widget, const QString& name) {
    if (!widget->isVisible()) {
        widget->show();
    }
    // Shows the widget if needed and lets it lay out and paint before grab renders it; the path
    // goes to stdout only when the PNG was written.
    SettleEvents(300);
    QString path = QDir(context.out_dir).filePath(name + ".png");
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "ventalo-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

int main(int argc, char** argv) {
    // Must be set before the QApplication is created.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Exit code 2 means a usage error; 1 means at least one shot failed.
    if (argc < 2) {
        std::fprintf(stderr, "Usage: ventalo-screenshots OUT_DIR [NAME...]\n");
        return 2;
    }
    QString out_dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out_dir);
    TModuleScope module;
    int failures = 0;
    for (auto& [name, shoot] : Shots()) {
        // With no names given every shot is wanted; otherwise the name must equal one of the
        // arguments after OUT_DIR.
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) {
            wanted = wanted || name == argv[i];
        }
        if (!wanted) {
            continue;
        }
        // Every shot gets its own scored demo competition, so no shot sees
        // what another one changed.
        TShotContext context{QDir(out_dir).filePath(QString::fromStdString(name) + ".mdb"),
                             out_dir};
        // Any exception from writing the demo, scoring it or taking the shot counts as one
        // failure, and the run goes on with the next shot.
        try {
            DString path = ToDString(context.competition);
            WriteDemoCompetition(path.Text(), TDemoOptions{});
            ScoreEveryTask(path);
            shoot(context);
        } catch (...) {
            std::fprintf(stderr, "ventalo-screenshots: shot %s failed\n", name.c_str());
            ++failures;
        }
        // The competition file is removed whether the shot passed or failed.
        QFile::remove(context.competition);
    }
    return failures == 0 ? 0 : 1;
}
