#pragma once

// Items made by hand from records, as the import would leave them, and the
// runs of built lines with ffmpeg.

#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "engine/batch_scheduler.h"
#include "platform/command_text.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "platform/process_runner.h"
#include "prefs/preferences.h"
#include "presets/builtin_presets.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

inline const QString kVideoLine = QStringLiteral(
    "Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 160x120, 25 fps");
inline const QString kAudioLine = QStringLiteral(
    "Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, mono, fltp, 69 kb/s (default)");

// A fresh program state: no items, the preference defaults, the module
// variables at their first values.
inline void resetProgramState()
{
    initialiseModuleState();
    batchScheduler().reset();
    BatchItems.clear();
    prefs() = Preferences{};
}

// An item for a 160x120 25 fps H.264 + mono AAC source (as the probe would
// describe a clip of makeTestClip) with the built-in preset's settings: MOV,
// H.264 CRF 20 YUV420p, AAC at the source's values, neutral advanced values.
inline BatchItemPtr makeItem(const QString& sourcePath, const QString& destination,
                             const QString& resolution = QStringLiteral("160X120"))
{
    BatchItemPtr item = makeBuiltinMovPresetItem();
    item->sourcePath = makeFile(sourcePath);
    item->destinationPath = makeFile(destination);
    item->VideoStreams = kVideoLine;
    item->AudioStreams = kAudioLine + QStringLiteral("\r\n");
    item->VideoCodec = QStringLiteral("H264 (HIGH) (AVC1 / 0X31637661)");
    item->VideoResolution = resolution;
    item->VideoSARDAR = QStringLiteral("SAR 1:1 DAR 4:3");
    item->VideoFPS = QStringLiteral("25");
    item->PlayTime = QStringLiteral("00:00:01.00");
    item->AudioCodec = QStringLiteral("AAC (LC) (MP4A / 0X6134706D)");
    item->AudioChannels = QStringLiteral("mono");
    item->AudioSampleRate = QStringLiteral("48000 HZ");
    item->AudioBitrate = QStringLiteral("69");
    return item;
}

// The desktop services of a job's ending (notifications, power, the file
// manager) as fakes while it lives, so that no job of a test reaches them.
class FakeDesktopServices {
public:
    FakeDesktopServices()
    {
        platform::setNotificationServiceForTesting(&notifications);
        platform::setPowerServiceForTesting(&power);
        platform::setFileManagerForTesting(&fileManager);
    }
    ~FakeDesktopServices()
    {
        platform::setNotificationServiceForTesting(nullptr);
        platform::setPowerServiceForTesting(nullptr);
        platform::setFileManagerForTesting(nullptr);
    }
    FakeDesktopServices(const FakeDesktopServices&) = delete;
    FakeDesktopServices& operator=(const FakeDesktopServices&) = delete;

    platform::FakeNotifications notifications;
    platform::FakePower power;
    platform::FakeFileManager fileManager;
};

inline qint64 addItem(const BatchItemPtr& item)
{
    BatchItems.append(item);
    return BatchItems.indexOf(item);
}

inline QString ffmpegPath()
{
    return findTool(QStringLiteral("ffmpeg"));
}

// Whether this ffmpeg has the encoder (its -encoders list, read once).
inline bool ffmpegHasEncoder(const QString& name)
{
    static const QString encoders = [] {
        QString text;
        runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")}, &text);
        return text;
    }();
    return encoders.contains(QLatin1Char(' ') + name + QLatin1Char(' '));
}

// Runs a built line (its arguments after the executable, as the engine
// does); the exit code, -1 when ffmpeg could not run or did not end within
// patientMs(timeoutMs).
inline int runLine(const QString& line, QString* output = nullptr, int timeoutMs = 120000)
{
    const platform::SplitResult split = platform::splitCommandLineChecked(line);
    if (!split.balanced)
        return -2;
    const platform::RunResult result = platform::runToEnd(ffmpegPath(), split.args, patientMs(timeoutMs));
    if (output)
        *output = result.output;
    if (!result.started || result.timedOut || result.crashed)
        return -1;
    return result.exitCode;
}

inline QJsonArray streamsOf(const QString& path)
{
    return probe(path).value(QStringLiteral("streams")).toArray();
}

inline QString streamTag(const QJsonObject& stream, const char* name)
{
    return stream.value(QStringLiteral("tags")).toObject().value(QLatin1String(name)).toString();
}

inline int streamDisposition(const QJsonObject& stream, const char* name)
{
    return stream.value(QStringLiteral("disposition")).toObject().value(QLatin1String(name)).toInt();
}

// The mastering display of an Ultra HD grade (BT.2020 primaries, D65, 1000
// and 0.005 cd/m2), as the HDR settings store it.
inline void setExampleMasteringDisplay(AdvancedObject& a)
{
    a.EncodeOption_265MasterDisplay = true;
    a.EncodeOption_265MasterGX = 0.170;
    a.EncodeOption_265MasterGY = 0.797;
    a.EncodeOption_265MasterBX = 0.131;
    a.EncodeOption_265MasterBY = 0.046;
    a.EncodeOption_265MasterRX = 0.708;
    a.EncodeOption_265MasterRY = 0.292;
    a.EncodeOption_265MasterWPX = 0.3127;
    a.EncodeOption_265MasterWPY = 0.3290;
    a.EncodeOption_265MasterLMax = 1000;
    a.EncodeOption_265MasterLMin = 0.005;
}

inline double durationOf(const QJsonObject& description)
{
    return description.value(QStringLiteral("format"))
        .toObject()
        .value(QStringLiteral("duration"))
        .toString()
        .toDouble();
}

// Builds on a fresh program state with the builder's messages kept quiet,
// and a folder of the test's own (Base: a parameterised test's base too).
template <class Base = ::testing::Test>
class QuietBuild : public Base {
protected:
    void SetUp() override
    {
        resetProgramState();
        setCmdlineHost(&m_host); // the builders' messages are not shown
    }
    void TearDown() override
    {
        setCmdlineHost(nullptr);
        resetProgramState();
    }
    QTemporaryDir m_dir;
    FakeCmdlineHost m_host;
};
using QuietBuildTest = QuietBuild<>;

#define SKIP_WITHOUT_FFMPEG()                                                                                          \
    do {                                                                                                               \
        if (::kestrova::test::ffmpegPath().isEmpty()                                                                   \
            || ::kestrova::test::findTool(QStringLiteral("ffprobe")).isEmpty())                                        \
            GTEST_SKIP() << "ffmpeg or ffprobe is not installed";                                                      \
    } while (0)

} // namespace kestrova::test
