// Task → Course…: a task's turnpoints (name, radius, role and, for the
// start, its direction), its times, the optimised legs and total measured
// again after every change, and a drawing of the cylinders and the route.
//
// The course is read from and written to the competition file through
// db/coursestore.h: Save writes the whole course in one transaction,
// Cancel writes nothing. A file without the course columns is never
// changed silently: Load asks before adding them (as `ventalo upgrade`
// does) and opens nothing when the answer is no. Task files (.xctsk and
// its QR text) are read into the form and written from it.
//
// Thread rules: GUI thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <vector>

#include "course/course.h"
#include "tools/host/courseedit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// A plain drawing of a course: the cylinders to scale, the optimised route,
// the turnpoints' names, a scale bar and north up.
class TCourseDrawing : public QWidget {
    Q_OBJECT

public:
    explicit TCourseDrawing(QWidget* parent);
    void SetPlan(TCoursePlan plan);
    const TCoursePlan& Plan() const { return plan_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCoursePlan plan_;
};

class TCourseDialog : public QDialog {
    Q_OBJECT

public:
    TCourseDialog(const QString& competition, int task_key, QWidget* parent);

    // Reads the task and the file's turnpoints. False with the reason in
    // error when it cannot (error is empty when the user declined to add the
    // course columns: nothing is open then, and the file is unchanged).
    bool Load(QString& error);

    // What the buttons do once a file is chosen; each shows its own message
    // on failure and returns false, leaving the form as it was.
    bool ImportTaskFile(const QString& path);
    bool ExportTaskFile(const QString& path);
    // Writes the course; false (the dialog stays open) when the course
    // cannot be flown or the write fails.
    bool Save();

    // The course as the form holds it, and its measure ("" fault when it
    // can be flown). A cell that cannot be read is a fault too.
    const course::Course& Course() const { return course_; }
    const TCourseMeasure& Measure() const { return measure_; }

private:
    // Fills every control from course_.
    void ShowCourse();
    // Reads every control into course_ and measures it again.
    void ReadForm();
    void ShowMeasure();
    int PlaceIndex(const course::Turnpoint& tp);
    void AddRowControls(int row);
    // Runs change on course_ (after reading the form) and shows the result.
    template <class Change>
    void ChangeCourse(Change change);

    QString competition_;
    int task_key_;
    course::Course course_;
    std::vector<course::Turnpoint> places_;  // what a turnpoint may be
    std::string form_fault_;
    TCourseMeasure measure_;
    bool filling_ = false;

    QLineEdit* name_;
    QTableWidget* table_;
    QComboBox* type_;
    QLineEdit* gates_;
    QLineEdit* start_close_;
    QLineEdit* es_close_;
    QLineEdit* deadline_;
    QComboBox* goal_;
    QLineEdit* goal_line_;
    QLabel* distance_;
    TCourseDrawing* drawing_;
};
