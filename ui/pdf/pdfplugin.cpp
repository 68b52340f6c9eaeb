// libventalo_pdf.so: the PDF renderer of report pages as a plugin, so that
// the command-line tool loads Qt WebEngine only when a PDF is asked for
// (reports/pdfexport.h loads it).
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/pagerender.h"

namespace {

// The application the plugin makes when its process has none: offscreen,
// so that no display is needed. It stays until the process exits, because
// Qt WebEngine starts only once in a process, and is never deleted: at exit
// the main thread's thread-local data is gone before atexit handlers run,
// and deleting it then crashes in Qt's teardown once WebEngine has made a
// GL context (seen after a few pages).
QApplication* g_application = nullptr;

// The tool's stderr is for its user: Qt's and Chromium's start-up notes
// about graphics and paths stay out of it; errors still show.
void KeepErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        // No GPU offscreen; Chromium's sandbox refuses to run for root.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", geteuid() == 0
                                                  ? "--disable-gpu --log-level=3 --no-sandbox"
                                                  : "--disable-gpu --log-level=3");
    }
    qInstallMessageHandler(KeepErrorsOnly);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "ventalo";
    static char* argv[] = {name, nullptr};
    g_application = new QApplication(argc, argv);
}

}  // namespace

// Writes the HTML page html_file as a PDF to pdf_file (see RenderPagePdf in
// reports/pdfexport.h). Returns 1 on success; 0 with a NUL-terminated
// message in message (at most message_size bytes) on failure.
extern "C" __attribute__((visibility("default"))) int ventalo_write_pdf(const char* html_file,
                                                                        const char* pdf_file,
                                                                        char* message,
                                                                        size_t message_size) {
    EnsureApplication();
    QString error;
    if (RenderPagePdf(QString::fromUtf8(html_file), QString::fromUtf8(pdf_file), error)) return 1;
    std::snprintf(message, message_size, "%s", error.toUtf8().constData());
    return 0;
}
