// An outside sound file's streams as the plan of the output takes them:
// read once as the file was added, into the same typed facts as a
// source's, whatever odd layout ffmpeg names; a copy of each of them run
// through ffmpeg holds what the plan says.

#include "cmdline_fixture.h"

#include "media/probe_facts.h"
#include "records/audio_record.h"
#include "rules/listed_streams.h"

namespace kestrova::test {
namespace {

// A recorder's file of three sounds whose layouts ffmpeg names oddly: a
// 5.1 of side channels, a downmix pair, and three channels it has no
// name for.
bool makeOddLayouts(const QString& path)
{
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"),
                    QStringLiteral("error"),
                    QStringLiteral("-y"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=300:duration=1"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=500:duration=1"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=700:duration=1"),
                    QStringLiteral("-filter_complex"),
                    QStringLiteral("[0]aformat=channel_layouts=5.1(side)[a];[1]aformat=channel_layouts=downmix[b];"
                                   "[2]pan=FL+FR+TBC|c0=c0|c1=c0|c2=c0[c]"),
                    QStringLiteral("-map"),
                    QStringLiteral("[a]"),
                    QStringLiteral("-map"),
                    QStringLiteral("[b]"),
                    QStringLiteral("-map"),
                    QStringLiteral("[c]"),
                    QStringLiteral("-c:a:0"),
                    QStringLiteral("pcm_s16le"),
                    QStringLiteral("-c:a:1"),
                    QStringLiteral("pcm_s24le"),
                    QStringLiteral("-c:a:2"),
                    QStringLiteral("pcm_s16be"),
                    path})
        == 0;
}

TEST(PlannedOutsideSound, ThePlanTakesEachStreamAsTheFilesFactsHoldIt)
{
    SKIP_WITHOUT_FFMPEG();
    resetProgramState();
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mov"));
    const QString extra = dir.filePath(QStringLiteral("recorder.mov"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));
    ASSERT_TRUE(makeOddLayouts(extra));

    // The file read as the audio settings read it when it is added: its
    // listing's sound lines, and their facts.
    QString report;
    runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), extra}, &report);
    const QString listing = ReadProbeFacts(report, 0).audioStreamList;
    const auto facts = std::make_shared<const SourceFacts>(
        sourceFactsOfListing(listing.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)));

    const struct {
        const char* layout;
        const char* codec;
        int channels;
    } streams[] = {{"5.1(side)", "pcm_s16le", 6}, {"downmix", "pcm_s24le", 2}, {"3 channels", "pcm_s16be", 3}};
    const std::vector<const SourceStream*> sounds = facts->ofKind(SourceStream::Kind::Sound);
    ASSERT_EQ(sounds.size(), std::size(streams)) << listing.toStdString();
    for (int n = 0; n < int(std::size(streams)); ++n) {
        SCOPED_TRACE(streams[n].layout);
        EXPECT_TRUE(sounds[size_t(n)]->layout.startsWith(QLatin1String(streams[n].layout)));
        EXPECT_EQ(sounds[size_t(n)]->codec, QLatin1String(streams[n].codec));
        EXPECT_EQ(sounds[size_t(n)]->channels, streams[n].channels);
        EXPECT_EQ(sounds[size_t(n)]->index, n);

        // A copy of the file's n-th sound beside the source's own.
        BatchItems.clear();
        BatchItemPtr item = makeItem(clip, dir.path());
        item->outputFile.reset();
        auto outside = std::make_shared<AudioObject>();
        outside->codec = QStringLiteral("PassThru");
        outside->sampelrate = QStringLiteral("Original");
        outside->streamID = n;
        outside->ExternalFile = makeFile(extra);
        outside->ExternalaudioStreams = listing;
        outside->externalSource = facts;
        item->EncodeAudioStreamsObjects.push_back(outside);
        addItem(item);
        ASSERT_TRUE(BuildFFmpegCommandLine(item));
        const QString line = item->plan.encodeLine;
        EXPECT_TRUE(line.contains(QStringLiteral(" -map 1:%1 ").arg(n))) << line.toStdString();

        // The record as a saved batch reads it back: its stored fields, the
        // file's listing among them, without the facts read as the file
        // was added. Its line is the same, but for the output's name.
        {
            BatchItems.clear();
            BatchItemPtr readBack = makeItem(clip, dir.path());
            readBack->outputFile.reset();
            auto stored = std::make_shared<AudioObject>(*outside);
            stored->externalSource.reset();
            readBack->EncodeAudioStreamsObjects.push_back(stored);
            addItem(readBack);
            ASSERT_TRUE(BuildFFmpegCommandLine(readBack));
            ASSERT_TRUE(readBack->outputFile);
            EXPECT_EQ(
                QString(readBack->plan.encodeLine).replace(readBack->outputFile->path(), item->outputFile->path()),
                line);
        }
        std::vector<PlannedStream> planned;
        for (const PlannedStream& s : item->plan.planned.streams) {
            if (s.kind == PlannedStream::Kind::Sound)
                planned.push_back(s);
        }
        ASSERT_EQ(planned.size(), 2U) << line.toStdString();
        EXPECT_EQ(planned[1].writtenAs,
                  QStringLiteral("PassThru of ") + QString::fromLatin1(streams[n].codec).toUpper());
        EXPECT_EQ(planned[1].channels, streams[n].channels);
        EXPECT_EQ(planned[1].sourceStream, -1);

        // What ffmpeg writes of it is what the plan says.
        QString log;
        ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString();
        const QJsonArray written = streamsOf(item->outputFile->path());
        ASSERT_EQ(written.size(), 3) << line.toStdString();
        const QJsonObject copy = written.at(2).toObject();
        EXPECT_EQ(copy.value(QStringLiteral("codec_name")).toString(), planned[1].codec);
        EXPECT_EQ(copy.value(QStringLiteral("channels")).toInt(), planned[1].channels);
    }
}

} // namespace
} // namespace kestrova::test
