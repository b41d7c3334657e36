// What a row shows is what runs: items of the built-in presets and stored
// values that the encoders do not take as they stand, imported from
// generated clips, started as the Start button starts them and run by the
// batch scheduler with the real ffmpeg. The row's summary says what the
// plan of the item's lines holds, the job runs exactly the plan's lines,
// and the output probed holds the same.

#include "preset_item_fixture.h"
#include "support/test_clip.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/progress_parse.h"
#include "media/fake_import_host.h"
#include "media/import_driver.h"
#include "platform/null_device.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "records/records.h"
#include "rules/rule_frames.h"
#include "rules/rules_host.h"
#include "rules/stream_rules.h"
#include "support/start_support.h"
#include "ui/main/batch_list_view.h"
#include "ui/presets/preset_apply.h"
#include "ui/settings/settings_rules_host.h"
#include "ui/settings/window_audio_settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>

#include <functional>
#include <memory>

namespace kestrova::test {
namespace {

// The real runner, each start's arguments kept (the import starts its
// probes on threads of their own).
QMutex runsLock;
std::vector<QStringList>& startedRuns()
{
    static std::vector<QStringList> runs;
    return runs;
}

class RecordingRunner : public platform::QProcessRunner {
protected:
    void doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 const QString& workingDirectory) override
    {
        {
            const QMutexLocker locked(&runsLock);
            startedRuns().push_back(arguments);
        }
        QProcessRunner::doStart(program, arguments, env, workingDirectory);
    }
};

enum class Clip { Sound, OddRate, Silent };

struct RowCase {
    const char* name;
    const char* preset;
    Clip clip;
    std::function<void(BatchItem&)> setUp; // the stored values
    const char* videoText;                 // held by the row's video line
    const char* audioText;                 // held by the row's audio line; null: no audio line
    std::function<void(const QJsonObject& probe, const LinePlan& plan)> output; // what the file holds
};

QJsonObject streamOf(const QJsonObject& probe, const char* type)
{
    for (const auto& stream : probe.value(QStringLiteral("streams")).toArray())
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String(type))
            return stream.toObject();
    return {};
}

double rateOf(const QString& ratio)
{
    const double den = ratio.section(QLatin1Char('/'), 1, 1).toDouble();
    return ratio.section(QLatin1Char('/'), 0, 0).toDouble() / (den > 0 ? den : 1);
}

class RowPlan : public PresetItemTest, public ::testing::WithParamInterface<RowCase> {
protected:
    void SetUp() override
    {
        PresetItemTest::SetUp();
        m_previous = platform::ProcessRunner::setFactory([] { return std::make_unique<RecordingRunner>(); });
        const QMutexLocker locked(&runsLock);
        startedRuns().clear();
    }
    void TearDown() override
    {
        platform::ProcessRunner::setFactory(m_previous);
        PresetItemTest::TearDown();
    }

    QString clip(Clip kind)
    {
        const QString path = m_dir.filePath(QStringLiteral("clip%1.mp4").arg(int(kind)));
        EXPECT_TRUE(makeTestClip(path,
                                 {.seconds = 2,
                                  .rate = kind == Clip::OddRate ? 27.1 : 25,
                                  .withAudio = kind != Clip::Silent,
                                  .channels = 2,
                                  .videoCodec = QStringLiteral("libx264"),
                                  .audioCodec = QStringLiteral("aac"),
                                  .extraArgs = {QStringLiteral("-shortest")}}))
            << path.toStdString();
        return path;
    }

    platform::ProcessRunner::Factory m_previous;
};

// The line's arguments as the engine starts them ("nul" is the null device).
QStringList argumentsOf(const QString& line)
{
    QStringList args = platform::splitCommandLine(line);
    for (QString& arg : args)
        if (arg.compare(QLatin1String("nul"), Qt::CaseInsensitive) == 0)
            arg = platform::nullDevice();
    return args;
}

TEST_P(RowPlan, TheRowSaysWhatThePlanHoldsAndTheJobRunsIt)
{
    SKIP_WITHOUT_FFMPEG();
    const RowCase& c = GetParam();
    const BatchItemPtr item = importWithPreset(clip(c.clip), c.preset);
    ASSERT_NE(item, nullptr);
    if (c.setUp)
        c.setUp(*item);

    // What the row shows before Start, from the plan of the item's codecs.
    const std::optional<LinePlan> shown = rowCodecPlan(*item);
    ASSERT_TRUE(shown.has_value());
    const QString videoLine = VideoSummaryText(*item, shown);
    EXPECT_TRUE(videoLine.contains(QLatin1String(c.videoText))) << videoLine.toStdString();
    EXPECT_EQ(shown->written.audio, c.audioText != nullptr);
    if (c.audioText) {
        const QString audioLine = AudioSummaryText(*item, shown);
        EXPECT_TRUE(audioLine.contains(QLatin1String(c.audioText))) << audioLine.toStdString();
    }
    // Showing the row wrote nothing: the records are as they were.
    const VideoObject before = *item->video();

    ASSERT_TRUE(startAndWait(item)) << m_cmdlineHost.messages.join('\n').toStdString();
    const LinePlan plan = item->plan;
    EXPECT_EQ(item->video()->CRF, before.CRF);
    // The plan Start made is the one the row showed.
    EXPECT_EQ(plan.written.quality, shown->written.quality);
    EXPECT_EQ(plan.written.videoRate, shown->written.videoRate);
    EXPECT_EQ(plan.written.videoSize, shown->written.videoSize);
    EXPECT_EQ(plan.written.audio, shown->written.audio);
    EXPECT_EQ(plan.mendNotes, shown->mendNotes);

    {
        const QMutexLocker locked(&runsLock);
        startedRuns().clear();
    }
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000));
    ASSERT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    // The job's runs are the plan's lines, in order, and no others.
    std::vector<QStringList> ran;
    for (const QStringList& run : startedRuns())
        if (run.contains(QLatin1String("-y")))
            ran.push_back(run);
    // The encode itself runs with the engine's verbose close and frequent
    // status reports in front, which count what it encoded and place the
    // first error in time, and write nothing.
    std::vector<QStringList> planned;
    for (const QString& line : plan.runs())
        planned.push_back(argumentsOf(line));
    planned.back() = argumentsOf(engine::closingCountsOption() + " " + engine::frequentStatusOption()) + planned.back();
    EXPECT_EQ(ran, planned);

    const QJsonObject probed = probe(item->outputFile->path());
    EXPECT_EQ(streamOf(probed, "audio").isEmpty(), c.audioText == nullptr);
    if (c.output)
        c.output(probed, plan);
}

// A stored Dolby Vision profile (rows 1 to 3: 5.0, 8.1, 8.2) on an 8-bit
// item: written without it, with its note.
RowCase dolbyVisionOnEightBits(const char* name, qint64 profile)
{
    return {name,
            "H265 Main Profile [.mp4]",
            Clip::Sound,
            [profile](BatchItem& i) { i.advanced()->EncodeOption_265DolbyVisionProfile = profile; },
            "H265",
            "",
            [](const QJsonObject&, const LinePlan& plan) {
                EXPECT_FALSE(plan.encodeLine.contains(QStringLiteral("dolby-vision"))) << plan.encodeLine.toStdString();
                EXPECT_FALSE(plan.mendNotes.isEmpty());
            }};
}

const RowCase kCases[] = {
    {"CrfAboveTheEncodersScale", "MP4 Container [.mp4]", Clip::Sound, [](BatchItem& i) { i.video()->CRF = 60; },
     " CRF 51", "AAC",
     [](const QJsonObject&, const LinePlan& plan) {
         EXPECT_TRUE(plan.encodeLine.contains(QStringLiteral(" -crf:v 51 "))) << plan.encodeLine.toStdString();
     }},
    {"OddRateIntoMpeg",
     "MPEG Container [.mpg]",
     Clip::OddRate,
     {},
     "25FPS (constant)",
     "MP2",
     [](const QJsonObject& probe, const LinePlan&) {
         EXPECT_DOUBLE_EQ(rateOf(streamOf(probe, "video").value(QStringLiteral("r_frame_rate")).toString()), 25.0);
     }},
    {"PcmSamplesRate", "MOV Container [.mov]", Clip::Sound,
     [](BatchItem& i) { i.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PCM_S16LE"); }, "H264",
     "1536 kb/s",
     [](const QJsonObject& probe, const LinePlan&) {
         EXPECT_EQ(streamOf(probe, "audio").value(QStringLiteral("bit_rate")).toString(), QStringLiteral("1536000"));
     }},
    {"SilentSource", "MP4 Container [.mp4]", Clip::Silent, {}, "H264", nullptr, {}},
    {"Flv",
     "FLV Container [.flv]",
     Clip::Sound,
     {},
     "160x120",
     "",
     [](const QJsonObject& probe, const LinePlan&) { EXPECT_FALSE(streamOf(probe, "video").isEmpty()); }},
    {"TheoraThreePasses", "OGG Container [.ogg]", Clip::Sound,
     [](BatchItem& i) {
         i.video()->codec = QStringLiteral("THEORA");
         i.video()->CRF = -1;
         i.video()->bitratePreset = 0;
         i.video()->bitrateManual = QStringLiteral("300");
         i.general()->EncodeOption_XPassEncoding = 2;
     },
     "THEORA", "",
     [](const QJsonObject&, const LinePlan& plan) {
         // Two passes written: the first pass and the encode.
         EXPECT_EQ(plan.passLines.size(), 1);
         ASSERT_EQ(plan.mendNotes.size(), 1);
         EXPECT_TRUE(plan.mendNotes.front().contains(QStringLiteral("not three")));
     }},
    {"DnxhrStoredFormat", "DNxHR Standard [.mov]", Clip::Sound,
     [](BatchItem& i) {
         // DNxHR codes pictures of 256x120 and more.
         i.video()->resolution = QStringLiteral("Custom");
         i.video()->resolutionX = QStringLiteral("320");
         i.video()->resolutionY = QStringLiteral("240");
         i.video()->PixelFormat = QStringLiteral("RGB24");
     },
     "DNxHR 320x240", "",
     [](const QJsonObject& probe, const LinePlan& plan) {
         const QString written = streamOf(probe, "video").value(QStringLiteral("pix_fmt")).toString();
         EXPECT_EQ(written, QStringLiteral("yuv422p"));
         ASSERT_EQ(plan.mendNotes.size(), 1);
         EXPECT_TRUE(plan.mendNotes.front().startsWith(written)) << plan.mendNotes.front().toStdString();
     }},
    {"Mpeg4DcPrecision", "AVI Container [.avi]", Clip::Sound,
     [](BatchItem& i) {
         i.video()->codec = QStringLiteral("MPEG4");
         i.advanced()->EncodeOption_IntraDCprecision = 10;
     },
     "MPEG4", "",
     [](const QJsonObject&, const LinePlan& plan) {
         // MPEG-4 codes 8 bits: the stored 10 is written as 8, with its note.
         EXPECT_TRUE(plan.encodeLine.contains(QStringLiteral(" -dc:v 8 "))) << plan.encodeLine.toStdString();
         ASSERT_EQ(plan.mendNotes.size(), 1);
         EXPECT_TRUE(plan.mendNotes.front().contains(QStringLiteral("intra DC precision of 10")))
             << plan.mendNotes.front().toStdString();
     }},
    {"H264RgbProfile", "Matroska Container [.mkv]", Clip::Sound,
     [](BatchItem& i) {
         i.video()->codec = QStringLiteral("H264RGB");
         i.video()->PixelFormat = QStringLiteral("Default");
         i.advanced()->EncodeOption_264Profile = 2; // "Main"
     },
     "H264RGB", "",
     [](const QJsonObject& probe, const LinePlan& plan) {
         EXPECT_EQ(streamOf(probe, "video").value(QStringLiteral("profile")).toString(),
                   QStringLiteral("High 4:4:4 Predictive"));
         ASSERT_EQ(plan.mendNotes.size(), 1);
         EXPECT_TRUE(plan.mendNotes.front().contains(QStringLiteral("libx264rgb does not take the profile Main")));
     }},
    // libx264rgb is given a bitrate, not the record's CRF: the row says the
    // bitrate the line writes.
    {"H264RgbCodesItsBitrate", "MP4 Container [.mp4]", Clip::Sound,
     [](BatchItem& i) {
         i.video()->codec = QStringLiteral("H264RGB");
         i.video()->PixelFormat = QStringLiteral("Default");
         i.video()->CRF = 20;
         i.video()->bitratePreset = 0; // "Manual"
         i.video()->bitrateManual = QStringLiteral("1500");
     },
     "25FPS 1500 kb/s", "AAC",
     [](const QJsonObject&, const LinePlan& plan) {
         EXPECT_TRUE(plan.encodeLine.contains(QStringLiteral(" -b:v "))) << plan.encodeLine.toStdString();
         EXPECT_FALSE(plan.encodeLine.contains(QStringLiteral(" -crf:v "))) << plan.encodeLine.toStdString();
     }},
    {"X265UhdBlurayOnEightBits", "H265 Main Profile [.mp4]", Clip::Sound,
     [](BatchItem& i) { i.advanced()->EncodeOption_265UHDBD = true; }, "H265", "",
     [](const QJsonObject&, const LinePlan& plan) {
         EXPECT_FALSE(plan.encodeLine.contains(QStringLiteral("uhd-bd"))) << plan.encodeLine.toStdString();
         EXPECT_EQ(plan.mendNotes.size(), 1);
     }},
    {"X265LevelOneAt320x240", "H265 Main Profile [.mp4]", Clip::Sound,
     [](BatchItem& i) {
         i.video()->resolution = QStringLiteral("Custom");
         i.video()->resolutionX = QStringLiteral("320");
         i.video()->resolutionY = QStringLiteral("240");
         i.advanced()->EncodeOption_265Level = 1;
     },
     "H265 320x240", "",
     [](const QJsonObject&, const LinePlan& plan) {
         // 320x240 at 25 fps is beyond level 1, within level 2.
         EXPECT_TRUE(plan.encodeLine.contains(QStringLiteral("level=2"))) << plan.encodeLine.toStdString();
         EXPECT_EQ(plan.mendNotes.size(), 1);
     }},
    dolbyVisionOnEightBits("DolbyVision50OnEightBits", 1),
    dolbyVisionOnEightBits("DolbyVision81OnEightBits", 2),
    dolbyVisionOnEightBits("DolbyVision82OnEightBits", 3),
    {"MjpegTwoPassesBelowWhatItReaches", "AVI Container [.avi]", Clip::Sound,
     [](BatchItem& i) {
         i.video()->codec = QStringLiteral("MJPEG");
         i.video()->CRF = -1;
         i.video()->bitratePreset = 0;
         i.video()->bitrateManual = QStringLiteral("200");
         i.general()->EncodeOption_XPassEncoding = 1;
     },
     "MJPEG", "",
     [](const QJsonObject& probe, const LinePlan& plan) {
         // Written in one pass, with its note.
         EXPECT_TRUE(plan.passLines.isEmpty());
         ASSERT_EQ(plan.mendNotes.size(), 1);
         EXPECT_TRUE(plan.mendNotes.front().contains(QStringLiteral("one pass")));
         EXPECT_EQ(streamOf(probe, "video").value(QStringLiteral("codec_name")).toString(), QStringLiteral("mjpeg"));
     }},
};

// After a preset whose container's rules fill the lists for another video
// codec than the preset's (FLV's are Sorenson's), the audio list offered is
// the one of the item's codec, as picking that codec again gives it, and
// the item's records stay as the preset left them.
TEST_F(RowPlan, APresetLeavesTheAudioListOfItsVideoCodec)
{
    SKIP_WITHOUT_FFMPEG();
    // The program's host of the rules, as the main window has it.
    setRulesHost(&settingsRulesHost());
    const BatchItemPtr item = importWithPreset(clip(Clip::Sound), "FLV Container [.flv]");
    ASSERT_NE(item, nullptr);
    const QString videoCodec = item->video()->codec;
    const QString audioCodec = item->EncodeAudioStreamsObjects.front()->codec;
    const auto rows = [] {
        QStringList texts;
        const PopupMenuAdv& codecs = *WindowAudioSettings::instance().Convert_AudioCodec;
        for (int r = 0; r < codecs.rowCount(); ++r)
            texts << codecs.rowText(r);
        return texts;
    };
    const QStringList afterPreset = rows();
    {
        const LoadingSettingsScope loading;
        const RuleItemScope given(item);
        ApplyContainerAudioRules(item->EncodeContainer, true);
    }
    EXPECT_EQ(afterPreset, rows()) << videoCodec.toStdString();
    EXPECT_EQ(item->video()->codec, videoCodec);
    EXPECT_EQ(item->EncodeAudioStreamsObjects.front()->codec, audioCodec);
    EXPECT_TRUE(rows().contains(audioCodec, Qt::CaseInsensitive))
        << videoCodec.toStdString() << " " << audioCodec.toStdString() << ": " << rows().join(u',').toStdString();
    setRulesHost(nullptr);
}

// The built-in presets chosen one after another for one imported item, as
// the presets menu gives them: on the program's host of the rules (which
// stores the rules' values itself and shows them in the windows) each
// gives the item the line that the windows' own handlers give it.
class PresetHosts : public PresetItemTest {
protected:
    QStringList linesOn(RulesHost& host, const QString& source, const QString& folder)
    {
        resetProgramState();
        resetCurrentChoiceToDefault();
        prefs().PrefShowPassthruWizard = false;
        setRulesHost(&host);
        QStringList lines;
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        QDir().mkpath(folder);
        workingFolders().OutputPath = makeFile(folder);
        ImportFilesToBatch({makeFile(source)});
        if (runEventsUntil([] { return !importIsRunning(); }, 60000) && BatchItems.count() == 1) {
            batchListView().SelectedBatchIndex = 0;
            for (const BuiltinPresetSubmenu& submenu : builtinPresetMenu()) {
                for (const QString& preset : submenu.entries) {
                    PresetApplySteps steps;
                    applyPresetChoice({preset, QString()}, {}, steps);
                    const BatchItemPtr item = BatchItems.at(0);
                    QString line;
                    try {
                        line = BuildFFmpegCommandLine(item) ? item->plan.encodeLine : QStringLiteral("refused");
                    } catch (const CommandLineBuildError& e) {
                        line = e.message();
                    }
                    lines << preset + QStringLiteral(": ") + line.replace(folder, QStringLiteral("OUT"));
                }
            }
        }
        setRulesHost(nullptr);
        return lines;
    }
};

TEST_F(PresetHosts, EveryBuiltinPresetGivesTheLineTheWindowsGive)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(source, 1.0, true, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
    const QStringList byWindows =
        linesOn(settingsWindowsRulesHost(), source, m_dir.filePath(QStringLiteral("windows")));
    const QStringList byValues = linesOn(settingsRulesHost(), source, m_dir.filePath(QStringLiteral("values")));
    ASSERT_GT(byWindows.size(), 50);
    EXPECT_GT(byValues.filter(QStringLiteral(" -i ")).size(), 50) << byValues.join(u'\n').toStdString();
    EXPECT_EQ(byValues.size(), byWindows.size());
    for (qsizetype i = 0; i < byValues.size() && i < byWindows.size(); ++i)
        EXPECT_EQ(byValues.at(i), byWindows.at(i));
}

INSTANTIATE_TEST_SUITE_P(Cases, RowPlan, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
