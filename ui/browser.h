// The preview window: shows a written report page, prints it, saves a copy.
//
// Created on the first preview of the module's life and reused for every
// later one; it has no owner and lives until the module unloads (or the
// application quits).
//
//   TForm_browser* w = PreviewWindow(dir, page);   // created on first use
//   w->Navigate(page);
//   w->exec();                                     // modal until Exit or the frame
//
// The view shows a page only once it has loaded it: until then a line says
// that the report is loading, so an earlier page (of another report, or of
// another competition) is never on screen as if it were the new one.
//
// Menu "Tools": "Print" (a hint, then the print dialog; prints the page of
// the last Navigate, landscape unless changed there), "Save" (copies that
// page and the stylesheet to a chosen "*.html"), "Exit" (closes the window and deletes
// the window's report file and the "estils.css" of its report folder).
// Closing by the window frame or Escape deletes nothing. Menu "Format" with
// "Edit style" (the styles editor) stays hidden.
//
// Thread rules: main thread only.
#pragma once

#include <QDialog>

#include "base/dstring.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QStackedLayout;
class QWebEngineView;
class TForm_Edit_Styles;

class TForm_browser : public QDialog {
    Q_OBJECT

public:
    // report_dir: the report folder (may end in a separator); report_file:
    // the page of the first preview. Both stay the window's for its life.
    // Resets the current style settings to their defaults.
    TForm_browser(const DString& report_dir, const DString& report_file);
    ~TForm_browser() override;

    // Makes the view load the local page file, showing it once loaded; the
    // file is the one Save copies and Print prints (also before it has
    // loaded) until the next Navigate or Clear.
    void Navigate(const DString& file);
    // Shows no page: a new report is being made.
    void Clear();
    // The view is in front with the page of the last Navigate loaded.
    bool PageShown() const;
    // Reloads the shown page, fetching its stylesheet again.
    void Reload();
    // The competition file the pages come from: Save and printing to a file
    // never write over it (nor into anything but a regular file) and say so.
    void SetCompetitionFile(const DString& path) { competition_file_ = path; }

    const DString& ReportDirectory() const { return report_dir_; }
    const DString& ReportFile() const { return report_file_; }
    // The page of the last Navigate.
    const DString& ShownFile() const { return shown_file_; }
    // The last path Save wrote the page to; empty before the first Save.
    const DString& SaveTarget() const { return save_target_; }

    // Save's naming rule: every ".html" is taken out of the file name (the
    // folders keep theirs) and ".html" is appended.
    static DString SaveFileName(const DString& chosen);

    QWebEngineView* CppWebBrowser1;
    // In the view's place while its page loads.
    QLabel* LabelLoading;
    QMenu* Tools1;
    QAction* Print1;
    QAction* Save1;
    QAction* EXIT1;
    QMenu* Format1;
    QAction* Editstyle1;
    QFileDialog* SaveDialogFiltres;
    // The styles editor of the last "Edit style"; null before the first.
    TForm_Edit_Styles* StylesEditor() const { return styles_editor_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Print1Click();
    void Save1Click();
    void EXIT1Click();
    void Editstyle1Click();

    DString report_dir_;
    DString report_file_;
    DString shown_file_;
    QStackedLayout* pages_ = nullptr;
    DString save_target_;
    DString competition_file_;
    TForm_Edit_Styles* styles_editor_ = nullptr;
};

// The module-wide preview window; created with the report directory (a path
// ending in a separator) and report file on first use, returned as it is
// afterwards. Null never.
TForm_browser* PreviewWindow(const DString& report_dir, const DString& report_file);
// The window if it was created, else null.
TForm_browser* ExistingPreviewWindow();
// Destroys the window; for module unload and tests.
void DestroyPreviewWindow();
