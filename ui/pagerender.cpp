#include "ui/pagerender.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <string>

#include "base/wholefile.h"

namespace {

// Long enough for a page of several hundred pilots on a slow machine; a page
// that takes longer is taken as lost rather than waited for without end.
constexpr int kRenderTimeoutMs = 120000;

// Runs a local event loop until `start` has called its `done` argument, or
// the timeout passes. Returns false on a timeout.
bool WaitFor(const std::function<void(std::function<void()> done)>& start) {
    QEventLoop loop;
    bool finished = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished) {
        timeout.start(kRenderTimeoutMs);
        loop.exec();
    }
    return finished;
}

// Loads html_file into view and waits until it has been laid out.
bool LoadPage(QWebEngineView& view, const QString& html_file, QString& error) {
    QFileInfo info(html_file);
    if (!info.isFile()) {
        error = QStringLiteral("No such page: ") + html_file;
        return false;
    }
    bool loaded = false;
    QMetaObject::Connection connection;
    bool finished = WaitFor([&](std::function<void()> done) {
        connection = QObject::connect(&view, &QWebEngineView::loadFinished, [&, done](bool ok) {
            loaded = ok;
            done();
        });
        view.load(QUrl::fromLocalFile(info.absoluteFilePath()));
    });
    QObject::disconnect(connection);
    if (!finished || !loaded) {
        error = QStringLiteral("The page could not be loaded: ") + html_file;
        return false;
    }
    return true;
}

}  // namespace

QPageLayout ReportPdfLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

void PrepareReportPrinter(QPrinter& printer) {
    printer.setResolution(300);
    printer.setPageOrientation(QPageLayout::Landscape);
}

bool PrintPageOn(const QString& html_file, QPrinter& printer, QString& error) {
    QWebEngineView view;
    if (!LoadPage(view, html_file, error)) return false;
    bool printed = false;
    QMetaObject::Connection connection;
    bool finished = WaitFor([&](std::function<void()> done) {
        connection = QObject::connect(&view, &QWebEngineView::printFinished, [&, done](bool ok) {
            printed = ok;
            done();
        });
        view.print(&printer);
    });
    QObject::disconnect(connection);
    if (!finished || !printed) {
        error = QStringLiteral("The page could not be printed: ") + html_file;
        return false;
    }
    return true;
}

bool RenderPagePdf(const QString& html_file, const QString& pdf_file, QString& error,
                   const QPageLayout& layout) {
    QWebEngineView view;
    if (!LoadPage(view, html_file, error)) return false;
    QByteArray pdf;
    bool finished = WaitFor([&](std::function<void()> done) {
        view.page()->printToPdf(
            [&pdf, done](const QByteArray& result) {
                pdf = result;
                done();
            },
            layout);
    });
    if (!finished || pdf.isEmpty()) {
        error = QStringLiteral("The page could not be rendered: ") + html_file;
        return false;
    }
    // Written here rather than by the engine, whole or not at all: a failed
    // write leaves an earlier PDF as it was, and a FIFO or a device is never
    // written to.
    std::string reason;
    if (!WriteWholeFile(pdf_file.toStdString(), pdf.constData(), static_cast<size_t>(pdf.size()),
                        reason)) {
        error = QStringLiteral("No se pudo escribir en ") + pdf_file + QStringLiteral(" (") +
                QString::fromStdString(reason) + QStringLiteral(")");
        return false;
    }
    return true;
}
