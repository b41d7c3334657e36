// Sound merged by Audio Merge, held to the item like any other sound: a
// recording's tracks merged into one stream, and outside files merged, as
// Add Files adds the source and the user picks the merge, run as a job
// through the scheduler, the engine's progress and the check.

#include "cmdline/copy_cells/copy_cells_fixture.h"
#include "cmdline/filter_fixture.h"
#include "support/decoded_length.h"

#include "batch/time_helpers.h"
#include "cmdline/common/trimmed_span.h"
#include "engine/batch_scheduler.h"
#include "engine/ffmpeg_engine.h"
#include "engine/main_engine.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/start_support.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrova::test {
namespace {

// `seconds` of a tone in each of `channels` (each its own pitch) as 16-bit
// PCM into `path`, by its extension.
bool makeTone(const QString& path, int channels, double seconds, int pitch)
{
    QStringList tones;
    for (int c = 0; c < channels; ++c)
        tones << QStringLiteral("0.3*sin(2*PI*%1*t)").arg(pitch + 40 * c);
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("aevalsrc=%1:s=48000:d=%2").arg(tones.join(QLatin1Char('|'))).arg(seconds), path})
        == 0;
}

// A field recorder's file of two tracks: a stereo one of 3 s and a mono
// one of 2 s.
bool makeTwoTracks(const QString& path)
{
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("aevalsrc=0.3*sin(2*PI*300*t)|0.3*sin(2*PI*340*t):s=48000:d=3"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("aevalsrc=0.3*sin(2*PI*500*t):s=48000:d=2"), QStringLiteral("-map"),
                    QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-c:a"),
                    QStringLiteral("pcm_s16le"), path})
        == 0;
}

// The channels of each sound stream of `path`, in order.
std::vector<int> soundChannels(const QString& path)
{
    QString text;
    runTool(findTool(QStringLiteral("ffprobe")),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a"),
             QStringLiteral("-show_entries"), QStringLiteral("stream=channels"), QStringLiteral("-of"),
             QStringLiteral("json"), path},
            &text);
    std::vector<int> channels;
    for (const auto& s : QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("streams")).toArray())
        channels.push_back(s.toObject().value(QStringLiteral("channels")).toInt());
    return channels;
}

// The sources, made once: a field recorder's two tracks, a song, a 7.1
// bounce, and the two outside files a user merges (a mono voice of 2.5 s, a stereo one of
// 3 s, its name holding a blank), and a film of 3 s of picture beside the
// recorder's two tracks.
class Sources {
public:
    static Sources& get()
    {
        static Sources sources;
        return sources;
    }
    QString tracks, song, left, right, film, surround;
    bool made = false;

private:
    Sources()
    {
        tracks = m_dir.filePath(QStringLiteral("tracks.mka"));
        song = m_dir.filePath(QStringLiteral("song.flac"));
        left = m_dir.filePath(QStringLiteral("left.wav"));
        right = m_dir.filePath(QStringLiteral("right voice.flac"));
        film = m_dir.filePath(QStringLiteral("film.mkv"));
        surround = m_dir.filePath(QStringLiteral("bounce71.wav"));
        made = makeTwoTracks(tracks) && makeTone(song, 2, 3.0, 200) && makeTone(surround, 8, 3.0, 200)
            && makeTone(left, 1, 2.5, 300) && makeTone(right, 2, 3.0, 600)
            && runTool(ffmpegPath(),
                       {QStringLiteral("-v"),
                        QStringLiteral("error"),
                        QStringLiteral("-y"),
                        QStringLiteral("-f"),
                        QStringLiteral("lavfi"),
                        QStringLiteral("-i"),
                        QStringLiteral("testsrc2=s=160x120:r=25:d=3"),
                        QStringLiteral("-i"),
                        tracks,
                        QStringLiteral("-map"),
                        QStringLiteral("0:v"),
                        QStringLiteral("-map"),
                        QStringLiteral("1:a"),
                        QStringLiteral("-c:v"),
                        QStringLiteral("libx264"),
                        QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"),
                        QStringLiteral("-c:a"),
                        QStringLiteral("copy"),
                        film})
                == 0;
    }
    QTemporaryDir m_dir;
};

struct MergeCase {
    const char* name;
    QString Sources::*source;
    const char* container;
    const char* extension;
    bool audioOnly;
    bool files; // the outside files merged, else the source's two tracks
    // What the item asks of the file: the merged sound's channels (one of
    // each track; each file's all, as the codec takes them) and seconds
    // (the shortest input's), and its picture's where it has one.
    int channels;
    double seconds;
    int pictures = 0;
    // The trimming window's stop, from 0:01: none, 0:02, or the source's
    // own end at 0:03.
    const char* trimmedTo = nullptr;
};

void PrintTo(const MergeCase& c, std::ostream* os)
{
    *os << c.name;
}

const MergeCase kMerges[] = {
    {"TracksIntoFlac", &Sources::tracks, "FLAC", ".flac", true, false, 2, 2.0},
    {"TracksIntoM4a", &Sources::tracks, "AAC", ".m4a", true, false, 2, 2.0},
    {"FilesIntoFlac", &Sources::song, "FLAC", ".flac", true, true, 3, 2.5},
    // MP3 codes at most two channels.
    {"FilesIntoMp3", &Sources::song, "MP3", ".mp3", true, true, 2, 2.5},
    {"FilmTracksIntoMkv", &Sources::film, "MKV", ".mkv", false, false, 2, 2.0, 75},
    {"FilmFilesIntoMp4", &Sources::film, "MP4", ".mp4", false, true, 3, 2.5, 75},
    // The files' three channels, not the source's 7.1 that AC-3 codes as
    // six.
    {"SurroundFilesIntoAc3", &Sources::surround, "AC3", ".ac3", true, true, 3, 2.5},
    // The span cuts every stream, the files' sound too.
    {"TrimmedTracksIntoFlac", &Sources::tracks, "FLAC", ".flac", true, false, 2, 1.0, 0, "00:00:02"},
    {"TrimmedFilesIntoFlac", &Sources::song, "FLAC", ".flac", true, true, 3, 1.0, 0, "00:00:02"},
    {"TrimmedFilmTracksIntoMkv", &Sources::film, "MKV", ".mkv", false, false, 2, 1.0, 25, "00:00:02"},
    {"TrimmedFilmFilesIntoMp4", &Sources::film, "MP4", ".mp4", false, true, 3, 1.0, 25, "00:00:02"},
    // A span to the source's end ends the files' sound there as well.
    {"FilesIntoFlacTrimmedToTheEnd", &Sources::song, "FLAC", ".flac", true, true, 3, 2.0, 0, "00:00:03"},
    {"FilmFilesIntoMp4TrimmedToTheEnd", &Sources::film, "MP4", ".mp4", false, true, 3, 2.0, 50, "00:00:03"},
};

class MergedSound : public PresetItemTest, public ::testing::WithParamInterface<MergeCase> {
protected:
    // The item of the case's source under its container, as Add Files and
    // the rules make it, with the merge the audio filter window stores.
    BatchItemPtr itemOf(const MergeCase& c)
    {
        const Sources& sources = Sources::get();
        if (!sources.made)
            return nullptr;
        const BatchItemPtr clip = imported(sources.*c.source);
        if (!clip)
            return nullptr;
        const BatchItemPtr item = itemUnder(*clip, QLatin1String(c.container), QLatin1String(c.extension), c.audioOnly);
        if (!item)
            return nullptr;
        // The stream rows as the window lists them.
        const QStringList rows = clip->AudioStreams.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!c.files && rows.size() != 2)
            return nullptr;
        item->EncodeFilterObjects = {filterRecord(QStringLiteral("Audio Merge"), [&](FilterObject& f) {
            if (c.files) {
                f.AmergeMode = 1;
                f.AMergeExtFile0 = makeFile(sources.left);
                f.AMergeExtFile1 = makeFile(sources.right);
                return;
            }
            f.AMerge0 = 1;
            f.AmergeStr0 = rows[0].trimmed();
            f.AMerge1 = 2;
            f.AmergeStr1 = rows[1].trimmed();
        })};
        if (c.trimmedTo) {
            item->EncodeTrimming = true;
            item->EncodeTrimmingStart = QStringLiteral("00:00:01");
            item->EncodeTrimmingStop = QLatin1String(c.trimmedTo);
            item->EncodeTrimmingLength = SecondsToTimeText(timeTextSeconds(item->EncodeTrimmingStop) - 1);
        }
        return item;
    }

    // Runs the item's job to its end; the length its progress counts to.
    qint64 runJob(const BatchItemPtr& item)
    {
        EXPECT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
        batchScheduler().start(item);
        qint64 progressLength = -1;
        EXPECT_TRUE(runEventsUntil(
            [&] {
                if (item->Engine && item->Engine->worker())
                    progressLength = item->Engine->worker()->progressmax;
                return !item->Engine && !item->IsConverting;
            },
            240000));
        return progressLength;
    }

    // A wrapper of ffmpeg that writes its output again through `rewrite`
    // (ffmpeg's options between the input and the output), as a damaged
    // encoder or muxer would leave it.
    QString rewritingFFmpeg(const QString& rewrite)
    {
        const QString file = m_dir.filePath(QStringLiteral("rewriting-ffmpeg"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        const QString ffmpeg = QLatin1Char('\'') + ffmpegPath() + QLatin1Char('\'');
        out.write(("#!/bin/sh\n" + ffmpeg + " \"$@\" || exit $?\nfor last; do :; done\n" + ffmpeg
                   + " -nostdin -v quiet -y -i \"$last\" " + rewrite
                   + " \"$last.again.flac\" && mv \"$last.again.flac\" \"$last\"\n")
                      .toUtf8());
        out.close();
        EXPECT_TRUE(
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        return file;
    }
};

// The file holds the merged sound the item asks for, held so by the check,
// and the progress counts to its length.
TEST_P(MergedSound, IsPlannedFollowedAndChecked)
{
    SKIP_WITHOUT_FFMPEG();
    const MergeCase& c = GetParam();
    const BatchItemPtr item = itemOf(c);
    ASSERT_TRUE(item) << "no item of the case's source";
    const qint64 progressLength = runJob(item);
    const QString line = item->plan.encodeLine;
    ASSERT_TRUE(item->IsConverted) << item->failure.reason().toStdString() << "\n" << line.toStdString();
    // The plan holds the merged sound: the check judged it.
    const std::vector<PlannedStream>& planned = item->plan.planned.streams;
    const auto sound = std::find_if(planned.begin(), planned.end(),
                                    [](const PlannedStream& s) { return s.kind == PlannedStream::Kind::Sound; });
    ASSERT_NE(sound, planned.end()) << line.toStdString();
    EXPECT_EQ(sound->channels, c.channels) << line.toStdString();
    // The status line's time runs to the output's longest stream.
    const double pictureSeconds = c.pictures / 25.0;
    EXPECT_EQ(progressLength, qint64(std::max(c.seconds, pictureSeconds))) << line.toStdString();
    EXPECT_DOUBLE_EQ(item->Encoding_Progress, 100.0);

    const QString output = item->outputFile->path();
    EXPECT_EQ(soundChannels(output), std::vector<int>{c.channels}) << line.toStdString();
    const std::optional<DecodedStream> heard = decodedStream(output, QStringLiteral("a:0"));
    ASSERT_TRUE(heard) << line.toStdString();
    EXPECT_GE(heard->seconds, c.seconds - 0.05) << line.toStdString();
    EXPECT_LE(heard->seconds, c.seconds + 0.1) << line.toStdString();
    const std::optional<DecodedStream> shown = decodedStream(output, QStringLiteral("v:0"));
    EXPECT_EQ(shown.has_value(), c.pictures > 0) << line.toStdString();
    if (shown) {
        EXPECT_EQ(shown->frames, c.pictures) << line.toStdString();
        EXPECT_NEAR(shown->seconds, pictureSeconds, 0.05) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Merges, MergedSound, ::testing::ValuesIn(kMerges),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

class MergedSoundDamaged : public MergedSound {};

// A merged file that lost channels or its end is red with the check's
// words, the output kept.
TEST_F(MergedSoundDamaged, IsRedWithTheCheckWords)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* rewrite;
        const char* fault;
    };
    const Case cases[] = {
        {"-ac 1 -c:a flac", "The sound written as FLAC decodes to 1 of its 3 channels in "},
        {"-t 1 -c:a flac", "The sound written as FLAC is 1.0 s of the 2.5 s asked for in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rewrite);
        const BatchItemPtr item = itemOf(kMerges[2]);
        ASSERT_TRUE(item);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(rewritingFFmpeg(QLatin1String(c.rewrite)));
        runJob(item);
        EXPECT_FALSE(item->IsConverted);
        EXPECT_TRUE(item->failure.reason().startsWith(QLatin1String(c.fault)))
            << "red: " << item->failure.reason().toStdString();
        EXPECT_TRUE(QFileInfo::exists(item->outputFile->path()));
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    }
}

} // namespace
} // namespace kestrova::test
