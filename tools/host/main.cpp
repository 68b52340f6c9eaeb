// ventalo-host [FILE]: the stand-in for the flight-analysis program. Loads
// libventalo.so from its own folder, hands the module its folder and main
// window, and opens FILE when given.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "tools/host/hostwindow.h"
#include "tools/host/modulebinding.h"

namespace {

int Refuse(const QString& text) {
    std::fprintf(stderr, "ventalo-host: %s\n", qPrintable(text));
    QMessageBox::critical(nullptr, "Ventalo Host", text);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The module's preview runs Qt WebEngine, which needs this before the
    // application exists.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QString folder = QCoreApplication::applicationDirPath();
    QString library = folder + "/libventalo.so";

    TModuleBinding module;
    if (!module.Load(library.toStdString())) {
        return Refuse("cannot load the module " + library + ": " +
                      QString::fromStdString(module.Error()));
    }
    if (module.Init_Competition == nullptr) {
        return Refuse("the module " + library +
                      " has no Init_Competition entry point: it cannot be used");
    }
    // Declared after the module: the window goes before the module unloads.
    THostWindow window(module);
    QByteArray home = (folder + "/").toUtf8();
    module.Init_Competition(home.constData(), &window);
    window.show();
    if (argc > 1) window.OpenCompetition(QString::fromLocal8Bit(argv[1]));
    return app.exec();
}
