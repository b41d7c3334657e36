#pragma once

// An ImportHost for tests: records what the import asks of the windows and
// answers the wizards as the test set them; shows nothing.

#include "batch/batch_list.h"
#include "media/import_host.h"
#include "media/wizard_answers.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace kestrova {

// Records what the import asks of the windows, and answers as told.
class FakeImportHost : public ImportHost {
public:
    void showMessage(const QString& text) override { messages << text; }
    void closeWaitWindow() override { ++waitClosed; }
    void showProgress(const QString& text) override { progress << text; }
    void placeFilterWindow(qint64 top, qint64 left) override { filterPlaced = {top, left}; }
    bool watchFoldersEnabled() override { return watchFolders; }
    void runAddFileWizard(const BatchItemPtr& item) override
    {
        wizardItems.push_back(item);
        if (onWizard)
            onWizard(item);
    }
    void runSubtitlesWizard(const BatchItemPtr& item, const QString& description) override
    {
        subtitleDescriptions << description;
        if (subtitleAnswer == 1)
            wizardAnswers().WizardSubtitlesSoft = true;
        if (subtitleAnswer == 2)
            wizardAnswers().WizardSubtitlesHard = true;
        if (dontShowAnymore)
            prefs().PrefSubsAutoAdding = SubsAutoAddingIgnore;
    }
    void noteWatchedFile(const QString& path, const QString& text) override { watchNotes << path + u'\n' + text; }
    void refreshBatchList() override { ++refreshed; }
    BatchItemPtr selectedItem() override { return selected; }
    // The item becomes the selected one, as the batch list makes it.
    void selectImportedItem(const BatchItemPtr& item) override { selected = item; }
    void showImportedItem(const BatchItemPtr& item) override
    {
        shownRows << BatchItems.indexOf(item);
        selected = item;
    }
    void showMediaInfoItem(qint64 row) override
    {
        mediaInfoRows << row;
        selected = BatchItems.isValidIndex(row) ? BatchItems.at(row) : nullptr;
    }
    void showNoFFmpegPage() override { ++noFFmpegPage; }
    void startItemEncoding(const BatchItemPtr& item) override
    {
        started.push_back(item);
        item->status = StatusQueued;
        if (onStart)
            onStart(item);
    }

    // The batch list's selection as this host keeps it.
    BatchItemPtr selected;
    QStringList messages;
    QStringList progress;
    QStringList subtitleDescriptions;
    // "<path>\n<text>" of each watch-log note.
    QStringList watchNotes;
    std::pair<qint64, qint64> filterPlaced{-1, -1};
    std::vector<BatchItemPtr> wizardItems;
    std::vector<BatchItemPtr> started;
    std::function<void(const BatchItemPtr&)> onWizard;
    std::function<void(const BatchItemPtr&)> onStart;
    QList<qint64> shownRows;
    QList<qint64> mediaInfoRows;
    int waitClosed = 0;
    int refreshed = 0;
    int noFFmpegPage = 0;
    int subtitleAnswer = 0; // 0 Ignore, 1 Soft, 2 Hardburn
    bool dontShowAnymore = false;
    bool watchFolders = false;
};

} // namespace kestrova
