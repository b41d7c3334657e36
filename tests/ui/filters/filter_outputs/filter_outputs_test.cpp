// What filters leave in the output file, alone and together: entries added
// as the add-filter menu adds them to an imported 320x180 25 fps clip with
// stereo audio, their records set as their windows store them, the line
// built when the item starts and run as a job by the engine; the output read
// back with ffprobe and ffmpeg (size, display aspect, rate, frame count,
// length, pictures and loudness).

#include "cmdline/filter_fixture.h"
#include "records/video_record.h"
#include "support/test_clip.h"
#include "ui/filters/main_window_run_fixture.h"

#include "app/fake_dialogs.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/time_helpers.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "support/start_support.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/main_window.h"
#include "ui/presets/preset_apply.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace kestrova::test {
namespace {

using Entry = std::pair<const char*, FilterSetUp>;

// What ffprobe tells of an output's video stream.
struct VideoFacts {
    int width = 0;
    int height = 0;
    QString dar;
    double rate = 0;
    int frames = 0;
    double seconds = 0;
};

double rateOf(const QString& ratio)
{
    const qsizetype slash = ratio.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return ratio.toDouble();
    const double below = ratio.mid(slash + 1).toDouble();
    return below > 0 ? ratio.left(slash).toDouble() / below : 0;
}

VideoFacts videoFacts(const QString& file)
{
    VideoFacts facts;
    const QJsonObject description = probe(file);
    for (const auto& value : description.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() != QLatin1String("video"))
            continue;
        facts.width = stream.value(QStringLiteral("width")).toInt();
        facts.height = stream.value(QStringLiteral("height")).toInt();
        facts.dar = stream.value(QStringLiteral("display_aspect_ratio")).toString();
        facts.rate = rateOf(stream.value(QStringLiteral("avg_frame_rate")).toString());
        facts.frames = stream.value(QStringLiteral("nb_frames")).toString().toInt();
        facts.seconds = stream.value(QStringLiteral("duration")).toString().toDouble();
        break;
    }
    return facts;
}

// The display aspect of a size and a sample aspect, reduced ("16:9").
QString reducedRatio(qint64 a, qint64 b)
{
    const qint64 g = std::gcd(a, b);
    return g == 0 ? QString() : QStringLiteral("%1:%2").arg(a / g).arg(b / g);
}

// The average luma of the frame at `seconds` (0-255), -1 when none is there.
double lumaAt(const QString& file, double seconds)
{
    QString log;
    runTool(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-ss"), QString::number(seconds), QStringLiteral("-i"),
             file, QStringLiteral("-vf"), QStringLiteral("signalstats,metadata=print:key=lavfi.signalstats.YAVG"),
             QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("null"),
             QStringLiteral("-")},
            &log);
    const auto match = QRegularExpression(QStringLiteral("YAVG=([0-9.]+)")).match(log);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The RMS level (dB) of the audio from `start` for `length` seconds.
double audioLevel(const QString& file, double start, double length)
{
    QString log;
    runTool(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-i"), file, QStringLiteral("-vn"), QStringLiteral("-af"),
             QStringLiteral("atrim=start=%1:duration=%2,astats=measure_perchannel=none").arg(start).arg(length),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            &log);
    const auto match = QRegularExpression(QStringLiteral("RMS level dB: (-?[0-9.inf]+)")).match(log);
    if (!match.hasMatch())
        return 1000;
    return match.captured(1) == QLatin1String("-inf") ? -1000 : match.captured(1).toDouble();
}

// How like the picture of `reference` the `width` pixels of the output's
// pictures from `left` are, each frame against the frame of its place:
// the average PSNR (dB), 0 where it cannot be read.
double partLikeness(const QString& file, int left, int width, int height, const QString& reference)
{
    QString log;
    runTool(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-i"), file, QStringLiteral("-i"), reference,
             QStringLiteral("-filter_complex"),
             QStringLiteral("[0:v]crop=%1:%2:%3:0,setpts=PTS-STARTPTS,settb=AVTB[a];[1:v]scale=%1:%2,"
                            "setpts=PTS-STARTPTS,settb=AVTB[b];[a][b]psnr")
                 .arg(width)
                 .arg(height)
                 .arg(left),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            &log);
    const auto match = QRegularExpression(QStringLiteral("PSNR .* average:([0-9.]+|inf)")).match(log);
    if (!match.hasMatch())
        return 0;
    return match.captured(1) == QLatin1String("inf") ? 1000 : match.captured(1).toDouble();
}

class FilterOutputs : public MainWindowRunTest {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // A testsrc clip of that size, rate and length with a stereo tone.
    bool makeClip(const QString& file, const QString& size, double seconds, int rate = 25)
    {
        if (QFileInfo::exists(file))
            return true;
        return makeTestClip(file,
                            {.seconds = seconds,
                             .size = size,
                             .rate = double(rate),
                             .channels = 2,
                             .videoCodec = QStringLiteral("libx264"),
                             .audioCodec = QStringLiteral("aac"),
                             .extraArgs = {QStringLiteral("-preset"), QStringLiteral("ultrafast")}});
    }

    // The clip imported as the only item, selected.
    BatchItemPtr importClip(const QString& size = QStringLiteral("320x180"), double seconds = 2.0)
    {
        const QString source = path(QStringLiteral("clip %1 %2.mp4").arg(size).arg(seconds));
        return makeClip(source, size, seconds) ? importSource(source) : nullptr;
    }

    // The entries added in order, each record set as its window stores it.
    bool addEntries(const BatchItemPtr& item, const std::vector<Entry>& entries)
    {
        for (const auto& [name, setUp] : entries) {
            if (!addFilterEntry(QLatin1String(name)))
                return false;
            if (setUp)
                setUp(*item->EncodeFilterObjects.back());
        }
        return true;
    }

    // Starts the item as the user does and runs its job to the end; the
    // output file, empty when the start was refused or the job failed.
    QString run(const BatchItemPtr& item)
    {
        messages.clear();
        if (!startAndWait(item))
            return QString();
        line = item->plan.encodeLine;
        batchScheduler().start(item);
        if (!runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000))
            return QString();
        if (!item->IsConverted) {
            ADD_FAILURE() << line.toStdString() << "\n" << item->EncodeTerminalOutput.right(1500).toStdString();
            return QString();
        }
        return item->outputFile->path();
    }

    // The item of a fresh import with the entries, run.
    QString runEntries(const std::vector<Entry>& entries, const QString& size = QStringLiteral("320x180"),
                       double seconds = 2.0)
    {
        const BatchItemPtr item = importClip(size, seconds);
        if (!item || !addEntries(item, entries))
            return QString();
        item->video()->aspectratio = 0; // "Auto"
        return run(item);
    }

    QString line;
};

Entry drawText()
{
    return {"Draw Text", [](FilterObject& f) {
                f.DrawTextText = QStringLiteral("Kestrova");
                f.DrawTextSize = QStringLiteral("40");
                f.DrawTextColor = Color(0xFFFFFF);
            }};
}

// Background Blur and FramePack write a graph: the filters around them join
// it in their order, and each reaches the output.
TEST_F(FilterOutputs, GraphFiltersKeepTheOtherFilters)
{
    SKIP_WITHOUT_FFMPEG();
    const QString rightView = path(QStringLiteral("Right View.mp4"));
    ASSERT_TRUE(makeClip(rightView, QStringLiteral("320x180"), 2.0));
    const Entry blur{"Background Blur", {}};
    const Entry pack{"FramePack (3D)", [&](FilterObject& f) { f.FramePackExternalFile = rightView; }};
    const Entry timecode{"Render Timecode", [](FilterObject& f) { f.RenderTimecodeFrameNumber = true; }};
    const Entry halfSize{"Scale", [](FilterObject& f) {
                             f.ScaleWidth = 160;
                             f.ScaleHeight = 90;
                         }};
    struct Case {
        const char* name;
        std::vector<Entry> plain;  // the graph filter alone (or with the size)
        std::vector<Entry> joined; // with the other filter
        int width;
        int height;
    };
    // Blur turns 320x180 into a 320x569 picture (the width kept).
    const Case cases[] = {
        {"text before blur", {blur}, {drawText(), blur}, 320, 568},
        {"text after blur", {blur}, {blur, drawText()}, 320, 568},
        {"timecode after blur", {blur}, {blur, timecode}, 320, 568},
        {"scale before blur", {blur}, {halfSize, blur}, 160, 284},
        {"text before pack", {pack}, {drawText(), pack}, 320, 180},
        {"scale before pack", {pack}, {halfSize, pack}, 160, 90},
        {"text after pack", {pack}, {pack, drawText()}, 320, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString plain = runEntries(c.plain);
        ASSERT_FALSE(plain.isEmpty()) << messages.join(u'|').toStdString();
        const QString plainHashes = frameHashes(plain);
        const QString joined = runEntries(c.joined);
        ASSERT_FALSE(joined.isEmpty()) << messages.join(u'|').toStdString();
        const VideoFacts facts = videoFacts(joined);
        EXPECT_NEAR(facts.width, c.width, 1) << line.toStdString();
        EXPECT_NEAR(facts.height, c.height, 1) << line.toStdString();
        EXPECT_EQ(facts.frames, 50) << line.toStdString();
        EXPECT_NE(frameHashes(joined), plainHashes) << "the other filter left no trace: " << line.toStdString();
    }

    // A graph of its own before the packing cannot be written for both
    // views: the start is refused with both filters named.
    const BatchItemPtr item = importClip();
    ASSERT_TRUE(addEntries(item, {blur, pack}));
    FakeCmdlineHost host;
    setCmdlineHost(&host);
    EXPECT_FALSE(startAndWait(BatchItems.at(0)));
    setCmdlineHost(nullptr);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QLatin1String("\"FramePack (3D)\""))
                && host.messages[0].contains(QLatin1String("\"Background Blur\"")))
        << host.messages[0].toStdString();
    EXPECT_EQ(item->status, StatusIdle);
}

// FramePack side by side from a source in each container a film comes in:
// each file's pictures come in their container's time base, which
// framepack would refuse to join; the output holds the source's view on
// the left and the right view's file on the right, frame for frame.
TEST_F(FilterOutputs, FramePackJoinsTheViewsOfEveryContainer)
{
    SKIP_WITHOUT_FFMPEG();
    const QString rightView = path(QStringLiteral("Right View.mp4"));
    ASSERT_TRUE(makeTestClip(rightView,
                             {.seconds = 2.0,
                              .size = QStringLiteral("320x180"),
                              .withAudio = false,
                              .frequency = 440,
                              .videoCodec = QStringLiteral("libx264"),
                              .extraArgs = {QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                            QStringLiteral("-vf"), QStringLiteral("negate")}}));
    for (const char* extension : {".mkv", ".avi", ".ts", ".mov", ".mp4"}) {
        SCOPED_TRACE(extension);
        const QString source = path(QStringLiteral("Left View") + QLatin1String(extension));
        ASSERT_TRUE(makeClip(source, QStringLiteral("320x180"), 2.0));
        const BatchItemPtr item = importSource(source);
        ASSERT_TRUE(item);
        ASSERT_TRUE(
            addEntries(item, {{"FramePack (3D)", [&](FilterObject& f) { f.FramePackExternalFile = rightView; }}}));
        item->video()->aspectratio = 0; // "Auto"
        const QString output = run(item);
        ASSERT_FALSE(output.isEmpty()) << messages.join(u'|').toStdString();
        const VideoFacts facts = videoFacts(output);
        EXPECT_EQ(facts.width, 320);
        EXPECT_EQ(facts.height, 180);
        EXPECT_NEAR(facts.frames, 50, 1) << line.toStdString();
        EXPECT_GT(partLikeness(output, 0, 160, 180, source), 25.0) << "the left view is not the source's";
        EXPECT_GT(partLikeness(output, 160, 160, 180, rightView), 25.0) << "the right view is not the file's";
        EXPECT_LT(partLikeness(output, 160, 160, 180, source), 15.0) << "the right view is the source's";
    }
}

// A crop of edges of an odd sum through a preset of an encoder that codes
// even widths only (the built-in "PRORES 4444" writes ffmpeg's "prores",
// which stopped at its start: "frame width needs to be multiple of 2"):
// the line cuts the picture to the width below, and the row says the size
// the file holds, from 4:4:4 and 4:2:2 10-bit sources as cameras and
// graders leave them.
TEST_F(FilterOutputs, AnOddCropIsCutToTheSizesTheEncoderTakes)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* format;
        int width; // what the line and the file give 640x360 cut by 10+11 a side
        int height;
    };
    const Case cases[] = {{"yuv444p10le", 618, 339}, {"yuv422p10le", 618, 339}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString source = path(QStringLiteral("grade %1.mov").arg(QLatin1String(c.format)));
        ASSERT_TRUE(makeTestClip(source,
                                 {.seconds = 1.0,
                                  .size = QStringLiteral("640x360"),
                                  .videoCodec = QStringLiteral("prores_ks"),
                                  .audioCodec = QStringLiteral("pcm_s16le"),
                                  .pixelFormat = QLatin1String(c.format)}));
        const BatchItemPtr item = importSource(source);
        ASSERT_TRUE(item);
        PresetApplySteps steps;
        applyPresetChoice({QStringLiteral("PRORES 4444 Profile [.mov]"), QString()}, {}, steps);
        ASSERT_TRUE(addEntries(item, {{"Cropping", [](FilterObject& f) {
                                           f.CropMode = 4;
                                           f.CropLeft = f.CropTop = 10;
                                           f.CropRight = f.CropBottom = 11;
                                       }}}));
        const std::optional<LinePlan> plan = rowCodecPlan(*item);
        ASSERT_TRUE(plan);
        const QString size = QStringLiteral("%1x%2").arg(c.width).arg(c.height);
        EXPECT_EQ(plan->written.videoSize, size);
        const QString output = run(item);
        ASSERT_FALSE(output.isEmpty()) << messages.join(u'|').toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(" -c:v prores "))) << line.toStdString();
        const VideoFacts facts = videoFacts(output);
        EXPECT_EQ(facts.width, c.width) << line.toStdString();
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.frames, 25);
        for (const auto& stream : streamsOf(output)) {
            if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
                EXPECT_EQ(stream.toObject().value(QStringLiteral("codec_name")).toString(), QStringLiteral("prores"));
            }
        }
    }
}

struct ShapeCase {
    const char* name;
    Entry entry;
    int width;
    int height;
    const char* dar; // nullptr: the size's own ratio
};

// With the aspect choice "Auto" the output shows the shape the filters
// give: rotation, cropping and the set aspects, each at the size it writes.
TEST_F(FilterOutputs, AutoAspectFollowsTheFilters)
{
    SKIP_WITHOUT_FFMPEG();
    const ShapeCase cases[] = {
        {"rotate 90", {"Rotate", [](FilterObject& f) { f.RotateTurn = 1; }}, 180, 320, nullptr},
        {"crop top and bottom",
         {"Cropping",
          [](FilterObject& f) {
              f.CropMode = 4;
              f.CropTop = f.CropBottom = 20;
          }},
         320,
         140,
         nullptr},
        {"DAR 1:1", {"Set DAR", [](FilterObject& f) { f.SetDAR = QStringLiteral("1:1"); }}, 320, 180, "1:1"},
        {"DAR 4:3", {"Set DAR", [](FilterObject& f) { f.SetDAR = QStringLiteral("4:3"); }}, 320, 180, "4:3"},
        {"DAR 2.35:1", {"Set DAR", [](FilterObject& f) { f.SetDAR = QStringLiteral("2.35:1"); }}, 320, 180, "47:20"},
        {"SAR 2:1", {"Set SAR", [](FilterObject& f) { f.SetSAR = QStringLiteral("2:1"); }}, 320, 180, "32:9"},
        {"SAR 5:4", {"Set SAR", [](FilterObject& f) { f.SetSAR = QStringLiteral("5:4"); }}, 320, 180, "20:9"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = runEntries({c.entry});
        ASSERT_FALSE(output.isEmpty()) << messages.join(u'|').toStdString();
        const VideoFacts facts = videoFacts(output);
        EXPECT_EQ(facts.width, c.width) << line.toStdString();
        EXPECT_EQ(facts.height, c.height) << line.toStdString();
        const QString dar = c.dar ? QLatin1String(c.dar) : reducedRatio(c.width, c.height);
        EXPECT_EQ(facts.dar, dar) << line.toStdString();
    }
}

// A filter that changes the picture's size hands it to the video settings
// as Scale does: the output keeps the filter's size (and its shape).
TEST_F(FilterOutputs, SizeFiltersKeepTheirSize)
{
    SKIP_WITHOUT_FFMPEG();
    const ShapeCase cases[] = {
        {"hqx 2x", {"HQ magnification/scaling", [](FilterObject& f) { f.hqxScale = 0; }}, 640, 360, nullptr},
        {"hqx 3x", {"HQ magnification/scaling", [](FilterObject& f) { f.hqxScale = 1; }}, 960, 540, nullptr},
        {"hqx 4x", {"HQ magnification/scaling", [](FilterObject& f) { f.hqxScale = 2; }}, 1280, 720, nullptr},
        {"stereo side by side to above below",
         {"Convert Stereo 3D",
          [](FilterObject& f) {
              f.Stereo3dInputFormat = 0;
              f.Stereo3dOutputFormat = 4;
          }},
         160,
         360,
         nullptr},
        {"one field", {"Extract Field", [](FilterObject& f) { f.Field = 0; }}, 320, 90, nullptr},
        // Two fields in one picture keep the picture's shape.
        {"fields merged",
         {"Temporal Field Interlacing", [](FilterObject& f) { f.TInterlacedMode = 0; }},
         320,
         360,
         "16:9"},
        {"equirect to cube map", {"Convert 360 Video", [](FilterObject& f) { f.v360Output = 1; }}, 240, 180, nullptr},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = runEntries({c.entry});
        ASSERT_FALSE(output.isEmpty()) << messages.join(u'|').toStdString();
        const VideoFacts facts = videoFacts(output);
        EXPECT_EQ(facts.width, c.width) << line.toStdString();
        EXPECT_EQ(facts.height, c.height) << line.toStdString();
        EXPECT_EQ(facts.dar, c.dar ? QLatin1String(c.dar) : reducedRatio(c.width, c.height)) << line.toStdString();
    }
}

// A filter that sets the frame rate sets the output's, when the rate choice
// is the source's own.
TEST_F(FilterOutputs, RateFiltersSetTheOutputRate)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        double rate;
        int frames;
    };
    const Case cases[] = {
        {"frame rate 50",
         {{"Frame Rate (by Interpolating)", [](FilterObject& f) { f.FramerateFPS = QStringLiteral("50fps"); }}},
         50,
         100},
        {"motion interpolation 50",
         {{"Frame Rate Motion Interpolation",
           [](FilterObject& f) {
               f.minterpolateFPS = QStringLiteral("50fps");
               f.minterpolatemimode = 0;
           }}},
         50,
         100},
        {"decimate one in five", {{"Decimate", [](FilterObject& f) { f.decimatecycle = 5; }}}, 20, 40},
        {"telecine with decimate", {{"Telecine", [](FilterObject& f) { f.TelecineDecimate = true; }}}, 20, 40},
        {"every second frame",
         {{"Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("2"); }}},
         12.5,
         25},
        // A rate row of older settings: the step nearest to it.
        {"a stored 12fps row",
         {{"Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("12fps"); }}},
         12.5,
         25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = runEntries(c.entries);
        ASSERT_FALSE(output.isEmpty()) << messages.join(u'|').toStdString();
        const VideoFacts facts = videoFacts(output);
        EXPECT_NEAR(facts.rate, c.rate, 0.01) << line.toStdString();
        // The interpolating filters may leave the last few out.
        EXPECT_NEAR(facts.frames, c.frames, 4) << line.toStdString();
        EXPECT_NEAR(facts.seconds, 2.0, 0.1) << line.toStdString();
    }

    // A step of nothing (the blank row) is refused at the start, named.
    const BatchItemPtr item = importClip();
    ASSERT_TRUE(addEntries(item, {{"Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("    "); }}}));
    FakeCmdlineHost host;
    setCmdlineHost(&host);
    EXPECT_FALSE(startAndWait(BatchItems.at(0)));
    setCmdlineHost(nullptr);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QLatin1String("\"Framestep\""))
                && host.messages[0].contains(QLatin1String("FramestepStep")))
        << host.messages[0].toStdString();
}

// One picture of every ten or twenty kept: the file holds each one, the
// last at 1.6 s of the 2 s clip, and the job is green, the pictures the
// step leaves out at the end no loss of the file's.
TEST_F(FilterOutputs, AFramestepFileIsJudgedAsItIs)
{
    SKIP_WITHOUT_FFMPEG();
    for (const int step : {10, 20}) {
        SCOPED_TRACE(step);
        BatchItems.clear();
        const BatchItemPtr item = importClip();
        ASSERT_TRUE(item);
        ASSERT_TRUE(
            addEntries(item, {{"Framestep", [=](FilterObject& f) { f.FramestepStep = QString::number(step); }}}));
        const QString output = run(item);
        ASSERT_FALSE(output.isEmpty());
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString() << "\n" << line.toStdString();
        EXPECT_EQ(videoFacts(output).frames, (50 + step - 1) / step) << line.toStdString();
    }
}

// Fades take the typed fraction of a second and end with the output: on a
// 2.52 s clip a 0.5 s fade-out reaches black at the last frame, not before.
TEST_F(FilterOutputs, FadesUseTheirFractionAndTheExactLength)
{
    SKIP_WITHOUT_FFMPEG();
    const QString output = runEntries({{"Video Fade-In/Out", [](FilterObject& f) { f.FadeOut = 0.5; }},
                                       {"Audio Fade-In Fade-Out",
                                        [](FilterObject& f) {
                                            f.AudioFadeIn = 0.25;
                                            f.AudioFadeOut = 0.5;
                                        }}},
                                      QStringLiteral("320x180"), 2.52);
    ASSERT_FALSE(output.isEmpty()) << messages.join(u'|').toStdString();
    const QString source = BatchItems.at(0)->sourcePath->path();
    // The picture: whole until the fade starts at 2.02 s, most of it left at
    // 2.1 s, nearly black at its last frame.
    EXPECT_NEAR(lumaAt(output, 1.9), lumaAt(source, 1.9), 3.0) << line.toStdString();
    EXPECT_GT(lumaAt(output, 2.1), 0.6 * lumaAt(source, 2.1)) << line.toStdString();
    EXPECT_LT(lumaAt(output, 2.48), 0.3 * lumaAt(source, 2.48)) << line.toStdString();
    // The sound: full from 0.25 s until the fade-out starts at 2.02 s.
    const double full = audioLevel(source, 1.0, 0.5);
    EXPECT_NEAR(audioLevel(output, 0.3, 0.2), full, 1.0) << line.toStdString();
    EXPECT_NEAR(audioLevel(output, 1.8, 0.2), full, 1.0) << line.toStdString();
    EXPECT_LT(audioLevel(output, 0.0, 0.05), full - 6.0) << line.toStdString();
    EXPECT_LT(audioLevel(output, 2.42, 0.08), full - 12.0) << line.toStdString();
}

// A trim that stops before the end of the source writes its length, however
// the stop's text compares with the play time's.
TEST_F(FilterOutputs, TrimStopIsComparedAsATime)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = importClip(QStringLiteral("320x180"), 2.52);
    ASSERT_NE(item, nullptr);
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:01");
    item->EncodeTrimmingStop = QStringLiteral("00:00:02");
    item->EncodeTrimmingLength = QStringLiteral("00:00:01");
    const QString output = run(item);
    ASSERT_FALSE(output.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_NEAR(videoFacts(output).seconds, 1.0, 0.05) << line.toStdString();

    // A stop at the source's end writes no length.
    const BatchItemPtr whole = importClip(QStringLiteral("320x180"), 2.52);
    whole->EncodeTrimming = true;
    whole->EncodeTrimmingStart = QStringLiteral("00:00:01");
    whole->EncodeTrimmingStop = whole->PlayTime;
    whole->EncodeTrimmingLength = QStringLiteral("00:00:01");
    const QString rest = run(whole);
    ASSERT_FALSE(rest.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_NEAR(videoFacts(rest).seconds, 1.52, 0.05) << line.toStdString();
}

} // namespace
} // namespace kestrova::test
