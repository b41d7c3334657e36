// Sources whose packets tell another story than their headers, as users
// bring them: each added with Add Files, given a built-in preset and the
// user's choices, started with Start All, once with "Send Source File to
// the Trash" on and once with it off. A right output is green both ways
// (and its source trashed where asked); each output is decoded by ffprobe
// and held to what its item asks for, not to the line that ran.

#include "batch_list_fixture.h"

#include "records/filter_record.h"
#include "records/video_record.h"
#include "support/decoded_length.h"
#include "support/joined_and_disc_sources.h"
#include "support/recorded_media.h"
#include "support/recorded_truths.h"
#include "support/user_sources.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/presets/preset_apply.h"

#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <functional>
#include <optional>

namespace kestrova::test {
namespace {

// What an output is to hold, decoded: its picture's pictures and span, its
// sound's length, and where its sound starts beside its picture.
struct Decoded {
    std::optional<DecodedStream> picture;
    std::optional<DecodedStream> sound;
    std::optional<double> pictureStart;
    std::optional<double> soundStart;
};

// The earliest time of the stream `selector` of `path`, its frames decoded.
std::optional<double> firstFrameTime(const QString& path, const QString& selector)
{
    QString text;
    if (runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), selector,
                 QStringLiteral("-read_intervals"), QStringLiteral("%+#8"), QStringLiteral("-show_entries"),
                 QStringLiteral("frame=best_effort_timestamp_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                 path},
                &text)
        != 0)
        return std::nullopt;
    std::optional<double> first;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool number = false;
        // A frame with side data ends its line with a field of its own.
        const double at = line.section(QLatin1Char(','), 0, 0).trimmed().toDouble(&number);
        if (number && (!first || at < *first))
            first = at;
    }
    return first;
}

Decoded decodeOutput(const QString& path)
{
    return {decodedStream(path, QStringLiteral("v:0")), decodedStream(path, QStringLiteral("a:0")),
            firstFrameTime(path, QStringLiteral("v:0")), firstFrameTime(path, QStringLiteral("a:0"))};
}

// The mean luma (0 to 255) of the first picture `path` shows.
std::optional<int> firstPictureLuma(const QString& path)
{
    QProcess run;
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(findTool(QStringLiteral("ffmpeg")),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-frames:v"),
               QStringLiteral("1"), QStringLiteral("-vf"), QStringLiteral("scale=1:1:flags=area,format=gray"),
               QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    if (!waitForStart(run) || !waitForEnd(run))
        return std::nullopt;
    const QByteArray pixel = run.readAllStandardOutput();
    return pixel.size() == 1 ? std::optional<int>(quint8(pixel[0])) : std::nullopt;
}

struct TruthCase {
    QString name; // the source's file name
    std::function<bool(const QString& path)> make;
    const char* preset;
    std::function<void(BatchItem&)> choose; // the user's choices beside the preset
    // What the output holds, decoded: empty where it is what the item asks
    // for, else what it lacks.
    std::function<QString(const QString& output)> wrongIn;
};

// "pictures 201, not 206 to 240; " where `got` lies outside; NaN: none.
QString within(const char* what, double got, double from, double to)
{
    if (std::isnan(got))
        return QStringLiteral("no %1; ").arg(QLatin1String(what));
    if (got < from || got > to)
        return QStringLiteral("%1 %2, not %3 to %4; ").arg(QLatin1String(what)).arg(got).arg(from).arg(to);
    return {};
}

double framesOf(const std::optional<DecodedStream>& s)
{
    return s ? double(s->frames) : NAN;
}
double stampedOf(const std::optional<DecodedStream>& s)
{
    return s ? s->stamped : NAN;
}
double secondsOf(const std::optional<DecodedStream>& s)
{
    return s ? s->seconds : NAN;
}

void trim(BatchItem& item, const char* start, const char* stop, const char* length)
{
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart = QLatin1String(start);
    item.EncodeTrimmingStop = QLatin1String(stop);
    item.EncodeTrimmingLength = QLatin1String(length);
}

// Frame Rate Motion Interpolation to 30 fps, each new picture a repeat,
// added as the filter menu adds it.
void interpolatedTo30(BatchItem& item)
{
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Frame Rate Motion Interpolation")));
    item.EncodeFilterObjects.back()->minterpolateFPS = QStringLiteral("30");
    item.EncodeFilterObjects.back()->minterpolatemimode = 0;
}

// Set Audio PTS at "2.0*PTS  [Slow down x2]", added as the filter menu
// adds it: the sound's times doubled, its samples kept.
void soundTimesDoubled(BatchItem& item)
{
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Set Audio PTS")));
    item.EncodeFilterObjects.back()->aSetPTSValue = QStringLiteral("2.0*PTS  [Slow down x2]");
}

// The 4 s clip's every picture, its 4 s of sound stamped over 8 s.
QString soundTimesDoubledIn(const QString& out)
{
    const Decoded d = decodeOutput(out);
    return within("pictures", framesOf(d.picture), 99, 101) + within("sound", secondsOf(d.sound), 3.9, 4.1)
        + within("sound's times", stampedOf(d.sound), 7.8, 8.2);
}

// A recorder's whole clip: its white first picture first, `pictures` of
// them in all (one either way), and `seconds` of sound beside.
std::function<QString(const QString&)> wholeFromItsWhiteFirstPicture(int pictures, double seconds)
{
    return [pictures, seconds](const QString& out) {
        const Decoded d = decodeOutput(out);
        const std::optional<int> luma = firstPictureLuma(out);
        return within("pictures", framesOf(d.picture), pictures - 1, pictures + 1)
            + within("first picture's luma", luma ? double(*luma) : NAN, 200, 255)
            + within("sound", secondsOf(d.sound), seconds - 0.1, seconds + 0.1);
    };
}

class SourceTruthTest : public TrashOnFixture {
protected:
    void SetUp() override
    {
        TrashOnFixture::SetUp();
        prefs().PrefMaxBatchThreads = 3;
        ASSERT_TRUE(sources.isValid());
    }

    // Adds `files` as Add Files does, and gives each row the preset
    // `presetOf` names and the settings `choose` makes on it.
    void addWithPresets(const QStringList& files, const std::function<const char*(int row)>& presetOf,
                        const std::function<void(int row, BatchItem&)>& choose)
    {
        showList();
        fakeDialogs.chosenFiles = files;
        clickLeftPane(20); // Add Files
        fakeDialogs.chosenFiles.clear();
        ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 120000));
        ASSERT_EQ(BatchItems.count(), files.size());
        for (int row = 0; row < files.size(); ++row) {
            batchListView().SelectedBatchIndex = row;
            PresetApplySteps steps;
            applyPresetChoice({QLatin1String(presetOf(row)), QString()}, {}, steps);
            choose(row, *BatchItems.at(row));
        }
    }

    // Makes every case's source, adds them all, gives each its preset and
    // choices, starts all with the trash `trashed`, and holds each row and
    // output to what its item asks for.
    void expectWholeFiles(const std::vector<TruthCase>& cases, bool trashed)
    {
        SCOPED_TRACE(trashed ? "with the trash on" : "with the trash off");
        prefs().PrefSendtoTrash = trashed;
        QStringList files;
        for (const TruthCase& c : cases) {
            const QString path = sources.filePath((trashed ? QStringLiteral("on ") : QStringLiteral("off ")) + c.name);
            ASSERT_TRUE(c.make(path)) << "could not make " << c.name.toStdString();
            files << path;
        }
        ASSERT_NO_FATAL_FAILURE(addWithPresets(
            files, [&](int row) { return cases[size_t(row)].preset; },
            [&](int row, BatchItem& item) {
                if (cases[size_t(row)].choose)
                    cases[size_t(row)].choose(item);
            }));
        const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
        clickLeftPane(120); // Start All
        ASSERT_TRUE(runEventsUntil([&] { return jobsEnded(items); }, 300000)) << "the jobs did not end";
        for (size_t i = 0; i < cases.size(); ++i) {
            const TruthCase& c = cases[i];
            const BatchItemPtr& item = items[i];
            SCOPED_TRACE(c.name.toStdString() + " to " + c.preset);
            ASSERT_TRUE(item->outputFile);
            const QString output = item->outputFile->path();
            EXPECT_TRUE(item->IsConverted) << item->failure.reason().toStdString() << "\n"
                                           << item->plan.encodeLine.toStdString() << "\n"
                                           << item->EncodeTerminalOutput.right(1500).toStdString();
            EXPECT_EQ(trash.moved().contains(files[qsizetype(i)]), trashed);
            ASSERT_TRUE(QFileInfo::exists(output));
            EXPECT_EQ(c.wrongIn(output), QString()) << "the output is not what the item asks for\n"
                                                    << item->plan.encodeLine.toStdString();
        }
        BatchItems.clear();
    }

    QTemporaryDir sources;
};

// Sources whose pictures' and sounds' times come from their packets, not
// from a nominal rate or a header: each output that holds all of it is
// green, whatever the Trash setting.
TEST_F(SourceTruthTest, EverySourceIsJudgedByWhatItsPacketsHold)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<TruthCase> cases{
        // 206 of 240 pictures from 0 to 7.97 s, and 8 s of sound.
        {QStringLiteral("browser recording.webm"),
         [](const QString& p) { return makeBrowserRecording(p, 8.0); },
         "MP4 Container [.mp4]",
         {},
         [](const QString& out) {
             const Decoded d = decodeOutput(out);
             return within("pictures", framesOf(d.picture), browserPictures(8.0), 8.0 * kBrowserRate)
                 + within("picture's span", stampedOf(d.picture), 7.85, 8.1)
                 + within("sound", secondsOf(d.sound), 7.9, 8.1);
         }},
        // Its 2nd to 5th seconds: the pictures the recording holds there
        // (77 of the 90 at its rate).
        {QStringLiteral("browser recording trimmed.webm"),
         [](const QString& p) { return makeBrowserRecording(p, 8.0); }, "MP4 Container [.mp4]",
         [](BatchItem& item) { trim(item, "00:00:02", "00:00:05", "00:00:03"); },
         [](const QString& out) {
             const Decoded d = decodeOutput(out);
             return within("pictures", framesOf(d.picture), 75, 79) + within("sound", secondsOf(d.sound), 2.9, 3.1);
         }},
        // Its white first picture first, all 150 of them, the sound beside.
        {QStringLiteral("dvd recorder.vob"),
         [](const QString& p) { return makeRecorderVob(p, 6.0); },
         "MATROSKA Container [.mkv]",
         {},
         wholeFromItsWhiteFirstPicture(150, 6.0)},
        // The same as a PAL disc's: its white first picture first, whichever
        // key frame a seek to the source's start lands on.
        {QStringLiteral("dvd recorder pal.vob"),
         [](const QString& p) { return makeDvdRecorderVob(p, 3.0); },
         "MATROSKA Container [.mkv]",
         {},
         wholeFromItsWhiteFirstPicture(75, 3.0)},
        // Two recordings joined as bytes, the clock 100 s on at the join,
        // the second of another size: both, 250 pictures.
        {QStringLiteral("two recordings.ts"),
         [](const QString& p) { return makeJoinedTs(p, 5.0, 100.0); },
         "MATROSKA Container [.mkv]",
         {},
         [](const QString& out) { return within("pictures", framesOf(decodeOutput(out).picture), 248, 251); }},
        {QStringLiteral("two sizes.ts"),
         [](const QString& p) { return makeJoinedResizedTs(p, 5.0, 100.0); },
         "MATROSKA Container [.mkv]",
         {},
         [](const QString& out) { return within("pictures", framesOf(decodeOutput(out).picture), 248, 251); }},
        // Three seconds at 5 fps: 15 pictures.
        {QStringLiteral("five fps trimmed.mp4"), [](const QString& p) { return makeRecorderClip(p, 8.0); },
         "MATROSKA Container [.mkv]",
         [](BatchItem& item) {
             item.video()->fps = QStringLiteral("5");
             trim(item, "00:00:03", "00:00:06", "00:00:03");
         },
         [](const QString& out) {
             const Decoded d = decodeOutput(out);
             return within("pictures", framesOf(d.picture), 14, 16) + within("sound", secondsOf(d.sound), 2.9, 3.1);
         }},
        {QStringLiteral("five fps trimmed to mp4.mp4"), [](const QString& p) { return makeRecorderClip(p, 8.0); },
         "MP4 Container [.mp4]",
         [](BatchItem& item) {
             item.video()->fps = QStringLiteral("5");
             trim(item, "00:00:03", "00:00:06", "00:00:03");
         },
         [](const QString& out) {
             const Decoded d = decodeOutput(out);
             return within("pictures", framesOf(d.picture), 14, 16) + within("sound", secondsOf(d.sound), 2.9, 3.1);
         }},
        // The sound half a second ahead of the picture, as in the source.
        {QStringLiteral("sound first.mkv"),
         [](const QString& p) { return makeNegativeSoundMkv(p, 6.0, 0.52); },
         "MP4 Container [.mp4]",
         {},
         [](const QString& out) {
             const Decoded d = decodeOutput(out);
             const double lead = d.pictureStart && d.soundStart ? *d.pictureStart - *d.soundStart : NAN;
             return within("pictures", framesOf(d.picture), 149, 151) + within("sound's lead", lead, 0.42, 0.62);
         }},
        // Both links of the chain: 20 s.
        {QStringLiteral("radio dump.ogg"),
         [](const QString& p) { return makeChainedOgg(p, 10.0); },
         "AAC [.m4a]",
         {},
         [](const QString& out) { return within("sound", secondsOf(decodeOutput(out).sound), 19.8, 20.2); }},
        // The camera's every picture.
        {QStringLiteral("camera.mp4"),
         makeSteppingClockMp4,
         "MP4 Container [.mp4]",
         {},
         [](const QString& out) {
             return within("pictures", framesOf(decodeOutput(out).picture), kSteppingClockPictures - 2,
                           kSteppingClockPictures);
         }},
        {QStringLiteral("camera to webm.mp4"),
         makeSteppingClockMp4,
         "WEBM Container [.webm]",
         {},
         [](const QString& out) {
             return within("pictures", framesOf(decodeOutput(out).picture), kSteppingClockPictures - 2,
                           kSteppingClockPictures);
         }},
        // Motion Interpolation to 30 fps of a picture of 4 s whose sound
        // runs 0.5 s on: 120 pictures, its container's length (the
        // sound's end) no measure of them.
        {QStringLiteral("recorder.flv"), [](const QString& p) { return makeShortSoundClip(p, 4.0, 4.5); },
         "MP4 Container [.mp4]", interpolatedTo30,
         [](const QString& out) { return within("pictures", framesOf(decodeOutput(out).picture), 117, 121); }},
        {QStringLiteral("recorder.webm"), [](const QString& p) { return makeLongerSoundWebm(p, 4.0, 4.5); },
         "MP4 Container [.mp4]", interpolatedTo30,
         [](const QString& out) { return within("pictures", framesOf(decodeOutput(out).picture), 117, 121); }},
        {QStringLiteral("sound times doubled.mp4"), [](const QString& p) { return makeRecorderClip(p, 4.0); },
         "MP4 Container [.mp4]", soundTimesDoubled, soundTimesDoubledIn},
        {QStringLiteral("sound times doubled to mkv.mp4"), [](const QString& p) { return makeRecorderClip(p, 4.0); },
         "MATROSKA Container [.mkv]", soundTimesDoubled, soundTimesDoubledIn},
        // A copy from the key frame at 0 s, shown from 6 s to 8 s beside
        // the same two seconds of sound.
        {QStringLiteral("long gop.mp4"), [](const QString& p) { return makeLongGopHevc(p, 12.0); },
         "MP4 Container [.mp4]",
         [](BatchItem& item) {
             item.video()->codec = QStringLiteral("PassThru");
             trim(item, "00:00:06", "00:00:08", "00:00:02");
         },
         [](const QString& out) { return within("sound", secondsOf(decodeOutput(out).sound), 1.9, 2.1); }},
    };
    expectWholeFiles(cases, true);
    expectWholeFiles(cases, false);
}

// The latest time of a decoded frame of the stream `selector` of `path`.
std::optional<double> lastFrameTime(const QString& path, const QString& selector)
{
    QString text;
    if (runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), selector,
                 QStringLiteral("-show_entries"), QStringLiteral("frame=best_effort_timestamp_time"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                &text)
        != 0)
        return std::nullopt;
    std::optional<double> last;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool number = false;
        // A frame with side data ends its line with a field of its own.
        const double at = line.section(QLatin1Char(','), 0, 0).trimmed().toDouble(&number);
        if (number && (!last || at > *last))
            last = at;
    }
    return last;
}

// `seconds` of sound, whatever the output's container.
std::function<QString(const QString&)> soundOf(double seconds)
{
    return [seconds](const QString& out) {
        return within("sound", secondsOf(decodeOutput(out).sound), seconds - 0.2, seconds + 0.2);
    };
}

// Between `from` and `to` pictures, the first of them the source's at
// `first` s of its span's start and the last `last` s after it.
std::function<QString(const QString&)> picturesOfSpan(int from, int to, double last)
{
    return [from, to, last](const QString& out) {
        const Decoded d = decodeOutput(out);
        const std::optional<double> end = lastFrameTime(out, QStringLiteral("v:0"));
        const double lastAt = end && d.pictureStart ? *end - *d.pictureStart : NAN;
        return within("pictures", framesOf(d.picture), from, to)
            + within("last picture", lastAt, last - 0.05, last + 0.05);
    };
}

// Skip Frame "Nokey": the decoder keeps the source's key frames only.
void keyFramesOnly(BatchItem& item)
{
    item.advanced()->EncodeOption_DecodeFrameFilter = 4;
}

// Sources held to what they hold, in the order they play it, not to what
// their headers count: each output that holds it is green, whatever the
// Trash setting.
TEST_F(SourceTruthTest, EverySourceIsJudgedByWhatItHoldsInTheOrderItPlays)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto joinedMp3 = [](const QString& p) { return makeJoinedRatesMp3(p, 10.0); };
    // A camera's 10 s with no pictures from 4 s to 6 s.
    const auto camera = [](const QString& p) { return makeGapCameraMp4(p, 10.0, 4.0, 6.0); };
    // From 3 s into the gap: the 25 pictures from 3.0 s to 3.96 s. From
    // inside it to 8 s: the 50 from 6.0 s to 7.96 s.
    const auto intoTheGap = [](BatchItem& item) { trim(item, "00:00:03", "00:00:06", "00:00:03"); };
    const auto outOfTheGap = [](BatchItem& item) { trim(item, "00:00:05", "00:00:08", "00:00:03"); };
    const auto keyFrameClip = [](const QString& p) { return makeUserClip(p, 4.0, {}); };
    const std::vector<TruthCase> cases{
        // Both parts of the MP3, 20 s, into each kind of sound file.
        {QStringLiteral("joined rates.mp3"), joinedMp3, "MP3 [.mp3]", {}, soundOf(20.0)},
        {QStringLiteral("joined rates to flac.mp3"), joinedMp3, "FLAC [.flac]", {}, soundOf(20.0)},
        {QStringLiteral("joined rates to wav.mp3"), joinedMp3, "WAV [.wav]", {}, soundOf(20.0)},
        {QStringLiteral("joined rates to ogg.mp3"), joinedMp3, "OGG [.ogg]", {}, soundOf(20.0)},
        {QStringLiteral("joined rates to webm.mp3"), joinedMp3, "WEBM Container [.webm]", {}, soundOf(20.0)},
        // Its chunks in turn: 200 pictures, 8 s of sound beside them.
        {QStringLiteral("zeroed index.avi"),
         [](const QString& p) { return makeZeroedIndexAvi(p, 8.0); },
         "MP4 Container [.mp4]",
         {},
         [](const QString& out) {
             const Decoded d = decodeOutput(out);
             const double apart = d.pictureStart && d.soundStart ? *d.soundStart - *d.pictureStart : NAN;
             return within("pictures", framesOf(d.picture), 199, 201) + within("sound", secondsOf(d.sound), 7.9, 8.15)
                 + within("sound's start after the picture's", apart, -0.05, 0.05);
         }},
        // Its 3 s of samples.
        {QStringLiteral("long list.wav"),
         [](const QString& p) { return makeWavWithOverlongList(p, 3.0); },
         "WAV [.wav]",
         {},
         soundOf(3.0)},
        // From 1 s to 3 s: the 40 pictures there, 10 of the 50 dropped.
        {QStringLiteral("webcam.avi"), [](const QString& p) { return makeNullFramesAvi(p, 4.0, 1.2, 1.6); },
         "MATROSKA Container [.mkv]", [](BatchItem& item) { trim(item, "00:00:01", "00:00:03", "00:00:02"); },
         [](const QString& out) { return within("pictures", framesOf(decodeOutput(out).picture), 39, 41); }},
        {QStringLiteral("camera into the gap.mp4"), camera, "MATROSKA Container [.mkv]", intoTheGap,
         picturesOfSpan(24, 26, 0.96)},
        {QStringLiteral("camera out of the gap.mp4"), camera, "MATROSKA Container [.mkv]", outOfTheGap,
         picturesOfSpan(49, 51, 1.96)},
        {QStringLiteral("camera into the gap to webm.mp4"), camera, "WEBM Container [.webm]", intoTheGap,
         picturesOfSpan(24, 26, 0.96)},
        {QStringLiteral("camera out of the gap to mp4.mp4"), camera, "MP4 Container [.mp4]", outOfTheGap,
         picturesOfSpan(49, 51, 1.96)},
        {QStringLiteral("camera into the gap to prores.mp4"), camera, "PRORES Proxy Profile [.mov]", intoTheGap,
         picturesOfSpan(24, 26, 0.96)},
        // The picture copied beside its sound, which starts 0.7 s in.
        {QStringLiteral("empty edit.mp4"), [](const QString& p) { return makeEmptyEditSoundMp4(p, 6.0, 0.7); },
         "MP4 Container [.mp4]", [](BatchItem& item) { item.video()->codec = QStringLiteral("PassThru"); },
         [](const QString& out) {
             const Decoded d = decodeOutput(out);
             return within("pictures", framesOf(d.picture), 149, 151)
                 + within("sound's end", d.soundStart ? *d.soundStart + secondsOf(d.sound) : NAN, 5.9, 6.1);
         }},
        // The key frames only, a second apart: the last one at 3 s.
        {QStringLiteral("key frames.mp4"), keyFrameClip, "MP4 Container [.mp4]", keyFramesOnly,
         [](const QString& out) {
             const std::optional<double> last = lastFrameTime(out, QStringLiteral("v:0"));
             return within("last picture", last ? *last : NAN, 2.9, 3.1);
         }},
        {QStringLiteral("key frames to mkv.mp4"), keyFrameClip, "MATROSKA Container [.mkv]", keyFramesOnly,
         [](const QString& out) {
             const std::optional<double> last = lastFrameTime(out, QStringLiteral("v:0"));
             return within("last picture", last ? *last : NAN, 2.9, 3.1);
         }},
        {QStringLiteral("key frames to ts.mp4"), keyFrameClip, "MPEG TS Container [.ts]", keyFramesOnly,
         [](const QString& out) {
             const std::optional<double> first = firstFrameTime(out, QStringLiteral("v:0"));
             const std::optional<double> last = lastFrameTime(out, QStringLiteral("v:0"));
             return within("last picture", first && last ? *last - *first : NAN, 2.9, 3.1);
         }},
    };
    expectWholeFiles(cases, true);
    expectWholeFiles(cases, false);
}

// An FLV of two 2 s recordings appended, the second's stamps from 0 again:
// one time line of 100 pictures and 4 s of sound as ffmpeg plays it. The
// line lays the pictures on after each other, not the sound: written with
// its stamps restarting, the sound plays half of itself, and the row is red
// for that, its source kept, the picture whole. A trim of its second to
// fourth seconds holds that span's 50 pictures, and is red for its sound
// as well.
TEST_F(SourceTruthTest, TwoRecordingsAppendedAreOneTimeLine)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    prefs().PrefSendtoTrash = true;
    const QString whole = sources.filePath(QStringLiteral("appended.flv"));
    const QString trimmed = sources.filePath(QStringLiteral("appended trimmed.flv"));
    ASSERT_TRUE(makeRestartingFlv(whole, 2.0));
    ASSERT_TRUE(makeRestartingFlv(trimmed, 2.0));
    ASSERT_NO_FATAL_FAILURE(addWithPresets(
        {whole, trimmed}, [](int) { return "MP4 Container [.mp4]"; },
        [](int row, BatchItem& item) {
            if (row == 1)
                trim(item, "00:00:01", "00:00:03", "00:00:02");
        }));
    const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
    clickLeftPane(120); // Start All
    ASSERT_TRUE(runEventsUntil([&] { return jobsEnded(items); }, 300000)) << "the jobs did not end";
    ASSERT_TRUE(items[0]->outputFile && items[1]->outputFile);
    const Decoded all = decodeOutput(items[0]->outputFile->path());
    EXPECT_EQ(within("pictures", framesOf(all.picture), 99, 101), QString());
    EXPECT_FALSE(items[0]->IsConverted) << items[0]->plan.encodeLine.toStdString();
    const QString wholeReason = items[0]->failure.reason();
    EXPECT_TRUE(wholeReason.contains(QLatin1String("but its stamps restart"))
                && !wholeReason.contains(QLatin1String("picture")))
        << wholeReason.toStdString();
    EXPECT_FALSE(trash.moved().contains(whole));
    const Decoded span = decodeOutput(items[1]->outputFile->path());
    EXPECT_EQ(within("pictures", framesOf(span.picture), 49, 51), QString()) << items[1]->plan.encodeLine.toStdString();
    EXPECT_FALSE(items[1]->IsConverted);
    const QString reason = items[1]->failure.reason();
    EXPECT_TRUE(reason.contains(QLatin1String("but its stamps restart")) && !reason.contains(QLatin1String("picture")))
        << reason.toStdString();
    EXPECT_FALSE(trash.moved().contains(trimmed));
}

// Half speed, as the filter menu adds it: Set PTS 2.0*PTS beside Audio
// Tempo 0.5.
void halfSpeed(BatchItem& item)
{
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Set PTS")));
    item.EncodeFilterObjects.back()->SetPTSValue = QStringLiteral("2.0*PTS  [Slow down x2]");
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Audio Tempo")));
    item.EncodeFilterObjects.back()->Atempo = 50;
}

// A trim of a transport or a program stream beside a slow-down (and of an
// MP4 beside them): its bar fills as its output's time reaches the span at
// its speed, before the check of the output, where it stays until the row
// ends green.
TEST_F(SourceTruthTest, ATrimBesideASlowDownFillsItsBar)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    prefs().PrefSendtoTrash = false;
    struct BarCase {
        QString name;
        QStringList codecs; // how the recorder codes the source
        std::function<void(BatchItem&)> choose;
    };
    const QStringList mpeg2{QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-b:v"),
                            QStringLiteral("2M"),   QStringLiteral("-c:a"),       QStringLiteral("mp2")};
    const auto trimmedSlowed = [](BatchItem& item) {
        trim(item, "00:00:03", "00:00:09", "00:00:06");
        halfSpeed(item);
    };
    const auto cutSlowed = [](BatchItem& item) {
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Time Cutter")));
        item.EncodeFilterObjects.back()->CutTimerStart = QStringLiteral("3");
        item.EncodeFilterObjects.back()->CutTimerEnd = QStringLiteral("3");
        halfSpeed(item);
    };
    const std::vector<BarCase> cases{
        {QStringLiteral("broadcast.ts"), {}, trimmedSlowed}, {QStringLiteral("broadcast.mpg"), mpeg2, trimmedSlowed},
        {QStringLiteral("cut broadcast.ts"), {}, cutSlowed}, {QStringLiteral("cut broadcast.mpg"), mpeg2, cutSlowed},
        {QStringLiteral("camera.mp4"), {}, trimmedSlowed},
    };
    QStringList files;
    for (const BarCase& c : cases) {
        files << sources.filePath(c.name);
        ASSERT_TRUE(makeRecorderClip(files.back(), 12.0, c.codecs)) << c.name.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(addWithPresets(
        files, [](int) { return "MP4 Container [.mp4]"; },
        [&](int row, BatchItem& item) { cases[size_t(row)].choose(item); }));
    const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
    // The bar's end: its highest reading before the row ends.
    std::vector<double> barEnd(items.size(), 0.0);
    clickLeftPane(120); // Start All
    ASSERT_TRUE(runEventsUntil(
        [&] {
            for (size_t i = 0; i < items.size(); ++i) {
                if (!items[i]->IsConverted && items[i]->failure.reason().isEmpty())
                    barEnd[i] = std::max(barEnd[i], double(items[i]->Encoding_Progress));
            }
            return jobsEnded(items);
        },
        300000))
        << "the jobs did not end";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        EXPECT_TRUE(items[i]->IsConverted) << items[i]->failure.reason().toStdString() << "\n"
                                           << items[i]->plan.encodeLine.toStdString();
        // The bar counts whole seconds of the output's time against the 12 s
        // of the span at half speed: ffmpeg's last time, its last packet's,
        // lies within the last of them. A bar counted to the seconds the
        // line reads (the lead before a transport stream's trim with them,
        // 14 s) ends at 11 of them.
        EXPECT_GE(barEnd[i], 100.0 * 11 / 12 - 1e-6) << items[i]->plan.encodeLine.toStdString();
        // Its six seconds at half speed.
        EXPECT_EQ(within("picture's span", stampedOf(decodeOutput(items[i]->outputFile->path()).picture), 11.8, 12.2),
                  QString());
    }
}

} // namespace
} // namespace kestrova::test
