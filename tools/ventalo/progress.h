// The command-line tool's progress display for slow jobs.
//
// Shows a job's progress on stderr: on a terminal one line redrawn in place
// (description, bar, percentage and status text); otherwise plain lines, one
// whenever the status text changes or the progress passes another tenth.
// Ctrl-C while the display runs asks the job to cancel, as the wait
// window's Cancel button does (taking effect once the job has started
// counting); a second Ctrl-C ends the program the usual way.
//
// Thread rules: used by RunSlowProcess on the main thread only. Installs its
// SIGINT handler for the duration of RunModal.
#pragma once

#include <array>
#include <csignal>
#include <cstdio>
#include <string>

#include "jobs/progress_display.h"

class TTerminalProgress : public TProgressDisplay {
public:
    // Draws on out; in place when out is a terminal.
    explicit TTerminalProgress(std::FILE* out = stderr);

    void RunModal(const DString& caption, const DString& description,
                  TProgressWatch& watch) override;
    void SetStatusText(const DString& text) override;
    void ShowProgress() override;
    void SetProgress(int position) override;
    void Close() override;

    // For work done on the calling thread after a job, continuing the same
    // line: draws description, the bar at percent and the status text (plain
    // lines as RunModal draws them when out is no terminal).
    void ShowStep(const DString& description, int percent, const DString& status);
    // Ends the line ShowStep draws on a terminal.
    void EndSteps();

private:
    void Draw();
    std::string Line() const;

    std::FILE* out_;
    bool terminal_;
    std::string description_;
    std::string status_;
    bool bar_ = false;
    int percent_ = 0;
    bool closing_ = false;
    // Plain lines: what the last line showed.
    std::string last_status_;
    int last_tenth_ = -1;
};

// Ctrl-C (SIGINT), SIGTERM or SIGHUP (the terminal closed) while the object
// lives sets Interrupted() instead of ending the program, so that the run
// stops cleanly and writes nothing; the first one restores the usual
// handling of its signal, so a second one ends the program. For work on the
// calling thread, which polls Interrupted().
// Scopes nest (RunModal opens one): a Ctrl-C seen by an outer scope stays
// seen inside. Main thread only.
class TInterruptScope {
public:
    TInterruptScope();
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;

    bool Interrupted() const;

    // The signals that interrupt a run.
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

private:
    std::array<struct sigaction, kSignals.size()> previous_{};
};
