// The module's report printer: prints a written report page on the default
// printer, rendered by Qt WebEngine (ui/pagerender.h), landscape.
//
// The report builders in print mode hand their page to PrintReportFile
// (reports/pagewriter.h) on the report worker; the printer installed here
// takes it to the GUI thread, which renders and prints it while the worker
// waits. So the GUI thread must keep processing events while a print-mode
// job runs (the wait window does). Without any printer the user is told
// "No printer is available. The report was written to " and the path.
//
// The printer installs itself when the module's user interface is loaded
// (a static initialiser of this file); InstallReportPrinter does it again
// after a test replaced it.
//
// Thread rules: PrintReportPage may be called from any thread once a
// QApplication exists; SetPrinterSource from the GUI thread only.
#pragma once

#include <QPrinter>
#include <functional>
#include <memory>

#include "base/dstring.h"

// Prints the page at path on the printer of the printer source; false when
// there is no printer or printing failed (the user has been told).
bool PrintReportPage(const DString& path);

// Registers PrintReportPage as the module's report printer.
void InstallReportPrinter();

// Where PrintReportPage prints: by default the system's default printer
// (null when there is none). Tests give a printer that writes a PDF file.
using TPrinterSource = std::function<std::unique_ptr<QPrinter>()>;
void SetPrinterSource(TPrinterSource source);
