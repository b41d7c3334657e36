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

#include "records/filter_record.h"
#include "support/decoded_length.h"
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

    // The layout ffmpeg decodes the file's first sound in ("5.1"), as its
    // report of the input names it.
    static QString decodedLayout(const QString& path)
    {
        QString log;
        runTool(findTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-hide_banner"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                 QStringLiteral("0:a:0"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                &log);
        static const QRegularExpression audio(QStringLiteral("Stream #0:\\d+\\S*: Audio: [^,]+, \\d+ Hz, ([^,]+),"));
        const auto match = audio.match(log);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    // The file's first sound is `codec` (ffprobe's name) of `channels`
    // channels; its probed stream.
    static QJsonObject expectSound(const QString& output, const char* codec, int channels, const char* file)
    {
        const QJsonObject audio = firstStream(output, "audio");
        EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QLatin1String(codec)) << file;
        EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), channels) << file;
        return audio;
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
        const QJsonObject audio = expectSound(output, c.codec, c.channels, c.file);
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

// 16-bit PCM of surround layouts into the containers that hold it their
// own way: DVD audio holds a 5.1(side) source as 5.1, Matroska keeps no
// layout of PCM and decodes it in ffmpeg's own layout of its count. The
// row names the layout the file decodes in.
TEST_F(SoundLayoutsTest, SurroundPcmRowsNameTheLayoutTheFileDecodesIn)
{
    struct Case {
        const char* file;
        const char* layout; // the source's
        const char* preset;
        const char* codec; // ffprobe's name of the written stream
        int channels;
        const char* decoded; // the layout the file decodes in
    };
    const Case cases[] = {
        {"rip51side.wav", "5.1(side)", "VOB Container [.vob]", "pcm_dvd", 6, "5.1"},
        {"bounce71.wav", "7.1", "MATROSKA Container [.mkv]", "pcm_s16le", 8, "7.1"},
        {"wide71.wav", "7.1(wide)", "MATROSKA Container [.mkv]", "pcm_s16le", 8, "7.1"},
    };
    QStringList files;
    for (const Case& c : cases) {
        files << source(c.file);
        ASSERT_TRUE(makeSurroundSound(files.last(), QLatin1String(c.layout)));
    }
    ASSERT_EQ(importFiles(files).size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        applyPreset(int(i), cases[i].preset);
        BatchItems.at(qint64(i))->EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PCM_S16LE");
        const QString row = AudioSummaryText(*BatchItems.at(qint64(i)));
        EXPECT_TRUE(
            row.startsWith(QStringLiteral("PCM_S16LE %1 ").arg(QLatin1String(cases[i].decoded)), Qt::CaseInsensitive))
            << cases[i].file << ": " << row.toStdString();
    }
    startAllAndWait();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QString output = BatchItems.at(qint64(i))->outputFile->path();
        expectSound(output, c.codec, c.channels, c.file);
        EXPECT_EQ(decodedLayout(output), QLatin1String(c.decoded)) << c.file;
        expectDecodes(output);
    }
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

// An Audio Merge of two of a film's three tracks, and of two outside
// files (a mono WAV and a stereo FLAC): the row names the layout the file
// holds (the files' 3.0, not the film's stereo, once they were looked at
// beside the window) and tells only the tracks that are really left out.
TEST_F(SoundLayoutsTest, AMergesRowSaysWhatTheFileHolds)
{
    struct Case {
        const char* name;
        bool files;         // the outside files, else the film's first two tracks
        int channels;       // what the file holds
        const char* notice; // the row's
    };
    const Case cases[] = {
        {"tracks", false, 2, "Not kept: 1 audio"},
        {"files", true, 3, "Not kept: 3 audio"},
    };
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    const auto tone = [](const char* layout) {
        return QStringLiteral("sine=f=440:d=2,aformat=channel_layouts=%1").arg(QLatin1String(layout));
    };
    ASSERT_EQ(
        runTool(ffmpeg,
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=f=300:d=2"), source("left.wav")}),
        0);
    ASSERT_EQ(runTool(ffmpeg,
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"), tone("stereo"), source("right voice.flac")}),
              0);
    QStringList films;
    for (const Case& c : cases) {
        films << source(c.name) + QStringLiteral(".mkv");
        ASSERT_EQ(runTool(ffmpeg,
                          {QStringLiteral("-v"),
                           QStringLiteral("error"),
                           QStringLiteral("-y"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("testsrc2=s=160x120:r=25:d=2"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           tone("stereo"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           tone("mono"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           tone("mono"),
                           QStringLiteral("-map"),
                           QStringLiteral("0"),
                           QStringLiteral("-map"),
                           QStringLiteral("1"),
                           QStringLiteral("-map"),
                           QStringLiteral("2"),
                           QStringLiteral("-map"),
                           QStringLiteral("3"),
                           QStringLiteral("-c:v"),
                           QStringLiteral("libx264"),
                           QStringLiteral("-c:a"),
                           QStringLiteral("flac"),
                           films.last()}),
                  0);
    }
    ASSERT_EQ(importFiles(films).size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        applyPreset(int(i), "MATROSKA Container [.mkv]");
        const BatchItemPtr& item = BatchItems.at(qint64(i));
        const QStringList rows = item->AudioStreams.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), 3);
        auto merge = std::make_shared<FilterObject>();
        merge->filterType = QStringLiteral("Audio Merge");
        if (cases[i].files) {
            merge->AmergeMode = 1;
            merge->AMergeExtFile0 = makeFile(source("left.wav"));
            merge->AMergeExtFile1 = makeFile(source("right voice.flac"));
        } else {
            merge->AMerge0 = 1;
            merge->AmergeStr0 = rows[0].trimmed();
            merge->AMerge1 = 2;
            merge->AmergeStr1 = rows[1].trimmed();
        }
        item->EncodeFilterObjects = {merge};
    }
    // The files' sound is told once the row's look at them has answered.
    const auto rowLayouts = [&] {
        QStringList layouts;
        for (size_t i = 0; i < std::size(cases); ++i)
            layouts << audioRowText(int(i)).section(QLatin1Char(' '), 1, 1);
        return layouts;
    };
    EXPECT_TRUE(runUntil([&] { return rowLayouts().at(1) != QLatin1String("STEREO"); }))
        << rowLayouts().join(QLatin1Char(',')).toStdString();
    const QStringList layouts = rowLayouts();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(noticeOf(int(i)), QLatin1String(cases[i].notice)) << cases[i].name;
    startAllAndWait();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QString output = BatchItems.at(qint64(i))->outputFile->path();
        QStringList kinds;
        for (const auto& value : streamsOf(output))
            kinds << value.toObject().value(QStringLiteral("codec_type")).toString();
        kinds.sort();
        EXPECT_EQ(kinds, QStringList({"audio", "video"})) << c.name;
        const QJsonObject audio = firstStream(output, "audio");
        EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), c.channels) << c.name;
        EXPECT_EQ(audio.value(QStringLiteral("channel_layout")).toString().toUpper(), layouts.at(qint64(i))) << c.name;
        // Every input lasts 2 s: the merged sound too, beside each picture.
        const std::optional<DecodedStream> heard = decodedStream(output, QStringLiteral("a:0"));
        ASSERT_TRUE(heard) << c.name;
        EXPECT_NEAR(heard->seconds, 2.0, 0.1) << c.name;
        const std::optional<DecodedStream> shown = decodedStream(output, QStringLiteral("v:0"));
        ASSERT_TRUE(shown) << c.name;
        EXPECT_EQ(shown->frames, 50) << c.name;
        expectDecodes(output);
    }
}

} // namespace
} // namespace kestrova::test
