// Competition → Pilots…: the competition's pilots in an editable table, with
// a registration list imported into it or exported from it.
//
// Nothing reaches the file before Save, which writes the whole table in one
// transaction (db/pilotstore.h: pilots updated by number, new ones added,
// and their result rows); Cancel writes nothing. The table is checked as a
// list file is (registration/pilotsheet.h): a wrong cell names its row and
// nothing is written. A saved pilot's number cannot be edited (the number
// is how the file knows him); rows added here can be removed before Save.
//
// Thread rules: GUI thread only.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "db/pilotstore.h"
#include "registration/pilotsheet.h"

class QLabel;
class QTableWidget;

class TPilotsDialog : public QDialog {
    Q_OBJECT

public:
    TPilotsDialog(const QString& competition, QWidget* parent);

    // Reads the pilots; false (with the reason in error) when the file
    // cannot be read.
    bool Load(QString& error);

    // What the buttons do once a file is chosen. Each shows its own message
    // on failure and returns false; the table is then unchanged.
    bool ImportCsv(const QString& path);
    bool ExportCsv(const QString& path);
    // Writes the table; false (the dialog stays open) when a cell is wrong or
    // the write fails.
    bool Save();

    // The table's contents.
    TPilotSheet Sheet() const;

private:
    void ShowSheet(const TPilotSheet& sheet, size_t saved_rows);
    void AddRow(const std::vector<std::string>& cells, bool saved);
    // The table as a list, or nullopt after a message naming the wrong row.
    bool CheckedList(TPilotList& list);
    void ShowCount();

    QString competition_;
    std::vector<TCompetitionAttribute> attributes_;
    std::vector<std::string> attribute_names_;
    std::vector<std::string> headers_;
    QTableWidget* table_;
    QLabel* status_;
};
