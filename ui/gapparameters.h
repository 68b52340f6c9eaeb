// The GAP formula's parameter dialogs.
//
// TGAPFrameCompetitionParameters edits the seven competition parameters
// (minimum, nominal distance, nominal goal, nominal time in hours, the
// penalty for reaching the end of the speed section without goal, the GAP
// version and the ranking of tied pilots) and stores them under formula
// identifier 1. TGAPFrameTaskParameters edits which point parts a task
// scores. Both belong to a TFormulaGAP object (see ui/parameterframe.h).
#pragma once

#include "ui/parameterframe.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TGAPFrameCompetitionParameters : public TParameterFrame {
    Q_OBJECT

public:
    explicit TGAPFrameCompetitionParameters(TDataFormula& formula);

    void Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int task_key,
              const DString& task_type) override;
    // "min;nominal;goal;time;penalty;version;ranking;" with every empty
    // number replaced by its default and decimal commas written as points.
    void Save(int formula_id, TBasedatos_RACE& db) override;

private:
    QLineEdit* distance_;
    QLineEdit* nominal_distance_;
    QLineEdit* nominal_goal_;
    QLineEdit* nominal_time_;
    QCheckBox* task_penalty_;
    QComboBox* version_;
    QCheckBox* competition_ranking_;
};

class TGAPFrameTaskParameters : public TParameterFrame {
    Q_OBJECT

public:
    explicit TGAPFrameTaskParameters(TDataFormula& formula);

    void Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int task_key,
              const DString& task_type) override;
    // "distance;speed;departure;arrival;" for the task the dialog was filled
    // for.
    void Save(int formula_id, TBasedatos_RACE& db) override;

private:
    QCheckBox* parts_[5];
    int task_key_ = 0;
};
