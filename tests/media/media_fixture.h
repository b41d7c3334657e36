#pragma once

#include "batch/module_state.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "media/import_host.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

// Records what the import asks of the windows, and answers as told.
class RecordingHost : public ImportHost {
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
            WizardSubtitlesSoft = true;
        if (subtitleAnswer == 2)
            WizardSubtitlesHard = true;
        if (dontShowAnymore)
            prefs().PrefSubsAutoAdding = SubsAutoAddingIgnore;
    }
    void refreshBatchList() override { ++refreshed; }
    void showImportedItem(qint64 row) override { shownRows << row; }
    void showMediaInfoItem(qint64 row) override { mediaInfoRows << row; }
    void showNoFFmpegPage() override { ++noFFmpegPage; }
    void startItemEncoding(const BatchItemPtr& item) override
    {
        started.push_back(item);
        item->status = StatusQueued;
    }

    QStringList messages;
    QStringList progress;
    QStringList subtitleDescriptions;
    std::pair<qint64, qint64> filterPlaced{-1, -1};
    std::vector<BatchItemPtr> wizardItems;
    std::vector<BatchItemPtr> started;
    std::function<void(const BatchItemPtr&)> onWizard;
    QList<qint64> shownRows;
    QList<qint64> mediaInfoRows;
    int waitClosed = 0;
    int refreshed = 0;
    int noFFmpegPage = 0;
    int subtitleAnswer = 0; // 0 Ignore, 1 Soft, 2 Hardburn
    bool dontShowAnymore = false;
    bool watchFolders = false;
};

struct RuleCalls {
    static inline QStringList calls;
    static bool container(const QString& name, bool restore)
    {
        calls << QStringLiteral("container:") + name + (restore ? QStringLiteral(":restore") : QString());
        return true;
    }
    static void audioOnly(const QString& name) { calls << QStringLiteral("audio-only:") + name; }
};

inline QString ffmpegTool()
{
    return findTool(QStringLiteral("ffmpeg"));
}

// Makes a clip with ffmpeg from lavfi sources; `args` go between the inputs
// and the output.
inline bool makeClip(const QString& path, const QStringList& inputs, const QStringList& args)
{
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
    all << inputs << args << path;
    return runTool(ffmpegTool(), all) == 0 && QFileInfo(path).size() > 0;
}

inline QStringList videoInput(const QString& size = QStringLiteral("320x240"), const QString& seconds = QStringLiteral("1"))
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, seconds)};
}

inline QStringList audioInput(const QString& seconds = QStringLiteral("1"))
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
}

inline bool makeMp4(const QString& path, const QStringList& extra = {})
{
    QStringList args{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                     QStringLiteral("-c:a"), QStringLiteral("aac")};
    args << extra;
    return makeClip(path, videoInput() + audioInput(), args);
}

inline void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitialiseModuleState();
        ApplyStartupChoices();
        prefs() = Preferences{};
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(platform::ensureUserDataFolder());
        setImportHost(&host);
        RuleCalls::calls.clear();
        setFormatRulesForTesting(&RuleCalls::container, &RuleCalls::audioOnly);
        const QString ffmpeg = ffmpegTool();
        if (!ffmpeg.isEmpty())
            CurrentFFmpegExecutable = makeFile(ffmpeg);
        useNoPreset();
    }
    // New items get a user preset that does not exist, so that they keep
    // what the import gave them.
    static void useNoPreset()
    {
        CurrentEncodeContainer = QStringLiteral("MOV");
        CurrentEncodePreset = QStringLiteral("MOV Container [.mov]");
        CurrentEncodePresetName = QStringLiteral("kestrova test without preset");
        CurrentEncodeLoadMethode = 0;
    }
    void TearDown() override
    {
        setImportHost(nullptr);
        setFormatRulesForTesting(nullptr, nullptr);
        InitialiseModuleState();
        prefs() = Preferences{};
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Imports the files as the Add Files dialog hands them over.
    void importFiles(const QStringList& paths)
    {
        FilesToImport.clear();
        for (const QString& p : paths)
            FilesToImport.push_back(makeFile(p));
        ImportFilesToBatch();
        ASSERT_TRUE(runEventsUntil([] { return !ImportIsRunning(); }, 120000));
    }

    BatchItemPtr lastItem() const { return BatchItems.isEmpty() ? nullptr : BatchItems.at(BatchItems.lastIndex()); }

    QTemporaryDir dir;
    RecordingHost host;
};

#define REQUIRE_TOOL(name)                                                 \
    do {                                                                   \
        if (findTool(QStringLiteral(name)).isEmpty())                      \
            GTEST_SKIP() << name " is not installed";                      \
    } while (0)

} // namespace kestrova::test
