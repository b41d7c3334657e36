// A file of the right length that holds the wrong pictures: an ffmpeg
// that starts the encode a few pictures early or late (its input the
// source moved by that many pictures, the count and the sound kept) writes
// an output that runs as long as the right one. Each source is added with
// Add Files, given the MP4 Container preset and the user's choices, and
// started with Start All, through the stand-in once and through ffmpeg
// once, with "Send Source File to the Trash" on and off: the wrong span is
// red, its source kept; the right one green, its source trashed where
// asked. Each output is decoded by ffprobe and held to its pictures.

#include "batch_list_fixture.h"

#include "records/advanced_record.h"
#include "records/filter_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "rules/subtitle_clips.h"
#include "support/decoded_length.h"
#include "support/recorded_media.h"
#include "tools/subtitle_attach.h"
#include "ui/aux/terminal_window.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/presets/preset_apply.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

namespace kestrova::test {
namespace {

enum class Scene {
    Moving,        // a moving test picture: every picture unlike the next
    MovingElement, // a still slide whose one small square moves on by 4 pixels each picture
    StillClock     // a still slide with a small clock in its corner, its digits the picture's time
};

// A 4 s clip of `scene` at `rate` fps (320x180, a key frame every second,
// a mono tone beside it): H.264 and AAC, or a DVD's MPEG-2 and AC-3 in a
// VOB; with `subtitles`, a DVD subtitle stream of those events beside them
// (a disc's rip into Matroska).
bool makeScene(const QString& path, Scene scene, int rate, const SubtitleEvents* subtitles = nullptr)
{
    const bool vob = path.endsWith(QLatin1String(".vob"));
    const QString r = QString::number(rate);
    const QString slide =
        QStringLiteral(
            "color=c=0x3060a0:size=320x180:rate=%1:duration=4,drawbox=x=20:y=20:w=150:h=100:color=white:t=fill")
            .arg(r);
    QString picture;
    switch (scene) {
    case Scene::Moving:
        picture = QStringLiteral("testsrc2=size=320x180:rate=%1:duration=4").arg(r);
        break;
    case Scene::MovingElement:
        picture = slide
            + QStringLiteral("[slide];color=c=yellow:size=8x8:rate=%1:duration=4[square];"
                             "[slide][square]overlay=x='mod(n*4\\,300)':y=140[out0]")
                  .arg(r);
        break;
    case Scene::StillClock:
        picture = slide + QStringLiteral(",drawtext=text='%{pts\\:hms}':x=236:y=160:fontsize=12:fontcolor=white");
        break;
    }
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"), picture,
                     QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=4")};
    if (subtitles) {
        const QString stem = path + QStringLiteral(".subtitles");
        if (!writeVobSub(stem, *subtitles))
            return false;
        args << QStringLiteral("-i") << stem + QStringLiteral(".idx") << QStringLiteral("-map") << QStringLiteral("0:v")
             << QStringLiteral("-map") << QStringLiteral("1:a") << QStringLiteral("-map") << QStringLiteral("2:s")
             << QStringLiteral("-c:s") << QStringLiteral("copy");
    }
    if (vob)
        args << QStringLiteral("-c:v") << QStringLiteral("mpeg2video") << QStringLiteral("-q:v") << QStringLiteral("2");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("veryfast");
    args << QStringLiteral("-g") << r << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-c:a") << (vob ? QStringLiteral("ac3") : QStringLiteral("aac")) << path;
    return media_detail::ffmpegRun(args);
}

// `source` with its pictures moved by `shift` of them (later pictures
// first where positive: an encode that starts late), as many pictures as
// before (the last or the first held) and its sound as it was, its
// pictures coded without loss with a key frame every second.
bool makeShifted(const QString& source, const QString& shifted, int shift, int rate)
{
    const int pictures = 4 * rate;
    const QString n = QString::number(std::abs(shift));
    const QString moved = shift > 0
        ? QStringLiteral("trim=start_frame=%1,setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop=%1").arg(n)
        : QStringLiteral("tpad=start_mode=clone:start=%1,trim=end_frame=%2").arg(n).arg(pictures);
    return media_detail::ffmpegRun({QStringLiteral("-i"),
                                    source,
                                    QStringLiteral("-map"),
                                    QStringLiteral("0:v"),
                                    QStringLiteral("-map"),
                                    QStringLiteral("0:a"),
                                    QStringLiteral("-map"),
                                    QStringLiteral("0:s?"),
                                    QStringLiteral("-vf"),
                                    moved,
                                    QStringLiteral("-c:v"),
                                    QStringLiteral("libx264"),
                                    QStringLiteral("-qp"),
                                    QStringLiteral("0"),
                                    QStringLiteral("-g"),
                                    QString::number(rate),
                                    QStringLiteral("-c:a"),
                                    QStringLiteral("copy"),
                                    QStringLiteral("-c:s"),
                                    QStringLiteral("copy"),
                                    shifted});
}

void trim(BatchItem& item, const char* start, const char* stop, const char* length)
{
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart = QLatin1String(start);
    item.EncodeTrimmingStop = QLatin1String(stop);
    item.EncodeTrimmingLength = QLatin1String(length);
}

struct SpanCase {
    QString name; // the source's file name
    Scene scene;
    int rate;
    int shift; // the pictures the stand-in's encode starts late (early: below 0)
    std::function<void(BatchItem&)> choose;
    int pictures; // in the right output
    // On time, the log tells the first picture as the very one named.
    bool firstTold = false;
    // The events of a DVD subtitle stream beside the picture (none: no
    // such stream).
    std::optional<SubtitleEvents> subtitles = std::nullopt;
    // A line the job's log holds, shifted or not (empty: none looked for).
    QString logSays = {};
};

class PictureSpanTest : public TrashOnFixture {
protected:
    void SetUp() override
    {
        TrashOnFixture::SetUp();
        prefs().PrefMaxBatchThreads = 3;
        ASSERT_TRUE(sources.isValid());
        ffmpeg = ffmpegCapabilities().CurrentFFmpegExecutable;
    }

    // An ffmpeg that reads each source's shifted copy in its place where
    // its line writes into the output folder, and is ffmpeg otherwise.
    bool writeStandIn(const QStringList& originals, const QStringList& shifted)
    {
        const auto quoted = [](const QString& text) {
            QString q = text;
            q.replace(QLatin1String("'"), QLatin1String("'\\''"));
            return QLatin1Char('\'') + q + QLatin1Char('\'');
        };
        const QString real = quoted(findTool(QStringLiteral("ffmpeg")));
        QString script = QStringLiteral("#!/bin/sh\nlast=\nfor a do last=$a; done\ncase \"$last\" in\n%1/*) ;;\n"
                                        "*) exec %2 \"$@\" ;;\nesac\nfor a do\n  shift\n  case \"$a\" in\n")
                             .arg(quoted(workingFolders().OutputPath->path()), real);
        for (qsizetype i = 0; i < originals.size(); ++i)
            script += QStringLiteral("    %1) a=%2 ;;\n").arg(quoted(originals[i]), quoted(shifted[i]));
        script += QStringLiteral("  esac\n  set -- \"$@\" \"$a\"\ndone\nexec %1 \"$@\"\n").arg(real);
        const QString path = sources.filePath(QStringLiteral("late ffmpeg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
            return false;
        file.close();
        if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(path);
        return true;
    }

    // Makes every case's source (and, through the stand-in, its shifted
    // copy), adds them all with the MP4 Container preset and each case's
    // choices, starts all, and holds each row and output: red and kept
    // where the span is shifted, green (and trashed where asked) where not.
    void expectSpans(const std::vector<SpanCase>& cases, bool shifted, bool trashed)
    {
        SCOPED_TRACE(std::string(shifted ? "shifted" : "on time") + (trashed ? ", the trash on" : ", the trash off"));
        prefs().PrefSendtoTrash = trashed;
        const QString prefix = QStringLiteral("%1 %2 ").arg(shifted ? QStringLiteral("late") : QStringLiteral("right"),
                                                            trashed ? QStringLiteral("on") : QStringLiteral("off"));
        QStringList files;
        QStringList copies;
        for (const SpanCase& c : cases) {
            files << sources.filePath(prefix + c.name);
            ASSERT_TRUE(makeScene(files.back(), c.scene, c.rate, c.subtitles ? &*c.subtitles : nullptr))
                << c.name.toStdString();
            if (shifted) {
                copies << sources.filePath(prefix + QStringLiteral("shifted ") + c.name);
                ASSERT_TRUE(makeShifted(files.back(), copies.back(), c.shift, c.rate)) << c.name.toStdString();
            }
        }
        if (shifted)
            ASSERT_TRUE(writeStandIn(files, copies));
        else
            ffmpegCapabilities().CurrentFFmpegExecutable = ffmpeg;
        showList();
        fakeDialogs.chosenFiles = files;
        clickLeftPane(20); // Add Files
        fakeDialogs.chosenFiles.clear();
        ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 120000));
        ASSERT_EQ(BatchItems.count(), files.size());
        for (int row = 0; row < files.size(); ++row) {
            batchListView().SelectedBatchIndex = row;
            PresetApplySteps steps;
            applyPresetChoice({QStringLiteral("MP4 Container [.mp4]"), QString()}, {}, steps);
            selectRow(row);
            if (cases[size_t(row)].choose)
                cases[size_t(row)].choose(*BatchItems.at(row));
        }
        const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
        clickLeftPane(120); // Start All
        ASSERT_TRUE(runEventsUntil([&] { return jobsEnded(items); }, 300000)) << "the jobs did not end";
        ffmpegCapabilities().CurrentFFmpegExecutable = ffmpeg;
        for (size_t i = 0; i < cases.size(); ++i) {
            const SpanCase& c = cases[i];
            const BatchItemPtr& item = items[i];
            SCOPED_TRACE(c.name.toStdString());
            ASSERT_TRUE(item->outputFile);
            const QString output = item->outputFile->path();
            ASSERT_TRUE(QFileInfo::exists(output));
            // Either way the file holds as many pictures as asked for.
            const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
            ASSERT_TRUE(picture);
            EXPECT_NEAR(double(picture->frames), c.pictures, 2.0);
            // What the check saw of the picture's ends, in the job's log as
            // its terminal window shows it.
            const QString jobLog = TerminalWindow::of(item).text();
            QStringList seen;
            for (const QString& line : jobLog.split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("The output's")) || line.startsWith(QLatin1String("Which picture")))
                    seen << line.trimmed();
            }
            const std::string log =
                (seen.join(QLatin1Char('\n')) + QStringLiteral("\n") + jobLog.right(1200)).toStdString();
            if (!c.logSays.isEmpty()) {
                EXPECT_FALSE(seen.filter(c.logSays).isEmpty()) << log;
            }
            if (shifted) {
                EXPECT_FALSE(item->IsConverted) << log;
                EXPECT_TRUE(item->failure.reason().contains(
                    QRegularExpression(QStringLiteral("does not (start|end) with|holds other pictures than"))))
                    << item->failure.reason().toStdString();
                EXPECT_FALSE(trash.moved().contains(files[qsizetype(i)]));
            } else {
                EXPECT_TRUE(item->IsConverted) << item->failure.reason().toStdString() << "\n" << log;
                EXPECT_EQ(trash.moved().contains(files[qsizetype(i)]), trashed);
                if (c.firstTold) {
                    EXPECT_FALSE(
                        seen.filter(QStringLiteral("The output's first picture is the source's picture at")).isEmpty())
                        << log;
                }
            }
        }
        BatchItems.clear();
    }

    QTemporaryDir sources;
    File ffmpeg;
};

// The filters' records as the filter menu adds them to the selected row.
void brighter(BatchItem& item)
{
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Color EQ Adjustment")));
    item.EncodeFilterObjects.back()->EQBrightness = 20;
    item.EncodeFilterObjects.back()->EQSaturation = 50;
}
void cropped(BatchItem& item)
{
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Cropping")));
    FilterObject& f = *item.EncodeFilterObjects.back();
    f.CropMode = 4;
    f.CropTop = 20;
    f.CropBottom = 20;
    f.CropLeft = 40;
    f.CropRight = 40;
}
// A logo the user's overlay puts in the picture's top left corner: a PNG
// of its own alpha, 64x32.
bool makeLogo(const QString& path)
{
    return media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("color=c=0xe04020@0.7:size=64x32,format=rgba,"
                                                   "drawbox=x=8:y=8:w=48:h=16:color=white@0.9:t=fill"),
                                    QStringLiteral("-frames:v"), QStringLiteral("1"), path});
}
std::function<void(BatchItem&)> logoOverlaid(const QString& logo)
{
    return [logo](BatchItem& item) {
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Overlay")));
        FilterObject& f = *item.EncodeFilterObjects.back();
        f.WatermarkFile = makeFile(logo);
        f.WatermarkPosition = 0;
        f.watermarkXOffset = QStringLiteral("10");
        f.watermarkYOffset = QStringLiteral("10");
    };
}
void textDrawn(BatchItem& item)
{
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Draw Text")));
    item.EncodeFilterObjects.back()->DrawTextText = QStringLiteral("Kestrova");
    item.EncodeFilterObjects.back()->DrawTextSize = QStringLiteral("24");
}

// A span a few pictures early or late is red beside every kind of job,
// at 25 and 60 fps, whatever the Trash setting; the span asked for green.
TEST_F(PictureSpanTest, AWrongSpanIsRedAndTheRightSpanGreen)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto trimmed = [](BatchItem& item) { trim(item, "00:00:01", "00:00:03", "00:00:02"); };
    const QString logo = sources.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(makeLogo(logo));
    struct Kind {
        const char* name;
        Scene scene;
        std::function<void(BatchItem&)> choose;
        int shift25; // the pictures it starts late (early: below 0) at 25 fps
        int shift60;
        bool span; // the 2 s span, not the whole clip
        bool ownRate = false;
        // The pictures a copy runs past the span's end to close its coding
        // order (B-frames), as its row tells before Start.
        int pastSpan = 0;
    };
    const std::vector<Kind> kinds{
        {"plain", Scene::Moving, {}, 1, 3, false},
        {"trim", Scene::Moving, trimmed, -3, 2, true},
        {"colour", Scene::Moving, brighter, 1, -2, false},
        {"crop", Scene::Moving,
         [&](BatchItem& item) {
             trimmed(item);
             cropped(item);
         },
         2, -1, true},
        {"draw text", Scene::MovingElement,
         [&](BatchItem& item) {
             trimmed(item);
             textDrawn(item);
         },
         -1, 5, true},
        {"typed rate", Scene::Moving, {}, 5, 5, false, true},
        // Less than a tick of the typed rate off: its step shows each
        // tick's very picture.
        {"typed rate one off", Scene::Moving, {}, 1, -1, false, true},
        {"copy trim", Scene::Moving,
         [&](BatchItem& item) {
             item.video()->codec = QStringLiteral("PassThru");
             trimmed(item);
         },
         2, -3, true, false, 3},
        // One picture off: the copy's own pictures are held cell for cell.
        {"copy trim one off", Scene::Moving,
         [&](BatchItem& item) {
             item.video()->codec = QStringLiteral("PassThru");
             trimmed(item);
         },
         1, -1, true, false, 3},
        {"moving square", Scene::MovingElement, {}, 1, 2, false},
        {"moving square trimmed", Scene::MovingElement, trimmed, -2, 1, true},
        {"logo overlay", Scene::Moving, logoOverlaid(logo), 1, 1, false},
        // A graph that reads the source's picture twice: sharp, on a
        // blurred and larger copy of itself.
        {"blurred background", Scene::Moving,
         [](BatchItem&) { ASSERT_TRUE(addFilterEntry(QStringLiteral("Background Blur"))); }, 1, -1, false},
    };
    std::vector<SpanCase> cases;
    for (const Kind& k : kinds) {
        for (const int rate : {25, 60}) {
            const QString extension = QStringLiteral(".mp4");
            // A typed rate of half the source's (12.5 and 30 fps).
            const QString typed = rate == 25 ? QStringLiteral("12.5") : QStringLiteral("30");
            const int pictures = k.ownRate ? (rate == 25 ? 51 : 121) : (k.span ? 2 : 4) * rate + k.pastSpan;
            const std::function<void(BatchItem&)> choose =
                k.ownRate ? [typed](BatchItem& item) { item.video()->fps = typed; } : k.choose;
            cases.push_back({QStringLiteral("%1 %2%3").arg(QLatin1String(k.name)).arg(rate).arg(extension), k.scene,
                             rate, rate == 25 ? k.shift25 : k.shift60, choose, pictures});
        }
    }
    for (const bool trashed : {true, false}) {
        expectSpans(cases, true, trashed);
        expectSpans(cases, false, trashed);
    }
}

// A still slide whose only change is a small clock in its corner, its
// encode half a second to two seconds late: the picture it starts with
// lies beyond the pictures around the time named, each of which differs
// from it as little as from the named one. And a subtitle file burnt in,
// the check drawing it on the source's pictures as the encode does, to
// the millisecond where a line of it starts at the very picture a trim
// starts with (1 s and 3 pictures): a span one picture off is red there,
// the span asked for green, its first picture told as the one named.
TEST_F(PictureSpanTest, AFarShiftOnAStillSceneAndABurntSubtitleAreRed)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    // Subtitle files whose second line starts at 1.12 s, and at 1.08 s.
    const auto subtitleFile = [&](const char* name, const char* secondLine) {
        const QString path = sources.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("1\n00:00:00,000 --> %1\nThe first line of the talk\n\n"
                                  "2\n%1 --> 00:00:02,500\nAnd the second, a little longer\n\n"
                                  "3\n00:00:02,500 --> 00:00:04,000\nThe third\n\n")
                       .arg(QLatin1String(secondLine))
                       .toUtf8());
        return path;
    };
    const QString subtitle = subtitleFile("talk.srt", "00:00:01,120");
    const QString earlier = subtitleFile("earlier.srt", "00:00:01,080");
    const auto trimmed = [](BatchItem& item) { trim(item, "00:00:01", "00:00:03", "00:00:02"); };
    const auto burnt = [](const QString& path) {
        return [path](BatchItem& item) {
            ASSERT_TRUE(droppedHardSubtitleRefusals(item).isEmpty());
            attachDroppedHardSubtitle(item, makeFile(path), QStringLiteral("Auto"));
        };
    };
    // From 1 s and 3 pictures, the time the second line starts at.
    const auto trimmedBurnt = [&](const QString& path) {
        return [&, path](BatchItem& item) {
            trimmed(item);
            item.EncodeTrimmingStartFrame = QStringLiteral("3");
            burnt(path)(item);
        };
    };
    const std::vector<SpanCase> cases{
        {QStringLiteral("clock 12 late 25.mp4"), Scene::StillClock, 25, 12, {}, 100},
        {QStringLiteral("clock 25 late 25.mp4"), Scene::StillClock, 25, 25, {}, 100},
        {QStringLiteral("clock 2 s late 25.mp4"), Scene::StillClock, 25, 50, {}, 100},
        {QStringLiteral("clock 25 late 60.mp4"), Scene::StillClock, 60, 25, {}, 240},
        {QStringLiteral("clock 2 s late 60.mp4"), Scene::StillClock, 60, 120, {}, 240},
        {QStringLiteral("clock trimmed 25 late 25.mp4"), Scene::StillClock, 25, 25, trimmed, 50},
        {QStringLiteral("burnt subtitle 25.mp4"), Scene::Moving, 25, 1, burnt(subtitle), 100, true},
        {QStringLiteral("burnt subtitle 60.mp4"), Scene::Moving, 60, 1, burnt(subtitle), 240, true},
        {QStringLiteral("burnt subtitle trimmed 25.mp4"), Scene::Moving, 25, 1, trimmedBurnt(subtitle), 50, true},
        // Its source's picture before the span's first: the subtitle's
        // second line, as the encode draws it at 1.12 s, on it.
        {QStringLiteral("burnt subtitle trimmed early 25.mp4"), Scene::Moving, 25, -1, trimmedBurnt(earlier), 50, true},
    };
    expectSpans(cases, true, true);
    expectSpans(cases, false, false);
}

// A DVD subtitle stream of the source burnt in: its pictures are laid on
// only while an event shows, and a picture no event shows is the one the
// rest of the filters make. A span one picture off is red where no event
// shows at its ends, the span asked for green, its first picture told as
// the one named; where an event shows over the first picture, that end
// is not compared, and the log says so, the last still held.
TEST_F(PictureSpanTest, ABurntDvdSubtitleLeavesTheEndsItDoesNotShowOverHeld)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto burnt = [](BatchItem& item) {
        auto hard = std::make_shared<SubtitleObject>();
        hard->Type = QStringLiteral("Hard");
        hard->StreamHardBurnStreamID = 0;
        item.EncodeSubtitleObjects = {hard};
    };
    const auto trimmedBurnt = [&](BatchItem& item) {
        trim(item, "00:00:01", "00:00:03", "00:00:02");
        burnt(item);
    };
    const auto overTheFirst = [&](BatchItem& item) {
        burnt(item);
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Color EQ Adjustment")));
        item.EncodeFilterObjects.back()->EQBrightness = 20;
    };
    const QString covered = QStringLiteral("The output's first picture is not compared with the source's: a subtitle "
                                           "is shown over it");
    const std::vector<SpanCase> cases{
        {QStringLiteral("dvd subtitle 25.mkv"), Scene::Moving, 25, 1, burnt, 100, true, SubtitleEvents{{1.0, 2.0}}},
        {QStringLiteral("dvd subtitle trimmed 25.mkv"), Scene::Moving, 25, -1, trimmedBurnt, 50, true,
         SubtitleEvents{{1.6, 2.2}}},
        // An event from the start: the first end under it, the last held.
        {QStringLiteral("dvd subtitle over the first 25.mkv"), Scene::Moving, 25, -1, overTheFirst, 100, false,
         SubtitleEvents{{0.0, 2.0}}, covered},
    };
    expectSpans(cases, true, true);
    expectSpans(cases, false, false);
}

// A logo whose file name holds what ffmpeg's filters read as their own
// (quotes, colons, commas, brackets, backslashes, semicolons, spaces): the
// encode reads it as the line names it, and the check lays the very logo
// on the source's pictures, so that a span one picture late is red and
// the span asked for green, its first picture told as the one named.
TEST_F(PictureSpanTest, ALogoOfAnyFileNameIsLaidOnTheSourcesPicturesToo)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const char* const names[] = {
        "logo's mark.png", "10:30 logo.png", "logo, small.png",           "[brand] logo.png",
        "back\\slash.png", "a;b logo.png",   "it's [a], b; c:d \\ e.png",
    };
    ASSERT_TRUE(QDir(sources.path()).mkpath(QStringLiteral("logos")));
    std::vector<SpanCase> cases;
    int i = 0;
    for (const char* name : names) {
        const QString logo = sources.filePath(QStringLiteral("logos/") + QString::fromUtf8(name));
        ASSERT_TRUE(makeLogo(logo)) << name;
        cases.push_back({QStringLiteral("logo %1.mp4").arg(++i), Scene::Moving, 25, 1, logoOverlaid(logo), 100, true});
    }
    // A moving logo (a short clip, its last picture held after it ends) is
    // read by the movie filter from its start at the graph's time 0, in
    // the encode as in the check.
    const QString clip = sources.filePath(QStringLiteral("logos/moving logo, [1].mp4"));
    ASSERT_TRUE(media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("testsrc2=size=64x36:rate=25:duration=2"),
                                         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                         QStringLiteral("yuv420p"), clip}));
    cases.push_back({QStringLiteral("moving logo 25.mp4"), Scene::Moving, 25, 1, logoOverlaid(clip), 100, true});
    cases.push_back({QStringLiteral("moving logo trimmed 25.mp4"), Scene::Moving, 25, -2,
                     [&](BatchItem& item) {
                         trim(item, "00:00:01", "00:00:03", "00:00:02");
                         logoOverlaid(clip)(item);
                     },
                     50, true});
    expectSpans(cases, true, true);
    expectSpans(cases, false, false);
}

// An AVI stores no showing times: H.264 with B-frames gives its last two
// pictures no time as it decodes. They end the file still, and a span two
// or three pictures off is red there as well (AVI's constant rate may end
// a picture either way of the span's, as any rate the line writes).
TEST_F(PictureSpanTest, AnAviOfBFramesEndsWithItsOwnLastPicture)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto intoAvi = [](BatchItem& item) {
        item.EncodeContainer = QStringLiteral("AVI");
        item.video()->codec = QStringLiteral("H264");
    };
    const std::vector<SpanCase> cases{
        {QStringLiteral("avi 25.mp4"), Scene::Moving, 25, 2, intoAvi, 100},
        {QStringLiteral("avi trim 25.mp4"), Scene::Moving, 25, -3,
         [&](BatchItem& item) {
             intoAvi(item);
             trim(item, "00:00:01", "00:00:03", "00:00:02");
         },
         50},
    };
    expectSpans(cases, true, true);
    expectSpans(cases, false, true);
}

// A transport stream, its clock from 1.4 s on, trimmed from 1.48 s for
// 2 s: copied, the file starts at the key frame shown at 1 s (decoded
// ahead of it, its B-frames reordered behind it) and runs on past the
// span to close their order; encoded beside "Copy timestamps", at the
// span's first picture. Either way the
// plan names the ends, and a span a few pictures off is red, the span
// asked for green.
TEST_F(PictureSpanTest, ATransportStreamsCopiedOrTimeKeepingTrimIsHeldToItsEnds)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto trimmed = [](BatchItem& item) {
        trim(item, "00:00:01", "00:00:03", "00:00:02");
        item.EncodeTrimmingStartFrame = QStringLiteral("12");
    };
    const std::vector<SpanCase> cases{
        {QStringLiteral("copy trim 25.ts"), Scene::Moving, 25, 2,
         [&](BatchItem& item) {
             item.video()->codec = QStringLiteral("PassThru");
             trimmed(item);
         },
         67, true},
        {QStringLiteral("copy trim early 25.ts"), Scene::Moving, 25, -3,
         [&](BatchItem& item) {
             item.video()->codec = QStringLiteral("PassThru");
             trimmed(item);
         },
         67, true},
        {QStringLiteral("kept times trim 25.ts"), Scene::Moving, 25, 2,
         [&](BatchItem& item) {
             item.advanced()->EncodeOption_CopyTimestamp = true;
             trimmed(item);
         },
         50, true},
        {QStringLiteral("kept times copy trim 25.ts"), Scene::Moving, 25, -2,
         [&](BatchItem& item) {
             item.video()->codec = QStringLiteral("PassThru");
             item.advanced()->EncodeOption_CopyTimestamp = true;
             trimmed(item);
         },
         67, true},
    };
    expectSpans(cases, true, true);
    expectSpans(cases, false, true);
}

// "Copy timestamps" beside a transport stream (its clock from 1.4 s on)
// and a DVD's VOB (from some 0.5 s on): a typed rate ticks on that clock,
// the plan naming the picture of its first and last tick; a trim encoded
// into AVI, which keeps no timestamps (the option left out), is decoded
// from ahead of the span, cut out and set back at its time for the
// output's seek, as a trim without the option is into MP4: it holds the
// span, which the plan names. A span a few pictures off is red, the span
// asked for green.
TEST_F(PictureSpanTest, ASourceClocksTimeKeepingRateOrTrimIsHeldToItsEnds)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto keptAtRate = [](const char* rate) {
        return [rate](BatchItem& item) {
            item.advanced()->EncodeOption_CopyTimestamp = true;
            item.video()->fps = QLatin1String(rate);
        };
    };
    const auto keptTrimIntoAvi = [](BatchItem& item) {
        item.EncodeContainer = QStringLiteral("AVI");
        item.EncodeFileExtension = QStringLiteral(".avi");
        item.video()->codec = QStringLiteral("H264");
        item.advanced()->EncodeOption_CopyTimestamp = true;
        trim(item, "00:00:01", "00:00:03", "00:00:02");
    };
    // The ticks of 2 a second from the first picture to the 4 s clip's
    // end: from 1.5 s to 5 s on the TS's clock, 1 s to 4.5 s on the VOB's;
    // of 25 a second, every picture.
    const std::vector<SpanCase> cases{
        {QStringLiteral("kept times 2fps 25.ts"), Scene::Moving, 25, 5, keptAtRate("2fps"), 8, true},
        {QStringLiteral("kept times 1fps 25.ts"), Scene::Moving, 25, -4, keptAtRate("1"), 4, true},
        {QStringLiteral("kept times 2fps 25.vob"), Scene::Moving, 25, 5, keptAtRate("2fps"), 8, true},
        {QStringLiteral("kept times 25fps 30.vob"), Scene::Moving, 30, 3, keptAtRate("25fps PAL"), 100, true},
        {QStringLiteral("kept times trim into avi 25.ts"), Scene::Moving, 25, 2, keptTrimIntoAvi, 50, true},
        {QStringLiteral("kept times trim into avi 25.vob"), Scene::Moving, 25, -3, keptTrimIntoAvi, 50, true},
        // Without "Copy timestamps": the span decoded from ahead of it, cut
        // out and set back at its time, for the output's seek.
        {QStringLiteral("trim 25.ts"), Scene::Moving, 25, 2,
         [](BatchItem& item) { trim(item, "00:00:01", "00:00:03", "00:00:02"); }, 50, true},
    };
    expectSpans(cases, true, true);
    expectSpans(cases, false, true);
}

} // namespace
} // namespace kestrova::test
