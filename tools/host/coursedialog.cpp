/*
 * Edits the course of one task held in a competition file. Load opens the file, offers to add any
 * missing course columns, then reads the task into course_ and the stored turnpoints into places_,
 * and ShowCourse builds one table row of combo boxes and cells per turnpoint plus the time and
 * goal fields. Each user edit runs ReadForm, which rebuilds course_ from the widgets, keeps the
 * first input fault, remeasures the course and has ShowMeasure fill the leg and total cells, the
 * distance label and the TCourseDrawing. Add, remove, move and role changes go through
 * ChangeCourse, which reads the form, applies the change and rebuilds the table; the filling_ flag
 * stops the rebuild's own signals from reading a half-built form. Save, export and import either
 * write course_ out or replace it, and report failures in a message box.
 */
#include "tools/host/coursedialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "base/wholefile.h"
#include "course/geodesy.h"
#include "course/taskfile.h"
#include "db/coursestore.h"
#include "tools/host/dialogsupport.h"

namespace {

using course::Role;

// Column indexes of the turnpoint table; kColumns is their count and sizes the table.
enum Column { kName, kRadius, kRole, kDirection, kLeg, kTotal, kColumns };

// Order of the role combo's entries: ReadForm maps a combo index back to a role through this
// array, so the combo and the array must stay in step.
const Role kRoles[] = {Role::Takeoff, Role::StartOfSpeedSection, Role::Turnpoint,
                       Role::EndOfSpeedSection, Role::Goal};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Metres to kilometres with three decimals, e.g. 12345.6 gives "12.346".
QString Km(double metres) { return QString::number(metres / 1000, 'f', 3); }

// Colour of a cylinder's outline, fill and centre dot; Turnpoint leaves the switch and gets the
// blue below.
QColor RoleColour(Role role) {
    switch (role) {
        case Role::Takeoff:
            return QColor(120, 120, 120);
        case Role::StartOfSpeedSection:
            return QColor(30, 140, 60);
        case Role::EndOfSpeedSection:
            return QColor(220, 120, 20);
        case Role::Goal:
            return QColor(200, 30, 30);
        case Role::Turnpoint:
            break;
    }
    return QColor(40, 90, 200);
}

// 1, 2 or 5 times a power of ten, at most `most`.
double RoundLength(double most) {
    // Worked example: most 3700 gives power 1000; 5000 is too long, 2000 fits, so 2000 is
    // returned.
    double power = std::pow(10, std::floor(std::log10(most)));
    for (double step : {5.0, 2.0, 1.0}) {
        if (step * power <= most) return step * power;
    }
    return power;
}

}  // namespace

// Auto-filled white window background, so the course is painted on white.
TCourseDrawing::TCourseDrawing(QWidget* parent) : QWidget(parent) {
    setObjectName("CourseDrawing");
    setMinimumSize(320, 320);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

// update schedules a repaint, so paintEvent draws the new plan.
void TCourseDrawing::SetPlan(TCoursePlan plan) {
    plan_ = std::move(plan);
    update();
}

void TCourseDrawing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With no cylinders only the text is drawn: no scale bar and no north arrow.
    if (plan_.cylinders.empty()) {
        painter.drawText(rect(), Qt::AlignCenter, "No turnpoints");
        return;
    }
    const double margin = 30;
    // At least 1 unit, so a course with a single point or no extent still gives a finite scale.
    double width = std::max(plan_.high.x - plan_.low.x, 1.0);
    double height = std::max(plan_.high.y - plan_.low.y, 1.0);
    // One scale for both axes keeps shapes true, and the tighter axis decides it: a 660×400 widget
    // and a 6000×2000 extent give min(600/6000, 340/2000) = 0.1 pixels per unit.
    double scale =
        std::min((this->width() - 2 * margin) / width, (this->height() - 2 * margin) / height);
    // Centres the scaled extent in the widget; left and top are the offsets that at adds.
    double left = (this->width() - width * scale) / 2;
    double top = (this->height() - height * scale) / 2;
    // North up: y grows to the north, the screen's downwards.
    auto at = [&](TPlanPoint p) {
        return QPointF(left + (p.x - plan_.low.x) * scale, top + (plan_.high.y - p.y) * scale);
    };
    for (const TPlanCylinder& c : plan_.cylinders) {
        QColor colour = RoleColour(c.role);
        // A line cylinder is drawn as a thick straight stroke from the first to the last outline
        // point.
        if (c.line) {
            painter.setPen(QPen(colour, 3));
            painter.drawLine(at(c.outline.front()), at(c.outline.back()));
        } else if (!c.outline.empty()) {
            // The outline becomes a closed path filled with the role colour at alpha 30 of 255, so
            // overlapping cylinders stay visible.
            QPainterPath path;
            path.moveTo(at(c.outline.front()));
            for (const TPlanPoint& p : c.outline) path.lineTo(at(p));
            QColor fill = colour;
            fill.setAlpha(30);
            painter.setBrush(fill);
            painter.setPen(QPen(colour, 1.5));
            painter.drawPath(path);
        }
        // A centre dot is drawn for every cylinder, line or not.
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at(c.centre), 2.5, 2.5);
    }
    // The optimised route is a polyline with a dot on each point, drawn only when it has at least
    // two points.
    if (plan_.route.size() > 1) {
        painter.setPen(QPen(QColor(20, 20, 20), 2));
        painter.setBrush(Qt::NoBrush);
        for (size_t i = 1; i < plan_.route.size(); ++i) {
            painter.drawLine(at(plan_.route[i - 1]), at(plan_.route[i]));
        }
        painter.setBrush(QColor(20, 20, 20));
        for (const TPlanPoint& p : plan_.route) painter.drawEllipse(at(p), 3, 3);
    }
    // Names, a turnpoint used twice named once.
    painter.setPen(Qt::black);
    // A label is skipped when the same name already sits on the same screen point, so a turnpoint
    // used twice is not written over itself.
    std::vector<std::pair<QPointF, QString>> named;
    for (const TPlanCylinder& c : plan_.cylinders) {
        QPointF p = at(c.centre);
        bool seen = false;
        for (const auto& n : named) seen = seen || (n.first == p && n.second == Q(c.name));
        if (seen) continue;
        named.emplace_back(p, Q(c.name));
        painter.drawText(p + QPointF(5, -5), Q(c.name));
    }
    // The scale bar: a round length near a quarter of the width.
    double bar = RoundLength(this->width() / 4.0 / scale);
    QPointF start(margin / 2, this->height() - margin / 2);
    QPointF end = start + QPointF(bar * scale, 0);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(start, end);
    painter.drawLine(start, start - QPointF(0, 5));
    painter.drawLine(end, end - QPointF(0, 5));
    // Lengths from 1000 up are shown in km: 2000 reads "2 km", 500 reads "500 m".
    painter.drawText(start + QPointF(0, -8),
                     bar >= 1000 ? QString("%1 km").arg(bar / 1000) : QString("%1 m").arg(bar));
    // North.
    QPointF north(this->width() - margin / 2 - 5, margin / 2 + 22);
    painter.drawLine(north, north - QPointF(0, 18));
    painter.drawLine(north - QPointF(0, 18), north - QPointF(4, 11));
    painter.drawLine(north - QPointF(0, 18), north - QPointF(-4, 11));
    painter.drawText(north + QPointF(-4, 14), "N");
}

TCourseDialog::TCourseDialog(const QString& competition, int task_key, QWidget* parent)
    : QDialog(parent), competition_(competition), task_key_(task_key) {
    setObjectName("CourseDialog");
    setWindowTitle(
        QString("Course of task %1 — %2").arg(task_key).arg(QFileInfo(competition).fileName()));
    resize(1100, 640);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    auto* form = new QWidget(splitter);
    auto* form_layout = new QVBoxLayout(form);
    form_layout->setContentsMargins(0, 0, 0, 0);
    auto* name_row = new QHBoxLayout();
    name_row->addWidget(new QLabel("Task name:", form));
    name_ = new QLineEdit(form);
    name_->setObjectName("EditTaskName");
    name_row->addWidget(name_);
    form_layout->addLayout(name_row);

    table_ = new QTableWidget(0, kColumns, form);
    table_->setObjectName("TableTurnpoints");
    table_->setHorizontalHeaderLabels(
        {"Turnpoint", "Radius (m)", "Role", "Start", "Leg (km)", "Total (km)"});
    table_->verticalHeader()->setDefaultSectionSize(26);
    table_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // itemChanged also fires for items set by code; ShowCourse and ShowMeasure raise filling_ so
    // those calls return at once.
    connect(table_, &QTableWidget::itemChanged, this, [this] { ReadForm(); });
    form_layout->addWidget(table_);

    auto* row_buttons = new QHBoxLayout();
    // Helper for the row buttons; setAutoDefault(false) keeps Enter in a field or cell from
    // pressing one of them.
    auto button = [&](QBoxLayout* into, const char* name, const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        into->addWidget(b);
        return b;
    };
    auto current = [this] { return table_->currentRow(); };
    // Add needs at least one known place; the new turnpoint is the first place with radius 400,
    // and becomes the takeoff if the course was empty.
    button(row_buttons, "ButtonAddTurnpoint", "&Add", [this, current] {
        if (places_.empty()) {
            ShowHostMessage(this,
                            "The competition file has no turnpoints with coordinates: import a "
                            "waypoint file (ventalo waypoints import) or a task file.");
            return;
        }
        // After the current row, or at the end when nothing is selected; with four rows, no
        // selection and a goal last, at goes from 4 to 3.
        int at = current() < 0 ? static_cast<int>(course_.turnpoints.size()) : current() + 1;
        // Before the goal, which stays last.
        if (!course_.turnpoints.empty() && at >= static_cast<int>(course_.turnpoints.size()) &&
            course_.turnpoints.back().role == Role::Goal)
            at = static_cast<int>(course_.turnpoints.size()) - 1;
        // ChangeCourse reads the form first, so edits not yet read survive the rebuild; at was
        // computed before, but reading does not change the row count.
        ChangeCourse([&] {
            course::TaskTurnpoint tp;
            tp.turnpoint = places_.front();
            tp.radius = 400;
            tp.role = course_.turnpoints.empty() ? Role::Takeoff : Role::Turnpoint;
            course_.turnpoints.insert(course_.turnpoints.begin() + at, tp);
        });
        // Selects the new row, replacing the row that ChangeCourse restored.
        table_->setCurrentCell(at, kName);
    });
    // Does nothing with no selection; afterwards ChangeCourse reselects the same index, which is
    // then the next turnpoint if there is one.
    button(row_buttons, "ButtonRemoveTurnpoint", "&Remove", [this, current] {
        int row = current();
        if (row < 0) return;
        ChangeCourse([&] { course_.turnpoints.erase(course_.turnpoints.begin() + row); });
    });
    // One loop builds both Up (-1) and Down (+1); a move past either end is ignored, and the
    // selection follows the moved row.
    for (int step : {-1, 1}) {
        button(row_buttons, step < 0 ? "ButtonTurnpointUp" : "ButtonTurnpointDown",
               step < 0 ? "&Up" : "&Down", [this, current, step] {
                   int row = current();
                   int other = row + step;
                   if (row < 0 || other < 0 || other >= table_->rowCount()) return;
                   ChangeCourse([&] {
                       std::swap(course_.turnpoints[static_cast<size_t>(row)],
                                 course_.turnpoints[static_cast<size_t>(other)]);
                   });
                   table_->setCurrentCell(other, kName);
               });
    }
    row_buttons->addStretch();
    button(row_buttons, "ButtonImportTask", "&Import task file…", [this] {
        QString path = ChooseFileToOpen(this, "ImportTaskFile", "Import a task file",
                                        "Task files (*.xctsk *.txt);;All files (*)");
        if (!path.isEmpty()) ImportTaskFile(path);
    });
    button(row_buttons, "ButtonExportTask", "E&xport task file…", [this] {
        // Suggests taskN.xctsk beside the competition file, N being the task key.
        QString suggested =
            QFileInfo(competition_).absolutePath() + QString("/task%1.xctsk").arg(task_key_);
        QString path = ChooseFileToSave(this, "ExportTaskFile", "Export the task file",
                                        "XCTrack tasks (*.xctsk)", suggested);
        if (!path.isEmpty()) ExportTaskFile(path);
    });
    form_layout->addLayout(row_buttons);

    auto* times = new QGroupBox("Times (local)", form);
    auto* times_layout = new QFormLayout(times);
    // Helper for the time fields; textEdited fires only on user typing, so ShowCourse's setText
    // calls never run ReadForm.
    auto line = [&](const char* name, const QString& label, const QString& hint) {
        auto* edit = new QLineEdit(times);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        connect(edit, &QLineEdit::textEdited, this, [this] { ReadForm(); });
        times_layout->addRow(label, edit);
        return edit;
    };
    type_ = new QComboBox(times);
    type_->setObjectName("ComboTaskType");
    type_->addItems({"Race to goal", "Elapsed time"});
    // currentIndexChanged also fires when ShowCourse sets the index; filling_ makes ReadForm
    // ignore it.
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { ReadForm(); });
    times_layout->addRow("Speed section:", type_);
    gates_ = line("EditStartGates", "Start gates:", "HH:MM, the first opens the start");
    start_close_ = line("EditStartClose", "Start closes:", "HH:MM or empty");
    es_close_ = line("EditEsClose", "End of speed section closes:", "HH:MM or empty");
    deadline_ = line("EditDeadline", "Deadline:", "HH:MM or empty");
    goal_ = new QComboBox(times);
    goal_->setObjectName("ComboGoal");
    goal_->addItems({"Cylinder", "Line"});
    connect(goal_, &QComboBox::currentIndexChanged, this, [this] { ReadForm(); });
    times_layout->addRow("Goal:", goal_);
    // Only meaningful for a line goal; ShowCourse and ReadForm enable the field only then.
    goal_line_ = line("EditGoalLine", "Goal line length (m):", "a line goal only");
    form_layout->addWidget(times);

    distance_ = new QLabel(form);
    distance_->setObjectName("LabelDistance");
    distance_->setWordWrap(true);
    form_layout->addWidget(distance_);

    drawing_ = new TCourseDrawing(splitter);
    // The form pane gets three parts of spare width to the drawing's two.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    AddSaveAndCancel(this, layout, [this] { return Save(); });
}

// Returns false with an empty error when the user declines the upgrade, which tells a refusal
// apart from a failure whose text is in error.
bool TCourseDialog::Load(QString& error) {
    try {
        auto db = OpenCompetitionFile(competition_);
        std::vector<std::string> missing = MissingCourseColumns(*db);
        if (!missing.empty()) {
            QString list;
            for (const std::string& column : missing) list += "\n  " + Q(column);
            QString file = QFileInfo(competition_).fileName();
            if (!AskHost(this, "The competition file " + file +
                                   " was made before courses: it lacks" + list +
                                   "\n\nAdd these columns now (as ventalo upgrade " + file +
                                   " does)? Nothing else in the file changes.")) {
                error.clear();
                return false;
            }
            UpgradeCourseColumns(*db);
        }
        TStoredTask task = ReadStoredTask(*db, task_key_);
        // places_ must be read before ShowCourse, because each row's turnpoint combo lists them.
        places_ = ReadTurnpoints(*db);
        course_ = task.course;
        name_->setText(Q(task.name));
        ShowCourse();
        return true;
    } catch (...) {
        // Any exception becomes error text, "unknown error" when it has none.
        error = CurrentErrorText();
        if (error.isEmpty()) error = "unknown error";
        return false;
    }
}

// First place with the same name, ignoring case, and a position within 0.001 by course::Distance;
// otherwise the turnpoint is appended and its new last index returned, so places_ can grow while
// rows are built.
int TCourseDialog::PlaceIndex(const course::Turnpoint& tp) {
    for (size_t i = 0; i < places_.size(); ++i) {
        const course::Turnpoint& p = places_[i];
        if (LowerName(p.name) == LowerName(tp.name) &&
            course::Distance(p.position, tp.position) < 0.001)
            return static_cast<int>(i);
    }
    // A turnpoint of a task file that the file does not hold yet: Save adds
    // it.
    places_.push_back(tp);
    return static_cast<int>(places_.size()) - 1;
}

void TCourseDialog::AddRowControls(int row) {
    const course::TaskTurnpoint& tp = course_.turnpoints[static_cast<size_t>(row)];
    auto* name = new QComboBox(table_);
    name->setObjectName(QString("ComboTurnpoint%1").arg(row));
    for (const course::Turnpoint& p : places_) {
        name->addItem(p.description.empty() ? Q(p.name) : Q(p.name + " — " + p.description));
    }
    name->setCurrentIndex(PlaceIndex(tp.turnpoint));
    // PlaceIndex may have added a place that earlier rows' lists lack.
    for (int r = 0; r < row; ++r) {
        auto* earlier = static_cast<QComboBox*>(table_->cellWidget(r, kName));
        while (earlier->count() < static_cast<int>(places_.size())) {
            const course::Turnpoint& p = places_[static_cast<size_t>(earlier->count())];
            earlier->addItem(p.description.empty() ? Q(p.name) : Q(p.name + " — " + p.description));
        }
    }
    connect(name, &QComboBox::currentIndexChanged, this, [this] { ReadForm(); });
    table_->setCellWidget(row, kName, name);

    // Radius shown in whole metres in an editable item that ReadForm parses.
    table_->setItem(row, kRadius, new QTableWidgetItem(QString::number(tp.radius, 'f', 0)));
    table_->item(row, kRadius)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* role = new QComboBox(table_);
    role->setObjectName(QString("ComboRole%1").arg(row));
    for (Role r : kRoles) role->addItem(course::RoleText(r));
    role->setCurrentText(course::RoleText(tp.role));
    // A role change rebuilds the rows through ChangeCourse with an empty change, since only the
    // start row carries a direction combo.
    connect(role, &QComboBox::currentIndexChanged, this, [this] {
        // The direction belongs to the start: rebuild the rows.
        ChangeCourse([] {});
    });
    table_->setCellWidget(row, kRole, role);

    // The start row gets the direction combo; every other row gets an empty, enabled but not
    // editable item.
    if (tp.role == Role::StartOfSpeedSection) {
        auto* direction = new QComboBox(table_);
        direction->setObjectName("ComboStartDirection");
        direction->addItems({"Exit", "Enter"});
        // startDirection belongs to the whole course, so each start row shows the same value;
        // ReadForm keeps the last start row's choice.
        direction->setCurrentIndex(course_.startDirection == course::StartDirection::Exit ? 0 : 1);
        connect(direction, &QComboBox::currentIndexChanged, this, [this] { ReadForm(); });
        table_->setCellWidget(row, kDirection, direction);
    } else {
        auto* none = new QTableWidgetItem();
        none->setFlags(Qt::ItemIsEnabled);
        table_->setItem(row, kDirection, none);
    }
    // Leg and total cells are read-only; ShowMeasure fills them.
    for (int c : {kLeg, kTotal}) {
        auto* item = new QTableWidgetItem();
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, c, item);
    }
}

void TCourseDialog::ShowCourse() {
    // Raised while rows are rebuilt, so signals from setRowCount, setItem and setCurrentIndex do
    // not run ReadForm on a half-built table.
    filling_ = true;
    ForgetCellWidgets(table_);
    // Clearing to zero first drops all old rows and their widgets before the new count is set.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(course_.turnpoints.size()));
    for (int r = 0; r < table_->rowCount(); ++r) AddRowControls(r);
    type_->setCurrentIndex(course_.type == course::SpeedSectionType::Race ? 0 : 1);
    TCourseTimes times = TimesOfCourse(course_);
    gates_->setText(Q(times.gates));
    start_close_->setText(Q(times.startClose));
    es_close_->setText(Q(times.esClose));
    deadline_->setText(Q(times.deadline));
    goal_->setCurrentIndex(course_.goalType == course::GoalType::Cylinder ? 0 : 1);
    goal_line_->setEnabled(course_.goalType == course::GoalType::Line);
    goal_line_->setText(course_.goalType == course::GoalType::Line
                            ? QString::number(course_.goalLineLength, 'f', 0)
                            : QString());
    // Lowered before measuring; the table now shows course_ as it is, so there is no form fault to
    // keep.
    filling_ = false;
    form_fault_.clear();
    measure_ = MeasureCourse(course_);
    ShowMeasure();
}

// Builds a copy of course_ from the widgets; form_fault_ keeps only the first fault, and a field
// that fails to parse leaves its old value in the copy.
void TCourseDialog::ReadForm() {
    if (filling_) return;
    form_fault_.clear();
    course::Course read = course_;
    // Bounded by both counts, so a table and course briefly out of step are not overrun.
    for (int r = 0; r < table_->rowCount() && r < static_cast<int>(read.turnpoints.size()); ++r) {
        course::TaskTurnpoint& tp = read.turnpoints[static_cast<size_t>(r)];
        auto* name = static_cast<QComboBox*>(table_->cellWidget(r, kName));
        if (name != nullptr && name->currentIndex() >= 0)
            tp.turnpoint = places_[static_cast<size_t>(name->currentIndex())];
        auto* role = static_cast<QComboBox*>(table_->cellWidget(r, kRole));
        if (role != nullptr) tp.role = kRoles[role->currentIndex()];
        if (auto* direction = qobject_cast<QComboBox*>(table_->cellWidget(r, kDirection))) {
            read.startDirection = direction->currentIndex() == 0 ? course::StartDirection::Exit
                                                                 : course::StartDirection::Enter;
        }
        bool ok = false;
        QString radius = table_->item(r, kRadius) ? table_->item(r, kRadius)->text() : QString();
        double value = radius.trimmed().toDouble(&ok);
        // Accepts 0 to 1e6 metres: " 400 " gives 400, while "abc" or "-5" record a fault and keep
        // the old radius.
        if (ok && value >= 0 && value <= 1e6) {
            tp.radius = value;
        } else if (form_fault_.empty()) {
            form_fault_ = "the radius \"" + radius.toStdString() + "\" of turnpoint " +
                          std::to_string(r + 1) + " is not a number of metres";
        }
    }
    read.type = type_->currentIndex() == 0 ? course::SpeedSectionType::Race
                                           : course::SpeedSectionType::ElapsedTime;
    TCourseTimes times{gates_->text().toStdString(), start_close_->text().toStdString(),
                       es_close_->text().toStdString(), deadline_->text().toStdString()};
    // ApplyTimes returns fault text, which is kept only when no radius fault came first.
    std::string times_fault = ApplyTimes(times, read);
    if (form_fault_.empty()) form_fault_ = times_fault;
    read.goalType =
        goal_->currentIndex() == 0 ? course::GoalType::Cylinder : course::GoalType::Line;
    goal_line_->setEnabled(read.goalType == course::GoalType::Line);
    if (read.goalType == course::GoalType::Line) {
        bool ok = false;
        double length = goal_line_->text().trimmed().toDouble(&ok);
        if (ok) {
            read.goalLineLength = length;
            // For a line goal the last turnpoint's radius is half the line, overriding its table
            // radius: a 200 m line gives radius 100.
            if (!read.turnpoints.empty()) read.turnpoints.back().radius = length / 2;
        } else if (form_fault_.empty()) {
            form_fault_ = "the goal line's length \"" + goal_line_->text().toStdString() +
                          "\" is not a number of metres";
        }
    }
    // Taken even with a fault, so no other edit is lost; ShowMeasure then shows the fault instead
    // of distances.
    course_ = read;
    measure_ = MeasureCourse(course_);
    ShowMeasure();
}

// Reads the form before changing, so pending edits are kept, then rebuilds and restores the
// previously current row if it still exists.
template <class Change>
void TCourseDialog::ChangeCourse(Change change) {
    ReadForm();
    change();
    int row = table_->currentRow();
    ShowCourse();
    if (row >= 0 && row < table_->rowCount()) table_->setCurrentCell(row, kName);
}

void TCourseDialog::ShowMeasure() {
    // Distances are shown only with no form fault and a measured route; legs and totals are read
    // by row, one per turnpoint.
    bool flown = form_fault_.empty() && measure_.route.has_value();
    // Raised around setText, which fires itemChanged; without it ReadForm would run again from
    // inside ShowMeasure.
    filling_ = true;
    for (int r = 0; r < table_->rowCount(); ++r) {
        for (int c : {kLeg, kTotal}) {
            QString text;
            if (flown) {
                const course::Route& route = *measure_.route;
                text = Km(c == kLeg ? route.legs[static_cast<size_t>(r)]
                                    : route.totals[static_cast<size_t>(r)]);
            }
            if (table_->item(r, c) != nullptr) table_->item(r, c)->setText(text);
        }
    }
    filling_ = false;
    if (flown) {
        const course::Route& route = *measure_.route;
        QString text = "Optimised distance: " + Km(route.distance) + " km";
        // The speed section part is added only when its distance is positive.
        if (route.speedSectionDistance > 0)
            text += ", speed section " + Km(route.speedSectionDistance) + " km";
        distance_->setText(text);
        distance_->setStyleSheet(QString());
    } else {
        // A form fault is shown in preference to the measuring fault.
        std::string fault = form_fault_.empty() ? measure_.fault : form_fault_;
        distance_->setText("Cannot be measured: " + Q(fault) + ".");
        distance_->setStyleSheet("color: #b00000");
    }
    // The route is passed only when measured; otherwise the drawing shows the cylinders alone.
    drawing_->SetPlan(PlanOfCourse(course_, flown ? &*measure_.route : nullptr));
}

bool TCourseDialog::ImportTaskFile(const QString& path) {
    try {
        // Parsed with the file name and the current UTC offset; course_ is replaced only after
        // parsing succeeds, so an exception leaves it untouched.
        course::Course read =
            course::ReadXctsk(course::ReadTaskFileText(path.toStdString()),
                              QFileInfo(path).fileName().toStdString(), course_.utcOffsetMinutes);
        course_ = read;
        ShowCourse();
        return true;
    } catch (...) {
        ShowHostMessage(this, CurrentErrorText() + ". The course is as it was.");
        return false;
    }
}

bool TCourseDialog::ExportTaskFile(const QString& path) {
    // Reads the form first, so the file holds what is on screen; any form or measuring fault stops
    // the export.
    ReadForm();
    std::string fault = form_fault_.empty() ? measure_.fault : form_fault_;
    if (!fault.empty()) {
        ShowHostMessage(this, "The course cannot be exported: " + Q(fault) + ".");
        return false;
    }
    std::string target = path.toStdString();
    // A non-empty text from OutputTargetProblem stops the write; WriteWholeFile fills problem when
    // it fails.
    std::string problem = OutputTargetProblem(target, competition_.toStdString());
    if (problem.empty()) {
        std::string text = course::WriteXctsk(course_);
        if (WriteWholeFile(target, text.data(), text.size(), problem)) return true;
    }
    ShowHostMessage(this, Q(problem));
    return false;
}

bool TCourseDialog::Save() {
    // Same fault check as export: nothing is written while the form or the measure has a fault.
    ReadForm();
    std::string fault = form_fault_.empty() ? measure_.fault : form_fault_;
    if (!fault.empty()) {
        ShowHostMessage(this, "The course cannot be saved: " + Q(fault) + ".");
        return false;
    }
    try {
        auto db = OpenCompetitionFile(competition_);
        TTaskWrite write;
        write.key = task_key_;
        std::string name = name_->text().trimmed().toStdString();
        // write.name is set only for a non-blank name; a blank field leaves it unset.
        if (!name.empty()) write.name = name;
        write.course = course_;
        WriteStoredTask(*db, write);
        return true;
    } catch (...) {
        ShowHostMessage(this, "The course was not saved: " + CurrentErrorText() +
                                  ". The competition file is as it was.");
        return false;
    }
}
