/*
 * Shows one task's results as an editable table and saves only the cells that changed. Load reads
 * the results, keeps the cells it displayed in shown_ and fills the table. Typed reads a row back
 * in the same shape, and both the change count and Save compare it with shown_ row by row. Save
 * turns every row into an entry before opening the file, then writes the non-empty entries in one
 * transaction.
 */
#include "tools/host/resultsdialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/backend.h"
#include "tools/host/dialogsupport.h"

namespace {

// Column indexes of the table in display order; kColumns, last, is their count of 8.
enum Column { kNumber, kPilot, kStatus, kDistance, kStart, kEs, kPenalty, kComment, kColumns };

// The statuses an entry may give; a row may hold another (NYP) until
// changed.
const char* const kStatuses[] = {"ABS", "DNF", "LO", "GOAL"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TResultsDialog::TResultsDialog(const QString& competition, int task_key, QWidget* parent)
    : QDialog(parent), competition_(competition), task_key_(task_key) {
    setObjectName("ResultsDialog");
    setWindowTitle(
        QString("Results of task %1 — %2").arg(task_key).arg(QFileInfo(competition).fileName()));
    resize(980, 600);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        "Times are the task day's local times (HH:MM:SS). A pilot in goal flew the task's "
        "distance; ABS and DNF clear the flight. The penalty is whole points (50) or a percent "
        "of the task score (20%).",
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName("TableResults");
    table_->setHorizontalHeaderLabels(
        {"No.", "Pilot", "Status", "Distance (km)", "Start", "ES time", "Penalty", "Comment"});
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(26);
    table_->horizontalHeader()->setSectionResizeMode(kComment, QHeaderView::Stretch);
    layout->addWidget(table_);
    status_ = new QLabel(this);
    status_->setObjectName("LabelResults");
    layout->addWidget(status_);
    connect(table_, &QTableWidget::itemChanged, this, [this] {
        int changed = 0;
        // Runs on every item edit and on each status change, recounting the rows whose Typed cells
        // differ from shown_.
        for (int r = 0; r < table_->rowCount(); ++r) changed += Typed(r) == shown_[r] ? 0 : 1;
        status_->setText(QString("%1 results, %2 changed").arg(table_->rowCount()).arg(changed));
    });

    AddSaveAndCancel(this, layout, [this] { return Save(); });
}

bool TResultsDialog::Load(QString& error) {
    try {
        auto db = OpenCompetitionFile(competition_);
        results_ = ReadTaskResults(*db, task_key_);
    } catch (...) {
        error = CurrentErrorText();
        return false;
    }
    // Signals stay blocked while filling, because the change count above reads shown_[r] for every
    // row and would otherwise run while shown_ has fewer entries than the table has rows.
    table_->blockSignals(true);
    ForgetCellWidgets(table_);
    table_->setRowCount(0);
    // Setting the count to 0 first drops the previous load's items before the new rows are made.
    table_->setRowCount(static_cast<int>(results_.size()));
    shown_.clear();
    for (int r = 0; r < table_->rowCount(); ++r) {
        const TTaskResult& result = results_[static_cast<size_t>(r)];
        TResultCells cells = CellsOfResult(result.row);
        shown_.push_back(cells);
        auto fixed = [](const QString& text) {
            auto* item = new QTableWidgetItem(text);
            // Number and pilot name are selectable but not editable.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            return item;
        };
        table_->setItem(r, kNumber, fixed(QString::number(result.pilotNumber)));
        table_->setItem(r, kPilot, fixed(Q(result.pilotName)));
        auto* status = new QComboBox(table_);
        status->setObjectName(QString("ComboStatus%1").arg(r));
        for (const char* s : kStatuses) status->addItem(s);
        // Each combo offers the kStatuses values; a current status outside them, such as NYP, is
        // put first so the combo can show it unchanged.
        if (status->findText(Q(cells.status)) < 0) status->insertItem(0, Q(cells.status));
        status->setCurrentText(Q(cells.status));
        connect(status, &QComboBox::currentTextChanged, this,
                [this, r] { emit table_->itemChanged(table_->item(r, kNumber)); });
        table_->setCellWidget(r, kStatus, status);
        const std::string* texts[] = {&cells.distance, &cells.start, &cells.es, &cells.penalty,
                                      &cells.comment};
        int column = kDistance;
        for (const std::string* text : texts) {
            auto* item = new QTableWidgetItem(Q(*text));
            // Numbers and times are right-aligned; the comment, the last column, stays left.
            if (column != kComment) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, column++, item);
        }
    }
    table_->blockSignals(false);
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setSectionResizeMode(kComment, QHeaderView::Stretch);
    status_->setText(QString("%1 results, 0 changed").arg(table_->rowCount()));
    return true;
}

TResultCells TResultsDialog::Typed(int r) const {
    auto text = [&](int c) {
        QTableWidgetItem* item = table_->item(r, c);
        return item == nullptr ? std::string() : item->text().toStdString();
    };
    TResultCells cells;
    auto* status = static_cast<QComboBox*>(table_->cellWidget(r, kStatus));
    // The status comes from the row's combo box, not from an item.
    cells.status = status == nullptr ? std::string() : status->currentText().toStdString();
    cells.distance = text(kDistance);
    cells.start = text(kStart);
    cells.es = text(kEs);
    cells.penalty = text(kPenalty);
    cells.comment = text(kComment);
    return cells;
}

bool TResultsDialog::Save() {
    // Every row is read first: a wrong cell stops the save before the file
    // is opened.
    std::vector<std::pair<int, TResultEntry>> entries;
    for (int r = 0; r < table_->rowCount(); ++r) {
        TResultEntry entry;
        std::string problem = EntryOfCells(shown_[static_cast<size_t>(r)], Typed(r), entry);
        int number = results_[static_cast<size_t>(r)].pilotNumber;
        if (!problem.empty()) {
            table_->selectRow(r);
            ShowHostMessage(
                this, QString("Pilot %1: %2. Nothing was saved.").arg(number).arg(Q(problem)));
            return false;
        }
        // Rows with no change add no entry.
        if (!IsEmptyEntry(entry)) entries.emplace_back(number, entry);
    }
    // With nothing changed, the dialog closes without opening the file.
    if (entries.empty()) return true;
    try {
        auto db = OpenCompetitionFile(competition_);
        TTransactionOf<TConnectionBackend> writing(*db);
        // All changed pilots are written in one transaction, committed only after every
        // EnterResult has returned.
        for (const auto& [number, entry] : entries) EnterResult(*db, task_key_, number, entry);
        writing.Commit();
        return true;
    } catch (...) {
        ShowHostMessage(this, "The results were not saved: " + CurrentErrorText() +
                                  " The competition file is as it was.");
        return false;
    }
}
