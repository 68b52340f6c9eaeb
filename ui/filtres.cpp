#include "ui/filtres.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "api/entrypoints.h"
#include "api/module.h"
#include "base/exception.h"
#include "base/message.h"
#include "db/database.h"
#include "jobs/slow_process.h"
#include "reports/competitionreport.h"
#include "reports/pagewriter.h"
#include "reports/requests.h"
#include "reports/stylesheet.h"
#include "reports/taskreport.h"
#include "ui/browser.h"
#include "ui/esperar_proceso.h"
#include "ui/messagebox.h"
#include "ui/qtext.h"

namespace {

constexpr const char* kOpenFailed = "Error al abrir base de datos";

// Runs sql on the module's database; null when the engine refuses it.
std::unique_ptr<TRecordSet> Query(const char* sql) {
    auto rows = std::make_unique<TRecordSet>();
    bool ok = false;
    DString error("");
    ModuleDatabase().creadata_query(ok, sql, error, rows.get());
    if (!ok) return nullptr;
    return rows;
}

// As Query, but a refused query raises the fill steps' text.
std::unique_ptr<TRecordSet> FillQuery(const char* sql) {
    auto rows = Query(sql);
    if (rows == nullptr) throw kOpenFailed;
    return rows;
}

// Captions come from the file: an '&' in them is a character, not a
// keyboard accelerator.
QString Caption(const QAbstractButton* button) {
    QString text = button->text();
    return text.replace("&&", "&");
}

void SetCaption(QAbstractButton* button, QString text) { button->setText(text.replace("&", "&&")); }

int32_t SelectedObject(const QComboBox* list) {
    return list->currentIndex() < 0 ? 0 : list->currentData().toInt();
}

// The whole text is a decimal number; anything else counts as 0.
int32_t NumberOrZero(const QString& text) {
    bool ok = false;
    int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// The directory part of a path, up to and with its last separator.
DString DirectoryWithSeparator(const char* path) {
    std::string text = path == nullptr ? "" : path;
    size_t cut = text.find_last_of("/\\");
    return DString(cut == std::string::npos ? "" : text.substr(0, cut + 1).c_str());
}

// The request of one report job and the texts it points into, alive as long
// as the job (also a job the runner gives up on).
struct TReportJobData {
    std::string database;
    std::string report_file;
    std::string task_name;
    TDatosPrintTask task;
    TDatosPrintCompeti competition;
};

// A raised text is the message itself; anything else is reported with the
// handler's name and how far it got.
void ShowFailure(const char* prefix, int step, const char* caption) {
    DString text;
    ExceptionKind kind = CurrentExceptionText(text);
    if (kind == ExceptionKind::kText || kind == ExceptionKind::kDString) {
        ShowMessage(text, kCaption);
        return;
    }
    DString message(prefix);
    if (step >= 0) message << step;
    ShowMessage(message, caption);
}

// Shows the written page in the module's preview window, created on the
// first preview, and waits until the user closes it.
void ShowReportPreview(const DString& report_dir, const DString& report_file) {
    TForm_browser* preview = PreviewWindow(report_dir, report_file);
    preview->Navigate(report_file);
    preview->exec();
}

}  // namespace

TFiltresSettings& FiltresSettings() {
    static TFiltresSettings settings;
    return settings;
}

TForm_Filtres::TForm_Filtres(QWidget* owner) : QDialog(owner) { BuildControls(); }

void TForm_Filtres::BuildControls() {
    setObjectName("Form_Filtres");
    setWindowTitle("Ventalo Printting");
    setFixedSize(466, 602);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);

    GroupBoxTasks = new QGroupBox("Tasks ", this);
    GroupBoxTasks->setObjectName("GroupBoxTasks");
    auto* tasks_layout = new QVBoxLayout(GroupBoxTasks);
    StringGrid1 = new QTableWidget(0, 4, GroupBoxTasks);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(16);
    StringGrid1->verticalHeader()->setMinimumSectionSize(16);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[4] = {147, 82, 78, 82};
    for (int c = 0; c < 4; ++c) StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setMinimumHeight(150);
    tasks_layout->addWidget(StringGrid1);
    layout->addWidget(GroupBoxTasks, 1);
    connect(StringGrid1, &QTableWidget::itemSelectionChanged, this,
            &TForm_Filtres::StringGrid1Click);

    auto* filters = new QGridLayout();
    filters->setVerticalSpacing(3);
    int row = 0;
    auto add_filter = [&](QCheckBox*& box, QComboBox*& list, const char* caption,
                          const QString& name) {
        box = new QCheckBox(caption, this);
        box->setObjectName("CheckBox" + name);
        list = new QComboBox(this);
        list->setObjectName("ComboBox" + name);
        list->setEnabled(false);
        filters->addWidget(box, row, 0);
        filters->addWidget(list, row, 1);
        ++row;
    };
    add_filter(CheckBoxNation, ComboBoxNation, "Nation", "Nation");
    add_filter(CheckBoxRegion, ComboBoxRegion, "Region", "Region");
    CheckBoxRegion->setEnabled(false);
    add_filter(CheckBoxSex, ComboBoxSex, "Sex", "Sex");
    add_filter(CheckBoxFAIClass, ComboBoxFAIClass, "FAI Class", "FAIClass");
    CheckBoxFAIClass->setEnabled(false);
    CheckBoxFAIClass->hide();
    ComboBoxFAIClass->hide();
    const char* attribute_captions[4] = {"Class", "Club", "FAI", "Team"};
    for (int k = 0; k < 4; ++k) {
        add_filter(CheckBoxattPk[k], ComboBoxattPk[k], attribute_captions[k],
                   "attPk" + QString::number(k + 1));
    }
    filters->setColumnStretch(1, 1);
    layout->addLayout(filters);

    GroupBoxTeams = new QGroupBox("Teams ", this);
    GroupBoxTeams->setObjectName("GroupBoxTeams");
    auto* teams = new QGridLayout(GroupBoxTeams);
    CheckBoxBuild = new QCheckBox("Build by", GroupBoxTeams);
    CheckBoxBuild->setObjectName("CheckBoxBuild");
    ComboBoxBuild = new QComboBox(GroupBoxTeams);
    ComboBoxBuild->setObjectName("ComboBoxBuild");
    ComboBoxBuild->setEnabled(false);
    auto* score_best = new QLabel("Score best", GroupBoxTeams);
    score_best->setObjectName("LabelScoreBest");
    EditPilots = new QLineEdit("0", GroupBoxTeams);
    EditPilots->setObjectName("EditPilots");
    EditPilots->setEnabled(false);
    EditPilots->setMaximumWidth(60);
    auto* per_team = new QLabel("pilots per team", GroupBoxTeams);
    per_team->setObjectName("LabelPilotsPerTeam");
    teams->addWidget(CheckBoxBuild, 0, 0);
    teams->addWidget(ComboBoxBuild, 0, 1, 1, 3);
    teams->addWidget(score_best, 1, 0);
    teams->addWidget(EditPilots, 1, 1);
    teams->addWidget(per_team, 1, 2);
    teams->setColumnStretch(3, 1);
    layout->addWidget(GroupBoxTeams);

    GroupBoxScore = new QGroupBox("Score", this);
    GroupBoxScore->setObjectName("GroupBoxScore");
    auto* score = new QHBoxLayout(GroupBoxScore);
    RadioButtonAllPilots = new QRadioButton("All Pilots", GroupBoxScore);
    RadioButtonAllPilots->setObjectName("RadioButtonAllPilots");
    RadioButtonAllPilots->setEnabled(false);
    RadioButtonFiltered = new QRadioButton("Filtered Group", GroupBoxScore);
    RadioButtonFiltered->setObjectName("RadioButtonFiltered");
    RadioButtonFiltered->setEnabled(false);
    score->addWidget(RadioButtonAllPilots);
    score->addWidget(RadioButtonFiltered);
    layout->addWidget(GroupBoxScore);

    GroupBoxReports = new QGroupBox("Reports ", this);
    GroupBoxReports->setObjectName("GroupBoxReports");
    auto* reports = new QGridLayout(GroupBoxReports);
    reports->setVerticalSpacing(3);
    auto add_text_box = [&](QComboBox*& box, QLabel*& label, const char* caption, const char* name,
                            int at) {
        label = new QLabel(caption, GroupBoxReports);
        label->setObjectName(QString("Label") + name);
        box = new QComboBox(GroupBoxReports);
        box->setObjectName(QString("ComboBox") + name);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        reports->addWidget(label, at, 0);
        reports->addWidget(box, at, 1);
    };
    QLabel* title_label = nullptr;
    QLabel* comment_label = nullptr;
    add_text_box(ComboBoxTitle, title_label, "Title", "Title", 0);
    add_text_box(ComboBoxComment, comment_label, "Comment", "Comment", 1);
    add_text_box(ComboBoxStatus, LabelStatus, "Status", "Status", 2);
    LabelStatus->hide();
    ComboBoxStatus->hide();
    reports->setColumnStretch(1, 1);
    layout->addWidget(GroupBoxReports);

    GroupBoxGAP = new QGroupBox("GAP Task Parameters", this);
    GroupBoxGAP->setObjectName("GroupBoxGAP");
    auto* gap = new QHBoxLayout(GroupBoxGAP);
    ButtonGAP = new QPushButton("Formula", GroupBoxGAP);
    ButtonGAP->setObjectName("ButtonGAP");
    gap->addWidget(ButtonGAP);
    GroupBoxGAP->hide();
    layout->addWidget(GroupBoxGAP);

    auto* buttons = new QHBoxLayout();
    ComboBoxVisualitzacio = new QComboBox(this);
    ComboBoxVisualitzacio->setObjectName("ComboBoxVisualitzacio");
    ComboBoxVisualitzacio->addItems({"Preview", "Print"});
    ButtonOK = new QPushButton("OK", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    buttons->addWidget(ComboBoxVisualitzacio);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    connect(CheckBoxNation, &QCheckBox::toggled, this, &TForm_Filtres::CheckBoxNationClick);
    connect(CheckBoxSex, &QCheckBox::toggled, this, &TForm_Filtres::CheckBoxSexClick);
    connect(CheckBoxFAIClass, &QCheckBox::toggled, this, &TForm_Filtres::CheckBoxFAIClassClick);
    for (int k = 0; k < 4; ++k) {
        connect(CheckBoxattPk[k], &QCheckBox::toggled, this,
                [this, k] { CheckBoxAttributeClick(k + 1); });
    }
    connect(CheckBoxBuild, &QCheckBox::toggled, this, &TForm_Filtres::CheckBoxBuildClick);

    // A user's choice in a list is remembered for the next time its box is
    // checked, also in a later dialog.
    auto remember = [this](QComboBox* list, int32_t TFiltresSettings::*index) {
        connect(list, &QComboBox::activated, this,
                [index](int chosen) { FiltresSettings().*index = chosen; });
    };
    remember(ComboBoxNation, &TFiltresSettings::IndexNation);
    remember(ComboBoxRegion, &TFiltresSettings::IndexRegion);
    remember(ComboBoxSex, &TFiltresSettings::IndexSex);
    remember(ComboBoxFAIClass, &TFiltresSettings::IndexFAIClass);
    remember(ComboBoxBuild, &TFiltresSettings::IndexBuild);
    for (int k = 0; k < 4; ++k) {
        connect(ComboBoxattPk[k], &QComboBox::activated, this,
                [k](int chosen) { FiltresSettings().IndexAttribute[k] = chosen; });
    }
    connect(ComboBoxVisualitzacio, &QComboBox::activated, this,
            [this](int) { PreviewMode = ComboBoxVisualitzacio->currentText() == "Preview"; });

    connect(ButtonOK, &QPushButton::clicked, this, &TForm_Filtres::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TForm_Filtres::ButtonCancelClick);
}

void TForm_Filtres::Executa(const char* path, int task_key, int show_flag, int rescore_mode) {
    path_ = path == nullptr ? "" : path;
    TFiltresSettings& settings = FiltresSettings();
    settings.DatabaseDir = DirectoryWithSeparator(path_.Text());
    settings.RescoreMode = rescore_mode;
    DString error("");
    if (!ModuleDatabase().Open(TStringNomFitx(path_.Text()), error)) {
        ShowMessage(error, "Error en TForm_Filtres::Executa");
    }
    if (show_flag != 1) return;
    OmpleGrid(path_.Text(), task_key);
    OmpleAtributs();
    exec();
}

void TForm_Filtres::OmpleGrid(const char*, int task_key) {
    int step = 0;
    try {
        // The fill is no click of the user's.
        QSignalBlocker quiet(StringGrid1);
        step = 1;
        std::unique_ptr<TRecordSet> tasks = FillQuery("SELECT * FROM tblTask;");
        step = 2;
        int count = tasks->RecordCount();
        StringGrid1->clearSelection();
        StringGrid1->setRowCount(count);
        StringGrid1->setHorizontalHeaderLabels({"Name", "Date", "Type", "Distance(Km)"});
        int key_row = 0;
        int row = 0;
        for (tasks->First(); !tasks->Eof(); tasks->Next(), ++row) {
            step = 201;
            auto* name = new QTableWidgetItem(ToQString(tasks->AsString("tasName")));
            int key = tasks->AsInteger("tasPk");
            name->setData(Qt::UserRole, key);
            StringGrid1->setItem(row, 0, name);
            step = 202;
            StringGrid1->setItem(
                row, 1,
                new QTableWidgetItem(ToQString(ReportTimeText(tasks->AsDateTime("tasDate")))));
            step = 203;
            StringGrid1->setItem(row, 2,
                                 new QTableWidgetItem(ToQString(tasks->AsString("tasTaskType"))));
            step = 204;
            StringGrid1->setItem(row, 3,
                                 new QTableWidgetItem(ToQString(tasks->AsString("tasDistance"))));
            if (key == task_key) key_row = row + 1;
        }
        step = 3;
        FiltresSettings().TaskCount = count;
        step = 4;
        if (task_key == -1) {
            if (count > 0) SelectTaskRows(1, count);
        } else if (key_row > 0) {
            SelectTaskRows(key_row, key_row);
        }
        step = 5;
        tasks->Close();
    } catch (...) {
        ShowFailure("Error en OmpleGrid ", step, kErrorCaption);
    }
}

void TForm_Filtres::OmpleAtributs() {
    try {
        std::unique_ptr<TRecordSet> competition = FillQuery("SELECT * FROM tblCompetition;");
        std::unique_ptr<TRecordSet> attributes = FillQuery("SELECT * FROM tblAttribute;");
        competition->First();
        for (attributes->First(); !attributes->Eof(); attributes->Next()) {
            for (int k = 1; k <= 4; ++k) {
                std::string column = "attPk" + std::to_string(k);
                QCheckBox* box = CheckBoxattPk[k - 1];
                if (competition->Eof() || competition->IsNull(column.c_str())) {
                    SetCaption(box, "Attrib " + QString::number(k));
                    box->setEnabled(false);
                } else if (competition->AsInteger(column.c_str()) ==
                           attributes->AsInteger("attPk")) {
                    SetCaption(box, ToQString(attributes->AsString("attName")));
                    box->setEnabled(true);
                }
            }
        }
        ComboBoxVisualitzacio->setCurrentIndex(ComboBoxVisualitzacio->findText("Preview"));
        RadioButtonAllPilots->setChecked(true);
    } catch (...) {
        ShowFailure("Error en OmpleAtributs", -1, kErrorCaption);
    }
}

bool TForm_Filtres::SelectedTaskRows(int& top, int& bottom) const {
    const QList<QTableWidgetSelectionRange> ranges = StringGrid1->selectedRanges();
    if (ranges.isEmpty()) return false;
    top = ranges.front().topRow();
    bottom = ranges.front().bottomRow();
    for (const QTableWidgetSelectionRange& range : ranges) {
        top = std::min(top, range.topRow());
        bottom = std::max(bottom, range.bottomRow());
    }
    ++top;
    ++bottom;
    return true;
}

void TForm_Filtres::SelectTaskRows(int top, int bottom) {
    StringGrid1->clearSelection();
    StringGrid1->setRangeSelected(
        QTableWidgetSelectionRange(top - 1, 0, bottom - 1, StringGrid1->columnCount() - 1), true);
}

void TForm_Filtres::StringGrid1Click() {
    RunGuarded([this] {
        int top = 0;
        int bottom = 0;
        if (SelectedTaskRows(top, bottom) && top == 1 && bottom == StringGrid1->rowCount()) {
            CheckBoxBuild->setEnabled(true);
            ComboBoxBuild->setEnabled(true);
            EditPilots->setEnabled(true);
        }
    });
}

void TForm_Filtres::ApplyFilterBox(QCheckBox* box, QComboBox* list, int32_t remembered) {
    bool checked = box->isChecked();
    list->setEnabled(checked);
    if (checked) list->setCurrentIndex(remembered);
    RadioButtonAllPilots->setEnabled(checked);
    RadioButtonFiltered->setEnabled(checked);
}

void TForm_Filtres::DropSameTeamCriterion(QCheckBox* box) {
    if (!box->isChecked() || !CheckBoxBuild->isChecked()) return;
    if (ComboBoxBuild->currentText() != Caption(box)) return;
    ComboBoxBuild->removeItem(ComboBoxBuild->currentIndex());
    CheckBoxBuild->setChecked(false);
}

void TForm_Filtres::CheckBoxNationClick() {
    RunGuarded([this] {
        ComboBoxNation->clear();
        if (auto nations = Query("SELECT * FROM tblNation;")) {
            for (nations->First(); !nations->Eof(); nations->Next()) {
                DString text = nations->AsString("natCode3");
                text << " " << nations->AsString("natName");
                ComboBoxNation->addItem(ToQString(text), nations->AsInteger("natPk"));
            }
        }
        ApplyFilterBox(CheckBoxNation, ComboBoxNation, FiltresSettings().IndexNation);
        DropSameTeamCriterion(CheckBoxNation);
    });
}

void TForm_Filtres::CheckBoxSexClick() {
    RunGuarded([this] {
        ComboBoxSex->clear();
        ComboBoxSex->addItems({"Female", "Male"});
        ApplyFilterBox(CheckBoxSex, ComboBoxSex, FiltresSettings().IndexSex);
    });
}

void TForm_Filtres::CheckBoxFAIClassClick() {
    RunGuarded([this] {
        ComboBoxFAIClass->clear();
        ComboBoxFAIClass->addItem("1 - Hangglider", 1);
        ComboBoxFAIClass->addItem("2 - Rigid", 2);
        ComboBoxFAIClass->addItem("3 - Paraglider", 3);
        ApplyFilterBox(CheckBoxFAIClass, ComboBoxFAIClass, FiltresSettings().IndexFAIClass);
    });
}

void TForm_Filtres::CheckBoxAttributeClick(int slot) {
    RunGuarded([this, slot] {
        QCheckBox* box = CheckBoxattPk[slot - 1];
        QComboBox* list = ComboBoxattPk[slot - 1];
        list->clear();
        auto values = Query(
            "SELECT tblAttributeValue.avaValue, tblAttribute.attPk, tblAttribute.attName,"
            " tblAttributeValue.avaPk"
            " FROM tblAttribute INNER JOIN tblAttributeValue ON tblAttribute.attPk = "
            "tblAttributeValue.attPk;");
        if (values != nullptr) {
            QString caption = Caption(box);
            for (values->First(); !values->Eof(); values->Next()) {
                if (ToQString(values->AsString("attName")) != caption) continue;
                list->addItem(ToQString(values->AsString("avaValue")), values->AsInteger("avaPk"));
            }
        }
        ApplyFilterBox(box, list, FiltresSettings().IndexAttribute[slot - 1]);
        DropSameTeamCriterion(box);
    });
}

void TForm_Filtres::CheckBoxBuildClick() {
    RunGuarded([this] {
        ComboBoxBuild->clear();
        auto attributes = Query("SELECT * FROM tblAttribute");
        auto competition = Query("SELECT * FROM tblCompetition");
        if (attributes != nullptr && competition != nullptr && !competition->Eof()) {
            // The slots in order; the first slot that names no attribute ends
            // the list.
            for (int k = 1; k <= 4; ++k) {
                std::string column = "attPk" + std::to_string(k);
                int key = competition->AsInteger(column.c_str());
                bool found = false;
                for (attributes->First(); !attributes->Eof() && !found; attributes->Next()) {
                    if (attributes->AsInteger("attPk") != key) continue;
                    ComboBoxBuild->addItem(ToQString(attributes->AsString("attName")));
                    found = true;
                }
                if (!found) break;
            }
        }
        ComboBoxBuild->addItem("Nation");
        bool checked = CheckBoxBuild->isChecked();
        ComboBoxBuild->setEnabled(checked);
        EditPilots->setEnabled(checked);
        if (checked) ComboBoxBuild->setCurrentIndex(FiltresSettings().IndexBuild);
        // Pilots are not grouped by a criterion a filter already uses.
        QCheckBox* filters[5] = {CheckBoxNation, CheckBoxattPk[0], CheckBoxattPk[1],
                                 CheckBoxattPk[2], CheckBoxattPk[3]};
        for (QCheckBox* box : filters) {
            if (box->isChecked() && ComboBoxBuild->currentText() == Caption(box)) {
                ComboBoxBuild->removeItem(ComboBoxBuild->currentIndex());
            }
        }
    });
}

void TForm_Filtres::ButtonCancelClick() {
    RunGuarded([this] {
        reject();
        ModuleDatabase().Close();
    });
}

void TForm_Filtres::ButtonOKClick() {
    RunGuarded([this] { RunReport(); });
}

TReportChoice TForm_Filtres::ReportChoice(int top, int bottom, int& trace) {
    TFiltresSettings& settings = FiltresSettings();
    trace = 0;
    // 4. The filter set, in the dialog's order.
    TReportChoice choice;
    TFiltres& filters = choice.Filters;
    bool& no_pilot_filter = choice.NoPilotFilter;
    bool& attribute_filter = choice.AttributeFilter;
    int32_t& team_slot = choice.TeamSlot;
    if (CheckBoxNation->isChecked()) {
        TFiltre entry;
        entry.Name = ToDString(Caption(CheckBoxNation));
        entry.Code = ToDString(ComboBoxNation->currentText().left(3));
        entry.Key = SelectedObject(ComboBoxNation);
        filters.AddCopy(entry);
        no_pilot_filter = false;
    }
    if (CheckBoxRegion->isChecked()) {
        TFiltre entry;
        entry.Name = "Region";
        entry.Text = ToDString(ComboBoxRegion->currentText());
        filters.AddCopy(entry);
        no_pilot_filter = false;
    }
    if (CheckBoxSex->isChecked()) {
        TFiltre entry;
        entry.Name = "Sex";
        entry.Text = ToDString(ComboBoxSex->currentText());
        entry.Key = ComboBoxSex->currentText() == "Female" ? 0 : 1;
        filters.AddCopy(entry);
        no_pilot_filter = false;
    }
    if (CheckBoxFAIClass->isChecked()) {
        TFiltre entry;
        entry.Name = "FAI Class";
        entry.Key = SelectedObject(ComboBoxFAIClass);
        filters.AddCopy(entry);
        no_pilot_filter = false;
    }
    for (int k = 1; k <= 4; ++k) {
        if (!CheckBoxattPk[k - 1]->isChecked()) continue;
        TFiltre entry;
        entry.Name = ToDString(Caption(CheckBoxattPk[k - 1]));
        entry.Text = ToDString(ComboBoxattPk[k - 1]->currentText());
        entry.Item = SelectedObject(ComboBoxattPk[k - 1]);
        entry.Slot = k;
        entry.IsAttribute1 = k == 1;
        entry.IsAttribute2 = k == 2;
        entry.IsAttribute3 = k == 3;
        entry.IsAttribute4 = k == 4;
        entry.Key = filters.Count();
        filters.AddCopy(entry);
        no_pilot_filter = false;
        attribute_filter = true;
    }

    trace = 1;
    if (CheckBoxBuild->isChecked()) {
        TFiltre entry;
        entry.Name = "Build by";
        QString criterion = ComboBoxBuild->currentText();
        entry.Text = ToDString(criterion);
        for (int k = 4; k >= 1; --k) {
            if (criterion == Caption(CheckBoxattPk[k - 1])) {
                entry.Key = k;
                team_slot = k;
            }
        }
        if (criterion == Caption(CheckBoxNation)) entry.Code = "natPk";
        if (auto attributes = Query("SELECT * FROM tblAttribute;")) {
            for (attributes->First(); !attributes->Eof(); attributes->Next()) {
                if (ToQString(attributes->AsString("attName")) == criterion) {
                    entry.Item = attributes->AsInteger("attPk");
                }
            }
        }
        filters.AddCopy(entry);
        settings.BestPilots = NumberOrZero(EditPilots->text());
        choice.TeamScore = settings.BestPilots != 0;
    }

    // 5. Score a filtered report over every pilot or the filtered ones.
    if (RadioButtonAllPilots->isChecked()) ScoreAllPilots = true;
    if (RadioButtonFiltered->isChecked()) ScoreAllPilots = false;

    // 6. Some tasks, or the only one: a task report, one "per task"
    //    entry per selected row. Every task of several: the standings.
    trace = 2;
    int selected = bottom - top + 1;
    choice.TaskReport = selected < settings.TaskCount || settings.TaskCount == 1;
    if (choice.TaskReport) {
        for (int row = top; row <= bottom; ++row) {
            TFiltre entry;
            entry.Name = "per task";
            entry.Text = ToDString(StringGrid1->item(row - 1, 0)->text());
            entry.Item = StringGrid1->item(row - 1, 0)->data(Qt::UserRole).toInt();
            entry.Date = ToDString(StringGrid1->item(row - 1, 1)->text());
            filters.AddCopy(entry);
        }
    }
    choice.TaskName = ToDString(StringGrid1->item(bottom - 1, 0)->text());
    return choice;
}

void TForm_Filtres::RunReport() {
    TFiltresSettings& settings = FiltresSettings();

    // 1. The typed title and comment go into the competition row first, so
    //    the report shows them.
    QString title = ComboBoxTitle->currentText();
    QString comment = ComboBoxComment->currentText();
    if (!title.isEmpty() || !comment.isEmpty()) {
        auto competition = Query("SELECT * FROM tblCompetition");
        if (competition == nullptr) throw Exception(kOpenFailed);
        competition->First();
        competition->Edit();
        if (!title.isEmpty()) competition->SetString("comName", ToDString(title));
        if (!comment.isEmpty()) competition->SetString("comComment", ToDString(comment));
        competition->Post();
        competition->Close();
    }

    // 2. A task must be selected; the dialog stays open.
    int top = 0;
    int bottom = 0;
    if (!SelectedTaskRows(top, bottom)) {
        ShowMessage("You have to select a Task", kCaption);
        return;
    }

    int trace = 0;
    try {
        // 3. Every report is rescored with the competition's formula.
        settings.RescoreMode = 1;
        PreviewMode = ComboBoxVisualitzacio->currentText() != "Print";

        // 4 to 6.
        TReportChoice choice = ReportChoice(top, bottom, trace);
        TFiltres& filters = choice.Filters;
        bool task_report = choice.TaskReport;

        // 7. Once a results table without leading points is met, the
        //    column stays away for the life of the module.
        trace = 3;
        if (HasLeadingScore) {
            HasLeadingScore = false;
            if (auto results = Query("select * from tblResult")) {
                for (int i = 0; i < results->FieldCount(); ++i) {
                    if (results->FieldName(i) == "resLeadingScore") HasLeadingScore = true;
                }
            }
        }

        // 8. The page and its stylesheet go beside the database.
        settings.ReportDir = settings.DatabaseDir;
        DString no_free_name("");
        settings.ReportFile = FreeReportFileName(settings.DatabaseDir, no_free_name);
        if (settings.ReportFile.IsEmpty()) {
            ShowMessage(no_free_name, kCaption);
            return;
        }
        SetReportDirectory(settings.ReportDir);

        // 9. The job, behind the wait window.
        auto job = std::make_shared<TReportJobData>();
        job->database = path_.Text();
        job->report_file = settings.ReportFile.Text();
        TWaitWindowDisplay display;
        DString message("");
        bool ok = false;
        if (task_report) {
            job->task_name = choice.TaskName.Text();
            TDatosPrintTask& request = job->task;
            request.DatabasePath = job->database.c_str();
            request.TaskName = job->task_name.c_str();
            request.ReportFile = job->report_file.c_str();
            request.Filters = filters;
            request.TaskCount = settings.TaskCount;
            request.BestPilots = settings.BestPilots;
            request.TeamSlot = choice.TeamSlot;
            request.NoPilotFilter = choice.NoPilotFilter;
            request.RescoreMode = settings.RescoreMode;
            request.AttributeFilter = choice.AttributeFilter;
            ok = RunSlowProcess(TaskReportJob, &request, message, "Printing Task", kCaption, true,
                                display, job);
        } else {
            TDatosPrintCompeti& request = job->competition;
            request.DatabasePath = job->database.c_str();
            request.TaskName = "";
            request.ReportFile = job->report_file.c_str();
            request.Filters = filters;
            request.BestPilots = settings.BestPilots;
            request.RescoreMode = settings.RescoreMode;
            request.TeamScore = choice.TeamScore;
            request.PerTask = false;
            ok = RunSlowProcess(CompetitionReportJob, &request, message,
                                PreviewMode ? "Printing Competition" : "Printing Competicion",
                                kCaption, true, display, job);
        }

        // 10. The page in the preview window, or why there is none.
        if (!ok) {
            ShowMessage(message, kCaption);
        } else if (PreviewMode) {
            ShowReportPreview(settings.DatabaseDir, settings.ReportFile);
        }

        // 11.
        accept();
        trace = 5;
    } catch (...) {
        ShowFailure("Error en ButtonOKClick trace=", trace, kCaption);
    }
}

void Imprimeix_Task(const char* path, int task_key, int show_flag, int rescore_mode) {
    RunGuarded([&] {
        TForm_Filtres dialog(OwnerWindow());
        dialog.Executa(path, task_key, show_flag, rescore_mode);
    });
}
