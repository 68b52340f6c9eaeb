// What the wizard does: loading, the page rules, the buttons and Finish.
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <filesystem>

#include "base/exception.h"
#include "base/message.h"
#include "base/paths.h"
#include "base/registra.h"
#include "db/backend.h"
#include "scoring/formulainterface.h"
#include "ui/qtext.h"
#include "ui/question.h"
#include "ui/wizard.h"

namespace {

// Module-wide: set the first time the formula parameters are asked for,
// never reset; from then on a new competition starts from what the form
// last held, and Next no longer opens the parameter dialog by itself.
bool g_parameters_opened = false;
// The formula identifier most recently made current by the wizard.
int g_last_selected_formula = 0;

// Index of "Glider Number" in the pilot field list, and index of the last tab (step 6).
constexpr int kGliderNumber = 3;
constexpr int kLastPage = 5;
// Stored dates count days from this day: DateOf turns a value of 2.75 into floor 2, which is 1 Jan
// 1900.
const QDate kDayZero(1899, 12, 30);

// The day of a stored date; no date (the picker keeps its own) for a value
// outside the calendar.
QDate DateOf(TDateTime value) {
    if (!IsCalendarDateTime(value)) return QDate();
    // floor rounds down, so the time of day is dropped even before day zero: -0.5 becomes -1,
    // which is 29 Dec 1899.
    return kDayZero.addDays(static_cast<qint64>(std::floor(value)));
}

// Only year, month and day are set; every other field keeps TTemps's own default.
TTemps TempsOf(const QDate& date) {
    TTemps t;
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

// An entry of an editable box counts as selected while its text is shown
// unchanged.
bool EntrySelected(const QComboBox* box) {
    // With entries "A" and "B" and index 1 showing "B", the entry is selected. Typing "Bx" keeps
    // index 1 but makes it typed text, and index -1 is never selected.
    int index = box->currentIndex();
    return index >= 0 && box->currentText() == box->itemText(index);
}

void OpenOrThrow(TBasedatos_RACE& db, const DString& sql, TRecordSet& record_set,
                 const std::vector<TDbValue>& params = {}) {
    // A failed query throws a plain string and drops the database's error text; the wizard's catch
    // (...) blocks show it through ShowUnexpectedError.
    bool ok = false;
    DString error;
    db.creadata_query(ok, sql, params, error, &record_set);
    if (!ok) throw "Error al abrir base de datos";
}

// The key of the attribute named typed once the characters ' % & / $ are
// taken out; a new attribute named typed (as typed) when there is none.
int32_t FindOrAppendAttribute(TBasedatos_RACE& db, const DString& typed) {
    // Only the lookup uses the cleaned name: typing "50%" finds an attribute named "50", and when
    // there is none it appends a row named "50%". The returned key is read from the row just
    // posted.
    DString cleaned(typed.Text());
    cleaned.RemoveChars("'%&/$");
    TRecordSet attribute;
    OpenOrThrow(db, "select * from tblAttribute where attName=?", attribute,
                {TDbValue::Text(cleaned.Text())});
    if (attribute.Eof()) {
        attribute.Append();
        attribute.SetString("attName", typed);
        attribute.Post();
    }
    return attribute.AsInteger("attPk");
}

void ShowUnexpectedError() {
    // CurrentExceptionText describes the exception being handled, so this is called only from
    // inside catch blocks.
    DString text;
    CurrentExceptionText(text);
    ShowMessage(text, ":(");
}

}  // namespace

void ResetCompetitionWizardMemory() {
    g_parameters_opened = false;
    g_last_selected_formula = 0;
}

bool IsDataFileName(const QString& typed) {
    // The name is used later without trimming: " Cup " passes and blanks stay in the file name,
    // while "  ", ".." and "a/b" fail.
    QString trimmed = typed.trimmed();
    return !trimmed.isEmpty() && trimmed != "." && trimmed != ".." && !typed.contains('/') &&
           !typed.contains('\\');
}

// ShowPage(0) skips the currentChanged rules, so they are applied here for step 1: Back and Finish
// off, Next on, no formula check. Load then fills the boxes before exec blocks until the dialog
// closes.
void TForm_Create_Competition::Run() {
    ShowPage(0);
    ApplyPageRules();
    Load();
    exec();
}

void TForm_Create_Competition::Load() {
    TFormulaInterface& scoring = ModuleFormulaInterface();
    TFormulaLista& list = scoring.FormulaList();
    scoring.Formula().FillFormulaList(list);
    formula_->clear();
    // Only implemented formulas are offered, each with its identifier as item data, which
    // SelectedFormula reads back.
    for (int i = 0; i < list.Count(); ++i) {
        const TLista& entry = list[i];
        if (entry.implemented) formula_->addItem(ToQString(entry.name), entry.identifier);
    }
    // No formula is selected until the user picks one or edit mode loads the stored one.
    formula_->setCurrentIndex(-1);
    // The boxes offer the attributes of the file being edited, never those
    // of a file seen in an earlier run.
    for (QComboBox* box : attributes_) {
        box->clear();
        box->setEditText(QString());
    }
    if (!edit_mode_) return;
    // A failed load is shown, and the wizard still opens with whatever the form holds.
    try {
        LoadCompetition(scoring.Database());
    } catch (...) {
        ShowUnexpectedError();
    }
}

void TForm_Create_Competition::LoadCompetition(TBasedatos_RACE& db) {
    TRecordSet competition;
    // Both queries are opened before the empty check, so a failure of either throws before any
    // field changes. With no competition row the form keeps what it held.
    OpenOrThrow(db, "select * from tblCompetition", competition);
    TRecordSet attributes;
    OpenOrThrow(db, "select * from tblAttribute", attributes);
    if (competition.Eof()) return;
    name_->setText(ToQString(competition.AsString("comName")));
    location_->setText(ToQString(competition.AsString("comLocation")));
    {
        // Loading is not the user moving the dates.
        QSignalBlocker block_from(date_from_);
        QSignalBlocker block_to(date_to_);
        date_from_->setDate(DateOf(competition.AsDateTime("comDateFrom")));
        date_to_->setDate(DateOf(competition.AsDateTime("comDateTo")));
    }
    // The stored class counts from 1: a stored 2 selects index 1, "Rigid". Collect adds the 1
    // back.
    fai_class_->setCurrentIndex(competition.AsInteger("comFAIClass") - 1);
    sponsor_->setText(ToQString(competition.AsString("comSponsor")));
    range_->setText(QString::number(competition.AsInteger("comRange")));
    static const char* const kDirector[8] = {
        "comMeetDirName",    "comMeetDirAddress1", "comMeetDirAddress2", "comMeetDirZipCity",
        "comMeetDirCountry", "comMeetDirPhone",    "comMeetDirMobile",   "comMeetDirEMail"};
    for (int i = 0; i < 8; ++i)
        director_[i]->setText(ToQString(competition.AsString(kDirector[i])));
    comment_->setText(ToQString(competition.AsString("comComment")));
    catalog_->setText(ToQString(competition.AsString("comCatalogDatabase")));
    static const char* const kFields[8] = {"comPilotBirthdate", "comPilotNation",  "comPilotSign",
                                           "comPilotGlider",    "comPilotSponsor", "comPilotRank",
                                           "comPilotID",        "comPilotRegion"};
    for (int i = 0; i < 8; ++i) {
        fields_->item(i)->setCheckState(competition.AsBoolean(kFields[i]) ? Qt::Checked
                                                                          : Qt::Unchecked);
    }

    // Every box offers every attribute, so that a slot keeps its attribute
    // when the user leaves the box alone.
    static const char* const kSlots[4] = {"attPk1", "attPk2", "attPk3", "attPk4"};
    for (attributes.First(); !attributes.Eof(); attributes.Next()) {
        QString name = ToQString(attributes.AsString("attName"));
        int key = attributes.AsInteger("attPk");
        for (QComboBox* box : attributes_) box->addItem(name, key);
    }
    for (int k = 0; k < 4; ++k) {
        // A null slot, or a key matching none of the attributes, leaves the box with no entry and
        // empty text, which SaveAttributeSlots treats as an empty slot.
        int index = competition.IsNull(kSlots[k])
                        ? -1
                        : attributes_[k]->findData(competition.AsInteger(kSlots[k]));
        attributes_[k]->setCurrentIndex(index);
        if (index < 0) attributes_[k]->setEditText(QString());
    }

    // Long texts show from their beginning.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setCursorPosition(0);

    // setCurrentIndex does not emit activated, so the stored formula is made current here.
    // dialog_exists_ goes back to false so the next parameter dialog starts anew for it.
    int formula = formula_->findData(competition.AsInteger("comFormulaID"));
    formula_->setCurrentIndex(formula);
    if (formula >= 0) {
        g_last_selected_formula = formula_->itemData(formula).toInt();
        ModuleFormulaInterface().Formula().SelectFormula(g_last_selected_formula);
        dialog_exists_ = false;
    }
}

void TForm_Create_Competition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, after the base class. In new mode the form is cleared only until the
    // parameters have once been asked for.
    if (!edit_mode_ && !g_parameters_opened) ClearForNewCompetition();
}

void TForm_Create_Competition::ClearForNewCompetition() {
    // The file name field is not cleared here, and the attribute boxes are emptied by Load
    // instead.
    for (QLineEdit* edit : {name_, location_, range_, sponsor_, comment_, catalog_}) edit->clear();
    for (QLineEdit* edit : director_) edit->clear();
    {
        QSignalBlocker block_from(date_from_);
        QSignalBlocker block_to(date_to_);
        // Both dates go to the pickers' minimum, with their signals blocked so no date handler
        // runs.
        date_from_->setDate(kDayZero);
        date_to_->setDate(kDayZero);
    }
    fai_class_->setCurrentIndex(-1);
    formula_->setCurrentIndex(-1);
    for (int i = 0; i < fields_->count(); ++i) fields_->item(i)->setCheckState(Qt::Unchecked);
}

// changing_page_ keeps the currentChanged handler out, so the caller applies the rules itself.
void TForm_Create_Competition::ShowPage(int index) {
    changing_page_ = true;
    pages_->setCurrentIndex(index);
    changing_page_ = false;
}

void TForm_Create_Competition::ApplyPageRules() {
    int page = pages_->currentIndex();
    back_->setEnabled(page != 0);
    // Clicking tab 5 with no formula shows the message and goes back to tab 0. The recursive call
    // then runs tab 0's rules, which have no formula check, so it ends there.
    if (page >= 1 && SelectedFormula() == 0) {
        ShowMessage("No formula selected.", "Error");
        ShowPage(0);
        ApplyPageRules();
        return;
    }
    if (page == 3) {
        // Reaching step 4 with no catalog goes back to step 3. That tab's rules pass, because the
        // formula check above already passed.
        if (catalog_->text().isEmpty()) {
            ShowMessage("No catalog name enter", "Error");
            ShowPage(2);
            ApplyPageRules();
            return;
        }
        QListWidgetItem* glider = fields_->item(kGliderNumber);
        glider->setCheckState(Qt::Checked);
        // The glider number is checked and locked: with the enabled flag cleared, the user can no
        // longer uncheck it.
        glider->setFlags(glider->flags() & ~Qt::ItemIsEnabled);
    }
    next_->setEnabled(page != kLastPage);
    finish_->setEnabled(page == kLastPage);
}

void TForm_Create_Competition::Next() {
    // The flag is never reset, and FormulaParameters sets it even when no formula is chosen. So
    // this runs on one Next only in the module's life.
    if (!g_parameters_opened) FormulaParameters();
    int page = pages_->currentIndex();
    if (page < kLastPage) ShowPage(page + 1);
    ApplyPageRules();
}

void TForm_Create_Competition::Back() {
    int page = pages_->currentIndex();
    if (page > 0) ShowPage(page - 1);
    ApplyPageRules();
}

void TForm_Create_Competition::Browse() {
    // A non-native dialog that accepts only an existing file; cancelling leaves the field
    // unchanged.
    QFileDialog dialog(this, "Open", QString(), "VentaloRace Database (MDB) (*.mdb)");
    dialog.setObjectName("OpenDialog1");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        catalog_->setText(dialog.selectedFiles().first());
    }
}

int TForm_Create_Competition::SelectedFormula() const {
    // The item data is the formula identifier Load stored, so no selection gives 0.
    return formula_->currentIndex() < 0 ? 0 : formula_->currentData().toInt();
}

void TForm_Create_Competition::MakeFormulaCurrent(int identifier) {
    TFormula& formula = ModuleFormulaInterface().Formula();
    // A scoring run in between may have made another formula current.
    if (identifier == g_last_selected_formula && formula.SelectedIdentifier() == identifier) return;
    // A different formula is now current, so any parameter dialog shown before belonged to another
    // one and must be built anew.
    formula.SelectFormula(identifier);
    dialog_exists_ = false;
    g_last_selected_formula = identifier;
}

void TForm_Create_Competition::FormulaChosen(int index) {
    if (index < 0) return;
    MakeFormulaCurrent(formula_->itemData(index).toInt());
}

void TForm_Create_Competition::FormulaParameters() {
    // Set before the formula check, so even a call that finds no formula stops Next from calling
    // again.
    g_parameters_opened = true;
    int identifier = SelectedFormula();
    if (identifier == 0) return;
    try {
        MakeFormulaCurrent(identifier);
        TFormulaInterface& scoring = ModuleFormulaInterface();
        // dialog_exists_ tells the formula whether its dialog was already shown for this formula;
        // it turns true only when the dialog returns without throwing.
        scoring.Formula().Formula()->ShowCompetitionDialog(edit_mode_, scoring.Database(),
                                                           identifier, dialog_exists_);
        dialog_exists_ = true;
    } catch (...) {
        ShowUnexpectedError();
    }
}

bool TForm_Create_Competition::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed only on the end picker, so a press on it or focus in it notes the
    // start date. The event still goes on to the picker.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        RememberStartDate();
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_Create_Competition::RememberStartDate() { remembered_start_ = date_from_->date(); }

void TForm_Create_Competition::DatesChanged() {
    // Only an end date before the start date acts: the start goes back to the noted date, or to
    // kDayZero when none was noted, with its signals blocked.
    if (date_to_->date() >= date_from_->date()) return;
    QSignalBlocker block(date_from_);
    date_from_->setDate(remembered_start_.isValid() ? remembered_start_ : kDayZero);
}

TDadesCompeticio TForm_Create_Competition::Collect() const {
    TDadesCompeticio record;
    record.name = ToDString(name_->text());
    record.location = ToDString(location_->text());
    record.range = ToDString(range_->text());
    record.sponsor = ToDString(sponsor_->text());
    record.dateFrom = TempsOf(date_from_->date());
    record.dateTo = TempsOf(date_to_->date());
    // No class selected gives 0, and no formula gives formulaId 0.
    record.faiClass = fai_class_->currentIndex() + 1;
    record.formulaId = SelectedFormula();
    record.comment = ToDString(comment_->text());
    DString* director[8] = {&record.meetDirName,     &record.meetDirAddress1,
                            &record.meetDirAddress2, &record.meetDirZipCity,
                            &record.meetDirCountry,  &record.meetDirPhone,
                            &record.meetDirMobile,   &record.meetDirEMail};
    for (int i = 0; i < 8; ++i) *director[i] = ToDString(director_[i]->text());
    record.catalogFile = ToDString(catalog_->text());
    for (int i = 0; i < 8; ++i)
        record.pilotFields[i] = fields_->item(i)->checkState() == Qt::Checked;
    return record;
}

void TForm_Create_Competition::Finish() {
    try {
        // The dialog closes only when every step succeeds; a thrown error is shown and the wizard
        // stays open.
        if (FinishSteps()) accept();
    } catch (...) {
        ShowUnexpectedError();
    }
}

bool TForm_Create_Competition::FinishSteps() {
    // Checked in both modes, before anything is written.
    if (file_name_->text().isEmpty()) {
        ShowMessage("Enter a filename", "Error");
        return false;
    }
    TDadesCompeticio record = Collect();
    TBasedatos_RACE& db = ModuleFormulaInterface().Database();
    if (edit_mode_) {
        // Parameters the user looked at in this run are kept; the stored
        // ones are left alone otherwise.
        if (dialog_exists_) SaveFormulaParameters(record.formulaId, db);
        // SaveCompetition receives the record as Collect built it.
        db.SaveCompetition(record);
    } else if (!CreateCompetitionFile(record)) {
        return false;
    }
    // Runs after the record in both modes; in new mode db is by now the newly created file.
    SaveAttributeSlots(db);
    return true;
}

bool TForm_Create_Competition::CreateCompetitionFile(const TDadesCompeticio& record) {
    if (!IsDataFileName(file_name_->text())) {
        ShowMessage("Enter a valid file name", "Error");
        return false;
    }
    DString data = Join(ProgramDirectory(), "Data");
    DString name = ToDString(file_name_->text());
    name << ".mdb";
    DString path = Join(data, name);
    DString template_path = Join(Join(data, "Templates"), "Template.mdb");
    if (FileExists(path)) {
        DString question;
        question << "The file " << path << " already exists. Replace it?";
        // Declining keeps the wizard open and leaves the existing file untouched.
        if (!AskYesNo(question, kCaption)) return false;
    }
    TFormulaInterface& scoring = ModuleFormulaInterface();
    TBasedatos_RACE& db = scoring.Database();
    // The file may be the one the database has open.
    db.Close();
    std::error_code error;
    std::filesystem::copy_file(template_path.Text(), path.Text(),
                               std::filesystem::copy_options::overwrite_existing, error);
    result_file_name_ = path;
    if (error) {
        ShowMessage("NO S'ha copiat", "Error");
        return false;
    }
    DString open_error;
    // The open error is logged, then thrown as a plain string, which Finish shows.
    if (!db.Open(TStringNomFitx(path.Text()), open_error)) {
        LogWrite(open_error.Text(), true);
        throw "Error al abrir base de datos";
    }
    // A new file gets the formula's parameters and then the competition record.
    SaveFormulaParameters(record.formulaId, db);
    db.SaveCompetition(record);
    return true;
}

void TForm_Create_Competition::SaveFormulaParameters(int identifier, TBasedatos_RACE& db) {
    // No formula means no parameters are written.
    if (identifier == 0) return;
    MakeFormulaCurrent(identifier);
    ModuleFormulaInterface().Formula().Formula()->SaveCompetitionParameters(identifier, db);
}

void TForm_Create_Competition::SaveAttributeSlots(TBasedatos_RACE& db) {
    static const char* const kSlots[4] = {"attPk1", "attPk2", "attPk3", "attPk4"};
    TRecordSet competition;
    OpenOrThrow(db, "select * from tblCompetition", competition);
    if (competition.Eof()) return;
    for (int k = 0; k < 4; ++k) {
        QComboBox* box = attributes_[k];
        // A picked entry stores its key. Empty text sets the slot to 0, or skips it when it is
        // already null. Other text stores the key FindOrAppendAttribute finds or creates.
        if (EntrySelected(box)) {
            competition.SetInteger(kSlots[k], box->currentData().toInt());
        } else if (box->currentText().isEmpty()) {
            if (competition.IsNull(kSlots[k])) continue;
            competition.SetInteger(kSlots[k], 0);
        } else {
            DString typed = ToDString(box->currentText());
            competition.SetInteger(kSlots[k], FindOrAppendAttribute(db, typed));
        }
        // Each changed slot is posted on its own, right after it is set.
        competition.Post();
    }
}
