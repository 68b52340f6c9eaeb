/*
 * Builds the two GAP formula parameter frames: one for a competition's settings and one for a
 * task's score parts, each a TParameterFrame over the shared TDataFormula. Fill copies a stored
 * record from CompetitionRecord or TaskRecord into the controls. Save turns the controls back into
 * one semicolon-separated text and hands it to SaveCompetitionParameterText or
 * SaveTaskParameterText. Every control is passed to WatchEdits as it is built. The task frame's
 * Save uses the task key that its last Fill kept, so Fill must run before Save.
 */
#include "ui/gapparameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "scoring/dataformula.h"
#include "scoring/parametres.h"
#include "ui/qtext.h"
#include "ui/windowplace.h"

namespace {

// A check box with its explanation beside it.
QHBoxLayout* ExplainedCheck(QCheckBox* box, QLabel* text) {
    // The box stays at the top of its row while the explanation takes all the stretch, so a memo
    // that wraps onto several lines grows downward beside a box that does not move.
    auto* row = new QHBoxLayout;
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return row;
}

}  // namespace

TGAPFrameCompetitionParameters::TGAPFrameCompetitionParameters(TDataFormula& formula)
    : TParameterFrame(formula, 1) {
    setObjectName("GAPFrameCompetitionParameters");
    setWindowTitle("GAP Competition parameters");
    FixWindowSize(this, 412, 474);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading(this, QString::fromUtf8("Configuración Fórmula GAP 2002")));
    layout->addWidget(Memo(this, "MemoIntro",
                           QString::fromUtf8("Parámetros de la competición para la fórmula GAP. "
                                             "Las distancias se dan en kilómetros y el tiempo "
                                             "nominal en horas decimales (2.5 son dos horas y "
                                             "media).")));

    auto* grid = new QGridLayout;
    distance_ = LimitedEdit(this, "Ed_distance", 4);
    nominal_distance_ = LimitedEdit(this, "Ed_nominaldistance", 4);
    nominal_goal_ = LimitedEdit(this, "Ed_nominalgol", 4);
    nominal_time_ = LimitedEdit(this, "Ed_nominaltime", 4);
    // Pairing each caption with its edit lets one loop put the label in column 0 and the edit in
    // column 1, row by row, in the same order that Save writes the fields.
    const struct {
        const char* label;
        QLineEdit* edit;
    } rows[] = {{"Distancia mínima (Km.)", distance_},
                {"Distancia Nominal (Km.)", nominal_distance_},
                {"Gol Nominal (%)", nominal_goal_},
                {"Tiempo Nominal (horas decimales)", nominal_time_}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), this), row, 0);
        r.edit->setFixedWidth(60);
        grid->addWidget(r.edit, row, 1, Qt::AlignLeft);
        WatchEdits(r.edit);
        ++row;
    }
    layout->addLayout(grid);

    layout->addWidget(Heading(this, "Resultado de la Manga"));
    task_penalty_ = new QCheckBox(this);
    task_penalty_->setObjectName("CheckTask");
    WatchEdits(task_penalty_);
    layout->addLayout(ExplainedCheck(
        task_penalty_, Memo(this, "MemoTask",
                            QString::fromUtf8("Los pilotos que llegan al final de la sección de "
                                              "velocidad sin llegar al gol pierden el 20 % de sus "
                                              "puntos de velocidad."))));

    layout->addWidget(Heading(this, QString::fromUtf8("Versión")));
    auto* version_row = new QHBoxLayout;
    version_row->addWidget(new QLabel(QString::fromUtf8("Version de la fórmula GAP"), this));
    version_ = new QComboBox(this);
    version_->setObjectName("ComboVersion");
    version_->addItems({"98", "2000", "2002"});
    // No version is shown until Fill finds the stored one; if it never does, currentText is empty
    // when Save runs and that field reaches ParameterField alongside "2002".
    version_->setCurrentIndex(-1);
    WatchEdits(version_);
    version_row->addWidget(version_);
    version_row->addStretch(1);
    layout->addLayout(version_row);

    layout->addWidget(Heading(this, QString::fromUtf8("Resultado de la Competición")));
    competition_ranking_ = new QCheckBox(this);
    competition_ranking_->setObjectName("CheckCompetition");
    WatchEdits(competition_ranking_);
    layout->addLayout(ExplainedCheck(
        competition_ranking_,
        Memo(this, "MemoCompetition",
             QString::fromUtf8("Los pilotos empatados en la clasificación general se ordenan por "
                               "la suma de sus puestos en las mangas."))));
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("guardar", this);
    save->setObjectName("Button2");
    SetSaveButton(save);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Only "guardar" stores, through SaveFromButton; OK just hides the frame and writes nothing.
    connect(save, &QPushButton::clicked, this, [this] { SaveFromButton(); });
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
}

void TGAPFrameCompetitionParameters::Fill(bool read_stored, TBasedatos_RACE& db, int formula_id,
                                          int, const DString&) {
    // The unnamed task key and task type are ignored, since these parameters belong to the
    // competition and not to one task.
    const TFormParams& p = CompetitionRecord(read_stored, db, formula_id);
    distance_->setText(RealText(p.MinDistance));
    nominal_distance_->setText(RealText(p.NominalDistance));
    nominal_goal_->setText(RealText(p.NominalGoal));
    // The edit shows the stored time multiplied by 24, so a stored 0.125 becomes 3 before RealText
    // formats it.
    nominal_time_->setText(RealText(p.NominalTime * 24));
    task_penalty_->setChecked(p.ESNotGoalPenalty != 0);
    competition_ranking_->setChecked(p.CompetitionFlag != 0);
    // If the stored version is not in the list, findText gives -1 and the combo keeps its current
    // index, which is the blank -1 on a first Fill.
    int version = version_->findText(QString::number(p.GapVersion));
    if (version >= 0) version_->setCurrentIndex(version);
}

void TGAPFrameCompetitionParameters::Save(int formula_id, TBasedatos_RACE& db) {
    DString text;
    // Field order is minimum distance, nominal distance, nominal goal, nominal time, late-goal
    // penalty flag, version and ranking flag, each followed by ";" including the last; FlagText
    // gives each check box's text.
    text << ParameterField(ToDString(distance_->text()), "10") << ";"
         << ParameterField(ToDString(nominal_distance_->text()), "70") << ";"
         << ParameterField(ToDString(nominal_goal_->text()), "30") << ";"
         << ParameterField(ToDString(nominal_time_->text()), "2.5") << ";";
    AppendQString(text, FlagText(task_penalty_)) << ";";
    text << ParameterField(ToDString(version_->currentText()), "2002") << ";";
    AppendQString(text, FlagText(competition_ranking_)) << ";";
    SaveCompetitionParameterText(db, formula_id, text);
}

TGAPFrameTaskParameters::TGAPFrameTaskParameters(TDataFormula& formula)
    : TParameterFrame(formula, 1) {
    setObjectName("GAPFrameTaskParameters");
    setWindowTitle("GAP task parameters");
    FixWindowSize(this, 414, 365);

    auto* layout = new QVBoxLayout(this);
    const struct {
        const char* heading;
        const char* name;
        const char* text;
    } parts[] = {
        {"Score for the flown distance for each pilot :", "CheckBox1", "Distance Score"},
        {"Score for the flown speed :", "CheckBox2", "Speed Score"},
        {"Score for early starting, wich depends on the pilots speed score :", "CheckBox3",
         "Departure Bonus"},
        {"Score for pilots position at goal :", "CheckBox4", "Arrival Bonus"},
        {"Score for pilots with leading position :", "CheckBox5", "Leading Bonus"},
    };
    // Leading Bonus, the fifth box, starts unchecked and the other four start checked; Fill and
    // Save only touch the first four, so the fifth keeps whatever the user sets for the life of
    // the frame.
    for (int i = 0; i < 5; ++i) {
        layout->addWidget(Heading(this, parts[i].heading));
        parts_[i] = new QCheckBox(parts[i].text, this);
        parts_[i]->setObjectName(parts[i].name);
        parts_[i]->setChecked(i < 4);
        WatchEdits(parts_[i]);
        layout->addWidget(parts_[i]);
    }
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("guardar", this);
    save->setObjectName("Button2");
    // The save button is created but kept hidden, so this frame stores only when Save is called
    // from outside; OK and Cancel both just hide it.
    save->setVisible(false);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("ButtonCancel");
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { SaveFromButton(); });
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
}

void TGAPFrameTaskParameters::Fill(bool read_stored, TBasedatos_RACE& db, int formula_id,
                                   int task_key, const DString& task_type) {
    // Kept for Save, which takes no task key of its own; a later Fill for another task sends the
    // next Save to that task.
    task_key_ = task_key;
    const TFormParams& p = TaskRecord(read_stored, db, formula_id, task_key, task_type);
    const int32_t flags[4] = {p.UseDistance, p.UseSpeed, p.UseDeparture, p.UseArrival};
    for (int i = 0; i < 4; ++i) parts_[i]->setChecked(flags[i] != 0);
}

void TGAPFrameTaskParameters::Save(int formula_id, TBasedatos_RACE& db) {
    DString text;
    // Four flags in the order distance, speed, departure and arrival, each ending in ";".
    for (int i = 0; i < 4; ++i) AppendQString(text, FlagText(parts_[i])) << ";";
    SaveTaskParameterText(db, formula_id, task_key_, text);
}
