// Task → Tracklogs…: a task's tracklogs chosen as files or folders, matched
// to the pilots (the organiser may give a file to another pilot or leave it
// out), checked against the course behind the wait window (progress and
// Cancel), and shown per pilot with any problem before anything is
// written.
//
// The steps are those of `ventalo tracks` (db/trackrun.h). Save writes the
// checked pilots' result rows in one transaction (db/trackresults.h);
// Cancel, or a check that was cancelled, writes nothing. Any change to the
// files or matches after a check asks for a new check before Save.
//
// Thread rules: GUI thread only; the flights are checked on worker threads
// while the dialog waits.
#pragma once

#include <QDialog>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/trackrun.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TTracklogsDialog : public QDialog {
    Q_OBJECT

public:
    TTracklogsDialog(const QString& competition, int task_key, QWidget* parent);
    ~TTracklogsDialog() override;

    // Reads what the check needs (course, pilots, tolerance); false with
    // the reason in error.
    bool Load(QString& error);

    // Adds tracklog files, or the IGC files of folders, and matches again.
    // False (with a message) for a path that is neither.
    bool AddPaths(const QStringList& paths);
    // Gives the file of match row `row` to the pilot at index `pilot` of
    // the task's pilots, or leaves it out (-1).
    void ChoosePilot(int row, int pilot);
    // Checks the matched files; false (with a message) when there is
    // nothing to check, two files fit one pilot, or the check was
    // cancelled or failed.
    bool Check();
    // Writes the checked results; false (with a message) when nothing was
    // checked or the write fails.
    bool Save();

    const std::vector<tracks::TrackMatch>& Matches() const { return matches_; }
    const TTrackTask& Task() const { return task_; }
    // The last check, until the files or matches change.
    const std::optional<TCheckedRun>& Checked() const { return checked_; }

private:
    struct TRunState;

    void Rematch();
    void ShowMatches();
    void ShowFlights();
    void Forget();

    QString competition_;
    int task_key_;
    TTrackTask task_;
    std::vector<std::string> files_;
    std::map<std::string, int> chosen_;  // file -> pilot index, -1 left out
    std::vector<tracks::TrackMatch> matches_;
    std::shared_ptr<TRunState> state_;
    std::optional<TCheckedRun> checked_;

    QTableWidget* match_table_;
    QTableWidget* flight_table_;
    QLabel* left_out_;
    QLabel* status_;
    QPushButton* save_;
};
