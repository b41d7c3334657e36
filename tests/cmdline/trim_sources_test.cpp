// A trim keeps every picture of its span from every kind of source. The
// sources have their keyframes 10 s apart (libx264's default interval at
// 25 pictures a second, as broadcast and camera recordings have them far
// apart too), and the spans lie between two keyframes. The real builder's
// line runs through ffmpeg into a lossless file, whose pictures are decoded
// and found among the source's own: the span's first picture first, then
// every one after it to the span's end, and the sound as long.

#include "filter_fixture.h"
#include "support/decoded_length.h"

#include "batch/output_reservations.h"
#include "cmdline/common/key_frame_lookup.h"
#include "cmdline/planned_output.h"
#include "engine/batch_scheduler.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/video_record.h"
#include "support/start_support.h"

namespace kestrova::test {
namespace {

struct SourceKind {
    const char* name;
    const char* extension;
    QStringList codecArgs;
};

void PrintTo(const SourceKind& kind, std::ostream* os)
{
    *os << kind.name;
}

const QStringList kH264{QStringLiteral("-c:v"),      QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"), QStringLiteral("-g"),      QStringLiteral("250")};

const SourceKind kKinds[] = {
    {"TransportStream", "ts", kH264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}},
    {"Mp4", "mp4", kH264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}},
    {"Matroska", "mkv", kH264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}},
    {"ProgramStream",
     "mpg",
     {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-g"), QStringLiteral("250"),
      QStringLiteral("-q:v"), QStringLiteral("4"), QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-f"),
      QStringLiteral("vob")}},
    {"Flv", "flv", kH264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}},
    {"Avi", "avi", kH264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}},
};

// 24 s of moving pictures (every one of them unlike the others) with a
// tone; keyframes at 0, 10 and 20 s.
bool makeSource(const QString& path, const SourceKind& kind)
{
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=160x120:rate=25:duration=24"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=duration=24:sample_rate=48000"),
                     QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"),
                     QStringLiteral("-sc_threshold"),
                     QStringLiteral("0")};
    args << kind.codecArgs << path;
    return runTool(ffmpegPath(), args, nullptr, 120000) == 0;
}

// What a trim asks of a 24 s source.
struct Span {
    const char* name;
    double start = 0;  // seconds
    double length = 0; // 0: to the source's end
    bool timeCutter = false;
};

class TrimSources : public QuietBuild<::testing::TestWithParam<SourceKind>> {
protected:
    BatchItemPtr itemFor(const QString& source, const QString& folder, const RecordArray<FilterObject>& filters = {})
    {
        BatchItemPtr item = addLosslessFilterItem(source, m_dir.filePath(folder), 24.0, filters);
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps");
        return item;
    }

    static void trim(BatchItem& item, const Span& span)
    {
        if (span.timeCutter) {
            item.EncodeFilterObjects.push_back(filterRecord(QStringLiteral("Time Cutter"), [&](FilterObject& f) {
                f.CutTimerStart = numberText(span.start);
                f.CutTimerEnd = numberText(24.0 - span.start - span.length);
            }));
            return;
        }
        item.EncodeTrimming = true;
        const auto clock = [](double seconds) {
            return QStringLiteral("00:00:%1").arg(qint64(seconds), 2, 10, QLatin1Char('0'));
        };
        item.EncodeTrimmingStart = clock(span.start);
        item.EncodeTrimmingStop = clock(span.length > 0 ? span.start + span.length : 24.0);
        item.EncodeTrimmingLength = clock(span.length > 0 ? span.length : 24.0 - span.start);
    }

    static QString numberText(double value) { return QString::number(value); }

    // The output holds the source's pictures from `first` on, `count` of
    // them in their order, and as much sound as picture. Where the source's
    // timestamps fall between the output's (an AVI's), the span may begin
    // or end one picture apart.
    static void expectSpan(const QString& output, const QStringList& sourceFrames, qint64 first, qint64 count,
                           double seconds, const QString& line)
    {
        const QStringList frames = frameHashes(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(frames.isEmpty()) << "no picture: " << line.toStdString();
        const qsizetype at = sourceFrames.indexOf(frames.front());
        EXPECT_NEAR(double(at), double(first), 1.0) << line.toStdString();
        EXPECT_NEAR(double(frames.size()), double(count), 1.0) << line.toStdString();
        const QStringList expected = sourceFrames.mid(at, frames.size());
        EXPECT_TRUE(frames == expected) << "the pictures are not the span's, one after the other: "
                                        << line.toStdString();
        const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
        const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
        ASSERT_TRUE(picture && sound) << line.toStdString();
        EXPECT_NEAR(picture->seconds, seconds, 0.1) << line.toStdString();
        EXPECT_NEAR(sound->seconds, seconds, 0.1) << line.toStdString();
    }
};

TEST_P(TrimSources, KeepEveryPictureOfTheSpan)
{
    SKIP_WITHOUT_FFMPEG();
    const SourceKind& kind = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("source.") + QLatin1String(kind.extension));
    ASSERT_TRUE(makeSource(source, kind));
    const QStringList sourceFrames = frameHashes(source).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(sourceFrames.size(), 600);

    const Span spans[] = {
        {"Whole"},
        {"TwoSecondsBetweenKeyframes", 13.0, 2.0},
        {"AcrossAKeyframe", 12.0, 10.0},
        {"ToTheEnd", 13.0, 0.0},
        {"TimeCutter", 13.0, 2.0, true},
    };
    for (const Span& span : spans) {
        SCOPED_TRACE(span.name);
        const BatchItemPtr item = itemFor(source, QLatin1String(span.name));
        if (span.start > 0)
            trim(*item, span);
        const QString output = encodeItem(item, 240000);
        ASSERT_FALSE(output.isEmpty());
        const double seconds = span.length > 0 ? span.length : 24.0 - span.start;
        expectSpan(output, sourceFrames, qint64(span.start * 25), qint64(seconds * 25), seconds, item->plan.encodeLine);
    }

    // Beside a new speed, the span's pictures at half speed.
    const BatchItemPtr slowed = itemFor(
        source, QStringLiteral("slowed"),
        {filterRecord(QStringLiteral("Set PTS"), [](FilterObject& f) { f.SetPTSValue = QStringLiteral("2.0*PTS"); }),
         filterRecord(QStringLiteral("Audio Tempo"), [](FilterObject& f) { f.Atempo = 50; })});
    trim(*slowed, {"Slowed", 13.0, 2.0});
    const QString output = encodeItem(slowed, 240000);
    ASSERT_FALSE(output.isEmpty());
    expectSpan(output, sourceFrames, qint64(13) * 25, 50, 4.0, slowed->plan.encodeLine);
}

// A transport stream trimmed past its first minute is decoded from the key
// frame before the span, which the source's packets are read for as the
// item starts: with key frames 10 s apart (pictures reordered behind them,
// as libx264 writes by default) and with one key frame at its start (the
// stretch before the span read back to it), every picture of the span is
// there from its first on, and the plan knows the seek lands on a key frame;
// beside "Copy Timestamp" too, which keeps the source's times past its
// start time.
TEST_F(TrimSources, FromTheKeyFrameBeforeASpanPastTheFirstMinute)
{
    SKIP_WITHOUT_FFMPEG();
    struct Keys {
        const char* name;
        int every;
        double keyBefore; // the key frame shown before the span's start
        bool timeCutter = false;
        bool copyTimestamp = false;
    };
    for (const Keys& keys : {Keys{"TenSecondsApart", 250, 60.0}, Keys{"OneAtTheStart", 100000, 0.0},
                             Keys{"TimeCutter", 250, 60.0, true}, Keys{"CopyTimestamp", 250, 60.0, false, true}}) {
        SCOPED_TRACE(keys.name);
        const QString source = m_dir.filePath(QLatin1String(keys.name) + QStringLiteral(".ts"));
        ASSERT_TRUE(runTool(ffmpegPath(),
                            {QStringLiteral("-v"),
                             QStringLiteral("error"),
                             QStringLiteral("-y"),
                             QStringLiteral("-f"),
                             QStringLiteral("lavfi"),
                             QStringLiteral("-i"),
                             QStringLiteral("testsrc2=size=160x120:rate=25:duration=72"),
                             QStringLiteral("-f"),
                             QStringLiteral("lavfi"),
                             QStringLiteral("-i"),
                             QStringLiteral("sine=duration=72:sample_rate=48000"),
                             QStringLiteral("-pix_fmt"),
                             QStringLiteral("yuv420p"),
                             QStringLiteral("-c:v"),
                             QStringLiteral("libx264"),
                             QStringLiteral("-preset"),
                             QStringLiteral("veryfast"),
                             QStringLiteral("-g"),
                             QString::number(keys.every),
                             QStringLiteral("-keyint_min"),
                             QString::number(keys.every),
                             QStringLiteral("-sc_threshold"),
                             QStringLiteral("0"),
                             QStringLiteral("-c:a"),
                             QStringLiteral("mp2"),
                             source},
                            nullptr, 120000)
                    == 0);
        const QStringList sourceFrames = frameHashes(source).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(sourceFrames.size(), 1800);
        const BatchItemPtr item = addLosslessFilterItem(source, m_dir.filePath(QLatin1String(keys.name)), 72.0, {});
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps");
        item->PlayTime = QStringLiteral("00:01:12.00");
        item->advanced()->EncodeOption_CopyTimestamp = keys.copyTimestamp;
        if (keys.timeCutter) {
            item->EncodeFilterObjects.push_back(filterRecord(QStringLiteral("Time Cutter"), [](FilterObject& f) {
                f.CutTimerStart = QStringLiteral("65");
                f.CutTimerEnd = QStringLiteral("5");
            }));
        } else {
            item->EncodeTrimming = true;
            item->EncodeTrimmingStart = QStringLiteral("00:01:05");
            item->EncodeTrimmingStop = QStringLiteral("00:01:07");
            item->EncodeTrimmingLength = QStringLiteral("00:00:02");
        }

        ASSERT_TRUE(keyFrameLookupWanted(*item));
        bool found = false;
        ASSERT_TRUE(lookUpKeyFrame(item, [&found] { found = true; }));
        EXPECT_FALSE(lookUpKeyFrame(item, {})) << "one lookup at a time for an item";
        ASSERT_TRUE(runEventsUntil([&found] { return found; }, 60000));
        EXPECT_FALSE(keyFrameLookupWanted(*item));
        const std::optional<std::optional<KeyFrameSeek>> key = knownKeyFrameBefore(*item, 65.0);
        ASSERT_TRUE(key && *key);
        EXPECT_NEAR((*key)->shownAt, keys.keyBefore, 0.05);
        EXPECT_LE((*key)->decodedAt, (*key)->shownAt);

        const QString output = encodeItem(item, 240000);
        ASSERT_FALSE(output.isEmpty());
        EXPECT_TRUE(item->plan.planned.decodedFromKeyFrame) << item->plan.encodeLine.toStdString();
        expectSpan(output, sourceFrames, qint64(65) * 25, 50, 2.0, item->plan.encodeLine);
    }
}

// A copy of the picture trimmed from between two key frames starts at the
// key frame before the span. AVI plays its sound from the picture's start,
// so the sound is cut from that key frame too: the file holds the source's
// pictures from the key frame at 10 s to the span's end at 14 s, each once,
// beside as much sound, and the plan and the row's note say so.
TEST_F(TrimSources, ACopyIntoAviStartsItsSoundAtTheKeyFrameItsPictureStartsAt)
{
    SKIP_WITHOUT_FFMPEG();
    for (const SourceKind& kind : kKinds) {
        const QString extension = QLatin1String(kind.extension);
        // A transport or program stream's span is decoded from its lead.
        if (extension == QLatin1String("ts") || extension == QLatin1String("mpg"))
            continue;
        SCOPED_TRACE(kind.name);
        const QString source = m_dir.filePath(QStringLiteral("copied.") + extension);
        ASSERT_TRUE(makeSource(source, kind));
        const QStringList sourceFrames = frameHashes(source).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(sourceFrames.size(), 600);
        const BatchItemPtr item = itemFor(source, QStringLiteral("copied ") + extension);
        item->EncodeContainer = QStringLiteral("AVI");
        item->EncodeFileExtension = QStringLiteral(".avi");
        item->video()->codec = QStringLiteral("PassThru");
        trim(*item, {"BetweenKeyFrames", 12.0, 2.0});

        ASSERT_TRUE(keyFrameLookupWanted(*item));
        bool found = false;
        ASSERT_TRUE(lookUpKeyFrame(item, [&found] { found = true; }));
        ASSERT_TRUE(runEventsUntil([&found] { return found; }, 60000));
        const std::optional<std::optional<KeyFrameSeek>> key = knownKeyFrameBefore(*item, 12.0);
        ASSERT_TRUE(key && *key);
        EXPECT_NEAR((*key)->shownAt, 10.0, 0.1);

        const QString output = encodeItem(item, 240000);
        ASSERT_FALSE(output.isEmpty());
        EXPECT_FALSE(item->plan.planned.copyFromKeyFrame) << item->plan.encodeLine.toStdString();
        EXPECT_TRUE(item->plan.mendNotes.contains(
            QStringLiteral("The copy starts at the key frame at 0:10, before the trim's start at 0:12")))
            << item->plan.mendNotes.join(QLatin1Char('\n')).toStdString();
        expectSpan(output, sourceFrames, 250, 100, 4.0, item->plan.encodeLine);
    }
}

// A lookup that reads no key frame (a file that is no media) is kept as
// found wanting: the line then takes its lead on a guess.
TEST_F(TrimSources, AFileWithoutKeyFramesTakesItsLeadOnAGuess)
{
    const QString source = m_dir.filePath(QStringLiteral("not media.ts"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const BatchItemPtr item = addLosslessFilterItem(source, m_dir.filePath(QStringLiteral("out")), 72.0, {});
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:01:05");
    item->EncodeTrimmingStop = QStringLiteral("00:01:07");
    item->EncodeTrimmingLength = QStringLiteral("00:00:02");
    bool found = false;
    ASSERT_TRUE(lookUpKeyFrame(item, [&found] { found = true; }));
    ASSERT_TRUE(runEventsUntil([&found] { return found; }, 60000));
    const std::optional<std::optional<KeyFrameSeek>> key = knownKeyFrameBefore(*item, 65.0);
    ASSERT_TRUE(key);
    EXPECT_FALSE(*key);
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    EXPECT_TRUE(item->plan.encodeLine.contains(QLatin1String("-ss 5 ")) && !item->plan.planned.decodedFromKeyFrame)
        << item->plan.encodeLine.toStdString();
}

// A Start while the row's own lookup of the key frame before the span still
// runs (the row asks for it to tell where the copy starts) waits for that
// lookup and goes on: the job is queued, its line starts the copy at the
// key frame found, and the row's lookup is answered too.
TEST_F(TrimSources, AStartWhileTheRowLooksForTheKeyFrameWaitsForItsAnswer)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("copied during the look.mkv"));
    ASSERT_TRUE(makeSource(source, kKinds[2]));
    const BatchItemPtr item = itemFor(source, QStringLiteral("started during the look"));
    item->EncodeContainer = QStringLiteral("AVI");
    item->EncodeFileExtension = QStringLiteral(".avi");
    item->video()->codec = QStringLiteral("PassThru");
    trim(*item, {"BetweenKeyFrames", 12.0, 2.0});
    bool rowAnswered = false;
    ASSERT_TRUE(lookUpKeyFrame(item, [&rowAnswered] { rowAnswered = true; }));
    ASSERT_TRUE(keyFrameLookupRunning(item));
    ASSERT_TRUE(startAndWait(item));
    EXPECT_TRUE(rowAnswered);
    static const QRegularExpression atKeyFrame(QStringLiteral(" -seek2any 1 -ss 10(\\.\\d+)? "));
    EXPECT_TRUE(atKeyFrame.match(item->plan.encodeLine).hasMatch()) << item->plan.encodeLine.toStdString();
    releaseOutputReservations(*item);
}

// How like the source's span an output's pictures are, one after the
// other from each one's first (the mean PSNR in dB; 0 when ffmpeg says
// nothing): pictures out of step with the span's score low.
double spanLikeness(const QString& output, const QString& source, double start, double length)
{
    QString log;
    runTool(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-i"), output, QStringLiteral("-i"), source,
             QStringLiteral("-filter_complex"),
             QStringLiteral("[0:v]setpts=PTS-STARTPTS[o];[1:v]trim=start=%1:duration=%2,setpts=PTS-STARTPTS[s];"
                            "[o][s]psnr")
                 .arg(start)
                 .arg(length),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            &log);
    static const QRegularExpression average(QStringLiteral("PSNR .* average:(inf|[0-9.]+)"));
    const QRegularExpressionMatch m = average.match(log);
    if (!m.hasMatch())
        return 0;
    return m.captured(1) == QLatin1String("inf") ? 1000.0 : m.captured(1).toDouble();
}

// Beside "Copy Timestamp" the kept timestamps start at the span's start on
// the source's time line: the trim still writes the span, as long as it
// is, encoded or copied into each container, its pictures the source's
// from the span's start.
TEST_F(TrimSources, CopyTimestampKeepsTheWholeSpan)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    // Key frames each second from 0 (a sound without priming keeps the
    // picture's start there), so that a copy starts at the span's start.
    const QString source = m_dir.filePath(QStringLiteral("kept times.mkv"));
    ASSERT_TRUE(runTool(ffmpegPath(),
                        {QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-y"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=160x120:rate=25:duration=8"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=duration=8:sample_rate=48000"),
                         QStringLiteral("-ac"),
                         QStringLiteral("2"),
                         QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"),
                         QStringLiteral("-c:v"),
                         QStringLiteral("libx264"),
                         QStringLiteral("-preset"),
                         QStringLiteral("ultrafast"),
                         QStringLiteral("-g"),
                         QStringLiteral("25"),
                         QStringLiteral("-c:a"),
                         QStringLiteral("flac"),
                         source},
                        nullptr, 120000)
                == 0);
    struct Row {
        const char* container;
        const char* extension;
        const char* codec; // nullptr: the preset's encoder
    };
    const Row rows[] = {
        {"MKV", ".mkv", "FFV1"},     {"MP4", ".mp4", nullptr},    {"TS", ".ts", nullptr},
        {"MKV", ".mkv", "PassThru"}, {"MP4", ".mp4", "PassThru"}, {"TS", ".ts", "PassThru"},
    };
    const Span spans[] = {{"TwoToFive", 2.0, 3.0}, {"ThreeForTwo", 3.0, 2.0}};
    int n = 0;
    for (const Row& row : rows) {
        for (const Span& span : spans) {
            const std::string name =
                std::string(row.container) + " " + (row.codec ? row.codec : "encoded") + " " + span.name;
            SCOPED_TRACE(name);
            const QString folder = m_dir.filePath(QStringLiteral("kept %1").arg(++n));
            QDir().mkpath(folder);
            BatchItemPtr item = addFilterItem(source, folder, 8.0, {});
            item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps");
            item->EncodeContainer = QLatin1String(row.container);
            item->EncodeFileExtension = QLatin1String(row.extension);
            if (row.codec)
                item->video()->codec = QLatin1String(row.codec);
            item->advanced()->EncodeOption_CopyTimestamp = true;
            trim(*item, span);
            // Through the starter, the scheduler, ffmpeg and the output's
            // check: the job is green.
            ASSERT_TRUE(startAndWait(item));
            batchScheduler().start(item);
            ASSERT_TRUE(runEventsUntil([&] { return !item->IsConverting && !item->Engine; }, patientMs(120000)));
            const std::string line = item->plan.encodeLine.toStdString();
            ASSERT_TRUE(item->IsConverted && !item->failure.isSet()) << item->failure.reason().toStdString() << "\n"
                                                                     << line;
            const QString output = item->outputFile->path();
            const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
            const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
            ASSERT_TRUE(picture && sound) << line;
            EXPECT_NEAR(double(picture->frames), span.length * 25, 1.0) << line;
            EXPECT_NEAR(picture->seconds, span.length, 0.1) << line;
            EXPECT_NEAR(sound->seconds, span.length, 0.1) << line;
            EXPECT_GT(spanLikeness(output, source, span.start, span.length), 30.0) << line;
        }
    }
}

// "Copy Timestamp" beside a trim writes the span from every kind of
// source into each container, encoded or copied, through the starter, the
// scheduler, ffmpeg and the output's check (green). The sources keep their
// key frames 10 s apart and the span lies between two (13 s to 15 s): an
// encode holds the span's pictures from its first, its sound as long; a
// copied picture starts at the key frame at 10 s in every container that
// keeps timestamps (an edit list's cut counts from 0, and the kept
// timestamps start past it), as the row says, and ends with the span. A
// container that keeps no timestamps (AVI) leaves the option out, says so,
// and writes what it writes without it.
TEST_F(TrimSources, CopyTimestampWritesTheSpanOfEverySourceKind)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    struct Row {
        const char* container;
        const char* extension;
        bool copied;
    };
    const Row rows[] = {
        {"MP4", ".mp4", false}, {"MKV", ".mkv", false}, {"MPEG TS", ".ts", false}, {"AVI", ".avi", false},
        {"MP4", ".mp4", true},  {"MKV", ".mkv", true},  {"MPEG TS", ".ts", true},  {"AVI", ".avi", true},
    };
    const Span span{"BetweenKeyFrames", 13.0, 2.0};
    // A DVD's VOB besides, named as a disc names it.
    std::vector<SourceKind> kinds(std::begin(kKinds), std::end(kKinds));
    kinds.push_back({"Vob", "vob", kKinds[3].codecArgs});
    for (const SourceKind& kind : kinds) {
        const QString extension = QLatin1String(kind.extension);
        const QString source = m_dir.filePath(QStringLiteral("kept times.") + extension);
        ASSERT_TRUE(makeSource(source, kind));
        const bool packets =
            extension == QLatin1String("ts") || extension == QLatin1String("mpg") || extension == QLatin1String("vob");
        for (const Row& row : rows) {
            const bool avi = QLatin1String(row.extension) == QLatin1String(".avi");
            // A copy into AVI of a stream decoded from its lead is held by
            // the tests of copies into AVI.
            if (avi && row.copied && packets)
                continue;
            const std::string name =
                std::string(kind.name) + " into " + row.container + (row.copied ? " copied" : " encoded");
            SCOPED_TRACE(name);
            const QString folder = m_dir.filePath(QString::fromStdString(name));
            QDir().mkpath(folder);
            BatchItemPtr item = addFilterItem(source, folder, 24.0, {});
            item->VideoStreams = QStringLiteral("Stream #0:0: Video: %1, yuv420p, 160x120, 25 fps")
                                     .arg(extension == QLatin1String("mpg") || extension == QLatin1String("vob")
                                              ? QStringLiteral("mpeg2video")
                                              : QStringLiteral("h264"));
            item->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac, 48000 Hz, mono, fltp\r\n");
            item->AudioChannels = QStringLiteral("mono");
            item->EncodeContainer = QLatin1String(row.container);
            item->EncodeFileExtension = QLatin1String(row.extension);
            if (row.copied)
                item->video()->codec = QStringLiteral("PassThru");
            item->advanced()->EncodeOption_CopyTimestamp = true;
            trim(*item, span);
            ASSERT_TRUE(startAndWait(item));
            batchScheduler().start(item);
            ASSERT_TRUE(runEventsUntil([&] { return !item->IsConverting && !item->Engine; }, patientMs(120000)));
            const std::string line = item->plan.encodeLine.toStdString();
            ASSERT_TRUE(item->IsConverted && !item->failure.isSet()) << item->failure.reason().toStdString() << "\n"
                                                                     << line;
            EXPECT_EQ(item->plan.encodeLine.contains(QLatin1String("-copyts")), !avi) << line;
            EXPECT_EQ(item->plan.mendNotes.contains(QStringLiteral(
                          "\"Copy timestamps\" is left out: AVI keeps no timestamps of its own (every stream "
                          "plays from the file's start), so the output starts at 0")),
                      avi)
                << item->plan.mendNotes.join(QLatin1Char('\n')).toStdString();
            // A copy starts at the key frame before the span; its encoded
            // sound at the span's start, except in AVI, which plays it from
            // the picture's start.
            const double first = row.copied ? 10.0 : span.start;
            const double pictureSeconds = span.start + span.length - first;
            const double soundSeconds = row.copied && avi ? pictureSeconds : span.length;
            if (row.copied) {
                EXPECT_TRUE(item->plan.mendNotes.join(QLatin1Char('\n')).contains(QLatin1String("key frame at 0:10")))
                    << item->plan.mendNotes.join(QLatin1Char('\n')).toStdString();
            }
            // The plan names the picture the file starts with, the one its
            // check held it to (a transport stream's pictures stand a little
            // after its start); an encode into AVI too, which keeps no
            // timestamps (a transport or program stream's span decoded from
            // ahead of it and set back at its time for the output's seek).
            const auto& streams = item->plan.planned.streams;
            const auto planned = std::find_if(streams.begin(), streams.end(), [](const PlannedStream& s) {
                return s.kind == PlannedStream::Kind::Picture;
            });
            ASSERT_NE(planned, streams.end()) << line;
            if (!avi || !row.copied) {
                EXPECT_TRUE(planned->endsNamed) << planned->endsUnnamedWhy.toStdString() << "\n" << line;
                // AVI stamps its pictures by their count: one either side.
                const double slack = avi || extension == QLatin1String("avi") ? 0.041 : 0.03;
                EXPECT_NEAR(planned->firstFromSource.value_or(-1.0), first, slack) << line;
                // An encode ends with the span's last picture.
                if (!row.copied) {
                    EXPECT_NEAR(planned->lastFromSource.value_or(-1.0), span.start + span.length - 0.04, slack) << line;
                }
            }
            const QString output = item->outputFile->path();
            const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
            const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
            ASSERT_TRUE(picture && sound) << line;
            EXPECT_NEAR(double(picture->frames), pictureSeconds * 25, 1.0) << line;
            EXPECT_NEAR(picture->seconds, pictureSeconds, 0.1) << line;
            EXPECT_NEAR(sound->seconds, soundSeconds, 0.1) << line;
            // AVI stamps its pictures by their count: a span into or out of
            // it may begin a picture either side of the source's.
            double likeness = spanLikeness(output, source, first, pictureSeconds);
            for (const double off : {-0.04, 0.04}) {
                if (avi || extension == QLatin1String("avi"))
                    likeness = std::max(likeness, spanLikeness(output, source, first + off, pictureSeconds));
            }
            EXPECT_GT(likeness, 30.0) << line;
        }
    }
}

// "Copy Timestamp" beside a trim and a new speed (half speed, picture and
// sound): from an indexed source and from a transport stream decoded from
// its lead, into MP4 and MPEG-TS, the span's pictures at that speed, as
// long as the span at its speed, the sound as long; green.
TEST_F(TrimSources, CopyTimestampBesideANewSpeedWritesTheSpan)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    struct Row {
        const char* name;
        bool slowed;     // Set PTS 2.0*PTS and Audio Tempo 50
        double pictures; // of the 2 s span
        double seconds;
    };
    const Row rows[] = {
        {"HalfSpeed", true, 50, 4.0},
    };
    struct Into {
        const char* container;
        const char* extension;
    };
    const Into containers[] = {{"MP4", ".mp4"}, {"MPEG TS", ".ts"}};
    const Span span{"BetweenKeyFrames", 13.0, 2.0};
    for (const SourceKind& kind : {kKinds[1], kKinds[0]}) {
        const QString source = m_dir.filePath(QStringLiteral("new speed.") + QLatin1String(kind.extension));
        ASSERT_TRUE(makeSource(source, kind));
        for (const Row& row : rows) {
            for (const Into& into : containers) {
                const std::string name = std::string(kind.name) + " " + row.name + " into " + into.container;
                SCOPED_TRACE(name);
                RecordArray<FilterObject> filters;
                if (row.slowed)
                    filters = {filterRecord(QStringLiteral("Set PTS"),
                                            [](FilterObject& f) { f.SetPTSValue = QStringLiteral("2.0*PTS"); }),
                               filterRecord(QStringLiteral("Audio Tempo"), [](FilterObject& f) { f.Atempo = 50; })};
                const QString folder = m_dir.filePath(QString::fromStdString(name));
                QDir().mkpath(folder);
                BatchItemPtr item = addFilterItem(source, folder, 24.0, filters);
                item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps");
                item->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac, 48000 Hz, mono, fltp\r\n");
                item->AudioChannels = QStringLiteral("mono");
                item->EncodeContainer = QLatin1String(into.container);
                item->EncodeFileExtension = QLatin1String(into.extension);
                item->advanced()->EncodeOption_CopyTimestamp = true;
                trim(*item, span);
                ASSERT_TRUE(startAndWait(item));
                batchScheduler().start(item);
                ASSERT_TRUE(runEventsUntil([&] { return !item->IsConverting && !item->Engine; }, patientMs(120000)));
                const std::string line = item->plan.encodeLine.toStdString();
                ASSERT_TRUE(item->IsConverted && !item->failure.isSet()) << item->failure.reason().toStdString() << "\n"
                                                                         << line;
                const QString output = item->outputFile->path();
                const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
                const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
                ASSERT_TRUE(picture && sound) << line;
                EXPECT_NEAR(double(picture->frames), row.pictures, 1.0) << line;
                EXPECT_NEAR(picture->seconds, row.seconds, 0.15) << line;
                EXPECT_NEAR(sound->seconds, row.seconds, 0.15) << line;
            }
        }
    }
}

// The MPEG-1 and MPEG-2 rows tick "Copy Timestamp" themselves, and write
// the source's rate: into MP4, Matroska and MOV a trim is as long as its
// span and starts with its first picture, the constant rate counted from
// it (not from 0, the first picture repeated up to the span's start), from
// an indexed source and from a transport stream decoded from its lead, to
// the span's end or the source's. Beside a rate typed in the video window
// too, whose encoder counts the kept times in ticks it takes: MPEG-1 and
// MPEG-2 in their rate's own only, MPEG-4 part 2 in at most 65535 a
// second (both refused the 90 kHz of the others).
TEST_F(TrimSources, TheMpegRowsWriteTheSpanBesideTheTimestampsTheyKeep)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    struct Row {
        const char* container;
        const char* extension;
        const char* codec;
        Span span;
        const char* typedRate = nullptr; // the video window's Frame Rate
    };
    const Span between{"BetweenKeyFrames", 13.0, 2.0};
    const Row rows[] = {
        {"MP4", ".mp4", "MPEG2VIDEO", between},
        {"MKV", ".mkv", "MPEG2VIDEO", between},
        {"MKV", ".mkv", "MPEG1VIDEO", {"ToTheEnd", 13.0, 0.0}},
        {"MOV", ".mov", "MPEG2VIDEO", between},
        {"MOV", ".mov", "MPEG1VIDEO", between},
        {"MP4", ".mp4", "MPEG2VIDEO", between, "25"},
        {"MKV", ".mkv", "MPEG1VIDEO", between, "25"},
        {"MP4", ".mp4", "MPEG4", between, "25"},
        {"MKV", ".mkv", "MPEG4", between, "25"},
    };
    for (const SourceKind& kind : {kKinds[1], kKinds[0]}) {
        const QString source = m_dir.filePath(QStringLiteral("mpeg rows.") + QLatin1String(kind.extension));
        ASSERT_TRUE(makeSource(source, kind));
        for (const Row& row : rows) {
            // A transport stream's pictures stand 21 ms after its start,
            // so a typed rate's first tick repeats the span's first
            // picture, which this likeness scores as a near miss; the
            // rate-ticks table holds those lines picture by picture.
            if (row.typedRate && QLatin1String(kind.extension) != QLatin1String("mp4"))
                continue;
            const std::string name = std::string(kind.name) + " into " + row.container + " " + row.codec
                + (row.typedRate ? std::string(" at ") + row.typedRate : std::string());
            SCOPED_TRACE(name);
            const QString folder = m_dir.filePath(QString::fromStdString(name));
            QDir().mkpath(folder);
            BatchItemPtr item = addFilterItem(source, folder, 24.0, {});
            item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps");
            item->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac, 48000 Hz, mono, fltp\r\n");
            item->AudioChannels = QStringLiteral("mono");
            item->EncodeContainer = QLatin1String(row.container);
            item->EncodeFileExtension = QLatin1String(row.extension);
            item->video()->codec = QLatin1String(row.codec);
            if (row.typedRate)
                item->video()->fps = QLatin1String(row.typedRate);
            // What the codec's rule ticks (MPEG-1, MPEG-2), or the user.
            item->advanced()->EncodeOption_CopyTimestamp = true;
            trim(*item, row.span);
            ASSERT_TRUE(startAndWait(item));
            batchScheduler().start(item);
            ASSERT_TRUE(runEventsUntil([&] { return !item->IsConverting && !item->Engine; }, patientMs(120000)));
            const std::string line = item->plan.encodeLine.toStdString();
            ASSERT_TRUE(item->IsConverted && !item->failure.isSet()) << item->failure.reason().toStdString() << "\n"
                                                                     << line;
            EXPECT_TRUE(item->plan.encodeLine.contains(QLatin1String("-copyts"))) << line;
            const double seconds = row.span.length > 0 ? row.span.length : 24.0 - row.span.start;
            const QString output = item->outputFile->path();
            const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
            const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
            ASSERT_TRUE(picture && sound) << line;
            EXPECT_NEAR(double(picture->frames), seconds * 25, 1.0) << line;
            EXPECT_NEAR(picture->seconds, seconds, 0.1) << line;
            EXPECT_NEAR(sound->seconds, seconds, 0.1) << line;
            // The rows' quantiser is coarse (28 dB of the span's own
            // pictures); a span a picture or more away scores below 20.
            EXPECT_GT(spanLikeness(output, source, row.span.start, seconds), 24.0) << line;
        }
    }
}

// A copy of a picture coded out of its order (HEVC with B-frames behind
// its one key frame in 10 s) trimmed from 0:06 to 0:08 takes in pictures
// shown after the span's end that are decoded before it. Its row says
// before Start how far past the span it runs and why, its line runs the
// copy on until every picture up to that last one is in, and the plan
// names that picture: the job is green, and the file holds the source's
// pictures from 6 s to the one named, each once, in their order; in an
// edit list's MP4 and in Matroska (which starts at the key frame).
TEST_F(TrimSources, ACopyCodedOutOfOrderEndsWhereItsRowSays)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = m_dir.filePath(QStringLiteral("one key frame.mp4"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-y"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("testsrc2=size=160x120:rate=25:duration=10"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("sine=duration=10:sample_rate=48000"),
                       QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"),
                       QStringLiteral("-c:v"),
                       QStringLiteral("libx265"),
                       QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"),
                       QStringLiteral("-x265-params"),
                       QStringLiteral("keyint=1000:min-keyint=1000:scenecut=0:bframes=3:log-level=error"),
                       QStringLiteral("-ac"),
                       QStringLiteral("2"),
                       QStringLiteral("-c:a"),
                       QStringLiteral("aac"),
                       source},
                      nullptr, 120000),
              0);
    const QStringList sourceFrames = frameHashes(source).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(sourceFrames.size(), 250);
    struct Row {
        const char* container;
        const char* extension;
        double first; // where the copy starts
    };
    for (const Row& row : {Row{"MP4", ".mp4", 6.0}, Row{"MKV", ".mkv", 0.0}}) {
        SCOPED_TRACE(row.container);
        const QString folder = m_dir.filePath(QLatin1String(row.container));
        QDir().mkpath(folder);
        BatchItemPtr item = addFilterItem(source, folder, 10.0, {});
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: hevc, yuv420p, 160x120, 25 fps");
        item->EncodeContainer = QLatin1String(row.container);
        item->EncodeFileExtension = QLatin1String(row.extension);
        item->video()->codec = QStringLiteral("PassThru");
        trim(*item, {"SixToEight", 6.0, 2.0});
        // The row's own lookup tells it before Start.
        bool found = false;
        ASSERT_TRUE(lookUpKeyFrame(item, [&found] { found = true; }));
        ASSERT_TRUE(runEventsUntil([&found] { return found; }, 60000));
        const std::optional<KeyFrameSeek> copy = knownCopyEnd(*item);
        ASSERT_TRUE(copy && copy->copyLastShown && copy->copyCutAt);
        const double last = *copy->copyLastShown;
        ASSERT_GT(last, 8.0);
        const QString note = QStringLiteral("The copy runs to 0:%1, past the trim's end at 0:08: its pictures are "
                                            "coded out of their order")
                                 .arg(last, 5, 'f', 2, QLatin1Char('0'));
        EXPECT_EQ(copiedTrimEndNote(*item), note);
        ASSERT_TRUE(startAndWait(item));
        batchScheduler().start(item);
        ASSERT_TRUE(runEventsUntil([&] { return !item->IsConverting && !item->Engine; }, patientMs(120000)));
        const std::string line = item->plan.encodeLine.toStdString();
        ASSERT_TRUE(item->IsConverted && !item->failure.isSet()) << item->failure.reason().toStdString() << "\n"
                                                                 << line;
        EXPECT_TRUE(item->plan.mendNotes.contains(note)) << item->plan.mendNotes.join(QLatin1Char('\n')).toStdString();
        const auto named = std::find_if(item->plan.planned.streams.begin(), item->plan.planned.streams.end(),
                                        [](const PlannedStream& s) { return s.kind == PlannedStream::Kind::Picture; });
        ASSERT_NE(named, item->plan.planned.streams.end());
        EXPECT_TRUE(named->endsNamed && named->lastFromSource && std::abs(*named->lastFromSource - last) < 0.001)
            << line;
        const QStringList frames = frameHashes(item->outputFile->path()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const qsizetype from = qsizetype(std::llround(row.first * 25));
        const qsizetype count = qsizetype(std::llround(last * 25)) + 1 - from;
        EXPECT_TRUE(frames == sourceFrames.mid(from, count))
            << frames.size() << " pictures of " << count << ": " << line;
        // The sound beside it is the span's.
        const std::optional<DecodedStream> sound = decodedStream(item->outputFile->path(), QStringLiteral("a:0"));
        ASSERT_TRUE(sound) << line;
        EXPECT_NEAR(sound->seconds, 2.0, 0.05) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrimSources, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<SourceKind>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
