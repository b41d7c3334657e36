#pragma once

// The program's dialogs: every message box, question, file, folder, colour
// and printer choice and pop-up menu a window shows goes through the one
// Dialogs in use. The desktop's unless a test installed its own
// (app/fake_dialogs.h), which records what would be shown and answers
// instead of a person. Every text a dialog shows comes as a ShownText
// (platform/shown_text.h): a name's bytes that are not UTF-8 read as their
// Latin-1 characters, as the batch row shows them, in whatever a caller
// quotes.

#include "platform/shown_text.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QMenu;
class QPoint;
class QPrinter;
class QWidget;

namespace kestrova {

// What a modal save dialog shows: the folder it opens in, the name it
// suggests (both as the file system names them: the dialog shows them as
// the row does, and a name accepted as it was suggested comes back as
// itself) and its title; where given, its accept button's text, the file
// types it lists (a filter text, app/file_types.h) and the extension a name
// typed without one gets.
struct SaveFileRequest {
    SaveFileRequest(QString folder, QString suggestedName, platform::ShownText title = QStringLiteral("Save As"))
        : folder(std::move(folder)), suggestedName(std::move(suggestedName)), title(std::move(title))
    {}
    QString folder;
    QString suggestedName;
    platform::ShownText title;
    QString acceptText;
    QString filterText;
    QString defaultSuffix;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message: `message` in bold, `explanation` below it (may be empty).
    virtual void message(QWidget* parent, const platform::ShownText& message,
                         const platform::ShownText& explanation) = 0;
    // A modal warning with the exclamation icon.
    virtual void warning(QWidget* parent, const platform::ShownText& text) = 0;
    // A message box that does not wait for the user (a job's ending goes
    // on): its title, text and explanation below it (may be empty).
    virtual void passingMessage(QWidget* parent, const platform::ShownText& title, const platform::ShownText& text,
                                const platform::ShownText& explanation) = 0;
    // A modal question with the caution icon: the buttons from left to
    // right; the index of the button taken, `cancelIndex` when the dialog
    // was closed otherwise.
    virtual int question(QWidget* parent, const platform::ShownText& message, const platform::ShownText& explanation,
                         const QStringList& buttons, int defaultIndex, int cancelIndex) = 0;
    // An open-file dialog for one file (or several): its start folder, title
    // and file-type filter text (app/file_types.h); empty when cancelled.
    virtual QStringList chooseFiles(QWidget* parent, const QString& startFolder, const platform::ShownText& title,
                                    const QString& filterText, bool multiple) = 0;
    // A folder dialog; empty when cancelled.
    virtual QString chooseFolder(QWidget* parent, const platform::ShownText& title, const QString& startFolder) = 0;
    // The modal save dialog of `request`; the chosen path, or nothing when
    // cancelled.
    virtual std::optional<QString> saveFileName(QWidget* parent, const SaveFileRequest& request) = 0;
    // A save-file dialog that does not wait, in `folder` suggesting `name`
    // (both may be empty) under `title`: `answered` runs once the user has
    // answered, with the file picked or an empty text when cancelled.
    virtual void askSaveFileName(QWidget* parent, const QString& folder, const QString& name,
                                 const platform::ShownText& title,
                                 std::function<void(const QString& path)> answered) = 0;
    // A folder dialog that does not wait, titled `title` with the accept
    // button `accept`, starting in `folder`: `answered` runs once the user
    // has answered, with the folder picked or an empty text when cancelled.
    virtual void askFolder(QWidget* parent, const QString& folder, const platform::ShownText& title,
                           const platform::ShownText& accept, std::function<void(const QString& path)> answered) = 0;
    // A modal colour picker showing `prompt` and starting at `start`: the
    // chosen colour, or `start` when the user cancels.
    virtual QColor chooseColor(QWidget* parent, const platform::ShownText& prompt, const QColor& start) = 0;
    // The printer dialog that does not wait: `print` runs with the printer
    // set up there, not at all when the user cancels.
    virtual void askPrinter(std::function<void(QPrinter& printer)> print) = 0;
    // Pops the menu up at a screen position; the chosen action, or null.
    virtual QAction* popupMenu(QMenu& menu, const QPoint& screenPosition) = 0;
};

// The desktop's dialogs.
class DesktopDialogs : public Dialogs {
public:
    void message(QWidget* parent, const platform::ShownText& message, const platform::ShownText& explanation) override;
    void warning(QWidget* parent, const platform::ShownText& text) override;
    void passingMessage(QWidget* parent, const platform::ShownText& title, const platform::ShownText& text,
                        const platform::ShownText& explanation) override;
    int question(QWidget* parent, const platform::ShownText& message, const platform::ShownText& explanation,
                 const QStringList& buttons, int defaultIndex, int cancelIndex) override;
    QStringList chooseFiles(QWidget* parent, const QString& startFolder, const platform::ShownText& title,
                            const QString& filterText, bool multiple) override;
    QString chooseFolder(QWidget* parent, const platform::ShownText& title, const QString& startFolder) override;
    std::optional<QString> saveFileName(QWidget* parent, const SaveFileRequest& request) override;
    void askSaveFileName(QWidget* parent, const QString& folder, const QString& name, const platform::ShownText& title,
                         std::function<void(const QString& path)> answered) override;
    void askFolder(QWidget* parent, const QString& folder, const platform::ShownText& title,
                   const platform::ShownText& accept, std::function<void(const QString& path)> answered) override;
    QColor chooseColor(QWidget* parent, const platform::ShownText& prompt, const QColor& start) override;
    void askPrinter(std::function<void(QPrinter& printer)> print) override;
    QAction* popupMenu(QMenu& menu, const QPoint& screenPosition) override;
};

// The dialogs in use: the desktop's unless a test installed others.
Dialogs& dialogs();
// Installs `dialogs` (not owned); nullptr restores the desktop's.
void setDialogsForTesting(Dialogs* dialogs);

} // namespace kestrova
