#pragma once

#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "ffmpeg/executables.h"
#include "media/fake_import_host.h"
#include "media/import_driver.h"
#include "media/import_host.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "rules/rules_host.h"
#include "support/test_clip.h"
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

// The import tests record what the import asks of the windows with the
// import host's fake.
using RecordingHost = FakeImportHost;

// The calls of the format rules' entry points the import makes, as short
// texts; the rules run against a recording host (no windows).
struct RuleCalls : RecordingRulesHost {
    static inline QStringList calls;
    void ruleCalled(const QString& rule, const QStringList& arguments) override
    {
        RecordingRulesHost::ruleCalled(rule, arguments);
        const QString name = arguments.value(0);
        if (rule == QLatin1String("ApplyContainerRules"))
            calls << QStringLiteral("container:") + name
                    + (arguments.value(1) == QLatin1String("true") ? QStringLiteral(":restore") : QString());
        else if (rule == QLatin1String("ApplyAudioOnlyFormatRules"))
            calls << QStringLiteral("audio-only:") + name;
    }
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

inline QStringList videoInput(const QString& size = QStringLiteral("320x240"),
                              const QString& seconds = QStringLiteral("1"))
{
    return testPictureInput(size, 25, seconds.toDouble());
}

inline QStringList audioInput(const QString& seconds = QStringLiteral("1"))
{
    return testToneInput(seconds.toDouble());
}

inline bool makeMp4(const QString& path, const QStringList& extra = {})
{
    return makeTestClip(path,
                        {.size = QStringLiteral("320x240"),
                         .videoCodec = QStringLiteral("libx264"),
                         .audioCodec = QStringLiteral("aac"),
                         .extraArgs = extra});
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
        initialiseModuleState();
        applyStartupChoices();
        prefs() = Preferences{};
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(platform::ensureUserDataFolder());
        setImportHost(&host);
        RuleCalls::calls.clear();
        setRulesHost(&ruleCalls);
        const QString ffmpeg = ffmpegTool();
        if (!ffmpeg.isEmpty())
            ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg);
        useNoPreset();
    }
    // New items get a user preset that does not exist, so that they keep
    // what the import gave them.
    static void useNoPreset()
    {
        outputChoices().CurrentEncodeContainer = QStringLiteral("MOV");
        outputChoices().CurrentEncodePreset = QStringLiteral("MOV Container [.mov]");
        outputChoices().CurrentEncodePresetName = QStringLiteral("kestrova test without preset");
        outputChoices().CurrentEncodeLoadMethode = 0;
    }
    void TearDown() override
    {
        setImportHost(nullptr);
        setRulesHost(nullptr);
        initialiseModuleState();
        prefs() = Preferences{};
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    RuleCalls ruleCalls;

    // Imports the files as the Add Files dialog hands them over (or, with
    // fromWatchFolder, as a watch folder hands them over with the current
    // choice).
    void importFiles(const QStringList& paths, bool fromWatchFolder = false)
    {
        std::vector<File> files;
        for (const QString& p : paths)
            files.push_back(makeFile(p));
        if (fromWatchFolder) {
            ImportRequest request;
            request.files = std::move(files);
            request.fromWatchFolder = true;
            request.choice = NewItemChoice::current();
            ImportFilesToBatch(std::move(request));
        } else {
            ImportFilesToBatch(std::move(files));
        }
        ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 120000));
    }

    BatchItemPtr lastItem() const { return BatchItems.isEmpty() ? nullptr : BatchItems.at(BatchItems.lastIndex()); }

    QTemporaryDir dir;
    RecordingHost host;
};

#define REQUIRE_TOOL(name)                                                                                             \
    do {                                                                                                               \
        if (findTool(QStringLiteral(name)).isEmpty())                                                                  \
            GTEST_SKIP() << name " is not installed";                                                                  \
    } while (0)

} // namespace kestrova::test
