#include "ui/windowplace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "api/module.h"

namespace {

// A plain pointer, freed by the module's unload: the module may unload from
// a static destructor, after this file's statics with destructors are gone,
// and a map left behind by an unloaded module could never be freed.
QMap<QString, QPoint>* g_places = nullptr;

void FreePlaces() {
    delete g_places;
    g_places = nullptr;
}

QMap<QString, QPoint>& Places() {
    if (g_places == nullptr) {
        g_places = new QMap<QString, QPoint>;
        AtModuleUnload(&FreePlaces);
    }
    return *g_places;
}

// Remembers the window's place when it hides and puts it back before it
// shows. It sees the show before the window does, so a dialog that finds
// itself moved is not centred again.
class TPlaceKeeper : public QObject {
public:
    explicit TPlaceKeeper(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A dialog placed inside another window has no place of its own.
        if (watched != window_ || !window_->isWindow()) return false;
        // The place is the client area's, not the frame's: the frame's size
        // is not known while the window is hidden, and a window put back by
        // its frame would creep by the title bar's height each time.
        if (event->type() == QEvent::Hide) {
            Places()[window_->objectName()] = window_->geometry().topLeft();
        } else if (event->type() == QEvent::Show && !event->spontaneous()) {
            auto place = Places().constFind(window_->objectName());
            if (place != Places().constEnd() && QGuiApplication::screenAt(*place) != nullptr) {
                window_->setGeometry(QRect(*place, window_->size()));
            }
        }
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

void KeepWindowPlace(QWidget* window) { window->installEventFilter(new TPlaceKeeper(window)); }

void FixWindowSize(QWidget* window, int width, int height) {
    window->setFixedSize(width, height);
    window->setWindowFlag(Qt::CustomizeWindowHint, true);
    window->setWindowFlag(Qt::WindowTitleHint, true);
    window->setWindowFlag(Qt::WindowSystemMenuHint, true);
    window->setWindowFlag(Qt::WindowCloseButtonHint, true);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
}

void ForgetWindowPlaces() { Places().clear(); }
