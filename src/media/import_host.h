#pragma once

// What the import asks of the windows of the program. The import itself has
// no window; the program installs a host that shows its messages and
// dialogs and updates the main window. Without one (tests, or before the
// windows exist) nothing is shown, no wizard asks, and the main window is
// not touched.

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

class ImportHost {
public:
    virtual ~ImportHost() = default;

    // A message dialog with one OK button; returns when it is closed.
    virtual void showMessage(const QString& text) {}

    // The please-wait window: shown before an import the user started,
    // closed at its end.
    virtual void showWaitWindow() {}
    virtual void closeWaitWindow() {}

    // The progress text in the main window's file-count label ("Importing 2/5").
    virtual void showProgress(const QString& text) {}

    // Places the video filter window (created hidden when it does not exist).
    virtual void placeFilterWindow(qint64 top, qint64 left) {}

    // True while the watch folders are enabled ("Enable Watch Folder").
    virtual bool watchFoldersEnabled() { return false; }

    // The add-file wizard for `item` (whichever row is selected): passthru
    // and subtitle stream choices; returns when it is closed or when it had
    // nothing to offer.
    virtual void runAddFileWizard(const BatchItemPtr& item) {}

    // The subtitles wizard ("Soft Subtitles", "Hardburn", "Ignore") with the
    // given description, over the main window; its buttons set
    // wizardAnswers().WizardSubtitlesSoft or wizardAnswers().WizardSubtitlesHard (Ignore clears both), its
    // "Don't show anymore" check box may set PrefSubsAutoAdding to 0.
    virtual void runSubtitlesWizard(const BatchItemPtr& item, const QString& description) {}

    // An entry of the watch folders' log on the watched file `path` (what
    // the import did for it unasked).
    virtual void noteWatchedFile(const QString& path, const QString& text) {}

    // The batch list changed: rebuild the batch list view and the counts.
    virtual void refreshBatchList() {}

    // The item selected in the batch list, whose settings the items of a new
    // import take; null when none is.
    virtual BatchItemPtr selectedItem() { return nullptr; }

    // The import's last item, before its format rules run: the window makes
    // it the selected one, so that the settings windows show what the rules
    // set.
    virtual void selectImportedItem(const BatchItemPtr& item) {}

    // After an import, its last item: the window selects its row (scrolled
    // into view), remembers it as the clicked row, rebuilds the settings
    // list, shows the right pane and the batch list page.
    virtual void showImportedItem(const BatchItemPtr& item) {}

    // After a watch folder's import, which selects nothing: the batch list
    // page in place of the empty batch's page (only that page), so that its
    // rows are seen;
    // with no row selected, the right pane shows its no-selection page.
    virtual void showBatchListPage() {}

    // After an import through MediaInfo (no ffmpeg set up): select row `row`,
    // remember it as the clicked row, show the batch list page, the standard
    // pointer, and the right pane's page that asks for an ffmpeg executable.
    virtual void showMediaInfoItem(qint64 row) {}

    // The right pane's page that asks for an ffmpeg executable, made visible.
    virtual void showNoFFmpegPage() {}

    // The program's icon, the picture of a source without a frame. The
    // default reads "AboutIcon.png" from the resources folder (null when it
    // is missing).
    virtual Picture aboutIcon();

    // Starts the normal encode of the item (closing the settings windows,
    // asking for the output name, showing the command line for editing, as
    // the preferences say), queues it and starts the batch scheduler.
    virtual void startItemEncoding(const BatchItemPtr& item) {}
};

ImportHost& importHost();
// Installs `host` (not owned); nullptr restores the one that shows nothing.
void setImportHost(ImportHost* host);

} // namespace kestrova
