// The picture's options do not reach the sound: sources whose sound counts
// time in thousandths of a second (Matroska, WebM, FLV, ASF) imported as a
// user imports them, given a built-in preset from the menu, Opus picked in
// the audio window or a trim set, started and run by the scheduler; the
// output's sound is decoded to its end and lasts what the source's (or the
// trim's span) does. With " -enc_time_base -1" reaching the Opus encoder
// every packet kept 20 of its 960 samples; a trimmed Matroska source kept
// half its sound. And every built-in preset's line, for such a source,
// writes each option for the streams it is meant for, as this system's
// ffmpeg reads it.

#include "preset_item_fixture.h"
#include "support/decoded_length.h"
#include "support/ffmpeg_option_reach.h"
#include "support/test_clip.h"

#include "cmdline/common/output_naming.h"
#include "presets/builtin_presets.h"
#include "rules/rules_host.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/settings_rules_host.h"
#include "ui/settings/window_audio_settings.h"

namespace kestrova::test {
namespace {

// A 4 s source of 160x120 picture and a 48 kHz tone in the container of
// the name's extension, made once for the test program.
QString source(const QString& name)
{
    static QTemporaryDir folder;
    static std::map<QString, QString> made;
    QString& path = made[name];
    if (!path.isEmpty())
        return path;
    TestClip clip;
    clip.seconds = 4.0;
    if (name.endsWith(QLatin1String(".webm"))) {
        clip.videoCodec = QStringLiteral("libvpx");
        clip.audioCodec = QStringLiteral("libopus");
        clip.extraArgs = {QStringLiteral("-deadline"), QStringLiteral("realtime"), QStringLiteral("-cpu-used"),
                          QStringLiteral("8")};
    } else if (!name.endsWith(QLatin1String(".asf"))) {
        clip.videoCodec = QStringLiteral("libx264");
        clip.audioCodec = QStringLiteral("aac");
        clip.extraArgs = {QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    }
    const QString file = folder.filePath(name);
    if (makeTestClip(file, clip))
        path = file;
    return path;
}

class SoundOfThousandthsSources : public PresetItemTest {
protected:
    void SetUp() override
    {
        PresetItemTest::SetUp();
        // The program's host of the rules, as the main window has it.
        setRulesHost(&settingsRulesHost());
    }
    void TearDown() override
    {
        setRulesHost(nullptr);
        PresetItemTest::TearDown();
    }

    // The output's sound decoded to its end lasts `seconds` (less a
    // packet's rounding), as its picture does where it has one.
    void expectWhole(const QString& output, double seconds)
    {
        ASSERT_FALSE(output.isEmpty());
        const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
        ASSERT_TRUE(sound) << m_line.toStdString();
        EXPECT_NEAR(sound->seconds, seconds, 0.1) << m_line.toStdString();
        const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
        ASSERT_TRUE(picture);
        EXPECT_NEAR(picture->seconds, seconds, 0.1) << m_line.toStdString();
    }
};

// A source through a preset, trimmed or whole.
struct Conversion {
    const char* source;
    const char* preset;
    bool trimmed = false;
};

void PrintTo(const Conversion& c, std::ostream* os)
{
    *os << c.source << " " << c.preset << (c.trimmed ? " trimmed" : "");
}

class Conversions : public SoundOfThousandthsSources, public ::testing::WithParamInterface<Conversion> {};

TEST_F(SoundOfThousandthsSources, OpusPickedForAMatroskaRowKeepsEverySample)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = importWithPreset(source(QStringLiteral("clip.mkv")), "MATROSKA Container [.mkv]");
    ASSERT_NE(item, nullptr);
    // The user picks Opus in the audio window.
    ASSERT_TRUE(LoadAudioSettings(item, 0));
    refreshChoicesNow();
    PopupMenu* codecs = WindowAudioSettings::instance().Convert_AudioCodec;
    const int opus = codecs->findText(QStringLiteral("OPUS"));
    ASSERT_GE(opus, 0);
    codecs->setSelectedRowIndex(opus);
    refreshChoicesNow();
    ASSERT_EQ(item->EncodeAudioStreamsObjects.front()->codec, QStringLiteral("OPUS"));
    expectWhole(convert(item), 4.0);
}

// A trim of 2 s from 1 s in, as the trimming window stores it.
void trimTwoSecondsFromOne(BatchItem& item)
{
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart = QStringLiteral("00:00:01");
    item.EncodeTrimmingStop = QStringLiteral("00:00:03");
    item.EncodeTrimmingLength = QStringLiteral("00:00:02");
}

// Through the WEBM preset (Opus) whole, and trimmed through the presets
// of the containers users pick for such sources.
TEST_P(Conversions, KeepAllTheSoundOfTheirSpan)
{
    SKIP_WITHOUT_FFMPEG();
    const Conversion& c = GetParam();
    const QString file = source(QLatin1String(c.source));
    ASSERT_FALSE(file.isEmpty());
    const BatchItemPtr item = importWithPreset(file, c.preset);
    ASSERT_NE(item, nullptr);
    if (c.trimmed)
        trimTwoSecondsFromOne(*item);
    const QString output = convert(item);
    if (QByteArray(c.preset).contains("WEBM")) {
        EXPECT_TRUE(m_line.contains(QLatin1String(" -c:a libopus")) || m_line.contains(QLatin1String(" -c:a opus")))
            << m_line.toStdString();
    }
    expectWhole(output, c.trimmed ? 2.0 : 4.0);
}

const Conversion kConversions[] = {
    {"clip.mkv", "WEBM Container [.webm]"},           {"clip.webm", "WEBM Container [.webm]"},
    {"clip.flv", "WEBM Container [.webm]"},           {"clip.asf", "WEBM Container [.webm]"},
    {"clip.mkv", "MATROSKA Container [.mkv]", true},  {"clip.mkv", "MP4 Container [.mp4]", true},
    {"clip.mkv", "MOV Container [.mov]", true},       {"clip.mkv", "WEBM Container [.webm]", true},
    {"clip.webm", "MATROSKA Container [.mkv]", true}, {"clip.webm", "MP4 Container [.mp4]", true},
    {"clip.webm", "MOV Container [.mov]", true},      {"clip.webm", "WEBM Container [.webm]", true},
};

INSTANTIATE_TEST_SUITE_P(Sources, Conversions, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<Conversion>& info) {
                             return caseName(QLatin1String(info.param.source) + QLatin1Char('_')
                                             + QLatin1String(info.param.preset)
                                             + (info.param.trimmed ? QStringLiteral("_Trimmed") : QString()));
                         });

// The line of every built-in preset for a Matroska source with sound (and
// the same trimmed) gives each of its options to the streams it is meant
// for.
TEST_F(SoundOfThousandthsSources, EveryBuiltinPresetsLineWritesEachOptionForItsStreams)
{
    SKIP_WITHOUT_FFMPEG();
    const FfmpegOptionReach& ffmpeg = FfmpegOptionReach::instance();
    ASSERT_FALSE(ffmpeg.isEmpty());
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    workingFolders().OutputPath = makeFile(m_dir.filePath(QStringLiteral("out")));
    ImportFilesToBatch({makeFile(source(QStringLiteral("clip.mkv")))});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    batchListView().SelectedBatchIndex = 0;
    int lines = 0;
    for (const BuiltinPresetSubmenu& submenu : builtinPresetMenu()) {
        for (const QString& preset : submenu.entries) {
            for (const bool trimmed : {false, true}) {
                SCOPED_TRACE(preset.toStdString() + (trimmed ? " trimmed" : ""));
                PresetApplySteps steps;
                applyPresetChoice({preset, QString()}, {}, steps);
                const BatchItemPtr item = BatchItems.at(0);
                if (trimmed)
                    trimTwoSecondsFromOne(*item);
                try {
                    ASSERT_TRUE(BuildFFmpegCommandLine(item));
                } catch (const CommandLineBuildError& e) {
                    // A preset whose encoder this ffmpeg lacks is refused.
                    EXPECT_FALSE(e.message().contains(QLatin1String("to every stream"))) << e.message().toStdString();
                    continue;
                }
                ++lines;
                for (const QString& line : item->plan.runs())
                    EXPECT_EQ(ffmpeg.outputOptionFaults(line), QStringList()) << line.toStdString();
            }
        }
    }
    EXPECT_GT(lines, 150);
}

} // namespace
} // namespace kestrova::test
