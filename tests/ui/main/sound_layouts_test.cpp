// Sound of every layout, and songs with their covers, through the presets
// a user picks: each file is imported, given a built-in preset and started
// with Start All, and the output is probed and decoded. The row says what
// the file then holds: a 7.1 bounce keeps its eight channels in MP4, a
// recorder's twelve tracks go into ALAC as their first eight in order,
// a DVD rip's AC-3 5.1(side) becomes 5.1 Opus in WebM, a PCM source's
// "Original" AC-3 rate is the 640 kbit/s AC-3 writes, and a song's cover
// stays a cover in MP4 (never a film of one frame) and is left out, told
// on the row, in Matroska.

#include "batch_list_fixture.h"

#include "support/sound_layout_media.h"
#include "ui/main/batch_list_view.h"
#include "ui/presets/preset_apply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace kestrova::test {
namespace {

class SoundLayoutsTest : public BatchListFixture {
protected:
    void SetUp() override
    {
        BatchListFixture::SetUp();
        if (!haveTools()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        ASSERT_TRUE(sources.isValid());
        prefs().PrefMaxBatchThreads = 3;
    }

    static void applyPreset(int row, const char* entry)
    {
        batchListView().SelectedBatchIndex = row;
        PresetApplySteps steps;
        applyPresetChoice({QLatin1String(entry), QString()}, {}, steps);
    }

    // The row's summary of the sound it writes ("AAC 7.1 48000HZ 320 kb/s").
    QString audioRowText(int row)
    {
        const QString codec = BatchItems.at(row)->EncodeAudioStreamsObjects.front()->codec;
        for (const auto& text : rowTexts(row))
            if (text.text.startsWith(codec + QLatin1Char(' ')) && !text.text.contains(QLatin1Char('[')))
                return text.text;
        return {};
    }
    QString noticeOf(int row)
    {
        for (const auto& text : rowTexts(row))
            if (text.text.startsWith(QLatin1String("Not kept")))
                return text.text;
        return {};
    }

    void startAllAndWait()
    {
        clickLeftPane(120);
        ASSERT_TRUE(runUntil([] { return jobsEnded(BatchItems); }, 180000));
        for (const BatchItemPtr& item : BatchItems)
            ASSERT_TRUE(item->IsConverted) << item->plan.encodeLine.toStdString() << "\n"
                                           << item->EncodeTerminalOutput.right(1500).toStdString();
    }

    static QJsonObject firstStream(const QString& path, const char* type)
    {
        for (const auto& value : streamsOf(path)) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String(type))
                return stream;
        }
        return {};
    }
    static QJsonArray streamsOf(const QString& path) { return probe(path).value(QStringLiteral("streams")).toArray(); }

    // Every stream of the file decodes to its end without an error.
    static void expectDecodes(const QString& path)
    {
        QString errors;
        EXPECT_EQ(
            runTool(findTool(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                     QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                    &errors),
            0);
        EXPECT_EQ(errors.trimmed(), QString()) << path.toStdString();
    }

    // The RMS level (dB) of each channel of the file's sound, in order.
    static std::vector<double> channelLevels(const QString& path)
    {
        QString log;
        runTool(findTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-i"), path, QStringLiteral("-af"),
                 QStringLiteral("astats=measure_perchannel=RMS_level:measure_overall=none"), QStringLiteral("-f"),
                 QStringLiteral("null"), QStringLiteral("-")},
                &log);
        std::vector<double> levels;
        static const QRegularExpression rms(QStringLiteral("RMS level dB: (-?[0-9.]+|-inf)"));
        for (auto it = rms.globalMatch(log); it.hasNext();) {
            const QString value = it.next().captured(1);
            levels.push_back(value == QLatin1String("-inf") ? -1000 : value.toDouble());
        }
        return levels;
    }

    QString source(const char* name) const { return sources.filePath(QLatin1String(name)); }

    QTemporaryDir sources;
};

// Each layout of the sound presets' faults: the channels, layout and rate
// the row gives are those of the file.
TEST_F(SoundLayoutsTest, EachLayoutIsWrittenAsTheRowSays)
{
    struct Case {
        const char* file;
        const char* preset;
        const char* codec;  // ffprobe's name of the written stream
        int channels;       // what the file holds
        const char* layout; // its layout as ffprobe reads it
        const char* row;    // the row's summary
    };
    const Case cases[] = {
        {"bounce71.wav", "MP4 Container [.mp4]", "aac", 8, "7.1", "AAC 7.1 48000HZ 320 kb/s"},
        {"recorder.wav", "ALAC [.m4a]", "alac", 8, "7.1(wide)", "ALAC 7.1(WIDE) 48000HZ lossless"},
        {"rip.ac3", "WEBM Container [.webm]", "opus", 6, "5.1", "OPUS 5.1 48000Hz 128 kb/s"},
    };
    ASSERT_TRUE(makeSurroundSound(source("bounce71.wav"), QStringLiteral("7.1")));
    ASSERT_TRUE(makeUnlaidTracks(source("recorder.wav")));
    ASSERT_TRUE(makeSurroundSound(source("rip.ac3"), QStringLiteral("5.1(side)"), 1.0, QStringLiteral("ac3")));
    QStringList files;
    for (const Case& c : cases)
        files << source(c.file);
    ASSERT_EQ(importFiles(files).size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        applyPreset(int(i), cases[i].preset);
        EXPECT_EQ(audioRowText(int(i)), QLatin1String(cases[i].row)) << cases[i].file;
    }
    startAllAndWait();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QString output = BatchItems.at(qint64(i))->outputFile->path();
        const QJsonObject audio = firstStream(output, "audio");
        EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QLatin1String(c.codec)) << c.file;
        EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), c.channels) << c.file;
        EXPECT_EQ(audio.value(QStringLiteral("channel_layout")).toString(), QLatin1String(c.layout)) << c.file;
        EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000")) << c.file;
        expectDecodes(output);
    }
    // The recorder's first eight tracks, in their order and at their
    // levels: taken, not mixed.
    const std::vector<double> levels = channelLevels(BatchItems.at(1)->outputFile->path());
    ASSERT_EQ(levels.size(), size_t(8));
    for (int t = 0; t < 8; ++t)
        EXPECT_NEAR(levels[size_t(t)], 20 * std::log10(unlaidTrackLevel(t) / std::sqrt(2.0)), 0.5) << "track " << t;
}

// A film with a recorder's twelve tracks into a DVD's VOB as 16-bit PCM:
// DVD audio codes at most eight channels, so the first eight tracks go in
// as they are, in 7.1, and the row says so (ffmpeg refused to mix twelve
// channels without a layout into the 7.1 it picked itself).
TEST_F(SoundLayoutsTest, TwelveTracksGoIntoAVobAsTheirFirstEight)
{
    ASSERT_TRUE(makeFilmWithUnlaidTracks(source("film.mkv")));
    ASSERT_EQ(importFiles({source("film.mkv")}).size(), size_t(1));
    applyPreset(0, "VOB Container [.vob]");
    BatchItems.at(0)->EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PCM_S16LE");
    // The source's side of the row names the same codec: the target's
    // summary is read.
    EXPECT_EQ(AudioSummaryText(*BatchItems.at(0)), QStringLiteral("PCM_S16LE 7.1 48000Hz 6144 kb/s"));
    startAllAndWait();
    const QString output = BatchItems.at(0)->outputFile->path();
    const QJsonObject audio = firstStream(output, "audio");
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("pcm_dvd"));
    EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 8);
    EXPECT_EQ(audio.value(QStringLiteral("channel_layout")).toString(), QStringLiteral("7.1"));
    expectDecodes(output);
    const std::vector<double> levels = channelLevels(output);
    ASSERT_EQ(levels.size(), size_t(8));
    for (int t = 0; t < 8; ++t)
        EXPECT_NEAR(levels[size_t(t)], 20 * std::log10(unlaidTrackLevel(t) / std::sqrt(2.0)), 0.5) << "track " << t;
}

// AAC stored under WEBM (pasted from an MP4 row, or a sound-only item's
// own, which WEBM's rules leave as it is) is written as the Vorbis the
// rules choose for a codec WEBM does not take, and the row says so: the
// WEBM muxer refused AAC ("Only VP8 or VP9 or AV1 video and Vorbis or Opus
// audio") after Start.
TEST_F(SoundLayoutsTest, AacStoredUnderWebmIsWrittenAsVorbis)
{
    ASSERT_TRUE(makeSurroundSound(source("desk.wav"), QStringLiteral("stereo")));
    ASSERT_TRUE(makeFilmWithUnlaidTracks(source("film.mkv")));
    ASSERT_EQ(importFiles({source("desk.wav"), source("film.mkv")}).size(), size_t(2));
    for (int row = 0; row < 2; ++row) {
        applyPreset(row, "WEBM Container [.webm]");
        BatchItems.at(row)->EncodeAudioStreamsObjects.front()->codec = QStringLiteral("AAC");
    }
    EXPECT_EQ(AudioSummaryText(*BatchItems.at(0)), QStringLiteral("OGG STEREO 48000Hz 128 kb/s"));
    EXPECT_TRUE(AudioSummaryText(*BatchItems.at(1)).startsWith(QLatin1String("OGG 5.1 ")))
        << AudioSummaryText(*BatchItems.at(1)).toStdString();
    startAllAndWait();
    for (int row = 0; row < 2; ++row) {
        const QString output = BatchItems.at(row)->outputFile->path();
        EXPECT_TRUE(output.endsWith(QLatin1String(".webm"))) << output.toStdString();
        EXPECT_EQ(firstStream(output, "audio").value(QStringLiteral("codec_name")).toString(),
                  QStringLiteral("vorbis"));
        expectDecodes(output);
    }
}

// AC-3 at "Original" from PCM (1536 kbit/s of stereo, 9216 of twelve
// tracks): the row says the 640 kbit/s AC-3 writes, and the file holds it.
TEST_F(SoundLayoutsTest, AnAc3RateFromPcmIsTheOneAc3Writes)
{
    ASSERT_TRUE(makeSurroundSound(source("desk.wav"), QStringLiteral("stereo")));
    ASSERT_TRUE(makeUnlaidTracks(source("recorder.wav")));
    ASSERT_EQ(importFiles({source("desk.wav"), source("recorder.wav")}).size(), size_t(2));
    for (int row = 0; row < 2; ++row) {
        applyPreset(row, "AC3 [.ac3]");
        BatchItems.at(row)->EncodeAudioStreamsObjects.front()->bitrate = QStringLiteral("Original");
    }
    EXPECT_EQ(audioRowText(0), QStringLiteral("AC3 STEREO 48000HZ 640 kb/s"));
    EXPECT_EQ(audioRowText(1), QStringLiteral("AC3 5.1(SIDE) 48000HZ 640 kb/s"));
    startAllAndWait();
    for (int row = 0; row < 2; ++row) {
        const QString output = BatchItems.at(row)->outputFile->path();
        const QJsonObject audio = firstStream(output, "audio");
        EXPECT_EQ(audio.value(QStringLiteral("bit_rate")).toString(), QStringLiteral("640000")) << row;
        EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), row == 0 ? 2 : 6);
        expectDecodes(output);
    }
}

// A song's cover through the video presets: carried as the cover where the
// container keeps one, left out with the row's notice where it does not;
// the sound is written either way, and no video line is drawn for it.
TEST_F(SoundLayoutsTest, ASongsCoverStaysACoverUnderAVideoPreset)
{
    struct Case {
        const char* preset;
        const char* extension;
        bool cover;
    };
    const Case cases[] = {
        {"MP4 Container [.mp4]", ".mp4", true},
        {"MATROSKA Container [.mkv]", ".mkv", false},
        {"MOV Container [.mov]", ".mov", false},
    };
    QStringList files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        files << sources.filePath(QStringLiteral("song%1.m4a").arg(i));
        ASSERT_TRUE(makeM4aWithCover(files.last()));
    }
    ASSERT_EQ(importFiles(files).size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        applyPreset(int(i), cases[i].preset);
        EXPECT_EQ(noticeOf(int(i)), cases[i].cover ? QString() : QStringLiteral("Not kept: 1 cover picture"))
            << cases[i].preset;
        ASSERT_TRUE(rowCodecPlan(*BatchItems.at(qint64(i))));
        EXPECT_FALSE(rowCodecPlan(*BatchItems.at(qint64(i)))->written.video) << cases[i].preset;
    }
    startAllAndWait();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString output = BatchItems.at(qint64(i))->outputFile->path();
        EXPECT_TRUE(output.endsWith(QLatin1String(cases[i].extension))) << output.toStdString();
        QStringList kinds;
        for (const auto& value : streamsOf(output)) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt()
                == 1) {
                kinds << QStringLiteral("cover");
                EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("mjpeg"));
                EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 64);
            } else {
                kinds << stream.value(QStringLiteral("codec_type")).toString();
            }
        }
        EXPECT_EQ(kinds, cases[i].cover ? QStringList({"audio", "cover"}) : QStringList({"audio"})) << cases[i].preset;
        expectDecodes(output);
    }
}

} // namespace
} // namespace kestrova::test
