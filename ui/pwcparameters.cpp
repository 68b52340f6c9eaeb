/*
 * Builds the competition and task parameter frames of two formulas from one table of texts per
 * formula; the four named subclasses only choose kPwcTexts or kFaeTexts. Fill copies a record from
 * CompetitionRecord or TaskRecord into the controls, and Save joins the control values into a
 * semicolon-terminated text handed to the TParameterFrame storage helpers. The task frame keeps
 * the task key from Fill for Save, so Fill must run first for Save to address the right task. OK
 * and Cancel only hide the frame; only the save button stores anything.
 */
#include "ui/pwcparameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "scoring/dataformula.h"
#include "scoring/parametres.h"
#include "ui/qtext.h"
#include "ui/windowplace.h"

// Defined outside the anonymous namespace because the header declares it for the frame
// constructors' parameters.
struct TPwcDialogTexts {
    // Identifier handed to TParameterFrame: 2 for the PWC table and 5 for FAE.
    int formula_id;
    const char* object_name;
    const char* caption;
    const char* heading;
    const char* minimum_distance;
    const char* ranking;
    const char* version_heading;
    const char* version_label;
    const char* save;
    // Read only by the competition frame; the task frame always passes false to AddButtons.
    bool has_cancel;
    // Fields from here on are used only by the task frame.
    const char* task_object_name;
    const char* task_caption;
    const char* task_distance;
    const char* task_speed;
    const char* task_reference;
};

namespace {

const TPwcDialogTexts kPwcTexts = {
    2,
    "PWCFrameCompetitionParameters",
    "PWC Competition parameters",
    "PWC Formula Configuration",
    "Minimum Distance (Km.)",
    "Pilots with equal score will be placed by rank sum of all tasks",
    "Version",
    "Version of PWC Formula",
    "Save",
    true,
    "PWCFrameTaskParameters",
    "PWC Task Parameters",
    "Distance Score",
    "Speed Score",
    "Reference distance (Km.)",
};

// Spanish texts and no Cancel button; otherwise built by the same code as kPwcTexts.
const TPwcDialogTexts kFaeTexts = {
    5,
    "FAEFrameCompetitionParameters",
    "FAE Competition parameters",
    "Configuración Fórmula FAE",
    "Distancia mínima (Km.)",
    "Los pilotos con la misma puntuación se clasifican por la suma de sus puestos en todas las "
    "mangas",
    "Versión",
    "Version de la fórmula FAE ",
    "guardar",
    false,
    "FAEFrameTaskParameters",
    "FAE Task Parameters",
    "Puntos por distancia",
    "Puntos por velocidad",
    "Distancia de referencia (Km.)",
};

// The tables hold UTF-8 literals with accented letters, so they must be decoded as UTF-8.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The save and OK buttons (and Cancel when the dialog has one), at the
// bottom right; returns the save button.
QPushButton* AddButtons(TParameterFrame* frame, QVBoxLayout* layout, const TPwcDialogTexts& texts,
                        bool with_cancel, const std::function<void()>& save_action) {
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(Utf8(texts.save), frame);
    save->setObjectName("Button2");
    auto* ok = new QPushButton("OK", frame);
    ok->setObjectName("Button1");
    // Enter in a field presses OK, which only hides the frame and does not save.
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(ok);
    // Connected with frame as context, so the lambda is dropped when the frame is destroyed.
    QObject::connect(save, &QPushButton::clicked, frame, save_action);
    QObject::connect(ok, &QPushButton::clicked, frame, &QWidget::hide);
    if (with_cancel) {
        auto* cancel = new QPushButton("Cancel", frame);
        cancel->setObjectName("ButtonCancel");
        buttons->addWidget(cancel);
        QObject::connect(cancel, &QPushButton::clicked, frame, &QWidget::hide);
    }
    layout->addLayout(buttons);
    return save;
}

}  // namespace

TPwcCompetitionFrame::TPwcCompetitionFrame(TDataFormula& formula, const TPwcDialogTexts& texts)
    : TParameterFrame(formula, texts.formula_id) {
    setObjectName(texts.object_name);
    setWindowTitle(Utf8(texts.caption));
    FixWindowSize(this, 403, 296);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading(this, Utf8(texts.heading), "Memo_01"));
    auto* distance_row = new QHBoxLayout;
    distance_row->addWidget(Memo(this, "Memo_03", Utf8(texts.minimum_distance)), 1);
    minimum_distance_ = LimitedEdit(this, "Ed_distanciamin", 4);
    minimum_distance_->setFixedWidth(60);
    WatchEdits(minimum_distance_);
    distance_row->addWidget(minimum_distance_);
    layout->addLayout(distance_row);

    auto* ranking_row = new QHBoxLayout;
    ranking_ = new QCheckBox(this);
    ranking_->setObjectName("Checkorden");
    WatchEdits(ranking_);
    ranking_row->addWidget(ranking_, 0, Qt::AlignTop);
    ranking_row->addWidget(Memo(this, "Memo_05", Utf8(texts.ranking)), 1);
    layout->addLayout(ranking_row);

    layout->addWidget(Heading(this, Utf8(texts.version_heading), "Memo_06"));
    auto* version_row = new QHBoxLayout;
    version_row->addWidget(Memo(this, "Memo_07", Utf8(texts.version_label)), 1);
    // A label, not an edit: Save stores back whatever text Fill last put here.
    version_ = Memo(this, "Memo_08", QString());
    version_->setFrameShape(QFrame::StyledPanel);
    version_->setFixedWidth(60);
    version_row->addWidget(version_);
    layout->addLayout(version_row);
    layout->addStretch(1);
    SetSaveButton(AddButtons(this, layout, texts, texts.has_cancel, [this] { SaveFromButton(); }));
}

void TPwcCompetitionFrame::Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int,
                                const DString&) {
    const TFormParams& p = CompetitionRecord(read_stored, db, formula_id);
    minimum_distance_->setText(RealText(p.MinDistance));
    // Any nonzero flag checks the box; FlagText writes it back on Save.
    ranking_->setChecked(p.CompetitionFlag != 0);
    version_->setText(QString::number(p.FormulaParam3));
}

void TPwcCompetitionFrame::Save(int formula_id, TBasedatos_RACE& db) {
    DString text;
    // Each field, the last included, ends with a semicolon, so a distance typed as 5 starts the
    // text as "5;".
    text << ParameterField(ToDString(minimum_distance_->text()), "0") << ";";
    AppendQString(text, FlagText(ranking_)) << ";";
    text << ParameterField(ToDString(version_->text()), "2000") << ";";
    SaveCompetitionParameterText(db, formula_id, text);
}

TPwcTaskFrame::TPwcTaskFrame(TDataFormula& formula, const TPwcDialogTexts& texts)
    : TParameterFrame(formula, texts.formula_id) {
    setObjectName(texts.task_object_name);
    setWindowTitle(Utf8(texts.task_caption));

    auto* layout = new QVBoxLayout(this);
    distance_ = new QCheckBox(Utf8(texts.task_distance), this);
    distance_->setObjectName("Checkpuntsdist");
    speed_ = new QCheckBox(Utf8(texts.task_speed), this);
    speed_->setObjectName("Checkpuntveloz");
    // Both boxes are watched for edits and stacked in this order, distance above speed.
    for (QCheckBox* box : {distance_, speed_}) {
        WatchEdits(box);
        layout->addWidget(box);
    }
    auto* reference_row = new QHBoxLayout;
    reference_row->addWidget(new QLabel(Utf8(texts.task_reference), this), 1);
    reference_ = LimitedEdit(this, "Ed_task", 4);
    reference_->setFixedWidth(60);
    WatchEdits(reference_);
    reference_row->addWidget(reference_);
    layout->addLayout(reference_row);
    layout->addStretch(1);
    // The task frame never gets Cancel, whatever has_cancel says.
    SetSaveButton(AddButtons(this, layout, texts, false, [this] { SaveFromButton(); }));
}

void TPwcTaskFrame::Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int task_key,
                         const DString& task_type) {
    // Kept for Save, which receives no task key of its own.
    task_key_ = task_key;
    const TFormParams& p = TaskRecord(read_stored, db, formula_id, task_key, task_type);
    distance_->setChecked(p.UseDistance != 0);
    speed_->setChecked(p.UseSpeed != 0);
    // TaskOption is what the reference distance edit shows and what Save writes back as the third
    // field.
    reference_->setText(QString::number(p.TaskOption));
}

void TPwcTaskFrame::Save(int formula_id, TBasedatos_RACE& db) {
    DString text;
    AppendQString(text, FlagText(distance_)) << ";";
    AppendQString(text, FlagText(speed_)) << ";";
    // The text has the same shape as the competition one: three fields, each closed by a
    // semicolon.
    text << ParameterField(ToDString(reference_->text()), "30") << ";";
    SaveTaskParameterText(db, formula_id, task_key_, text);
}

// Each of the four subclasses differs only in the table it passes.
TPWCFrameCompetitionParameters::TPWCFrameCompetitionParameters(TDataFormula& formula)
    : TPwcCompetitionFrame(formula, kPwcTexts) {}

TFAEFrameCompetitionParameters::TFAEFrameCompetitionParameters(TDataFormula& formula)
    : TPwcCompetitionFrame(formula, kFaeTexts) {}

TPWCFrameTaskParameters::TPWCFrameTaskParameters(TDataFormula& formula)
    : TPwcTaskFrame(formula, kPwcTexts) {}

TFAEFrameTaskParameters::TFAEFrameTaskParameters(TDataFormula& formula)
    : TPwcTaskFrame(formula, kFaeTexts) {}
