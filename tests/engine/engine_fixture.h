#pragma once

#include "support/test_support.h"

#include "batch/module_state.h"
#include "engine/desktop_services.h"
#include "engine/engine_host.h"
#include "engine/main_engine.h"
#include "platform/file_manager.h"
#include "prefs/preferences.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

namespace kestrova::test {

// Records what the engine asks of the windows and services.
class RecordingHost : public EngineHost
{
public:
    void repaintBatchList() override { events.push_back("repaintBatchList"); }
    void repaintBatchRows() override { events.push_back("repaintBatchRows"); }
    void repaintLeftPane() override { events.push_back("repaintLeftPane"); }
    void showRightPanePage(int page) override { rightPanePages.push_back(page); }
    void updateFileCountLabel() override { ++fileCountUpdates; }
    void requestBatchPass() override { events.push_back("batchPass"); }
    void initTerminal(const BatchItemPtr& item, const QString& title, Integer batchNumber) override
    {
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
    void showErrorLog(const QString& log) override
    {
        events.push_back("errorLog");
        errorLogs.push_back(log);
    }
    void updateMergeProgress(Integer maximum, double value, const QString&, const QString&, const QString&) override
    {
        ++mergeUpdates;
        lastMergeMaximum = maximum;
        lastMergeValue = value;
    }
    void resetMergeWindow() override { ++mergeResets; }
    bool watchFoldersEnabled() override { return watchEnabled; }
    void appendWatchFolderLog(const QString& text) override
    {
        events.push_back("watchLog");
        watchLog += text;
    }
    void showNotification(const File& outputFile) override
    {
        events.push_back("notification");
        notified.push_back(outputFile ? outputFile->path() : QString());
    }
    void revealFile(const File& file) override
    {
        events.push_back("reveal");
        revealed.push_back(file ? file->path() : QString());
    }
    bool moveToTrash(const QString& path) override
    {
        events.push_back("trash");
        trashed.push_back(path);
        return true;
    }
    void quitApplication() override
    {
        events.push_back("quit");
        ++quits;
    }
    void saveSettings() override
    {
        events.push_back("saveSettings");
        afterFinishedWhenSaved.push_back(prefs().PrefAfterFinished);
    }
    void powerOff() override
    {
        events.push_back("powerOff");
        ++powerOffs;
    }

    std::vector<std::string> events;
    std::vector<int> rightPanePages;
    int fileCountUpdates = 0;
    bool terminalVisible = false;
    std::map<const batchObject*, QString> terminalTitles;
    std::map<const batchObject*, Integer> terminalRows;
    std::map<const batchObject*, QString> terminalTexts;
    std::vector<QString> hints;
    std::vector<QString> errorLogs;
    int mergeUpdates = 0;
    Integer lastMergeMaximum = 0;
    double lastMergeValue = 0;
    int mergeResets = 0;
    bool watchEnabled = false;
    QString watchLog;
    std::vector<QString> notified;
    std::vector<QString> revealed;
    std::vector<QString> trashed;
    std::vector<Integer> afterFinishedWhenSaved;
    int quits = 0;
    int powerOffs = 0;

    int count(const std::string& event) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == event;
        return n;
    }
};

// Runs the event loop until `done` holds or `timeoutMs` has passed; true
// when it holds.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    return runEventsUntil(done, timeoutMs);
}

// Every engine test starts from the module's first values, the design-time
// preferences and a recording host; no real notification or power-off can
// be reached.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitialiseModuleState();
        prefs() = Preferences{};
        setEngineHost(&host);
        engine::setNotificationServiceForTesting(&notifications);
        engine::setPowerServiceForTesting(&power);
        platform::setFileManagerForTesting(&fileManager);
    }
    void TearDown() override
    {
        // Let released controllers and runners go before the next test.
        runUntil([] { return false; }, 20);
        setEngineHost(nullptr);
        engine::setNotificationServiceForTesting(nullptr);
        engine::setPowerServiceForTesting(nullptr);
        platform::setFileManagerForTesting(nullptr);
        InitialiseModuleState();
        prefs() = Preferences{};
    }

    // An item as the command-line builder leaves it.
    static BatchItemPtr makeJobItem(const QString& line, const QString& playTime = QStringLiteral("00:00:10.00"))
    {
        auto item = std::make_shared<batchObject>();
        item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
        item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
        item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        item->encode_FFmpegCommandLine = line;
        item->PlayTime = playTime;
        item->EncodePresetName = QStringLiteral("MP4 Container [.mp4]");
        item->status = StatusQueued;
        return item;
    }

    // What the batch scheduler does for a queued item.
    static std::shared_ptr<MainEngine> schedule(const BatchItemPtr& item)
    {
        ++RunningJobCount;
        return startJob(item);
    }

    static bool ended(const BatchItemPtr& item) { return !item->Engine && !item->IsConverting; }

    RecordingHost host;
    engine::FakeNotifications notifications;
    engine::FakePower power;
    platform::FakeFileManager fileManager;
};

} // namespace kestrova::test
