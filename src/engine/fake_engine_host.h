/*
 * Stands in for the windows and services behind the engine, turning each request into data that a
 * test reads afterwards. Calls whose order matters append a name to one shared event list, while
 * their details go into separate lists, texts or counters. Some calls leave no event: the
 * terminal, merge and message calls, the page and file count updates and the own-settings call
 * show only in their own fields. A few public fields work the other way: set before the engine
 * runs, they decide what the host answers.
 */
#pragma once

// An EngineHost for tests and benchmarks: records every call (in `events`
// in the order made, and each call's details) and shows nothing.

#include "engine/engine_host.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace kestrova {

// Records what the engine asks of the windows and services; reaches no
// desktop service.
class FakeEngineHost : public EngineHost {
public:
    void repaintBatchList() override { events.push_back("repaintBatchList"); }
    void repaintBatchRows() override { events.push_back("repaintBatchRows"); }
    void repaintItemRow(const BatchItemPtr&) override { events.push_back("repaintItemRow"); }
    void repaintLeftPane() override { events.push_back("repaintLeftPane"); }
    void jobEndedShowPage() override { ++pagesAfterJob; }
    void updateFileCountLabel() override { ++fileCountUpdates; }
    void showOwnSettingsAgain(const BatchItemPtr& item) override { ownSettingsShownAgain.push_back(item); }
    void initTerminal(const BatchItemPtr& item, const QString& title, qint64 batchNumber) override
    {
        // Keyed by the bare address, which does not keep the item alive, so a test must hold the
        // item while it looks entries up. A second call for the same item replaces its title and
        // number.
        terminalTitles[item.get()] = title;
        terminalRows[item.get()] = batchNumber;
    }
    bool isTerminalVisible(const BatchItemPtr&) override { return terminalVisible; }
    void setTerminalText(const BatchItemPtr& item, const QString& text) override { terminalTexts[item.get()] = text; }
    void showHint(const QString& message) override
    {
        events.push_back("hint");
        hints.push_back(message);
    }
    void showErrorLog(const BatchItemPtr&, const QString& log, const QString& reason) override
    {
        events.push_back("errorLog");
        // Both lists grow by one in each call, so the same index in each gives the log and reason
        // of one call.
        errorLogs.push_back(log);
        errorLogReasons.push_back(reason);
    }
    void updateMergeProgress(qint64 maximum, double value, const QString&, const QString&, const QString&) override
    {
        ++mergeUpdates;
        lastMergeMaximum = maximum;
        lastMergeValue = value;
    }
    void resetMergeWindow() override { ++mergeResets; }
    void showMessage(const QString& message) override { messages.push_back(message); }
    bool watchFoldersEnabled() override { return watchEnabled; }
    void appendWatchFolderLog(const QString& text) override
    {
        events.push_back("watchLog");
        watchLog += text;
    }
    void watchedJobEnded(const BatchItem& item, const QString& logEntry, WatchedJobEnd end) override
    {
        events.push_back("watchedJobEnded");
        watchLog += logEntry;
        // An item without a source still adds an entry, with an empty path, so the entries stay in
        // step with the "watchedJobEnded" events.
        watchedEnds.push_back({item.sourcePath ? item.sourcePath->path() : QString(), end});
    }
    void watchedStartRefused(const BatchItem& item, const QString& reason) override
    {
        events.push_back("watchedStartRefused");
        watchLog += reason;
    }
    void showNotification(const File& outputFile) override
    {
        events.push_back("notification");
        notified.push_back(outputFile ? outputFile->path() : QString());
    }
    void revealFile(const BatchItemPtr&, const File& file) override
    {
        events.push_back("reveal");
        revealed.push_back(file ? file->path() : QString());
    }
    platform::TrashMove moveToTrash(const QString& path) override
    {
        events.push_back("trash");
        trashed.push_back(path);
        platform::TrashMove move;
        // The path is recorded even when the move is refused, and nothing on disk is touched. With
        // trashRefusal "busy", moved is false and refusal is "busy"; with it empty, moved is true.
        move.moved = trashRefusal.isEmpty();
        move.refusal = trashRefusal;
        return move;
    }
    void quitApplication() override
    {
        events.push_back("quit");
        ++quits;
    }
    void saveSettings() override
    {
        events.push_back("saveSettings");
        // Read at the moment of the call, so a later change of the preference does not alter what
        // this save saw.
        afterFinishedWhenSaved.push_back(prefs().PrefAfterFinished);
    }
    void powerOff() override
    {
        events.push_back("powerOff");
        ++powerOffs;
    }

    std::vector<std::string> events;
    int pagesAfterJob = 0;
    int fileCountUpdates = 0;
    std::vector<BatchItemPtr> ownSettingsShownAgain;
    bool terminalVisible = false;
    std::map<const BatchItem*, QString> terminalTitles;
    std::map<const BatchItem*, qint64> terminalRows;
    std::map<const BatchItem*, QString> terminalTexts;
    std::vector<QString> hints;
    std::vector<QString> errorLogs;
    std::vector<QString> errorLogReasons;
    std::vector<QString> messages;
    int mergeUpdates = 0;
    qint64 lastMergeMaximum = 0;
    double lastMergeValue = 0;
    int mergeResets = 0;
    bool watchEnabled = false;
    // Three calls append here in call order with no separator: log texts, the entries of ended
    // jobs and the reasons of refused starts.
    QString watchLog;
    struct WatchedEnd {
        QString source;
        WatchedJobEnd end;
    };
    std::vector<WatchedEnd> watchedEnds;
    std::vector<QString> notified;
    std::vector<QString> revealed;
    std::vector<QString> trashed;
    // Set: every move to the trash is refused with it.
    QString trashRefusal;
    std::vector<qint64> afterFinishedWhenSaved;
    int quits = 0;
    int powerOffs = 0;

    // Counts exact matches, each adding 1: after "hint", "quit", "hint", count("hint") is 2. A
    // name that is never recorded, or is misspelt, gives 0.
    int count(const std::string& event) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == event;
        return n;
    }
};

} // namespace kestrova
