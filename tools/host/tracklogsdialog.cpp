/*
 * Builds the tracklogs dialog: a match table of the added files, each row with a pilot combo,
 * above a table of the last check's flights, with Save and Cancel below. Adding files, clearing
 * them or choosing a pilot all go through Rematch, which rebuilds matches_ from files_ and
 * chosen_, drops any earlier check with Forget and redraws the match table. Check refuses
 * ambiguous matches, runs the flight checker over the matched files through RunSlowProcess and,
 * only when that completes, fills checked_ and the flight table and enables Save. Save reopens the
 * competition file and writes checked_'s results with the route of the checker that state_ keeps
 * from that same check.
 */
#include "tools/host/tracklogsdialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "jobs/slow_process.h"
#include "tools/host/dialogsupport.h"
#include "ui/esperar_proceso.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Only the last path component goes into the table; ShowMatches puts the full path in the cell's
// tooltip.
QString FileName(const std::string& path) { return QFileInfo(Q(path)).fileName(); }

// Text for the Matched column: each kind that names a pilot gets a fixed phrase, while Several and
// Nothing fall through to LeftOutReason with its leading file name cut off.
QString HowMatched(const tracks::TrackMatch& match, const std::vector<TTrackPilot>& pilots) {
    switch (match.by) {
        case tracks::MatchedBy::Given:
            return "chosen by you";
        case tracks::MatchedBy::Number:
            return "by the pilot number in its name";
        case tracks::MatchedBy::CivlId:
            return "by the CIVL ID in its name";
        case tracks::MatchedBy::Name:
            return "by the pilot named in it";
        case tracks::MatchedBy::SamePilot:
            return "another file fits the same pilot: choose the one that counts";
        case tracks::MatchedBy::OtherGiven:
            return "fits a pilot you gave another file";
        case tracks::MatchedBy::Several:
        case tracks::MatchedBy::Nothing:
            break;
    }
    // The reason names the file first.
    std::string reason = LeftOutReason(match, pilots);
    // Skips the file name plus two more characters; std::min keeps the start within the string, so
    // a reason shorter than that gives an empty text instead of substr throwing. Example: for
    // "a.igc" (5 characters) the first 7 characters are dropped.
    return Q(reason.substr(std::min(reason.size(), match.file.size() + 2)));
}

// A read-only cell: the flags leave out ItemIsEditable, so nothing can be typed into it; right is
// set for the numeric columns.
QTableWidgetItem* Fixed(const QString& text, bool right = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

// What a check runs on: owned with the job, so that a job the runner gives
// up keeps its checker and files until it returns.
struct TTracklogsDialog::TRunState {
    // Owns the checker; run.checker is only a raw pointer to it (set in Check), so both must live
    // and die together.
    std::unique_ptr<tracks::FlightChecker> checker;
    TTrackCheckRun run;
};

TTracklogsDialog::TTracklogsDialog(const QString& competition, int task_key, QWidget* parent)
    : QDialog(parent), competition_(competition), task_key_(task_key) {
    setObjectName("TracklogsDialog");
    setWindowTitle(
        QString("Tracklogs of task %1 — %2").arg(task_key).arg(QFileInfo(competition).fileName()));
    resize(1100, 680);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);

    auto* files = new QWidget(splitter);
    auto* files_layout = new QVBoxLayout(files);
    files_layout->setContentsMargins(0, 0, 0, 0);
    // Column 1 gets no item: ShowMatches puts a pilot combo widget there for each row.
    match_table_ = new QTableWidget(0, 3, files);
    match_table_->setObjectName("TableMatches");
    match_table_->setHorizontalHeaderLabels({"Tracklog", "Pilot", "Matched"});
    match_table_->verticalHeader()->hide();
    match_table_->verticalHeader()->setDefaultSectionSize(26);
    match_table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    files_layout->addWidget(match_table_);
    auto* buttons_row = new QHBoxLayout();
    // setAutoDefault(false) keeps these buttons from becoming the dialog's default button, so
    // Enter does not press them.
    auto button = [&](const char* name, const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons_row->addWidget(b);
        return b;
    };
    button("ButtonAddFiles", "Add &files…", [this] {
        QFileDialog dialog(this, "Add tracklogs", QString(),
                           "IGC files (*.igc *.IGC);;All files (*)");
        dialog.setObjectName("AddTracklogFiles");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        // Several files may be chosen at once; AddPaths drops any already listed.
        if (dialog.exec() == QDialog::Accepted) AddPaths(dialog.selectedFiles());
    });
    button("ButtonAddFolder", "Add f&older…", [this] {
        QFileDialog dialog(this, "Add a folder of tracklogs");
        dialog.setObjectName("AddTracklogFolder");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() == QDialog::Accepted) AddPaths(dialog.selectedFiles());
    });
    // Dropping chosen_ along with files_ means a file added again later is matched afresh, not by
    // an earlier choice.
    button("ButtonClearFiles", "C&lear", [this] {
        files_.clear();
        chosen_.clear();
        Rematch();
    });
    buttons_row->addStretch();
    // Check's result is not used here: it reports its own failures in a message.
    button("ButtonCheck", "&Check flights", [this] { Check(); });
    files_layout->addLayout(buttons_row);

    auto* flights = new QWidget(splitter);
    auto* flights_layout = new QVBoxLayout(flights);
    flights_layout->setContentsMargins(0, 0, 0, 0);
    // The ten headers follow the order of the cells that ShowFlights builds for each line; only
    // column 9 (Problem) stretches.
    flight_table_ = new QTableWidget(0, 10, flights);
    flight_table_->setObjectName("TableFlights");
    flight_table_->setHorizontalHeaderLabels({"No.", "Pilot", "Status", "Distance (km)", "Start",
                                              "ESS", "Time", "TPs", "Leading", "Problem"});
    flight_table_->verticalHeader()->hide();
    flight_table_->verticalHeader()->setDefaultSectionSize(22);
    flight_table_->horizontalHeader()->setSectionResizeMode(9, QHeaderView::Stretch);
    flights_layout->addWidget(flight_table_);
    left_out_ = new QLabel(flights);
    left_out_->setObjectName("LabelLeftOut");
    left_out_->setWordWrap(true);
    left_out_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    flights_layout->addWidget(left_out_);

    status_ = new QLabel(this);
    status_->setObjectName("LabelTracklogs");
    layout->addWidget(status_);
    save_ = AddSaveAndCancel(this, layout, [this] { return Save(); });
    // Starts with no check shown and Save disabled; it must come after flight_table_, left_out_
    // and save_ exist, because Forget uses all three.
    Forget();
}

TTracklogsDialog::~TTracklogsDialog() = default;

// Any exception from opening or reading becomes the error text; task_ is assigned only when
// ReadTrackTask returns, so a failure leaves it as it was.
bool TTracklogsDialog::Load(QString& error) {
    try {
        auto db = OpenCompetitionFile(competition_);
        task_ = ReadTrackTask(*db, task_key_, competition_.toStdString());
    } catch (...) {
        error = CurrentErrorText();
        return false;
    }
    status_->setText(QString("Task %1 (%2): %3 pilots. Add the tracklogs, check them, then save.")
                         .arg(task_key_)
                         .arg(Q(task_.task.name))
                         .arg(task_.pilots.size()));
    return true;
}

// Order is kept and duplicates are dropped, both against files already listed and within what
// TrackFiles returns: files_ {a} plus found {a, b, b} gives {a, b}. When TrackFiles throws,
// nothing is added and no rematch happens.
bool TTracklogsDialog::AddPaths(const QStringList& paths) {
    std::vector<std::string> named;
    for (const QString& path : paths) named.push_back(path.toStdString());
    try {
        std::vector<std::string> found = TrackFiles(named);
        std::set<std::string> known(files_.begin(), files_.end());
        for (const std::string& file : found) {
            if (known.insert(file).second) files_.push_back(file);
        }
    } catch (...) {
        ShowHostMessage(this, CurrentErrorText() + ".");
        return false;
    }
    Rematch();
    return true;
}

// Rows outside files_ are ignored. The choice is keyed by path, so it holds through every later
// Rematch until Clear; -1 (the combo's first entry) records the file as left out.
void TTracklogsDialog::ChoosePilot(int row, int pilot) {
    if (row < 0 || row >= static_cast<int>(files_.size())) return;
    chosen_[files_[static_cast<size_t>(row)]] = pilot;
    Rematch();
}

// Files without a choice go to MatchTaskTracks to be matched; a chosen pilot of 0 or more is
// passed as given; a file chosen -1 is passed as neither and so gets no match at all, which
// ShowMatches shows as left out by you.
void TTracklogsDialog::Rematch() {
    std::vector<std::string> open_files;
    std::vector<tracks::GivenTrack> given;
    for (const std::string& file : files_) {
        auto choice = chosen_.find(file);
        if (choice == chosen_.end()) {
            open_files.push_back(file);
        } else if (choice->second >= 0) {
            given.push_back({choice->second, file});
        }
    }
    matches_ = MatchTaskTracks(task_, open_files, given);
    // Any earlier check refers to the old matches, so it is dropped and Save is disabled again.
    Forget();
    ShowMatches();
}

void TTracklogsDialog::Forget() {
    // state_ is kept, but Save tests checked_, so the old checker alone can never enable a write.
    checked_.reset();
    flight_table_->setRowCount(0);
    left_out_->clear();
    save_->setEnabled(false);
}

void TTracklogsDialog::ShowMatches() {
    std::map<std::string, const tracks::TrackMatch*> by_file;
    // Pointers into matches_, valid only until the next Rematch replaces it; ShowMatches finishes
    // before then.
    for (const tracks::TrackMatch& m : matches_) by_file[m.file] = &m;
    ForgetCellWidgets(match_table_);
    // Shrinking to zero first discards every old row, so each row is rebuilt from files_ in order.
    match_table_->setRowCount(0);
    match_table_->setRowCount(static_cast<int>(files_.size()));
    int fitting = 0;
    for (int r = 0; r < match_table_->rowCount(); ++r) {
        const std::string& file = files_[static_cast<size_t>(r)];
        match_table_->setItem(r, 0, Fixed(FileName(file)));
        match_table_->item(r, 0)->setToolTip(Q(file));
        auto* pilot = new QComboBox(match_table_);
        pilot->setObjectName(QString("ComboPilot%1").arg(r));
        // Entry 0 is the left-out choice and pilot i sits at entry i + 1, which is why the index
        // is shifted by one when shown and when chosen.
        pilot->addItem("— left out —");
        for (const TTrackPilot& p : task_.pilots) {
            pilot->addItem(QString("%1  %2").arg(p.number).arg(Q(TrackPilotName(p))));
        }
        auto found = by_file.find(file);
        const tracks::TrackMatch* match = found == by_file.end() ? nullptr : found->second;
        // Example: a match to pilot 3 selects entry 4; a file with no match gets -1 and so entry
        // 0, left out.
        int shown = match != nullptr ? match->pilot : -1;
        // A file that competes with another for the same pilot shows that first candidate in its
        // combo, but it counts as fitting only when its own pilot is 0 or more.
        if (match != nullptr && match->by == tracks::MatchedBy::SamePilot)
            shown = match->candidates.front();
        pilot->setCurrentIndex(shown + 1);
        if (match != nullptr && match->pilot >= 0) ++fitting;
        // activated fires only on a choice made by the user, not on setCurrentIndex above, so
        // drawing the rows does not set off ChoosePilot and another Rematch; r is captured by
        // value and stays right because every Rematch rebuilds all rows.
        connect(pilot, &QComboBox::activated, this,
                [this, r](int index) { ChoosePilot(r, index - 1); });
        match_table_->setCellWidget(r, 1, pilot);
        QString how =
            match == nullptr ? QString("left out by you") : HowMatched(*match, task_.pilots);
        match_table_->setItem(r, 2, Fixed(how));
    }
    match_table_->resizeColumnToContents(0);
    match_table_->resizeColumnToContents(1);
    status_->setText(QString("%1 tracklogs, %2 fit a pilot.").arg(files_.size()).arg(fitting));
}

bool TTracklogsDialog::Check() {
    // Called first so that a refused, cancelled or failed check leaves no old flights shown and
    // Save disabled.
    Forget();
    // Two files for one pilot, or one tracklog for two: the organiser says
    // which counts for whom before anything is checked.
    const std::string twice = TwoTracksProblem(matches_, task_.pilots);
    const std::string shared = SharedTrackProblem(matches_, task_.pilots);
    // When both problems are present, only the two-files one is reported.
    if (!twice.empty() || !shared.empty()) {
        ShowHostMessage(this,
                        Q(!twice.empty() ? twice + ". Choose the pilot of each file in the Pilot "
                                                   "column and leave out the files that do not "
                                                   "count."
                                         : shared + ". Give it to its pilot in the Pilot column "
                                                    "and leave out the other copies."));
        return false;
    }
    std::vector<const tracks::TrackMatch*> matched;
    auto state = std::make_shared<TRunState>();
    for (const tracks::TrackMatch& m : matches_) {
        // Files without a pilot are not checked; matched and run.files are filled in step, so
        // entry i of each refers to the same file.
        if (m.pilot < 0) continue;
        matched.push_back(&m);
        state->run.files.push_back(m.file);
    }
    if (matched.empty()) {
        ShowHostMessage(this,
                        "No tracklog fits a pilot: add the tracklogs, or choose their pilots "
                        "in the Pilot column.");
        return false;
    }
    tracks::FlightCheckSettings settings;
    settings.tolerance = task_.tolerance;
    // Built from the course, day and tolerance that Load read, so Load must have succeeded before
    // Check.
    state->checker =
        std::make_unique<tracks::FlightChecker>(task_.task.course, task_.day, settings);
    state->run.checker = state->checker.get();
    TWaitWindowDisplay display;
    DString message("");
    bool done = RunSlowProcess(CheckTracksJob, &state->run, message, "Checking tracklogs",
                               "Ventalo Host", true, display, state);
    if (!done) {
        // An empty message or kOperationCancelled counts as a cancel; any other text is shown as
        // the reason the check failed.
        const bool cancelled =
            message.IsEmpty() || std::string(message.Text()) == kOperationCancelled;
        ShowHostMessage(this, cancelled ? QString("The check was cancelled: nothing was written.")
                                        : QString::fromUtf8(message.Text()));
        return false;
    }
    // state_ is replaced only after a check that completed, so Save always uses the checker behind
    // checked_.
    state_ = state;
    checked_ = CollectCheckedRun(task_, *state_->checker, matched, state_->run.outcomes);
    for (const tracks::TrackMatch& m : matches_) {
        // Files waiting on a same-pilot choice are not added to the left-out list; every other
        // file without a pilot is, with its reason.
        if (m.pilot < 0 && m.by != tracks::MatchedBy::SamePilot)
            checked_->leftOut.emplace_back(m.file, LeftOutReason(m, task_.pilots));
    }
    ShowFlights();
    return true;
}

void TTracklogsDialog::ShowFlights() {
    const TCheckedRun& run = *checked_;
    // Whether the course has a start of speed section; FlightProblem is given this.
    bool has_start = course::IndexOfRole(task_.task.course, course::Role::StartOfSpeedSection) >= 0;
    flight_table_->setRowCount(static_cast<int>(run.lines.size()));
    for (int r = 0; r < flight_table_->rowCount(); ++r) {
        const TCheckedLine& line = run.lines[static_cast<size_t>(r)];
        const tracks::FlightResult& f = line.flight;
        // The Time column is filled only when both the start and the end of speed section are
        // known.
        bool arrived = f.startTime && f.endOfSpeedSection;
        QStringList cells = {
            QString::number(line.pilot->number),
            Q(TrackPilotName(*line.pilot)),
            FlightStatusText(f.status),
            QString::number(f.distance, 'f', 3),
            f.startTime ? Q(TrackClock(*f.startTime)) : QString(),
            f.endOfSpeedSection ? Q(TrackClock(f.endOfSpeedSection->time)) : QString(),
            arrived ? Q(TrackDuration(f.endOfSpeedSection->time - *f.startTime)) : QString(),
            QString::number(f.turnpointsReached),
            line.leading >= 0 ? QString::number(line.leading, 'f', 4) : QString(),
            Q(FlightProblem(f, has_start)),
        };
        // Every column but Pilot, Status and Problem (1, 2 and 9) is right-aligned.
        for (int c = 0; c < cells.size(); ++c)
            flight_table_->setItem(r, c, Fixed(cells[c], c != 1 && c != 2 && c != 9));
    }
    flight_table_->resizeColumnsToContents();
    flight_table_->horizontalHeader()->setSectionResizeMode(9, QHeaderView::Stretch);
    QString left;
    // Each reason goes on its own indented line; with none, the label stays empty.
    for (const auto& [file, why] : run.leftOut) left += "\n  " + Q(why);
    left_out_->setText(left.isEmpty() ? QString() : "Left out:" + left);
    save_->setEnabled(!run.results.empty());
    status_->setText(
        QString("%1 flights checked; Save writes their results.").arg(run.lines.size()));
}

// A false from WriteTrackResults still counts as saved: the message is shown and true is returned,
// because the results themselves were written.
bool TTracklogsDialog::Save() {
    if (!checked_ || checked_->results.empty()) {
        ShowHostMessage(this, "Check the flights first: nothing was written.");
        return false;
    }
    try {
        auto db = OpenCompetitionFile(competition_);
        if (!WriteTrackResults(*db, task_, state_->checker->Route(), checked_->results)) {
            ShowHostMessage(this,
                            "The results were saved. The flights' lines were not kept for the "
                            "task's map: the competition file has no table for them (ventalo "
                            "upgrade adds it).");
        }
        return true;
    } catch (...) {
        ShowHostMessage(this, "The results were not saved: " + CurrentErrorText() +
                                  ". The competition file is as it was.");
        return false;
    }
}
