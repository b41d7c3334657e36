#pragma once

// The program's file dialogs: Qt's own widgets (the desktop's dialog would
// hand a name of raw bytes back as another name), showing every name as the
// batch row shows it and answering with the names as the file system has
// them; and their file-type filters (file_types.h).

#include "platform/shown_text.h"

#include <QFileDialog>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestrova {

// Gives `dialog` one name filter per type of the filter text. When the text
// names the executable type, the dialog lists executable files only (and
// folders to move through); the desktop's own dialog cannot be told so, so
// Qt's dialog is used for it.
void applyFileTypeFilter(QFileDialog& dialog, const QString& filterText);

// A file dialog whose list shows each name's bytes that are not UTF-8 as
// their Latin-1 characters (platform/native_names.h's `shownName`), as do
// the name it proposes, its "Look in" box and sidebar, and the boxes Qt's
// dialog opens over itself (a file not found, a delete asked); a name typed
// or chosen as it is shown selects and answers with the file's own name.
// Each folder it is about to show is read for names of raw bytes, beside
// the window, and listed again where Qt's listing left them out.
class NameShowingFileDialog : public QFileDialog {
public:
    NameShowingFileDialog(QWidget* parent, const platform::ShownText& title, const QString& folder);

    // Proposes `name` (a file name in the dialog's folder) in the name field,
    // as it is shown.
    void proposeName(const QString& name);

    // The files or folder chosen, by their own names: what accept took.
    QStringList chosenFiles() const;

protected:
    void accept() override;
    void childEvent(QChildEvent* event) override;

private:
    void lookAt(const QString& folder);
    void listAgainIfShort(const QString& shown);
    QString asNamed(const QString& path) const;
    void selectTypedNames();

    QString m_proposedName;
    QStringList m_chosen;
    QSet<QString> m_lookedAt;
    // Folders Qt listed before they were known to hold names of raw bytes.
    QSet<QString> m_listedShort;
};

// Lets go of a closed file dialog: it is deleted at once, all but the
// model that lists its folders. Deleting that waits for Qt's thread that
// lists them, which a folder that does not answer (a dead network mount)
// holds for as long as it does not; the model is held by the application
// and deleted once that thread has done all it was asked. One still
// waiting as the application ends is left to the process's end, unwaited.
void letGoOfFileDialog(QFileDialog* dialog);

struct LetGoOfFileDialog {
    void operator()(QFileDialog* dialog) const { letGoOfFileDialog(dialog); }
};

// A file dialog the caller holds while it is open.
template <class Dialog>
using HeldFileDialog = std::unique_ptr<Dialog, LetGoOfFileDialog>;

} // namespace kestrova
