// Task → Results…: the task's result rows (pilot, status, distance, start,
// end of speed section, penalty, comment), editable.
//
// Each edited row becomes the entry `ventalo result` would make of it
// (tools/host/resultedit.h) and goes through the same checks
// (db/resultentry.h). Save writes every edited row in one transaction: a row
// that makes no sense names its pilot and nothing is written. Cancel writes
// nothing.
//
// Thread rules: GUI thread only.
#pragma once

#include <QDialog>
#include <vector>

#include "db/resultentry.h"
#include "tools/host/resultedit.h"

class QLabel;
class QTableWidget;

class TResultsDialog : public QDialog {
    Q_OBJECT

public:
    TResultsDialog(const QString& competition, int task_key, QWidget* parent);

    // Reads the task's results; false with the reason in error.
    bool Load(QString& error);
    // Writes the edited rows; false (the dialog stays open, with a message)
    // when a row is wrong or the write fails.
    bool Save();

    // The cells of row r as the table now holds them.
    TResultCells Typed(int r) const;

private:
    QString competition_;
    int task_key_;
    std::vector<TTaskResult> results_;
    std::vector<TResultCells> shown_;
    QTableWidget* table_;
    QLabel* status_;
};
