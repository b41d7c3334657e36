// A frame rate of the row's own, typed or a row of the list: at each of
// its ticks the file shows the source's last picture at or before the
// tick, and lasts what its span does. A source whose every picture shows
// its own number (its time at 25 a second) and a sound is added as Add
// Files adds it, given a container's built-in preset, the rate, a trim and
// "Copy timestamps", and run as a job through the scheduler, the engine
// and the check; the file is decoded and each of its pictures named by its
// number.

#include "cmdline/copy_cells/copy_cells_fixture.h"
#include "cmdline/filter_fixture.h"
#include "support/decoded_length.h"
#include "support/numbered_frames.h"

#include "batch/time_helpers.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "presets/preset_loader.h"
#include "support/start_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace kestrova::test {
namespace {

// The source: 10 s of 160x176 pictures at 25 a second, numbered 0 to 249
// in nine bits, beside 10 s of sound.
constexpr int kSourceRate = 25;
constexpr int kSourceSeconds = 10;
constexpr int kNumberBits = 9;
// How long after its sound the late clip's picture starts.
constexpr double kLatePicture = 0.02;

// The clip as another kind of file holds it, its pictures and sound the
// same: a transport stream as a camera or a recorder writes it (its clock
// starting some 1.4 s on), a Matroska and an FLV of the same H.264 and
// AAC, an AVI of MPEG-4 part 2 pictures and AC-3 sound, and one of MJPEG
// pictures and PCM sound.
struct SourceKind {
    const char* name;
    const char* file; // the name Source::file takes
};

const SourceKind kSourceKinds[] = {
    {"TransportStream", "clock.ts"}, {"Matroska", "clock.mkv"},      {"Flash", "clock.flv"},
    {"Mpeg4Avi", "mpeg4.avi"},       {"MotionJpegAvi", "mjpeg.avi"}, {"Vob", "clock.vob"},
};

class Source {
public:
    static const Source& get()
    {
        static const Source source;
        return source;
    }
    // The clip ("clock"), or the same whose picture starts a 50th of a
    // second after its sound ("late"), as a camera's may: its pictures
    // fall between the ticks of a span from 0:03; or one of kSourceKinds
    // by its file's name. Empty where this ffmpeg made none.
    QString file(const char* name = "clock") const
    {
        const QString file = QString::fromLatin1(name).contains(QLatin1Char('.'))
            ? QLatin1String(name)
            : QLatin1String(name) + QStringLiteral(".mp4");
        return m_made.contains(file) ? m_dir.filePath(file) : QString();
    }
    // How long after the file's start (its first stream's, the sound's)
    // its first picture stands, as ffprobe reads them.
    double pictureLateness(const char* name) const
    {
        const QJsonObject description = probe(file(name));
        double pictureStart = 0;
        for (const QJsonValue stream : description.value(QLatin1String("streams")).toArray()) {
            if (stream[QLatin1String("codec_type")].toString() == QLatin1String("video")) {
                pictureStart = stream[QLatin1String("start_time")].toString().toDouble();
                break;
            }
        }
        return pictureStart - fileStart(name);
    }
    // Where the file's own clock starts (its first stream's), as ffprobe
    // reads it.
    double fileStart(const char* name) const
    {
        return probe(file(name)).value(QLatin1String("format"))[QLatin1String("start_time")].toString().toDouble();
    }

private:
    Source()
    {
        const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            return;
        const QStringList sound{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(kSourceSeconds)};
        const auto run = [&](const QStringList& args, const QString& made) {
            if (runTool(ffmpeg,
                        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args
                            + QStringList{m_dir.filePath(made)})
                == 0)
                m_made.insert(made);
        };
        const auto numbered = [&](const QString& name, const QStringList& codec) {
            const QString path = m_dir.filePath(name);
            return makeNumberedClip(path, {{kSourceRate, double(kSourceSeconds)}}, QStringLiteral("160x176"), codec,
                                    kNumberBits)
                ? path
                : QString();
        };
        const QString pictures = numbered(
            QStringLiteral("numbered.mkv"),
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
        if (pictures.isEmpty())
            return;
        const QStringList copied{QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"),
                                 QStringLiteral("aac")};
        run(QStringList{QStringLiteral("-i"), pictures} + sound + copied, QStringLiteral("clock.mp4"));
        run(QStringList{QStringLiteral("-itsoffset"), QString::number(kLatePicture), QStringLiteral("-i"), pictures}
                + sound + copied,
            QStringLiteral("late.mp4"));
        if (!m_made.contains(QStringLiteral("clock.mp4")))
            return;
        for (const QString& kind :
             {QStringLiteral("clock.ts"), QStringLiteral("clock.mkv"), QStringLiteral("clock.flv")})
            run({QStringLiteral("-i"), m_dir.filePath(QStringLiteral("clock.mp4")), QStringLiteral("-c"),
                 QStringLiteral("copy")},
                kind);
        // A DVD's VOB of MPEG-2 pictures and AC-3 sound, its clock from
        // some 0.5 s on.
        const QString mpeg2 = numbered(QStringLiteral("numbered mpeg2.mkv"),
                                       {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-q:v"),
                                        QStringLiteral("2"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
        if (!mpeg2.isEmpty())
            run(QStringList{QStringLiteral("-i"), mpeg2} + sound
                    + QStringList{QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"),
                                  QStringLiteral("ac3"), QStringLiteral("-f"), QStringLiteral("vob")},
                QStringLiteral("clock.vob"));
        // An AVI's pictures are written at their own times beside sound
        // without an encoder's delay: ffmpeg moves the second picture a
        // tick on beside MP3's or AAC's.
        const struct {
            const char* name;
            QStringList picture;
            const char* sound;
        } avis[] = {
            {"mpeg4.avi",
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2")},
             "ac3"},
            {"mjpeg.avi",
             {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("2"),
              QStringLiteral("-pix_fmt"), QStringLiteral("yuvj420p")},
             "pcm_s16le"},
        };
        for (const auto& avi : avis) {
            const QString picture = numbered(QLatin1String(avi.name) + QStringLiteral(".pictures.avi"), avi.picture);
            if (!picture.isEmpty())
                run(QStringList{QStringLiteral("-i"), picture} + sound
                        + QStringList{QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"),
                                      QLatin1String(avi.sound)},
                    QLatin1String(avi.name));
        }
    }

    QTemporaryDir m_dir;
    QSet<QString> m_made;
};

// A rate as the row names it, and as a fraction of whole numbers.
struct Rate {
    const char* name;
    const char* row; // the Frame Rate text, typed or the list's
    qint64 num;
    qint64 den;
    const char* statusNumber; // what the row shows of it
    const char* written;      // what the line's "-r" writes
};

const Rate kOneInTenSeconds{"OneInTenSeconds", "0.1", 1, 10, "0.1", "0.1"};
const Rate kHalfAPicture{"HalfAPicture", "0.5", 1, 2, "0.5", "0.5"};
const Rate kTwo{"Two", "2fps", 2, 1, "2", "2"};
const Rate kPal{"Pal", "25fps PAL", 25, 1, "25", "25"};
const Rate kOne{"One", "1", 1, 1, "1", "1"};
const Rate kFilm{"Film", "23.976fps NTSC", 24000, 1001, "23.976", "24000/1001"};

const Rate kRates[] = {
    kOneInTenSeconds,
    kHalfAPicture,
    kOne,
    kTwo,
    {"Five", "5", 5, 1, "5", "5"},
    {"Eight", "8", 8, 1, "8", "8"},
    kFilm,
    kPal,
    {"Fifty", "50", 50, 1, "50", "50"},
    {"HundredAndTwenty", "120", 120, 1, "120", "120"},
    {"TwoHundredAndForty", "240", 240, 1, "240", "240"},
};

// The span: the whole clip, or the trimming window's 0:03 to 0:09 or to
// 0:06.
struct Span {
    const char* name;
    int start;
    int seconds;
};

const Span kWhole{"Whole", 0, kSourceSeconds};
const Span kTrim{"Trim", 3, 6};
const Span kShortTrim{"ShortTrim", 3, 3};

// The container the rows write into, its built-in preset.
struct Written {
    const char* name;
    const char* preset;
};

const Written kMp4{"MP4", "MP4 Container [.mp4]"};
const Written kMkv{"MKV", "MATROSKA Container [.mkv]"};
const Written kTs{"TS", "MPEG TS Container [.ts]"};
const Written kMov{"MOV", "MOV Container [.mov]"};
const Written kAvi{"AVI", "AVI Container [.avi]"};
const Written kMpeg{"MPEG", "MPEG Container [.mpg]"};
const Written kVob{"VOB", "VOB Container [.vob]"};
const Written kWebm{"WEBM", "WEBM Container [.webm]"};
const Written kFlv{"FLV", "FLV Container [.flv]"};

struct Case {
    Rate rate;
    Span span;
    Written written = kMp4;
    bool copiesTimestamps = false;    // "Copy timestamps" of the advanced settings
    const char* source = "clock";     // the clip (Source::file)
    const char* sourceKind = nullptr; // the name of its kind, one of kSourceKinds
};

std::string caseName(const Case& c)
{
    std::string name = std::string(c.rate.name) + "_" + c.span.name;
    if (std::string(c.source) == "late")
        name += "_LatePicture";
    if (c.copiesTimestamps)
        name += std::string("_") + c.written.name + "_CopyTimestamp";
    if (c.sourceKind)
        name += std::string("_From") + c.sourceKind + "_" + c.written.name;
    return name;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << caseName(c);
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const Rate& rate : kRates) {
        for (const Span& span : {kWhole, kTrim})
            all.push_back({rate, span});
        // A picture that starts after the span's start: a tick longer than
        // its lateness shows it from the span's start.
        if (rate.num < 10 * rate.den)
            all.push_back({rate, kTrim, kMp4, false, "late"});
    }
    return all;
}

// A line that keeps the source's timestamps: the ticks are counted from
// the span's first kept time, not from 0.
std::vector<Case> keptTimeCases()
{
    std::vector<Case> all;
    for (const Written& written : {kMp4, kMkv, kTs})
        for (const Rate& rate : {kOneInTenSeconds, kHalfAPicture, kTwo, kPal})
            for (const Span& span : {kWhole, kTrim})
                all.push_back({rate, span, written, true});
    // The whole of a transport stream, its clock from 1.4 s on, and of a
    // DVD's VOB, from some 0.5 s on: the ticks fall on that clock, and the
    // plan names its ends; a trim counts them from the span's first kept
    // time, the VOB's sound as long as the span (its stamps unsettled for
    // a while after the seek lands).
    for (const Written& written : {kMp4, kMkv, kTs})
        for (const Rate& rate : {kOne, kTwo, kPal}) {
            all.push_back({rate, kWhole, written, true, "clock.ts", "TransportStream"});
            all.push_back({rate, kShortTrim, written, true, "clock.ts", "TransportStream"});
            all.push_back({rate, kWhole, written, true, "clock.vob", "Vob"});
            all.push_back({rate, kShortTrim, written, true, "clock.vob", "Vob"});
        }
    return all;
}

// The clip as each kind of file holds it, into an MP4 and a transport
// stream: a source's own clock (a transport stream's from 1.4 s on, an
// FLV's or a Matroska's picture a little after its sound, a VOB's from
// its sound's start, 5 ms before its picture) leaves the ticks where the
// file's start puts them, a trim's too.
std::vector<Case> sourceKindCases()
{
    std::vector<Case> all;
    for (const SourceKind& kind : kSourceKinds)
        for (const Written& written : {kMp4, kTs})
            for (const Rate& rate : {kOne, kTwo, kPal, kFilm})
                for (const Span& span : {kWhole, kShortTrim})
                    all.push_back({rate, span, written, false, kind.file, kind.name});
    return all;
}

// A DVD's VOB trimmed into the other containers, its times kept or not
// (AVI keeps none: its line writes them from 0); MPEG-2 has no rate of 2
// a second.
std::vector<Case> programStreamCases()
{
    std::vector<Case> all;
    for (const Written& written : {kMkv, kMov, kAvi, kMpeg, kVob, kWebm, kFlv})
        for (const Rate& rate : {kTwo, kPal, kFilm})
            for (const bool kept : {false, true})
                if (!(rate.num == kTwo.num && (written.preset == kMpeg.preset || written.preset == kVob.preset)))
                    all.push_back({rate, kShortTrim, written, kept, "clock.vob", "Vob"});
    return all;
}

class EveryPictureAtItsTick : public PresetItemTest, public ::testing::WithParamInterface<Case> {
protected:
    // The clip's item under the case's preset, with its rate, span and
    // timestamps.
    BatchItemPtr itemOf(const Case& c)
    {
        const QString source = Source::get().file(c.source);
        if (source.isEmpty())
            return nullptr;
        const BatchItemPtr clip = imported(source);
        if (!clip)
            return nullptr;
        const BatchItemPtr item = std::make_shared<BatchItem>(workingCopyOf(*clip));
        const QString folder = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        item->destinationPath = makeFile(folder);
        if (!LoadPreset(*item, QLatin1String(c.written.preset), 1))
            return nullptr;
        BatchItems.append(item);
        item->video()->fps = QLatin1String(c.rate.row);
        item->advanced()->EncodeOption_CopyTimestamp = c.copiesTimestamps;
        if (c.span.start > 0) {
            item->EncodeTrimming = true;
            item->EncodeTrimmingStart = SecondsToHMS(double(c.span.start));
            item->EncodeTrimmingStop = SecondsToHMS(double(c.span.start + c.span.seconds));
            item->EncodeTrimmingLength = SecondsToHMS(double(c.span.seconds));
        }
        return item;
    }
};

TEST_P(EveryPictureAtItsTick, ShowsTheSourcesPictureOfEachTick)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    const BatchItemPtr item = itemOf(c);
    ASSERT_TRUE(item) << "no item of the source";
    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return item->plan.built(); }, 60000));
    const QString line = item->plan.encodeLine;
    // The row and the line say the rate chosen.
    const QString& row = item->plan.status.video;
    EXPECT_TRUE(row.contains(QLatin1String("  ") + QLatin1String(c.rate.statusNumber) + "FPS")) << row.toStdString();
    EXPECT_EQ(optionValue(line, QStringLiteral("-r")), QLatin1String(c.rate.written)) << line.toStdString();
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 240000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << item->failure.reason().toStdString() << "\n"
                                   << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_DOUBLE_EQ(item->Encoding_Progress, 100.0) << line.toStdString();

    const QString output = item->outputFile->path();
    // The ticks that start within the span: k / rate for k from 0 while
    // k / rate < span, each showing the source's picture n / 25 (after
    // the file's start, by as much as the picture stands after it) at or
    // before start + k / rate, the span's first where none of the span's
    // is. The whole file lasts to its last picture's end.
    const double late = std::string(c.source) == "clock" ? 0.0 : Source::get().pictureLateness(c.source);
    const double spanSeconds = c.span.start > 0 ? double(c.span.seconds) : double(kSourceSeconds) + late;
    const qint64 ticks = qint64(std::ceil(spanSeconds * double(c.rate.num) / double(c.rate.den) - 1e-6));
    const auto pictureAt = [&](double seconds) { return qint64(std::floor((seconds - late) * kSourceRate + 1e-6)); };
    const qint64 first = qint64(std::ceil((c.span.start - late) * kSourceRate - 1e-6));
    const std::vector<ShownFrame> shown = shownFrames(output, kNumberBits);
    // Beside a transport stream's own timestamps the ticks fall on its
    // clock, at whole steps of the rate from its 0: the first at or after
    // its first picture, the last before its last picture ends, each
    // showing the picture at or before it.
    const bool ownClock = c.copiesTimestamps && c.span.start == 0 && c.sourceKind
        && (std::string(c.sourceKind) == "TransportStream" || std::string(c.sourceKind) == "Vob");
    qint64 ownTicks = 0;
    if (ownClock) {
        const double pictureStart = Source::get().fileStart(c.source) + late;
        std::vector<qint64> numbers;
        for (qint64 j = qint64(std::ceil(pictureStart * double(c.rate.num) / double(c.rate.den) - 1e-6));; ++j) {
            const double tick = double(j * c.rate.den) / double(c.rate.num);
            if (tick > pictureStart + double(kSourceSeconds) - 1e-6)
                break;
            numbers.push_back(qint64(std::floor((tick - pictureStart) * kSourceRate + 1e-6)));
        }
        ASSERT_EQ(shown.size(), numbers.size()) << line.toStdString();
        ownTicks = qint64(numbers.size());
        for (size_t k = 0; k < numbers.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(shown[k].number, numbers[k]) << line.toStdString();
            EXPECT_NEAR(shown[k].time - shown.front().time, double(qint64(k) * c.rate.den) / double(c.rate.num), 0.002)
                << line.toStdString();
        }
    } else {
        ASSERT_EQ(qint64(shown.size()), ticks) << line.toStdString();
    }
    for (qint64 k = 0; k < (ownClock ? 0 : ticks); ++k) {
        SCOPED_TRACE(k);
        const qint64 number =
            std::max(first, pictureAt(double(c.span.start) + double(k * c.rate.den) / double(c.rate.num)));
        const double tick = double(k * c.rate.den) / double(c.rate.num);
        EXPECT_EQ(shown[size_t(k)].number, number) << line.toStdString();
        EXPECT_NEAR(shown[size_t(k)].time, tick, 0.002) << line.toStdString();
    }
    // Where the check's plan names the ends it holds the file to, they are
    // the same: the source's pictures of the first and the last tick.
    const auto& streams = item->plan.planned.streams;
    const auto planned = std::find_if(streams.begin(), streams.end(),
                                      [](const PlannedStream& s) { return s.kind == PlannedStream::Kind::Picture; });
    ASSERT_NE(planned, streams.end()) << line.toStdString();
    // Which picture a tick shows hangs on where that clock starts, which
    // the import read.
    if (ownClock) {
        EXPECT_TRUE(planned->endsNamed) << planned->endsUnnamedWhy.toStdString() << "\n" << line.toStdString();
    }
    if (planned->endsNamed) {
        ASSERT_TRUE(planned->firstFromSource && planned->lastFromSource) << line.toStdString();
        const auto numberOf = [&](double seconds) { return qint64(std::llround((seconds - late) * kSourceRate)); };
        EXPECT_EQ(numberOf(*planned->firstFromSource), shown.front().number) << line.toStdString();
        EXPECT_EQ(numberOf(*planned->lastFromSource), shown.back().number) << line.toStdString();
    }
    // The file lasts the span, picture and sound: the picture to its last
    // tick's end. A lone picture lasts as far as its container tells: a
    // transport stream stores no length of it, an MP4 that keeps a span's
    // times from past 0 takes that start off it.
    const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
    const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
    ASSERT_TRUE(picture && sound) << line.toStdString();
    const double lastTickEnd = double((ownClock ? ownTicks : ticks) * c.rate.den) / double(c.rate.num);
    if (c.copiesTimestamps && ticks == 1) {
        if (c.written.preset != kTs.preset) {
            EXPECT_GE(picture->seconds, double(c.span.seconds) - 0.01) << line.toStdString();
            EXPECT_LE(picture->seconds, lastTickEnd + 0.01) << line.toStdString();
        }
    } else {
        EXPECT_NEAR(picture->seconds, lastTickEnd, 0.01) << line.toStdString();
    }
    EXPECT_NEAR(sound->seconds, double(c.span.seconds), 0.05) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rates, EveryPictureAtItsTick, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });
INSTANTIATE_TEST_SUITE_P(KeptTimes, EveryPictureAtItsTick, ::testing::ValuesIn(keptTimeCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });
INSTANTIATE_TEST_SUITE_P(SourceKinds, EveryPictureAtItsTick, ::testing::ValuesIn(sourceKindCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });
INSTANTIATE_TEST_SUITE_P(ProgramStreams, EveryPictureAtItsTick, ::testing::ValuesIn(programStreamCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });

// An item read back from a batch file has its facts made from its
// listing, which tells no start of the file's clock: beside a transport
// stream's kept timestamps, a typed rate's ticks are not named, and the
// plan says why (the import's item names them: EveryPictureAtItsTick).
class OwnClockOfAnItemReadBack : public PresetItemTest {};

TEST_F(OwnClockOfAnItemReadBack, LeavesTheTicksPicturesUnnamed)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = Source::get().file("clock.ts");
    ASSERT_FALSE(source.isEmpty()) << "no source";
    const BatchItemPtr clip = imported(source);
    ASSERT_TRUE(clip && clip->source && clip->source->clockStart);
    EXPECT_NEAR(*clip->source->clockStart, Source::get().fileStart("clock.ts"), 1e-6);
    const BatchItemPtr item = std::make_shared<BatchItem>(workingCopyOf(*clip));
    item->source.reset();
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    item->destinationPath = makeFile(folder);
    ASSERT_TRUE(LoadPreset(*item, QLatin1String(kMp4.preset), 1));
    BatchItems.append(item);
    item->video()->fps = QLatin1String(kTwo.row);
    item->advanced()->EncodeOption_CopyTimestamp = true;
    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return item->plan.built(); }, 60000));
    const auto& streams = item->plan.planned.streams;
    const auto planned = std::find_if(streams.begin(), streams.end(),
                                      [](const PlannedStream& s) { return s.kind == PlannedStream::Kind::Picture; });
    ASSERT_NE(planned, streams.end()) << item->plan.encodeLine.toStdString();
    EXPECT_FALSE(planned->endsNamed) << item->plan.encodeLine.toStdString();
    EXPECT_EQ(planned->endsUnnamedWhy,
              QStringLiteral("its rate ticks on the source's own clock, whose start is not known before the run"));
}

// A container's built-in preset, and the filters of a path the pictures
// take to the rate step: as they come, at twice the speed, each field made
// a frame.
struct Container {
    const char* name;
    const char* preset;
};

const Container kContainers[] = {
    {"MKV", "MATROSKA Container [.mkv]"}, {"WEBM", "WEBM Container [.webm]"}, {"AVI", "AVI Container [.avi]"},
    {"MOV", "MOV Container [.mov]"},      {"TS", "MPEG TS Container [.ts]"},  {"FLV", "FLV Container [.flv]"},
    {"OGG", "OGG Container [.ogg]"},      {"ASF", "ASF Container [.asf]"},    {"PS", "MPEG PS Container [.ps]"},
};

struct FilterPath {
    const char* name;
    std::function<RecordArray<FilterObject>()> filters;
    // What a second of the source lasts in the file: scaleNum / scaleDen.
    qint64 scaleNum = 1;
    qint64 scaleDen = 1;
};

const FilterPath kFilterPaths[] = {
    {"AsTheyCome", [] { return RecordArray<FilterObject>{}; }},
    {"TwiceTheSpeed",
     [] {
         return RecordArray<FilterObject>{
             filterRecord(QStringLiteral("Set PTS"),
                          [](FilterObject& f) { f.SetPTSValue = QStringLiteral("0.5*PTS"); }),
             filterRecord(QStringLiteral("Audio Tempo"), [](FilterObject& f) { f.Atempo = 200; })};
     },
     1, 2},
    {"FieldFrames",
     [] {
         return RecordArray<FilterObject>{
             filterRecord(QStringLiteral("Yadif"), [](FilterObject& f) { f.YadifMode = 1; })};
     }},
};

struct PathCase {
    Container container;
    FilterPath path;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.container.name << " " << c.path.name;
}

std::vector<PathCase> pathCases()
{
    std::vector<PathCase> all;
    for (const Container& container : kContainers)
        for (const FilterPath& path : kFilterPaths)
            all.push_back({container, path});
    return all;
}

// The rate a line's "-r" writes, as a fraction: "2" gives 2/1, "24000/1001"
// gives 24000/1001; 0/1 for none.
std::pair<qint64, qint64> writtenRate(const QString& line)
{
    const QString rate = optionValue(line, QStringLiteral("-r"));
    const qsizetype slash = rate.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {rate.toLongLong(), 1};
    return {rate.left(slash).toLongLong(), std::max<qint64>(1, rate.mid(slash + 1).toLongLong())};
}

class EveryContainersPictureAtItsTick : public PresetItemTest, public ::testing::WithParamInterface<PathCase> {};

// "2fps" with the trimming window's 0:03 to 0:09 into each container, the
// pictures as they come, sped up or made of each field: the file holds a
// picture at each tick of the rate its line writes (the encoder's nearest
// where it takes only some), the source's of that tick at the new speed.
TEST_P(EveryContainersPictureAtItsTick, ShowsTheSourcesPictureOfEachTick)
{
    SKIP_WITHOUT_FFMPEG();
    const PathCase& c = GetParam();
    const QString source = Source::get().file();
    ASSERT_FALSE(source.isEmpty()) << "no source";
    const BatchItemPtr clip = imported(source);
    ASSERT_TRUE(clip);
    const BatchItemPtr item = std::make_shared<BatchItem>(workingCopyOf(*clip));
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    item->destinationPath = makeFile(folder);
    ASSERT_TRUE(LoadPreset(*item, QLatin1String(c.container.preset), 1));
    BatchItems.append(item);
    item->video()->fps = QStringLiteral("2fps");
    item->EncodeFilterObjects = c.path.filters();
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:03");
    item->EncodeTrimmingStop = QStringLiteral("00:00:09");
    item->EncodeTrimmingLength = QStringLiteral("00:00:06");
    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return item->plan.built(); }, 60000));
    const QString line = item->plan.encodeLine;
    const auto [num, den] = writtenRate(line);
    ASSERT_GT(num, 0) << line.toStdString();
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 240000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << item->failure.reason().toStdString() << "\n"
                                   << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();

    // The span of 6 s lasts 6 * scale in the file: a tick k / rate shows
    // the source's picture at or before 3 + k / rate / scale.
    const qint64 sn = c.path.scaleNum;
    const qint64 sd = c.path.scaleDen;
    const qint64 ticks = (6 * sn * num + sd * den - 1) / (sd * den);
    const std::vector<ShownFrame> shown = shownFrames(item->outputFile->path(), kNumberBits);
    ASSERT_EQ(qint64(shown.size()), ticks) << line.toStdString();
    for (qint64 k = 0; k < ticks; ++k) {
        SCOPED_TRACE(k);
        const qint64 number = 3 * kSourceRate + k * den * sd * kSourceRate / (num * sn);
        EXPECT_EQ(shown[size_t(k)].number, number) << line.toStdString();
        EXPECT_NEAR(shown[size_t(k)].time, double(k * den) / double(num), 0.002) << line.toStdString();
    }
    if (const std::optional<DecodedStream> sound = decodedStream(item->outputFile->path(), QStringLiteral("a:0"))) {
        EXPECT_NEAR(sound->seconds, 6.0 * double(sn) / double(sd), 0.1) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, EveryContainersPictureAtItsTick, ::testing::ValuesIn(pathCases()),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.container.name) + "_" + info.param.path.name;
                         });

// A screen recording's Matroska whose rate steps from 24 to 30 a second
// (2 s, then 0.6 s), numbered, its blocks storing no length: at 60 a
// second, above both, every picture of it is shown from its time on, the
// last one too, as a Matroska gives no length even of its last picture.
class VariableRatePictureAtItsTick : public PresetItemTest {};

TEST_F(VariableRatePictureAtItsTick, ShowsEachPictureFromItsTimeOnToTheLast)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("24 then 30.mkv"));
    ASSERT_TRUE(makeNumberedClip(source, {{24, 2.0}, {30, 0.6}}, QStringLiteral("160x144")));
    // The pictures' times as the file stores them, in milliseconds: 48 at
    // 24 a second, 18 at 30.
    std::vector<double> times;
    for (int n = 0; n < 48; ++n)
        times.push_back(std::round(n * 1000.0 / 24.0) / 1000.0);
    for (int n = 0; n < 18; ++n)
        times.push_back(2.0 + std::round(n * 1000.0 / 30.0) / 1000.0);
    const BatchItemPtr clip = imported(source);
    ASSERT_TRUE(clip);
    const BatchItemPtr item = std::make_shared<BatchItem>(workingCopyOf(*clip));
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    item->destinationPath = makeFile(folder);
    ASSERT_TRUE(LoadPreset(*item, QStringLiteral("MP4 Container [.mp4]"), 1));
    BatchItems.append(item);
    item->video()->fps = QStringLiteral("60");
    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
    const QString line = item->plan.encodeLine;
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 240000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << item->failure.reason().toStdString() << "\n" << line.toStdString();

    const std::vector<ShownFrame> shown = shownFrames(item->outputFile->path());
    // The ticks up to the last picture's end, a 30th or a 24th of a second
    // after it, as the source's rate is told.
    ASSERT_GE(shown.size(), 156u) << line.toStdString();
    ASSERT_LE(shown.size(), 157u) << line.toStdString();
    for (size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(k);
        const double tick = double(k) / 60.0;
        const auto after = std::upper_bound(times.begin(), times.end(), tick + 1e-6);
        EXPECT_EQ(shown[k].number, int(std::distance(times.begin(), after)) - 1) << line.toStdString();
    }
    EXPECT_EQ(shown.back().number, 65) << line.toStdString();
}

} // namespace
} // namespace kestrova::test
