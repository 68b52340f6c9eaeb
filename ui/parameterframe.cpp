/*
 * Builds the formula parameter dialogs and the handle through which a formula object holds one.
 * The factory picks a dialog class by the formula's identifier and the dialog kind. It then places
 * the dialog inside a given parent as a plain widget, or over the owner as a dialog window, and
 * wraps it in a handle. A dialog's Fill goes through CompetitionRecord or TaskRecord, which load
 * the formula's stored parameters or its defaults and switch the save button to match. The handle
 * reaches the dialog through a guarded pointer, so once a parent has destroyed the dialog, its
 * calls do nothing, except Save, which throws.
 */
#include "ui/parameterframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "base/exception.h"
#include "base/message.h"
#include "db/database.h"
#include "scoring/dataformula.h"
#include "scoring/parameterdialog.h"
#include "ui/gapparameters.h"
#include "ui/pwcparameters.h"
#include "ui/windowplace.h"

TParameterFrame::TParameterFrame(TDataFormula& formula, int formula_id)
    : QDialog(nullptr), formula_(formula), formula_id_(formula_id) {
    KeepWindowPlace(this);
}

const TFormParams& TParameterFrame::CompetitionRecord(bool read_stored, TBasedatos_RACE& db,
                                                      int formula_id) {
    // Set before the read, so the button follows read_stored even when the read throws.
    AllowSaving(read_stored);
    if (read_stored) {
        formula_.ReadCompetitionParameters(db, formula_id);
    } else {
        formula_.SetDefaults();
    }
    return formula_.Record();
}

const TFormParams& TParameterFrame::TaskRecord(bool read_stored, TBasedatos_RACE& db,
                                               int formula_id, int task_key,
                                               const DString& task_type) {
    AllowSaving(read_stored);
    if (read_stored) {
        formula_.ReadTaskParameters(db, formula_id, task_key, task_type);
    } else {
        formula_.SetTaskDefaults(task_type);
    }
    return formula_.Record();
}

void TParameterFrame::AllowSaving(bool file_open) {
    // A dialog that never called SetSaveButton has no button to switch.
    if (save_button_ == nullptr) return;
    save_button_->setEnabled(file_open);
    save_button_->setToolTip(file_open ? QString()
                                       : QStringLiteral("The competition file does not exist "
                                                        "yet: Finish in the wizard stores these "
                                                        "parameters."));
}

void TParameterFrame::SaveFromButton() {
    // Every exception, including a failed query in Save, ends here as a message box instead of
    // leaving the button's slot into the event loop.
    try {
        Save(formula_id_, ModuleDatabase());
    } catch (...) {
        DString text;
        CurrentExceptionText(text);
        ShowMessage(text, ":(");
    }
}

// textEdited, clicked and activated are emitted for the user's own changes and not for setText,
// setChecked or setCurrentIndex, which is why filling the controls never sets the flag.
void TParameterFrame::WatchEdits(QLineEdit* edit) {
    connect(edit, &QLineEdit::textEdited, this, [this] { MarkEdited(); });
}

void TParameterFrame::WatchEdits(QCheckBox* box) {
    connect(box, &QCheckBox::clicked, this, [this] { MarkEdited(); });
}

void TParameterFrame::WatchEdits(QComboBox* box) {
    connect(box, &QComboBox::activated, this, [this] { MarkEdited(); });
}

QLabel* Memo(QWidget* parent, const char* name, const QString& text) {
    QLabel* memo = new QLabel(text, parent);
    memo->setObjectName(name);
    memo->setWordWrap(true);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return memo;
}

QLabel* Heading(QWidget* parent, const QString& text, const char* name) {
    QLabel* heading = new QLabel(text, parent);
    if (name != nullptr) heading->setObjectName(name);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setWordWrap(true);
    return heading;
}

QLineEdit* LimitedEdit(QWidget* parent, const char* name, int length) {
    QLineEdit* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(length);
    return edit;
}

QString FlagText(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// With 'g' and 15 digits, 0.1 comes out as "0.1" rather than a long binary tail, and 10.0 as "10";
// QString::number ignores the locale, so the separator is always a point.
QString RealText(double value) { return QString::number(value, 'g', 15); }

namespace {

// The formula's hold on a dialog window. The window may be destroyed before
// the handle (by a parent it was placed in); the handle then destroys
// nothing. Windows outliving the application are left to the system.
class TParameterDialogHandle : public TParameterDialog {
public:
    explicit TParameterDialogHandle(TParameterFrame* frame) : frame_(frame) {}
    ~TParameterDialogHandle() override {
        // Deleting a widget needs the application; once it is gone, the window is left alone.
        if (frame_ != nullptr && QCoreApplication::instance() != nullptr) delete frame_.data();
    }

    void Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int task_key,
              const DString& task_type) override {
        if (frame_ != nullptr) frame_->Fill(read_stored, db, formula_id, task_key, task_type);
    }
    void Save(int formula_id, TBasedatos_RACE& db) override {
        // Throwing keeps a caller from believing the parameters were stored.
        if (frame_ == nullptr) throw Exception("The parameter dialog no longer exists");
        frame_->Save(formula_id, db);
    }
    // A destroyed dialog counts as unedited.
    bool Edited() const override { return frame_ != nullptr && frame_->Edited(); }
    void Show() override {
        if (frame_ == nullptr) return;
        // The wizard that opens it is modal: a window of its own must be
        // modal too to take input. It does not wait.
        if (frame_->isWindow()) frame_->setWindowModality(Qt::ApplicationModal);
        frame_->show();
        frame_->raise();
        frame_->activateWindow();
    }
    Forms::TForm* Form() const override { return frame_.data(); }

private:
    QPointer<TParameterFrame> frame_;
};

// Only identifiers 1, 2 and 5 have dialogs; any other gives null, and Create then returns no
// handle.
TParameterFrame* NewFrame(TDataFormula& formula, TParameterDialogKind kind) {
    bool task = kind == TParameterDialogKind::kTask;
    switch (formula.Identifier()) {
        case 1:
            if (task) return new TGAPFrameTaskParameters(formula);
            return new TGAPFrameCompetitionParameters(formula);
        case 2:
            if (task) return new TPWCFrameTaskParameters(formula);
            return new TPWCFrameCompetitionParameters(formula);
        case 5:
            if (task) return new TFAEFrameTaskParameters(formula);
            return new TFAEFrameCompetitionParameters(formula);
        default:
            return nullptr;
    }
}

class TQtParameterDialogFactory : public TParameterDialogFactory {
public:
    std::unique_ptr<TParameterDialog> Create(TDataFormula& formula, TParameterDialogKind kind,
                                             Forms::TForm* owner, Forms::TForm* parent) override {
        TParameterFrame* frame = NewFrame(formula, kind);
        if (frame == nullptr) return nullptr;
        // A parent takes precedence over an owner. Under a parent the frame becomes a child
        // widget, not a window, so Show does not make it modal. With neither, it stays a top-level
        // window without a parent.
        if (parent != nullptr) {
            frame->setParent(parent, Qt::Widget);
        } else if (owner != nullptr) {
            frame->setParent(owner, Qt::Dialog);
        }
        // From here on the handle owns the frame unless a parent destroys it first.
        return std::make_unique<TParameterDialogHandle>(frame);
    }
};

TQtParameterDialogFactory g_factory;

}  // namespace

// Installing again only sets the same factory pointer once more.
void InstallParameterDialogs() { SetParameterDialogFactory(&g_factory); }
