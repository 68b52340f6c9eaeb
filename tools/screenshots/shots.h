// ventalo-screenshots: writes a PNG of each window of the module, filled
// with real content from a demo competition, for people to look at.
//
// Each window's file registers its own shots:
//
//   VENTALO_SHOT("filter-dialog", [](const TShotContext& c) { ... SaveShot(c, w, "filter-dialog"); });
//
// A shot builds its window on the demo competition, waits until it shows its
// content and saves it with SaveShot. Shots run one after the other on the
// GUI thread, in the order of their names.
#pragma once

#include <QString>
#include <functional>

class QWidget;

struct TShotContext {
    QString competition;  // a scored copy of the demo competition, private to the shot
    QString out_dir;      // where the PNG files go
};

using TShotFunction = std::function<void(const TShotContext&)>;

// Registers a shot; returns true so it can initialise a static.
bool RegisterShot(const char* name, TShotFunction shot);

// Shows widget if hidden, lets it paint and writes out_dir/name.png. Returns
// false (and says why on stderr) when the file cannot be written.
bool SaveShot(const TShotContext& context, QWidget* widget, const QString& name);

// Runs the event loop for ms milliseconds (pages load, timers fire).
void SettleEvents(int ms);

#define VENTALO_SHOT_CONCAT2(a, b) a##b
#define VENTALO_SHOT_CONCAT(a, b) VENTALO_SHOT_CONCAT2(a, b)
#define VENTALO_SHOT(name, ...) \
    static const bool VENTALO_SHOT_CONCAT(shot_registered_, __LINE__) = RegisterShot(name, __VA_ARGS__)
