// Renders a report page with Qt WebEngine, onto a printer or into a PDF.
//
// Both outputs lay the page out the same way: landscape unless the printer
// was set otherwise, the page's own page breaks ("p.page" blocks) starting
// new sheets, the stylesheet beside the page applied. Printing and the PDF
// export share this renderer, so what the printer gets is what the PDF shows.
//
// Both calls load the page into a hidden view of their own and wait for it
// (and for the output) in a local event loop, so they return with the work
// done. They need a QApplication; any platform does, offscreen included.
//
// Thread rules: GUI thread only.
#pragma once

#include <QPageLayout>
#include <QString>

class QPrinter;

// The layout of a PDF export: A4 landscape with 10 mm margins.
QPageLayout ReportPdfLayout();

// Sets a printer up for report pages: landscape, 300 dots per inch (the
// renderer sends pages as pictures; more only makes them slower).
void PrepareReportPrinter(QPrinter& printer);

// Prints the local HTML file html_file on printer with the printer's page
// layout. False with a message in error when the page cannot be loaded or
// the printer fails.
bool PrintPageOn(const QString& html_file, QPrinter& printer, QString& error);

// Writes the local HTML file html_file as a PDF to pdf_file with the given
// layout (the PDF keeps the text, so it can be searched and copied). False
// with a message in error when the page cannot be loaded or the PDF not
// written.
bool RenderPagePdf(const QString& html_file, const QString& pdf_file, QString& error,
                   const QPageLayout& layout = ReportPdfLayout());
