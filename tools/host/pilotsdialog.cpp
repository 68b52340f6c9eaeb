/*
 * Shows a competition's pilots in a table and writes the table back on Save; rows can be added or
 * removed, and a list file can be imported into the table or exported from it. Load fills the
 * table from the file and marks those rows as saved through a role on each row's number cell. That
 * mark decides which numbers are read-only, which rows Remove may drop and what the status line
 * counts. Before any export or save, the table is turned into a pilot list, and a bad cell stops
 * the operation with its row selected.
 */
#include "tools/host/pilotsdialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "base/wholefile.h"
#include "registration/listfile.h"
#include "tools/host/dialogsupport.h"

namespace {

// Rows of the file carry this mark on their number cell.
constexpr int kSavedRole = Qt::UserRole + 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TPilotsDialog::TPilotsDialog(const QString& competition, QWidget* parent)
    : QDialog(parent), competition_(competition) {
    setObjectName("PilotsDialog");
    setWindowTitle("Pilots — " + QFileInfo(competition).fileName());
    resize(1000, 560);
    auto* layout = new QVBoxLayout(this);
    table_ = new QTableWidget(this);
    table_->setObjectName("TablePilots");
    table_->verticalHeader()->setDefaultSectionSize(22);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(table_);

    auto* tools = new QHBoxLayout();
    auto button = [&](const char* name, const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // With auto-default off, a tool button never becomes the dialog's default, so pressing
        // Enter does not click it.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        tools->addWidget(b);
        return b;
    };
    button("ButtonAddPilot", "&Add pilot", [this] {
        // A new row has one empty cell per header and no saved mark, and its number cell is opened
        // for editing at once.
        AddRow(std::vector<std::string>(headers_.size()), false);
        table_->setCurrentCell(table_->rowCount() - 1, 0);
        table_->editItem(table_->item(table_->rowCount() - 1, 0));
        ShowCount();
    });
    button("ButtonRemovePilot", "&Remove new pilot", [this] {
        // Rows are removed from the highest index down: with rows 2 and 5 selected, removing 5
        // first leaves row 2 where it was, while removing 2 first would shift the old row 5 to 4.
        std::set<int, std::greater<int>> rows;
        for (const QModelIndex& index : table_->selectionModel()->selectedRows())
            rows.insert(index.row());
        for (int row : rows) {
            // Saved pilots stay even when selected; only rows added since the table was filled are
            // dropped.
            if (!table_->item(row, 0)->data(kSavedRole).toBool()) table_->removeRow(row);
        }
        ShowCount();
    });
    button("ButtonImportCsv", "&Import CSV…", [this] {
        QString path = ChooseFileToOpen(this, "ImportPilotsFile", "Import a registration list",
                                        "Registration lists (*.csv *.txt);;All files (*)");
        if (!path.isEmpty()) ImportCsv(path);
    });
    button("ButtonExportCsv", "&Export CSV…", [this] {
        // The export is first offered beside the competition file.
        QString suggested = QFileInfo(competition_).absolutePath() + "/pilots.csv";
        QString path = ChooseFileToSave(this, "ExportPilotsFile", "Export the pilots",
                                        "Registration lists (*.csv)", suggested);
        if (!path.isEmpty()) ExportCsv(path);
    });
    tools->addStretch();
    status_ = new QLabel(this);
    status_->setObjectName("LabelPilots");
    tools->addWidget(status_);
    layout->addLayout(tools);

    AddSaveAndCancel(this, layout, [this] { return Save(); });
}

bool TPilotsDialog::Load(QString& error) {
    try {
        auto db = OpenCompetitionFile(competition_);
        attributes_ = CompetitionAttributes(*db);
        attribute_names_ = AttributeNames(attributes_);
        TPilotList list = ReadPilotList(*db, attributes_);
        TPilotSheet sheet = SheetOfList(list, attribute_names_);
        ShowSheet(sheet, sheet.rows.size());
        return true;
    } catch (...) {
        error = CurrentErrorText();
        return false;
    }
}

void TPilotsDialog::ShowSheet(const TPilotSheet& sheet, size_t saved_rows) {
    headers_ = sheet.headers;
    // Clearing the rows first means a later call replaces the table instead of appending to it.
    table_->setRowCount(0);
    table_->setColumnCount(static_cast<int>(headers_.size()));
    QStringList labels;
    for (const std::string& h : headers_) labels << Q(h);
    table_->setHorizontalHeaderLabels(labels);
    // Rows before saved_rows are marked saved: with three rows and saved_rows 2, rows 0 and 1 are
    // locked and row 2 stays removable.
    for (size_t r = 0; r < sheet.rows.size(); ++r) AddRow(sheet.rows[r], r < saved_rows);
    table_->resizeColumnsToContents();
    ShowCount();
}

void TPilotsDialog::AddRow(const std::vector<std::string>& cells, bool saved) {
    int row = table_->rowCount();
    table_->insertRow(row);
    for (size_t c = 0; c < headers_.size(); ++c) {
        // A row with fewer cells than headers gets empty text in the rest, so every column has an
        // item.
        auto* item = new QTableWidgetItem(c < cells.size() ? Q(cells[c]) : QString());
        if (c == 0) {
            // Only the number cell carries the saved mark; ShowCount and Remove read column 0 of
            // every row without a null check, so every row needs this item.
            item->setData(kSavedRole, saved);
            if (saved) {
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setToolTip("The file knows the pilot by this number");
            }
        }
        table_->setItem(row, static_cast<int>(c), item);
    }
}

TPilotSheet TPilotsDialog::Sheet() const {
    TPilotSheet sheet;
    sheet.headers = headers_;
    for (int r = 0; r < table_->rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < table_->columnCount(); ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            row.push_back(item == nullptr ? std::string() : item->text().toStdString());
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

void TPilotsDialog::ShowCount() {
    int added = 0;
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (!table_->item(r, 0)->data(kSavedRole).toBool()) ++added;
    }
    status_->setText(
        QString("%1 pilots, %2 not yet in the file").arg(table_->rowCount()).arg(added));
}

bool TPilotsDialog::CheckedList(TPilotList& list) {
    try {
        list = ListOfSheet(Sheet(), attribute_names_);
        return true;
    } catch (const TListError& e) {
        if (e.Line() > 0) table_->selectRow(e.Line() - 1);
        ShowHostMessage(this,
                        QString("Row %1: %2.").arg(e.Line()).arg(QString::fromUtf8(e.what())));
        return false;
    }
}

bool TPilotsDialog::ImportCsv(const QString& path) {
    try {
        // The file is read and parsed before the table is touched, so a read or parse error leaves
        // the table unchanged.
        std::string bytes = ReadListFile(path.toStdString());
        TPilotList imported = ParsePilotList(bytes, attribute_names_);
        TPilotSheet sheet = Sheet();
        // The file's pilots are the first rows (rows are added at the end and
        // only added ones are removed), and an import keeps them there.
        size_t saved = 0;
        // Counts the leading run of rows marked saved, so the rebuilt table marks the same number
        // of first rows as saved.
        while (saved < sheet.rows.size() &&
               table_->item(static_cast<int>(saved), 0)->data(kSavedRole).toBool())
            ++saved;
        TSheetMerge merge = MergeIntoSheet(sheet, imported, attribute_names_);
        ShowSheet(sheet, saved);
        ShowCount();
        status_->setText(status_->text() + QString(" — imported %1: %2 new, %3 updated")
                                               .arg(QFileInfo(path).fileName())
                                               .arg(merge.added)
                                               .arg(merge.updated));
        return true;
    } catch (const TListError& e) {
        ShowHostMessage(this, QString("%1, line %2: %3. Nothing was imported.")
                                  .arg(path)
                                  .arg(e.Line())
                                  .arg(QString::fromUtf8(e.what())));
    } catch (...) {
        ShowHostMessage(this, CurrentErrorText() + ". Nothing was imported.");
    }
    return false;
}

bool TPilotsDialog::ExportCsv(const QString& path) {
    TPilotList list;
    if (!CheckedList(list)) return false;
    std::string target = path.toStdString();
    // Any text from OutputTargetProblem stops the export before anything is written and is shown
    // as the message.
    std::string problem = OutputTargetProblem(target, competition_.toStdString());
    if (problem.empty()) {
        std::string text = WritePilotList(list, attribute_names_);
        // A failed write leaves its reason in problem, which the message below shows.
        if (WriteWholeFile(target, text.data(), text.size(), problem)) {
            status_->setText(QString("Wrote %1 pilots to %2").arg(list.pilots.size()).arg(path));
            return true;
        }
    }
    ShowHostMessage(this, Q(problem));
    return false;
}

bool TPilotsDialog::Save() {
    TPilotList list;
    // The table is checked before the file is opened, so a wrong cell leaves the file untouched
    // and the dialog open.
    if (!CheckedList(list)) return false;
    try {
        auto db = OpenCompetitionFile(competition_);
        ImportPilotList(*db, list, attributes_);
        return true;
    } catch (...) {
        ShowHostMessage(this, "The pilots were not saved: " + CurrentErrorText() +
                                  ". The competition file is as it was.");
        return false;
    }
}
