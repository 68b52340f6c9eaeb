#include "ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "api/module.h"
#include "base/exception.h"
#include "ui/qtext.h"

namespace {

TQtMessageSink g_qt_sink;
TMessageSink* g_sink_before_qt = nullptr;
bool g_qt_sink_installed = false;

void ShowBox(const DString& text, const DString& caption) {
    QMessageBox box(MessageParent());
    box.setObjectName(kMessageBoxName);
    box.setWindowTitle(ToQString(caption));
    // Messages carry paths and names from the file: never read them as HTML.
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// The owner-window hook: a window in a Qt application brings the message
// boxes, a null one takes them away.
void FollowOwnerWindow(Forms::TForm* form) {
    bool desktop = form != nullptr && qobject_cast<QApplication*>(QCoreApplication::instance());
    if (desktop && !g_qt_sink_installed) {
        g_sink_before_qt = SetMessageSink(&g_qt_sink);
        g_qt_sink_installed = true;
    } else if (!desktop && g_qt_sink_installed) {
        SetMessageSink(g_sink_before_qt);
        g_qt_sink_installed = false;
    }
}

// Installed when the module's user interface is loaded with it.
const bool g_hook_installed = (SetOwnerWindowHook(&FollowOwnerWindow), true);

}  // namespace

void TQtMessageSink::Show(const DString& text, const DString& caption) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        TStderrMessageSink().Show(text, caption);
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        ShowBox(text, caption);
        return;
    }
    // The worker waits here until the box on the GUI thread is closed.
    QMetaObject::invokeMethod(
        app, [&text, &caption] { ShowBox(text, caption); }, Qt::BlockingQueuedConnection);
}

QWidget* MessageParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return OwnerWindow();
}

void RunGuarded(const std::function<void()>& body) noexcept {
    try {
        body();
    } catch (...) {
        try {
            DString text;
            CurrentExceptionText(text);
            ShowMessage(text, kErrorCaption);
        } catch (...) {
            // Nothing is left to show it with; the event loop must go on.
        }
    }
}
