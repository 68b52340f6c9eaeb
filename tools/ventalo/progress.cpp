/*
 * Gives slow jobs a terminal face. TInterruptScope catches the signals in kSignals into one
 * process-wide flag, and TTerminalProgress draws a job's progress on a stream. RunModal loops in
 * kSlice steps until Close sets closing_: it passes a Ctrl-C on to the watch once the job shows a
 * bar, and it ticks the watch and redraws every kTickInterval. ShowStep, SetStatusText,
 * ShowProgress and SetProgress only change state that the next Draw shows.
 */
#include "tools/ventalo/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "base/utf8.h"

namespace {

constexpr int kBarWidth = 20;
constexpr auto kSlice = std::chrono::milliseconds(50);

// Set by the signal handler and read by Interrupted and RunModal; a volatile sig_atomic_t is the
// type a handler may write.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// Scopes alive; only the outermost one starts from "not interrupted", so a
// Ctrl-C before an inner scope opens is not lost.
int g_scope_depth = 0;

// Falls back to 80 columns when the stream is not a terminal or the size query fails.
int TerminalColumns(std::FILE* out) {
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Cuts a UTF-8 text to at most `columns` characters (one column each).
std::string FitColumns(const std::string& text, int columns) {
    // Counts characters by their lead bytes and cuts just before the character that would exceed
    // the limit; for example, "abcd" with 3 columns is cut at i=3 to "abc".
    int count = 0;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts_character && count++ == columns) return text.substr(0, i);
    }
    return text;
}

}  // namespace

TInterruptScope::TInterruptScope() {
    // Nested scopes leave the flag alone: the scope RunModal opens inside cmd_tracks' scope keeps
    // a Ctrl-C that came before it.
    if (g_scope_depth++ == 0) g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND puts the default action back after the first signal, so a second Ctrl-C ends
    // the process at once; previous_ keeps each old action for the destructor.
    action.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

TInterruptScope::~TInterruptScope() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    --g_scope_depth;
}

bool TInterruptScope::Interrupted() const { return g_interrupted != 0; }

TTerminalProgress::TTerminalProgress(std::FILE* out)
    : out_(out), terminal_(isatty(fileno(out)) != 0) {}

void TTerminalProgress::RunModal(const DString& caption, const DString& description,
                                 TProgressWatch& watch) {
    description_ = description.Text();
    status_.clear();
    bar_ = false;
    percent_ = 0;
    closing_ = false;
    last_status_.clear();
    last_tenth_ = -1;
    if (terminal_) {
        Draw();
    } else {
        std::fprintf(out_, "%s: %s\n", caption.Text(), description.Text());
        std::fflush(out_);
    }

    TInterruptScope interrupt;
    bool cancel_sent = false;
    auto next_tick = std::chrono::steady_clock::now() + kTickInterval;
    while (!closing_) {
        std::this_thread::sleep_for(kSlice);
        // The cancel control exists only once the job counts its steps.
        if (g_interrupted && bar_ && !cancel_sent) {
            cancel_sent = true;
            watch.CancelPressed();
            if (!terminal_) std::fprintf(out_, "Cancelling...\n");
        }
        if (std::chrono::steady_clock::now() < next_tick) continue;
        next_tick += kTickInterval;
        watch.Tick();
        Draw();
    }
    if (terminal_) std::fputc('\n', out_);
    std::fflush(out_);
}

void TTerminalProgress::ShowStep(const DString& description, int percent, const DString& status) {
    description_ = description.Text();
    status_ = status.Text();
    bar_ = true;
    percent_ = percent;
    Draw();
}

void TTerminalProgress::EndSteps() {
    if (terminal_) std::fputc('\n', out_);
    std::fflush(out_);
}

void TTerminalProgress::SetStatusText(const DString& text) { status_ = text.Text(); }

void TTerminalProgress::ShowProgress() { bar_ = true; }

// Integer scaling truncates: a position at half of kProgressMax gives 50, and anything below one
// percent gives 0.
void TTerminalProgress::SetProgress(int position) { percent_ = position * 100 / kProgressMax; }

void TTerminalProgress::Close() { closing_ = true; }

std::string TTerminalProgress::Line() const {
    std::string line = description_;
    if (bar_) {
        // At 57 percent the bar gets 57*20/100 = 11 '#' and 9 '.'.
        int filled = percent_ * kBarWidth / 100;
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", percent_);
        line +=
            " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " + percent;
    }
    if (!status_.empty()) line += "  " + status_;
    // Status texts carry task names from the competition file.
    return TerminalText(line);
}

void TTerminalProgress::Draw() {
    if (terminal_) {
        // One line short of the width: a wrapped line could not be redrawn.
        std::string line = FitColumns(Line(), TerminalColumns(out_) - 1);
        // "\r" returns to the start of the line, and "\x1b[K" erases what is left of a longer
        // earlier line.
        std::fprintf(out_, "\r%s\x1b[K", line.c_str());
        std::fflush(out_);
        return;
    }
    // Without a terminal, a line is written only when the status or the tenth changes; for
    // example, 57 percent is tenth 5, so the next line comes at 60. A tenth of -1 means there is
    // no bar yet.
    int tenth = bar_ ? percent_ / 10 : -1;
    if (status_ == last_status_ && tenth == last_tenth_) return;
    last_status_ = status_;
    last_tenth_ = tenth;
    std::fprintf(out_, "%s\n", Line().c_str());
    std::fflush(out_);
}
