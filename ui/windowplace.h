// Where the module's windows open, and the frame a fixed-size window gets.
//
// A window given to KeepWindowPlace opens where the user last left a window
// of the same object name: the same window shown again, or a new one of its
// kind (the report dialog is made anew for every report), for the life of
// the module. Until it has been shown once it opens where the toolkit puts
// it (a dialog centred on its parent). A remembered place that lies on no
// screen any more is not used.
//
// FixWindowSize makes a window that cannot be resized: its frame shows no
// maximise or minimise button.
//
// Thread rules: GUI thread only.
#pragma once

class QWidget;

// REQUIRES: window is a top-level window with its final object name.
void KeepWindowPlace(QWidget* window);

// Fixes the window's size to width by height and takes the maximise and
// minimise buttons off its frame; the title and the close button stay.
void FixWindowSize(QWidget* window, int width, int height);

// Forgets every remembered place; for tests.
void ForgetWindowPlaces();
