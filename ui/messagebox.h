// The module's messages inside a desktop program, and the guard around every
// slot of the module's windows.
//
// Once Init_Competition is given a window in a Qt application, every message
// of the module (ShowMessage, base/message.h) becomes a modal message box
// with the text, the caption and one OK button, owned by and centred on the
// window the user is working in (MessageParent): the window that raised it
// stays in front of the host's window, below its message. A
// message raised on the report worker is shown on the GUI thread while the
// worker waits for OK. With a null owner (and at unload) the sink that was
// installed before comes back.
//
// Thread rules: TQtMessageSink::Show may be called from any thread; the
// other functions belong to the GUI thread.
#pragma once

#include <functional>

#include "base/message.h"

class QWidget;

class TQtMessageSink : public TMessageSink {
public:
    // Shows the box and returns when the user has pressed OK. Without a
    // QApplication the message goes to stderr.
    void Show(const DString& text, const DString& caption) override;
};

// The object name of the module's message boxes (tests find them by it).
inline constexpr const char* kMessageBoxName = "MessageBox";

// The window a message belongs over: the modal window on top (a dialog, the
// wizard, the preview), else the active window, else the owner window.
QWidget* MessageParent();

// Caption of unexpected errors.
inline constexpr const char* kErrorCaption = ":(";

// Runs a slot's body; an exception that would leave it (and end the program
// through the event loop) is shown as its text with the caption ":(".
void RunGuarded(const std::function<void()>& body) noexcept;
