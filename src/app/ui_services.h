#pragma once

// Shorthands for the dialogs (app/dialogs.h) and the browser
// (platform/web_browser.h) that the windows use; tests answer them through
// the fakes of those.

#include <QString>
#include <QStringList>

class QWidget;

namespace kestrova {

// A modal question with the caution icon: `message`, and below it
// `explanation` (may be empty), with the given buttons from left to right.
// Returns the index of the button taken; `cancelIndex` when the dialog was
// closed otherwise.
int askQuestionBox(QWidget* parent, const QString& message, const QString& explanation, const QStringList& buttons,
                   int defaultIndex, int cancelIndex);

// An open-file dialog for one file (or several): its start folder, title
// and file-type filter text; empty when cancelled.
QStringList chooseFilesToOpen(QWidget* parent, const QString& startFolder, const QString& title,
                              const QString& filterText, bool multiple);

// Opens a page in the desktop's web browser.
void openWebPage(const QString& address);

// The background of the secondary windows: none of its own in the dark
// appearance, white otherwise.
void applySecondaryWindowBackground(QWidget* window);

} // namespace kestrova
