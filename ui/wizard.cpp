// The wizard's pages and controls.
#include "ui/wizard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/parameterframe.h"
#include "ui/windowplace.h"

namespace {

// Every page's picture is drawn at this width and a height of 250 (see NewPage), and the text
// column beside it takes the rest of the dialog's width.
constexpr int kPictureWidth = 96;

// A length of 0 or below keeps the editor's own maximum length, so only fields given a positive
// length cap what can be typed: EditName takes at most 50 characters, EditRange has no cap of its
// own.
QLineEdit* Edit(QWidget* parent, const char* name, int length = 0) {
    QLineEdit* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (length > 0) edit->setMaxLength(length);
    return edit;
}

// The form goes at the end of the page body, below the heading and the explanation, and the caller
// fills in its rows; fields widen with the dialog unless they have a fixed size.
QFormLayout* Form(QVBoxLayout* body) {
    auto* form = new QFormLayout;
    form->setVerticalSpacing(3);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    body->addLayout(form);
    return form;
}

// Each picker opens a calendar popup and has the same minimum date, kDayZero in
// wizard_actions.cpp, so no earlier day can be shown or typed.
QDateEdit* DatePicker(QWidget* parent, const char* name) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setMinimumDate(QDate(1899, 12, 30));
    // A typed date counts once it is complete (Enter or leaving the field),
    // not at every digit.
    picker->setKeyboardTracking(false);
    return picker;
}

}  // namespace

TForm_Create_Competition::TForm_Create_Competition() : QDialog(nullptr) {
    InstallParameterDialogs();
    // KeepWindowPlace remembers the window's place under its object name, so the name is set
    // before that call.
    setObjectName("Form_Create_Competition");
    setWindowTitle("Competition Wizard");
    resize(495, 374);
    KeepWindowPlace(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    // A stretch factor of 1 gives the tabs all extra height, and the button bar below keeps its
    // natural height.
    layout->addWidget(pages_, 1);
    // NewPage adds each page as the next tab, so the build order fixes the tab index: step n is
    // tab n - 1, and step 4 (the pilot fields) is tab 3, the one ApplyPageRules checks.
    BuildCompetitionPage();
    BuildDirectorPage();
    BuildCatalogPage();
    BuildFieldsPage();
    BuildAttributesPage();
    BuildFileNamePage();
    BuildButtonBar(layout);
    // currentChanged fires both for a tab the user clicks and for ShowPage. ShowPage sets
    // changing_page_, so its caller runs ApplyPageRules itself exactly once, while a clicked tab
    // is checked here.
    connect(pages_, &QTabWidget::currentChanged, this, [this] {
        if (!changing_page_) ApplyPageRules();
    });
}

// Builds one step's tab: a left column (heading, explanation, then whatever the caller adds
// through the body out-parameter) and the step's picture on the right. step counts from 1 and
// names the page, picks its picture and labels the tab, so step 3 becomes "TabSheet3", shown as
// "Step 3/6".
QWidget* TForm_Create_Competition::NewPage(const char* heading, const QString& text, int step,
                                           QVBoxLayout*& body) {
    auto* page = new QWidget(pages_);
    page->setObjectName(QString("TabSheet%1").arg(step));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(6, 6, 6, 6);
    body = new QVBoxLayout;
    body->setSpacing(4);
    // Only the column stretches; the picture keeps its own width.
    row->addLayout(body, 1);
    QLabel* title = Heading(page, heading, "LabelHeading");
    body->addWidget(title);
    body->addWidget(Memo(page, "MemoExplanation", text));

    auto* picture = new QLabel(page);
    picture->setObjectName("Image");
    picture->setPixmap(WizardPicture(step, kPictureWidth, 250));
    // The picture stays at the top when the page is taller than it.
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
    pages_->addTab(page, QString("Step %1/6").arg(step));
    return page;
}

void TForm_Create_Competition::BuildCompetitionPage() {
    QVBoxLayout* body = nullptr;
    QWidget* page = NewPage("Welcome to the Competition Wizard!",
                            "The Competition Wizard helps you to create a new competition. Please "
                            "fill out the fields below and follow the following steps.",
                            1, body);
    QFormLayout* form = Form(body);
    // Name and location take 50 characters and the sponsor text 255; range and comment have no
    // cap.
    name_ = Edit(page, "EditName", 50);
    location_ = Edit(page, "EditLocation", 50);
    range_ = Edit(page, "EditRange");
    sponsor_ = Edit(page, "EditSponsor", 255);
    form->addRow("Name:", name_);
    form->addRow("Location:", location_);
    form->addRow("Range:", range_);
    form->addRow("Sponsor Text:", sponsor_);

    date_from_ = DatePicker(page, "DateTimePickerFrom");
    date_to_ = DatePicker(page, "DateTimePickerTo");
    auto* dates = new QHBoxLayout;
    dates->addWidget(date_from_, 1);
    dates->addWidget(new QLabel("to:", page));
    dates->addWidget(date_to_, 1);
    form->addRow("Date from:", dates);
    // The handlers are reached only by the user's changes: LoadCompetition and
    // ClearForNewCompetition block these signals while they set the dates.
    connect(date_from_, &QDateEdit::dateChanged, this, [this] { StartDateChanged(); });
    connect(date_to_, &QDateEdit::dateChanged, this, [this] { EndDateChanged(); });
    // The dialog's eventFilter watches the end picker and notes the start date whenever that
    // picker is pressed or gets focus.
    date_to_->installEventFilter(this);

    fai_class_ = new QComboBox(page);
    fai_class_->setObjectName("ComboBoxFAI");
    fai_class_->addItems({"Gilder", "Rigid", "Paraglider"});
    form->addRow("FAI Class:", fai_class_);

    formula_ = new QComboBox(page);
    formula_->setObjectName("ComboBoxformula");
    formula_settings_ = new QPushButton("Formula Parameters", page);
    formula_settings_->setObjectName("fourmulasettings");
    auto* formula_row = new QHBoxLayout;
    formula_row->addWidget(formula_, 1);
    formula_row->addWidget(formula_settings_);
    form->addRow("Formula:", formula_row);
    // activated fires only for a choice the user makes, never for setCurrentIndex. So Load,
    // LoadCompetition and ClearForNewCompetition can set the box without running FormulaChosen;
    // LoadCompetition selects its formula itself.
    connect(formula_, &QComboBox::activated, this, [this](int index) { FormulaChosen(index); });
    connect(formula_settings_, &QPushButton::clicked, this, [this] { FormulaParameters(); });

    comment_ = Edit(page, "EditComent");
    form->addRow("Comment:", comment_);
    body->addStretch(1);
}

void TForm_Create_Competition::BuildDirectorPage() {
    QVBoxLayout* body = nullptr;
    QWidget* page = NewPage(
        "Meet Director (optional)",
        "Enter the name and address of the meet director; they appear on the results.", 2, body);
    QFormLayout* form = Form(body);
    // The order here is the index used everywhere for the director: director_[i] here,
    // kDirector[i] in LoadCompetition and the i-th pointer in Collect, so index 3 is "Zip City" in
    // all three.
    const struct {
        const char* label;
        const char* name;
    } fields[8] = {{"Name:", "EditNameDirector"},  {"Address 1:", "EditAddress1"},
                   {"Address 2:", "EditAddress2"}, {"Zip City:", "EditZip"},
                   {"Country:", "EditCountry"},    {"Phone:", "EditPhone"},
                   {"Mobile:", "EditMobile"},      {"eMail:", "EditeMail"}};
    for (int i = 0; i < 8; ++i) {
        director_[i] = Edit(page, fields[i].name, 50);
        form->addRow(fields[i].label, director_[i]);
    }
    body->addStretch(1);
}

void TForm_Create_Competition::BuildCatalogPage() {
    QVBoxLayout* body = nullptr;
    QWidget* page =
        NewPage("Catalog",
                "A catalog provides standard values for pilot attributes such as nations, clubs "
                "and gliders. Select the catalog file to copy them from.",
                3, body);
    // Filled by typing or by Browse. ApplyPageRules sends the user back to this step when it is
    // empty on reaching step 4.
    catalog_ = Edit(page, "EditFileNameCatalog");
    auto* browse = new QPushButton("Browse...", page);
    browse->setObjectName("ButtonBrowse2");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("File Name:", page));
    row->addWidget(catalog_, 1);
    row->addWidget(browse);
    body->addLayout(row);
    body->addStretch(1);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
}

void TForm_Create_Competition::BuildFieldsPage() {
    QVBoxLayout* body = nullptr;
    QWidget* page = NewPage("Select Pilot Input Fields",
                            "Check the fields you want to enter for every pilot.\n"
                            "Note: The attributes first name, last name and sex always have to be "
                            "entered and cannot be disabled.",
                            4, body);
    fields_ = new QListWidget(page);
    fields_->setObjectName("CheckListBoxFields");
    // The order of these eight items is the index used by LoadCompetition's kFields, Collect's
    // pilotFields and kGliderNumber: item 3, "Glider Number", is the one ApplyPageRules checks and
    // locks.
    for (const char* field : {"Birthdate", "Nation", "Number ID", "Glider Number", "Sponsor",
                              "Rank", "Pilot ID", "Region"}) {
        auto* item = new QListWidgetItem(field, fields_);
        // Without ItemIsSelectable an item can be checked but never selected.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    body->addWidget(fields_, 1);
}

void TForm_Create_Competition::BuildAttributesPage() {
    QVBoxLayout* body = nullptr;
    QWidget* page = NewPage("User Defined Attributes",
                            "Up to four attributes can be selected from the catalog or created "
                            "newly by typing their name.\n"
                            "Note: All settings you make during this wizard setup of the "
                            "competition can be modified later through the menu -> "
                            "Competition->Edit",
                            5, body);
    QFormLayout* form = Form(body);
    // Editable boxes with NoInsert: typed text is never added as an entry. SaveAttributeSlots
    // tells a picked entry from typed text by comparing the shown text with the current entry's
    // text.
    for (int i = 0; i < 4; ++i) {
        auto* box = new QComboBox(page);
        box->setObjectName(QString("ComboBoxAttribute%1").arg(i + 1));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // The line edit exists only once the box is editable, so the cap is set after setEditable.
        box->lineEdit()->setMaxLength(50);
        attributes_[i] = box;
        form->addRow(QString("Attribute %1:").arg(i + 1), box);
    }
    body->addStretch(1);
}

void TForm_Create_Competition::BuildFileNamePage() {
    QVBoxLayout* body = nullptr;
    QWidget* page = NewPage("File Name",
                            "The competition file is saved to the RACE data directory. Enter its "
                            "name without extension, for example Cup2003 for Cup2003.mdb.",
                            6, body);
    // Typed without an extension; CreateCompetitionFile checks it with IsDataFileName and appends
    // ".mdb".
    file_name_ = Edit(page, "EditFileName");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("File Name:", page));
    row->addWidget(file_name_, 1);
    body->addLayout(row);
    body->addStretch(1);
    // Added after the stretch, so the finish note sits at the bottom of the page.
    body->addWidget(Memo(page, "MemoFinish", "Press Finish to create the competition now."));
}

void TForm_Create_Competition::BuildButtonBar(QVBoxLayout* layout) {
    auto* bar = new QHBoxLayout;
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("ButtonCancel");
    back_ = new QPushButton("< Back", this);
    back_->setObjectName("ButtonBack");
    next_ = new QPushButton("Next >", this);
    next_->setObjectName("ButtonNext");
    finish_ = new QPushButton("Finish", this);
    finish_->setObjectName("ButtonFinish");
    // A focused auto-default button in a dialog would make itself the default and take Enter;
    // turning that off for all four keeps Enter away from whichever button has the focus.
    for (QPushButton* button : {cancel_, back_, next_, finish_}) button->setAutoDefault(false);
    bar->addWidget(cancel_);
    bar->addStretch(1);
    bar->addWidget(back_);
    bar->addWidget(next_);
    bar->addWidget(finish_);
    layout->addLayout(bar);
    // Cancel closes at once, with no check and with ResultFileName left as it was.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(back_, &QPushButton::clicked, this, [this] { Back(); });
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(finish_, &QPushButton::clicked, this, [this] { Finish(); });
}
