#include "base/message.h"

#include <atomic>
#include <cstdio>

#include "base/utf8.h"

namespace {

TStderrMessageSink g_stderr_sink;
std::atomic<TMessageSink*> g_sink{nullptr};

}  // namespace

void ShowMessage(const DString& text, const char* caption) {
    TMessageSink* sink = g_sink.load();
    if (sink == nullptr) sink = &g_stderr_sink;
    sink->Show(text, DString(caption == nullptr ? "" : caption));
}

TMessageSink* SetMessageSink(TMessageSink* sink) { return g_sink.exchange(sink); }

void TStderrMessageSink::Show(const DString& text, const DString& caption) {
    // Messages quote names from the competition file.
    std::fprintf(stderr, "%s: %s\n", TerminalText(caption.Text()).c_str(),
                 TerminalText(text.Text()).c_str());
    std::fflush(stderr);
}

void TRecordingMessageSink::Show(const DString& text, const DString& caption) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(Message{text, caption});
}

std::vector<TRecordingMessageSink::Message> TRecordingMessageSink::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

void TRecordingMessageSink::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}
