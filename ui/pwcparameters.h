// The parameter dialogs of the PWC formula (identifier 2) and of FAE
// (identifier 5), the PWC variant of the Spanish championships.
//
// The competition dialogs edit the minimum distance and the ranking of tied
// pilots and show the formula version, stored as "min;ranking;version;".
// The task dialogs edit the distance and speed flags and the reference
// distance, stored as "distance;speed;reference;". The PWC and FAE dialogs
// differ only in language and their formula identifier.
#pragma once

#include "ui/parameterframe.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The texts and identifier that tell a PWC dialog from an FAE one.
struct TPwcDialogTexts;

class TPwcCompetitionFrame : public TParameterFrame {
    Q_OBJECT

public:
    TPwcCompetitionFrame(TDataFormula& formula, const TPwcDialogTexts& texts);

    void Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int task_key,
              const DString& task_type) override;
    void Save(int formula_id, TBasedatos_RACE& db) override;

private:
    QLineEdit* minimum_distance_;
    QCheckBox* ranking_;
    QLabel* version_;
};

class TPwcTaskFrame : public TParameterFrame {
    Q_OBJECT

public:
    TPwcTaskFrame(TDataFormula& formula, const TPwcDialogTexts& texts);

    void Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int task_key,
              const DString& task_type) override;
    void Save(int formula_id, TBasedatos_RACE& db) override;

private:
    QCheckBox* distance_;
    QCheckBox* speed_;
    QLineEdit* reference_;
    int task_key_ = 0;
};

class TPWCFrameCompetitionParameters : public TPwcCompetitionFrame {
    Q_OBJECT

public:
    explicit TPWCFrameCompetitionParameters(TDataFormula& formula);
};

class TFAEFrameCompetitionParameters : public TPwcCompetitionFrame {
    Q_OBJECT

public:
    explicit TFAEFrameCompetitionParameters(TDataFormula& formula);
};

class TPWCFrameTaskParameters : public TPwcTaskFrame {
    Q_OBJECT

public:
    explicit TPWCFrameTaskParameters(TDataFormula& formula);
};

class TFAEFrameTaskParameters : public TPwcTaskFrame {
    Q_OBJECT

public:
    explicit TFAEFrameTaskParameters(TDataFormula& formula);
};
