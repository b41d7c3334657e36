#pragma once

// The program's own file chooser: open one or several files, choose a
// folder, or save a file. No call that touches a file system runs on the
// window's thread: each listing (a stat of every entry), each look at a
// path typed and at whether a save name stands already, runs beside it
// (platform/path_look.h), and the window shows what comes back. A folder
// that does not answer within the look's bound (a dead network mount) is
// said so in the list, and the chooser stays live: Up, the places and
// Cancel work, a closed chooser waits for nothing, nor does the program's
// end.
//
// Every name is shown as the batch row shows it (platform/native_names.h's
// `shownName`) in the list, the path field and the name field; a name
// typed as it is shown is the file it shows, and the chooser answers with
// the files' own names.
//
// What it cannot read it says in words: a folder the user may not read, a
// file typed that cannot be opened, a link to nothing or one that leads back
// into itself, a folder that is gone. A save name is taken only once its
// folder stands and can be written. The save and folder choosers make new
// folders (beside the window too); typed names and paths are completed from
// the listings the chooser holds or makes; hidden files show on request;
// each kind of choice remembers the last folder it was answered in.

#include "platform/folder_listing.h"
#include "platform/shown_text.h"

#include <QDialog>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrova {

class FileChooser : public QDialog {
    Q_OBJECT

public:
    enum class Mode { OpenFile, OpenFiles, Folder, Save };

    // An empty title is the mode's own ("Open", "Save As", "Find Directory").
    // A kind of choice (its mode and title) opened without a start folder,
    // or in the one it was first opened in, opens in the last folder it was
    // answered in (else the home folder, or that start folder).
    FileChooser(QWidget* parent, Mode mode, const platform::ShownText& title, const QString& startFolder);

    Mode mode() const { return m_mode; }
    // The text of the accept button (else Open, Save or Choose).
    void setAcceptText(const QString& text);
    // The text before the folder's path (else "Look in:").
    void setLookInText(const QString& text);
    // The file types listed, a filter text (app/file_types.h): one choice
    // per type. A text naming the executable type lists executable files
    // only.
    void setFileTypes(const QString& filterText);
    // The same as name filters, "Preset File (*.prf)", several separated by
    // ";;".
    void setNameFilters(const QString& filters);
    // The extension a save name typed without one gets.
    void setDefaultSuffix(const QString& suffix) { m_defaultSuffix = suffix; }
    // Proposes `name` (a file name in the folder, its own) in the name field.
    void proposeName(const QString& name);
    // Goes to `folder` (its own name), listing it beside the window.
    void goTo(const QString& folder);

    // The folder shown, by its own name.
    QString folder() const { return m_folder; }
    // The files or folder chosen, by their own names: what the accept took.
    QStringList chosenFiles() const { return m_chosen; }

    // The chooser's controls, named for their roles.
    QLabel* LookInLabel = nullptr;
    QLineEdit* PathField = nullptr;
    QToolButton* UpButton = nullptr;
    QToolButton* NewFolderButton = nullptr; // save and folder choosers only
    QToolButton* HiddenFilesButton = nullptr;
    QListWidget* Places = nullptr;
    QStackedWidget* ListPages = nullptr;
    QTreeWidget* EntryList = nullptr;
    QLabel* FolderState = nullptr;
    QLineEdit* NameField = nullptr;
    QComboBox* FileTypeBox = nullptr;
    QPushButton* AcceptButton = nullptr;
    QPushButton* CancelButton = nullptr;

public slots:
    void accept() override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Filter {
        QString label;
        QList<QRegularExpression> patterns; // empty: every file
    };

    // How a folder is gone to: what its list says when it is no folder.
    enum class Reached { Opened, Typed, Entered };

    void goToFolder(const QString& folder, bool orAbove, Reached how = Reached::Entered);
    void goUp();
    void goThroughHistory(int step);
    void goToTyped();
    void showListing(const platform::FolderListing& listing);
    void fillList();
    bool listed(const platform::ListedEntry& entry) const;
    void showHeld(const QString& text);
    void showList();
    void takeSelection();
    void selectTypedNames();
    void activateEntry(QTreeWidgetItem* item);
    QStringList typedPaths() const;
    struct Found;
    void answerTyped(const Found& found);
    // A look at names typed, a new folder or its name: held on a folder
    // that does not answer (the list says so), or answered.
    void lookHeldOn(const QString& heldOn);
    void lookAnswered();
    void setFilters(const QStringList& nameFilters);
    void makeNewFolder();
    void showNewFolder();
    void renameNewFolder(QTreeWidgetItem* item, int column);
    void showListMenu(const QPoint& at);
    void offerCompletion(QLineEdit* field);
    void fillCompletion(QLineEdit* field, const QString& typedFolder,
                        const std::vector<platform::ListedEntry>& entries);
    // Hides the completion lists; a listing that answers what was typed
    // before fills its list without showing it, until the next key typed.
    void closeCompletions();

    Mode m_mode;
    QString m_kind; // the kind of choice, whose last folder is remembered
    QString m_startFolder;
    QString m_folder;
    // The folders shown, for Alt+Left and Alt+Right: back and forward.
    QStringList m_history;
    qsizetype m_historyAt = -1;
    std::vector<platform::ListedEntry> m_entries;
    std::vector<Filter> m_filters;
    bool m_executableOnly = false;
    QString m_defaultSuffix;
    QString m_proposedName;
    QStringList m_chosen;
    // The answers still awaited: one of another serial is dropped (the
    // folder left, the accept asked again, the chooser closed).
    int m_listingSerial = 0;
    int m_lookSerial = 0;
    bool m_listingHeld = false;
    bool m_lookHeld = false;
    bool m_takingSelection = false;
    QAction* m_hiddenFiles = nullptr;
    QAction* m_newFolder = nullptr;
    // What the list says in place of the folder's entries, where it cannot
    // show them (a folder that is gone or may not be read).
    QString m_folderProblem;
    // The new folder selected in the list once it is listed (and edited
    // there, to be named, when just made).
    QString m_newFolderName;
    bool m_editNewFolder = false;
    QTreeWidgetItem* m_editedFolder = nullptr;
    // Completion of what is typed: the folder whose names each field's
    // completer offers, as typed, and the listing asked for it.
    QCompleter* m_nameCompleter = nullptr;
    QCompleter* m_pathCompleter = nullptr;
    QStringListModel* m_nameCompletions = nullptr;
    QStringListModel* m_pathCompletions = nullptr;
    QString m_completedFolder;
    std::vector<platform::ListedEntry> m_completedEntries;
    int m_completionSerial = 0;
    // The field whose typed text is being completed; none once Return took
    // it or the chooser went to another folder.
    QLineEdit* m_completing = nullptr;
};

} // namespace kestrova
