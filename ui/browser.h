// The preview window: shows a written report page, prints it, saves a copy.
//
// Created on the first preview of the module's life and reused for every
// later one; it has no owner and lives until the module unloads.
//
//   TForm_browser* w = PreviewWindow(dir, page);   // created on first use
//   w->Navigate(page);
//   w->exec();                                     // modal until Exit or the frame
//
// Thread rules: main thread only.
#pragma once

#include <QDialog>

#include "base/dstring.h"

class QWebEngineView;

class TForm_browser;

// The module-wide preview window; created with the report directory (a path
// ending in a separator) and report file on first use, returned as it is
// afterwards. Null never.
TForm_browser* PreviewWindow(const DString& report_dir, const DString& report_file);
// The window if it was created, else null.
TForm_browser* ExistingPreviewWindow();
// Destroys the window; for module unload and tests.
void DestroyPreviewWindow();
