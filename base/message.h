// The message box of the module.
//
// Every message the module shows in a box (one text, a caption, an OK button)
// goes through ShowMessage. Where it lands depends on the installed sink: a
// modal box in the Qt application, stderr in the command-line tool, a record
// in tests. Without an installed sink messages go to stderr.
//
// Thread rules: ShowMessage may be called from any thread; the sink decides
// how to reach its target (the Qt sink marshals to the GUI thread).
#pragma once

#include <mutex>
#include <vector>

#include "base/dstring.h"

// Caption of most messages.
inline constexpr const char* kCaption = "Ventalo Competition";

class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    virtual void Show(const DString& text, const DString& caption) = 0;
};

void ShowMessage(const DString& text, const char* caption = kCaption);

// Installs sink (not owned; null restores the stderr sink). Returns the
// sink that was installed before.
TMessageSink* SetMessageSink(TMessageSink* sink);

// Prints "caption: text" to stderr.
class TStderrMessageSink : public TMessageSink {
public:
    void Show(const DString& text, const DString& caption) override;
};

// Records every message; for tests.
class TRecordingMessageSink : public TMessageSink {
public:
    struct Message {
        DString text;
        DString caption;
    };
    void Show(const DString& text, const DString& caption) override;
    std::vector<Message> Messages() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

// Installs a sink for the lifetime of the guard and restores the previous one.
class TScopedMessageSink {
public:
    explicit TScopedMessageSink(TMessageSink* sink) : previous_(SetMessageSink(sink)) {}
    ~TScopedMessageSink() { SetMessageSink(previous_); }
    TScopedMessageSink(const TScopedMessageSink&) = delete;
    TScopedMessageSink& operator=(const TScopedMessageSink&) = delete;

private:
    TMessageSink* previous_;
};
