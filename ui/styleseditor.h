// The styles editor: changes the fonts, sizes and colours of the report
// stylesheet on a working copy of the style settings, watching the effect on
// a sample report page.
//
// Opened from the preview window's "Edit style". Its files live in the
// process's working directory: the sample page "HTMLTemp.html" (written on
// open), the working stylesheet "Preview.css" (written on open and on every
// change)
// and, on OK, "estils.css" (a copy of "Preview.css"). OK makes the working
// settings the current ones and writes the stylesheet beside the page the
// preview window shows, which then reloads; Cancel (also Escape and the
// frame) throws the working settings away. Both delete the sample page and
// "Preview.css".
//
// "Change format" on a font component opens the font dialog at that
// component's font, then a colour dialog titled "Text colour of" and the
// component; on "Background" a colour dialog titled "Background colour".
//
// Thread rules: main thread only.
#pragma once

#include <QColor>
#include <QDialog>

#include "base/dstring.h"

class QColorDialog;
class QComboBox;
class QFontDialog;
class QFrame;
class QLineEdit;
class QPushButton;
class QWebEngineView;

class TForm_Edit_Styles : public QDialog {
    Q_OBJECT

public:
    explicit TForm_Edit_Styles(QWidget* owner);

    // Copies the current style settings into the working ones, writes and
    // loads the sample page and shows the editor modally. When the sample
    // page cannot be written, says so and returns QDialog::Rejected without
    // showing the editor.
    int Open();

    // The sample page: the report pages' classes, linking "Preview.css".
    static DString SamplePage();

    QWebEngineView* CppWebBrowser_Preview;
    QComboBox* ComboBox_Component;
    QLineEdit* Edit_Font;
    QLineEdit* Edit_Size;
    QLineEdit* Edit_Style;
    QFrame* Shape1;
    QPushButton* Button_Change;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QColorDialog* ColorDialog1;
    QFontDialog* FontDialog1;

public slots:
    // Escape and the frame cancel.
    void reject() override;

private:
    void ComboBox_ComponentChange();
    void Button_ChangeClick();
    void ButtonOkClick();
    void ButtonCancelClick();
    void RebuildPreviewStylesheet(int component);
    void LoadSample();
    void ShowSwatch(QColor colour);

    // The text colour of the fonts chosen here; the font dialog has none, so
    // the colour dialog asks for it after each font.
    QColor font_colour_ = Qt::black;
};
