#pragma once

// The dialogs and outside services the windows use, each behind one
// function so that tests answer them instead of a person (and no test opens
// a browser).

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kestrova {

// A modal question with the caution icon: `message`, and below it
// `explanation` (may be empty), with the given buttons from left to right.
// Returns the index of the button taken; `cancelIndex` when the dialog was
// closed otherwise.
int AskQuestion(QWidget* parent, const QString& message, const QString& explanation, const QStringList& buttons,
                int defaultIndex, int cancelIndex);
using QuestionHandler = std::function<int(const QString& message, const QString& explanation, const QStringList& buttons)>;
void setQuestionHandlerForTesting(QuestionHandler handler);

// An open-file dialog for one file (or several): its start folder, title
// and file-type filter text; empty when cancelled.
QStringList ChooseFiles(QWidget* parent, const QString& startFolder, const QString& title, const QString& filterText,
                        bool multiple);
using FileChooserHandler =
    std::function<QStringList(const QString& startFolder, const QString& title, const QString& filterText, bool multiple)>;
void setFileChooserForTesting(FileChooserHandler handler);

// Opens a page in the desktop's web browser.
void OpenWebPage(const QString& address);
void setWebPageOpenerForTesting(std::function<void(const QString&)> handler);

// The background of the secondary windows: none of its own in the dark
// appearance, white otherwise.
void ApplySecondaryWindowBackground(QWidget* window);

} // namespace kestrova
