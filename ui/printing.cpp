/*
 * Runs each print job on the application object's thread: directly when already there, otherwise
 * through a blocking queued call that fills a local flag. Printers come from a replaceable source
 * kept in a function-local static. A namespace-scope initialiser registers the printer at load
 * time.
 */
#include "ui/printing.h"

#include <QCoreApplication>
#include <QPrinterInfo>
#include <QThread>

#include "base/message.h"
#include "base/paths.h"
#include "reports/pagewriter.h"
#include "ui/pagerender.h"
#include "ui/qtext.h"

namespace {

std::unique_ptr<QPrinter> DefaultPrinter() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

TPrinterSource& PrinterSource() {
    static TPrinterSource source = DefaultPrinter;
    return source;
}

bool PrintOnGuiThread(const DString& path) {
    std::unique_ptr<QPrinter> printer = PrinterSource()();
    if (printer == nullptr) {
        ReportNoPrinter(path);
        return false;
    }
    PrepareReportPrinter(*printer);
    QString error;
    if (PrintPageOn(ToQString(ToPosixPath(path)), *printer, error)) return true;
    ShowMessage(ToDString(error), kCaption);
    return false;
}

// The comma expression exists only to run InstallReportPrinter during static initialisation.
const bool g_installed = (InstallReportPrinter(), true);

}  // namespace

bool PrintReportPage(const DString& path) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        ReportNoPrinter(path);
        return false;
    }
    // Calling directly here is required, because a blocking queued call to the caller's own thread
    // would deadlock.
    if (QThread::currentThread() == application->thread()) return PrintOnGuiThread(path);
    bool printed = false;
    QMetaObject::invokeMethod(
        application, [&] { printed = PrintOnGuiThread(path); }, Qt::BlockingQueuedConnection);
    return printed;
}

void InstallReportPrinter() { SetReportPrinter(&PrintReportPage); }

void SetPrinterSource(TPrinterSource source) {
    PrinterSource() = source ? std::move(source) : TPrinterSource(DefaultPrinter);
}
