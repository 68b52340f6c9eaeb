// PDF copies of report pages.
//
// The renderer is Qt WebEngine, which the module's core and the command-line
// tool do not link: it lives in the plugin "libventalo_pdf.so" beside the
// program (or beside the module), loaded on the first call only, so that
// nothing that writes no PDF loads Qt.
//
//   DString message("");
//   if (!WritePagePdf("out/Task1.htm", "out/Task1.pdf", message)) complain(message);
//
// Thread rules: call from the process's main thread only; the plugin runs
// Qt there (on Qt's offscreen platform when the process has no Qt
// application of its own, so no display is needed).
#pragma once

#include "base/dstring.h"

// Writes the local HTML page html_file as a PDF to pdf_file, creating or
// replacing it: A4 landscape, each of the page's own page breaks starting a
// new sheet, the stylesheet beside the page applied, the text kept as text.
// Returns false with a message (for the user) when the plugin cannot be
// loaded, the page cannot be read or the PDF cannot be written.
bool WritePagePdf(const DString& html_file, const DString& pdf_file, DString& message);

// Whether this process has loaded the renderer. Qt WebEngine cannot be shut
// down once started in a process without its own application: its browser
// threads keep running while the process's exit handlers destroy what they
// use (a crash at exit, now and then). A program that loaded it ends with
// EndProcess instead of returning from main.
bool PdfRendererLoaded();

// Ends the process with code at once: flushes every output stream and runs
// no exit handlers, so the renderer's threads stop with the process instead
// of racing its teardown. Every file the program wrote is complete by then
// (outputs are renamed into place whole).
[[noreturn]] void EndProcess(int code);
