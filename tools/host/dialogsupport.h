// What the host's editing dialogs (pilots, course, results, tracklogs)
// share: their messages, the file choosers and the connection they write
// through.
//
// Messages are boxes named "HostMessage" over the dialog that raised them,
// so that tests and people find them the same way. A write opens its own
// connection to the competition file and runs in one transaction; when it
// fails the file is as it was and the message says so.
//
// Thread rules: GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "db/backend.h"

class QBoxLayout;
class QDialog;
class QPushButton;
class QTableWidget;
class QWidget;

// A warning (or, with information set, a note) over parent.
void ShowHostMessage(QWidget* parent, const QString& text, bool information = false);

// Asks yes or no over parent; true for yes.
bool AskHost(QWidget* parent, const QString& text);

// A file chooser named name over parent: an existing file to open, or a
// file to save (a name that may exist). Empty when cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& name, const QString& title,
                         const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& name, const QString& title,
                         const QString& filter, const QString& suggested);

// Save and Cancel (named "ButtonSave" and "ButtonCancel") at the end of
// layout: Save closes the dialog accepted when save returns true, Cancel
// closes it writing nothing. Returns the Save button.
QPushButton* AddSaveAndCancel(QDialog* dialog, QBoxLayout* layout, std::function<bool()> save);

// A read-write connection to the competition file. Throws Exception.
std::unique_ptr<TConnectionBackend> OpenCompetitionFile(const QString& path);

// Takes the names off the table's cell widgets, which go only later once
// replaced, so that a control found by name is one that shows.
void ForgetCellWidgets(QTableWidget* table);

// The text of the exception being handled.
QString CurrentErrorText();
