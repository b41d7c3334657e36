// Filter lines run with ffmpeg: the mended texts, hostile file names and
// texts, the fonts, the graphs, the time cutter's trimming and the
// two-pass stabilisation of a job.

#include "filter_fixture.h"
#include "support/test_clip.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/font_table.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "engine/work_files.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/ffmpeg_capabilities.h"
#include "presets/preset_loader.h"
#include "presets/preset_saver.h"
#include "records/video_record.h"
#include "support/start_support.h"

#include <QDate>
#include <QLocale>

namespace kestrova::test {
namespace {

// Tests here work on the program's own globals, such as BatchItems and the command line host, so
// the fixture resets them on both sides of each test. A test that loops over cases has to clear
// BatchItems itself, because SetUp runs once per test and not once per case.
class FilterRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the fake host is set, so whatever an earlier test left behind
        // cannot reach the state this one starts from.
        resetProgramState();
        setCmdlineHost(&m_host);
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // in a folder that was never made.
        ASSERT_TRUE(m_dir.isValid());
        // The output folder has to exist beforehand, since ffmpeg does not create missing folders
        // for its output file.
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }
    void TearDown() override
    {
        // m_host is a member of the fixture and dies with it after TearDown, so the global pointer
        // has to be taken away here before it dangles.
        setCmdlineHost(nullptr);
        resetProgramState();
    }

    // Collects the messages a start would show. Tests clear its list before each start, so that
    // the count afterwards belongs to that start alone.
    FakeCmdlineHost m_host; // what the start of an encode shows

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString out(const QString& name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    // The clip of that name (made once) and an item for it with the records.
    BatchItemPtr itemFor(const QString& name, const RecordArray<FilterObject>& filters, double seconds = 2.0)
    {
        const QString clip = path(name);
        // The length counts only for the call that makes the clip: a later call with the same name
        // and other seconds gets the old file but an item with the new length. Within one test,
        // keep one length per name.
        if (!QFileInfo::exists(clip)) {
            // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
            // form. A clip that could not be made therefore shows up again as a failure further
            // on.
            EXPECT_TRUE(makeFilterClip(clip, seconds));
        }
        // Reached on each call, so a second call with the same clip gives a second item on the
        // same source.
        return addFilterItem(clip, path(QStringLiteral("out")), seconds, filters);
    }
    // Builds the item's lines; false (with the failure noted) when refused.
    bool build(const BatchItemPtr& item)
    {
        // An exception becomes a recorded failure with its text, and the false lets the caller's
        // ASSERT_TRUE end the test. Tests that expect a refusal must not come through here: they
        // use startAndWait or call BuildFFmpegCommandLine themselves.
        try {
            return BuildFFmpegCommandLine(item);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            return false;
        }
    }
    // Runs the item's main line; its exit code, the log in *log.
    int run(const BatchItemPtr& item, QString* log = nullptr) { return runLine(item->plan.encodeLine, log); }

    // Each test gets a fresh folder, which goes with its contents when the fixture is destroyed.
    // Clips are therefore shared between the cases of one test, but not between tests.
    QTemporaryDir m_dir;
};

QJsonObject videoStream(const QString& file)
{
    // Takes the first video stream in file order.
    for (const auto& stream : probe(file).value(QStringLiteral("streams")).toArray())
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            return stream.toObject();
    // The empty object makes later look-ups give 0 or an empty string, so a file without video
    // fails the caller's comparison instead of crashing it.
    return {};
}

QStringList streamTypes(const QString& file)
{
    // The order is the file's own. A caller that does not care which stream comes first has to
    // sort the list, as the audio merge case does.
    QStringList types;
    for (const auto& stream : probe(file).value(QStringLiteral("streams")).toArray())
        types << stream.toObject().value(QStringLiteral("codec_type")).toString();
    return types;
}

// The filters a graph text names, from ffmpeg's own splitting: chains at
// unescaped ";", filters at unescaped ",", the name before "=", link labels
// and quoted parts taken as they stand.
QStringList filterNames(const QString& graph)
{
    QStringList names;
    QString current;
    bool quoted = false;
    // Turns the text gathered so far into one name and starts afresh. For
    // "[a0][a1]amerge=inputs=2" the loop drops "[a0]", then "[a1]", and the part before "=" leaves
    // "amerge". Text that yields no name, such as an empty piece between two separators, adds
    // nothing.
    auto finish = [&] {
        QString name = current.trimmed();
        while (name.startsWith(QLatin1Char('['))) {
            const qsizetype end = name.indexOf(QLatin1Char(']'));
            // A label that is never closed empties the name, which also ends the loop.
            name = end < 0 ? QString() : name.mid(end + 1).trimmed();
        }
        // The cut at "[" is for a filter without arguments that is followed by an output label:
        // "hflip[v]" gives "hflip".
        name = name.section(QLatin1Char('='), 0, 0).section(QLatin1Char('['), 0, 0).trimmed();
        if (!name.isEmpty())
            names << name;
        current.clear();
    };
    for (qsizetype i = 0; i < graph.size(); ++i) {
        const QChar c = graph[i];
        // Inside quotes a backslash is an ordinary character to ffmpeg, so it escapes only outside
        // them. A lone backslash at the very end has nothing to escape and is kept as text.
        if (!quoted && c == u'\\' && i + 1 < graph.size()) {
            // The escaped character is added without being tested as a separator, so
            // "setpts=PTS\,metadata" stays one filter. An escaped "=" is stored as "_", because
            // finish() cuts at the first "=" and would otherwise take an escaped one for the end
            // of the name.
            current += graph[++i] == u'=' ? u'_' : graph[i];
            continue;
        }
        // The quote only flips the state and is still added to the text below, so it does not
        // vanish from a name.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && (c == u',' || c == u';')) {
            finish();
            continue;
        }
        current += c;
    }
    // The last filter has no separator after it, so it is taken here.
    finish();
    return names;
}

// One row is a single filter record, the option its text has to land in, and a piece of that
// option's argument. Only the piece is compared, so a row does not fix the rest of the text.
struct MendCase {
    const char* name;
    const char* kind;
    // Sets fields on the record that filterRecord makes for the kind; fields it leaves alone keep
    // whatever filterRecord gives them.
    FilterSetUp setUp;
    const char* option;
    const char* text; // held by the option's argument
};

// The texts written where the plain form would fail on ffmpeg 5.1, each run.
TEST_F(FilterRun, MendedTextsRun)
{
    SKIP_WITHOUT_FFMPEG();
    // The clip is two seconds at 25 frames a second. A five-second video fade-out takes 5 * 25 =
    // 125 frames and would begin at 50 - 125 = -75, so the expected text begins it at 0. The audio
    // fade likewise begins at 0 instead of 2 - 5 = -3.
    const MendCase cases[] = {
        {"zscale primaries follow the window's rows", "Zscale",
         [](FilterObject& f) {
             f.ZscaleFilter = 1;
             f.ZscalePrimaries = 2;
             f.ZscaleMatrix = 2;
         },
         "-vf", "primaries=170m:transfer=input:matrix=470bg"},
        {"v360 angles above 180 turn the other way", "Convert 360 Video",
         [](FilterObject& f) {
             // 270 becomes 270 - 360 = -90 and 360 becomes 0: the same directions, but inside the
             // range from -180 to 180 that v360 takes.
             f.v360Roll = 270;
             f.v360Yaw = 360;
         },
         "-vf", ":yaw=0:roll=-90:"},
        {"v360 interpolation by the window's rows", "Convert 360 Video", [](FilterObject& f) { f.v360Interp = 8; },
         "-vf", ":interp=mitchell:"},
        {"rotation without bilinear interpolation", "Rotate", [](FilterObject& f) { f.RotateAngle = 45; }, "-vf",
         "rotate=45*PI/180:bilinear=0"},
        {"keep aspect ratio at an even height", "Scale",
         [](FilterObject& f) {
             // The 160x120 clip at width 100 would be 100 * 120 / 160 = 75 lines high, which is
             // odd and which 4:2:0 video cannot hold. With -2 ffmpeg rounds to a multiple of two
             // and gives 76, the height checked after the run.
             f.ScaleWidth = 100;
             f.ScaleHeight = -1;
         },
         "-vf", "scale=w=100:h=-2"},
        {"half alpha fades without alpha", "Video Fade-In/Out",
         [](FilterObject& f) {
             // One second is 25 frames, hence "0:25". The expected piece ends there; the run
             // itself shows that the whole text is accepted.
             f.FadeIn = 1;
             f.FadeAlpha = 50;
         },
         "-vf", "fade=in:0:25"},
        {"a video fade-out longer than the output", "Video Fade-In/Out", [](FilterObject& f) { f.FadeOut = 5; }, "-vf",
         "fade=out:0:125"},
        {"an audio fade-out longer than the output", "Audio Fade-In Fade-Out",
         [](FilterObject& f) { f.AudioFadeOut = 5; }, "-af", "afade=out:st=0:d=5"},
        {"2D DCT overlap with 16x16 blocks", "Denoise Frames (2D DCT)", [](FilterObject& f) { f.dctdnoizOverlap = 8; },
         "-vf", "dctdnoiz=0:overlap=8:n=4"},
        {"motion interpolation block compensation", "Frame Rate Motion Interpolation",
         [](FilterObject& f) {
             f.minterpolateFPS = QStringLiteral("30");
             f.minterpolatemimode = 2;
             // The field and ffmpeg's option spell the letters in a different order. The expected
             // text has ffmpeg's spelling, vsbmc, since an unknown option would end the run.
             f.minterpolatevsmbc = true;
         },
         "-vf", ":vsbmc=1:"},
        {"a delogo area of no width or height", "Delogo",
         [](FilterObject& f) {
             f.DelogoLeft = f.DelogoTop = QStringLiteral("1");
             // The zero width is expected to be written as it is, neither dropped nor replaced,
             // and the run has to accept it. The next case does the same for the height.
             f.DelogoWidth = QStringLiteral("0");
             f.DelogoHeight = QStringLiteral("10");
         },
         "-vf", "delogo=x=1:y=1:w=0:h=10"},
        {"a delogo area of no height", "Delogo",
         [](FilterObject& f) {
             f.DelogoLeft = f.DelogoTop = QStringLiteral("2");
             f.DelogoWidth = QStringLiteral("20");
             f.DelogoHeight = QStringLiteral("0");
         },
         "-vf", "delogo=x=2:y=2:w=20:h=0"},
    };
    for (const MendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the list with this case's item alone.
        BatchItems.clear();
        // All cases read the same clip, which the first one makes.
        const BatchItemPtr item = itemFor(QStringLiteral("clip.mp4"), {filterRecord(QLatin1String(c.kind), c.setUp)});
        ASSERT_TRUE(build(item));
        // Checked before the run and without ending the case, so a wrong text and ffmpeg's answer
        // to it are reported together.
        EXPECT_TRUE(optionValue(item->plan.encodeLine, QLatin1String(c.option)).contains(QLatin1String(c.text)))
            << item->plan.encodeLine.toStdString();
        QString log;
        // Only the end of the log is printed, because ffmpeg writes the reason it stopped near its
        // last lines.
        EXPECT_EQ(run(item, &log), 0) << item->plan.encodeLine.toStdString() << "\n" << log.right(1200).toStdString();
        // The exit code cannot tell which height ffmpeg chose for -2, so this one case measures
        // the output.
        if (sameText(QLatin1String(c.kind), QStringLiteral("Scale"))) {
            const QJsonObject stream = videoStream(item->outputFile->path());
            EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 100);
            EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), 76);
        }
    }
}

// A cut that leaves nothing, or a merge without its files, is refused with
// a message: no line, and the item stays idle.
TEST_F(FilterRun, RefusedBuildsStartNoJob)
{
    // None of these needs ffmpeg, so the test has no skip: the refusal has to come before anything
    // is run.
    const RecordArray<FilterObject> cases[] = {
        {filterRecord(QStringLiteral("Time Cutter"),
                      [](FilterObject& f) {
                          // CutTimerEnd is an amount taken off the end, not a position. Cutting 60
                          // seconds from a two-second item leaves less than nothing.
                          f.CutTimerStart = QStringLiteral("0");
                          f.CutTimerEnd = QStringLiteral("60");
                      })},
        {filterRecord(QStringLiteral("Time Cutter"),
                      [](FilterObject& f) {
                          // The exact limit: 2 - 1 - 1 = 0 seconds remain, and an empty result is
                          // refused just like a negative one.
                          f.CutTimerStart = QStringLiteral("1");
                          f.CutTimerEnd = QStringLiteral("1");
                      })},
        {filterRecord(QStringLiteral("Audio Merge"),
                      [](FilterObject& f) {
                          // This mode takes two outside files and only the first is given. The
                          // file does not have to exist for the refusal.
                          f.AmergeMode = 1;
                          f.AMergeExtFile0 = makeFile(QStringLiteral("/media/left.wav"));
                      })},
    };
    for (const auto& filters : cases) {
        SCOPED_TRACE(filters[0]->filterType.toStdString());
        BatchItems.clear();
        const BatchItemPtr item =
            addFilterItem(path(QStringLiteral("clip.mp4")), path(QStringLiteral("out")), 2.0, filters);
        // Without this the count of one below would include the messages of earlier cases.
        m_host.messages.clear();
        EXPECT_FALSE(startAndWait(BatchItems.at(0)));
        // Fatal, because the next line reads the first message and the list may be empty.
        ASSERT_EQ(m_host.messages.size(), 1);
        EXPECT_TRUE(m_host.messages[0].contains(filters[0]->filterType)) << m_host.messages[0].toStdString();
        // The refused item has to stay idle, so that it can be corrected and started again.
        EXPECT_EQ(item->status, StatusIdle);
        EXPECT_TRUE(item->plan.encodeLine.isEmpty());
        // The name it reserved goes beside the window.
        EXPECT_TRUE(runEventsUntil([&] {
            // The reserved file is removed outside this call, so events are run until the folder
            // is empty. Waiting inside the loop also keeps one case's leftover from changing the
            // output name the next case gets.
            return nothingLeftForTheNextStart() && QDir(path(QStringLiteral("out"))).isEmpty();
        })) << "a reserved output was left behind";
    }
}

// Values that ffmpeg would refuse (or abort on) are refused at the start,
// the filter and the field named, before any run.
TEST_F(FilterRun, ValuesFfmpegRefusesAreRefusedAtStart)
{
    // The field is what the message must contain: mostly the record's field name, but for the
    // delogo area that leaves the picture it is the picture's size.
    struct Case {
        const char* kind;
        FilterSetUp setUp;
        const char* field; // the message names it
    };
    // A set of values that would pass, from which each case changes one or two. That way the
    // refusal can only come from the changed values. Some are wrong only together: luma sizes 23
    // and 5 are refused as a pair, and the message is expected to name the other field, the one
    // still at 5.
    const auto unsharp = [](FilterObject& f) {
        f.Unsharpenlumamsizex = f.Unsharpenlumamsizey = f.UnsharpenChromamsizex = f.UnsharpenChromamsizey = 5;
        f.UnsharpenLumaAmount = f.UnsharpenChromaAmount = 60;
    };
    // The same idea for the averaging denoiser. The cases step just past ffmpeg's limits: 31 and
    // 501 are over 0.3 and 5 when counted in hundredths, and the window sizes 4 and 130 lie on
    // either side of 5 to 129.
    const auto ata = [](FilterObject& f) {
        f.atadenoiseA1 = f.atadenoiseA2 = f.atadenoiseA3 = 2;
        f.atadenoiseB1 = f.atadenoiseB2 = f.atadenoiseB3 = 4;
        f.atadenoiseS = 9;
    };
    const Case cases[] = {
        {"(Un)Sharpen", [&](FilterObject& f) { unsharp(f), f.Unsharpenlumamsizex = 4; }, "Unsharpenlumamsizex"},
        {"(Un)Sharpen", [&](FilterObject& f) { unsharp(f), f.UnsharpenChromamsizey = 25; }, "UnsharpenChromamsizey"},
        {"(Un)Sharpen", [&](FilterObject& f) { unsharp(f), f.UnsharpenLumaAmount = 29; }, "UnsharpenLumaAmount"},
        {"(Un)Sharpen", [&](FilterObject& f) { unsharp(f), f.Unsharpenlumamsizex = 23; }, "Unsharpenlumamsizey"},
        {"(Un)Sharpen", [&](FilterObject& f) { unsharp(f), f.UnsharpenChromamsizex = f.UnsharpenChromamsizey = 21; },
         "UnsharpenChromamsizex"},
        {"Ad.Temp.Averaging Denoiser", [&](FilterObject& f) { ata(f), f.atadenoiseA2 = 31; }, "atadenoiseA2"},
        {"Block-Matching Denoiser", [](FilterObject& f) { f.bm3dSigma = 1, f.bm3dBlock = 4, f.bm3dRef = true; },
         "bm3dRef"},
        {"Detelecine",
         [](FilterObject& f) {
             // The digits add up to 2 + 3 = 5, so the start frames inside the pattern are 0 to 4
             // and 5 is the first one refused. The limit depends on the pattern and cannot be
             // checked on the number alone.
             f.DeTelecinePatern = QStringLiteral("23");
             f.DeTelecineStartFrame = 5;
         },
         "DeTelecineStartFrame"},
        {"Ad.Temp.Averaging Denoiser", [&](FilterObject& f) { ata(f), f.atadenoiseB3 = 501; }, "atadenoiseB3"},
        {"Ad.Temp.Averaging Denoiser", [&](FilterObject& f) { ata(f), f.atadenoiseS = 4; }, "atadenoiseS"},
        {"Ad.Temp.Averaging Denoiser", [&](FilterObject& f) { ata(f), f.atadenoiseS = 130; }, "atadenoiseS"},
        {"Block-Matching Denoiser", [](FilterObject& f) { f.bm3dSigma = 1, f.bm3dBlock = 7; }, "bm3dBlock"},
        {"Block-Matching Denoiser", [](FilterObject& f) { f.bm3dSigma = 1, f.bm3dBlock = 4, f.bm3dEstim = 1; },
         "bm3dEstim"},
        {"Denoise NL Means", [](FilterObject& f) { f.NLMeansPatchsize = 100; }, "NLMeansPatchsize"},
        {"Denoise NL Means", [](FilterObject& f) { f.NLMeansResearchsize = 512; }, "NLMeansResearchsize"},
        {"Detelecine",
         [](FilterObject& f) {
             f.DeTelecinePatern = QStringLiteral("23");
             f.DeTelecineStartFrame = 14;
         },
         "DeTelecineStartFrame"},
        {"Video Stabilization", [](FilterObject& f) { f.VidStabMaxangle = 200; }, "VidStabMaxangle"},
        {"Gradfun", [](FilterObject& f) { f.GradfunStrength = 50, f.GradfunRadius = 1600; }, "GradfunStrength"},
        {"Gradfun", [](FilterObject& f) { f.GradfunStrength = 120, f.GradfunRadius = 399; }, "GradfunRadius"},
        {"Background Blur", [](FilterObject& f) { f.BlurBackgroundBlurStrength = 1; }, "BlurBackgroundBlurStrength"},
        {"Tonemap", [](FilterObject& f) { f.TonemapType = 1, f.TonemapTune = 0; }, "TonemapTune"},
        {"Overcompl.Wavelet Denoiser", [](FilterObject& f) { f.OwDenoiseDepth = 8, f.OwDenoiseChromaStrength = 0; },
         "OwDenoiseChromaStrength"},
        {"Convert Color Matrix", [](FilterObject& f) { f.ColorMatrixSource = 2, f.ColorMatrixDestination = 5; },
         "ColorMatrixDestination"},
        {"Convert 360 Video", [](FilterObject& f) { f.v360Input = 19; }, "v360Input"},
        {"Frame Rate (by Interpolating)", [](FilterObject& f) { f.FramerateFPS = QStringLiteral("    "); },
         "FramerateFPS"},
        {"Frame Rate Motion Interpolation", [](FilterObject& f) { f.minterpolateFPS = QStringLiteral("0"); },
         "minterpolateFPS"},
        {"Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("0"); }, "FramestepStep"},
        {"Scale", [](FilterObject& f) { f.ScaleWidth = 1, f.ScaleHeight = 120; }, "ScaleWidth"},
        {"Scale", [](FilterObject& f) { f.ScaleWidth = 160, f.ScaleHeight = 99999; }, "ScaleHeight"},
        {"Scale", [](FilterObject& f) { f.ScaleWidth = 160, f.ScaleHeight = 121; }, "ScaleHeight"},
        {"Delogo",
         [](FilterObject& f) {
             // The top is 1 and passes, so the left edge is the one at fault: the area may not
             // touch the picture's border, since delogo fills it from the pixels around it.
             f.DelogoLeft = QStringLiteral("0");
             f.DelogoTop = QStringLiteral("1");
             f.DelogoWidth = f.DelogoHeight = QStringLiteral("10");
         },
         "DelogoLeft"},
        {"Delogo",
         [](FilterObject& f) {
             // Each value is fine by itself, but 100 + 60 = 160 reaches the right border of the
             // 160x120 picture and passes its lower one. The fault belongs to no single field, so
             // the message has to give the picture's size.
             f.DelogoLeft = f.DelogoTop = QStringLiteral("100");
             f.DelogoWidth = f.DelogoHeight = QStringLiteral("60");
         },
         "160x120"},
        {"Convert Stereo 3D", [](FilterObject& f) { f.Stereo3dOutputFormat = 32; }, "Stereo3dOutputFormat"},
    };
    for (const Case& c : cases) {
        // Many cases share a kind, so the trace needs the field as well to tell them apart.
        SCOPED_TRACE(std::string(c.kind) + " " + c.field);
        BatchItems.clear();
        // The item comes from addFilterItem and not from itemFor, so no clip is made for it. These
        // refusals rest on the item's records and need no ffmpeg.
        const BatchItemPtr item = addFilterItem(path(QStringLiteral("clip.mp4")), path(QStringLiteral("out")), 2.0,
                                                {filterRecord(QLatin1String(c.kind), c.setUp)});
        m_host.messages.clear();
        EXPECT_FALSE(startAndWait(BatchItems.at(0))) << item->plan.encodeLine.toStdString();
        ASSERT_EQ(m_host.messages.size(), 1);
        EXPECT_TRUE(m_host.messages[0].contains(QLatin1String(c.kind))) << m_host.messages[0].toStdString();
        EXPECT_TRUE(m_host.messages[0].contains(QLatin1String(c.field))) << m_host.messages[0].toStdString();
        EXPECT_EQ(item->status, StatusIdle);
    }
}

// The average luma of each frame of a file's video, decoded to its end.
QList<double> frameLumas(const QString& file)
{
    // The metadata filter prints its values into ffmpeg's log at the normal level, so this call
    // must not lower the log level as others here do with "-v error". The null output decodes
    // every frame and writes no file.
    QString log;
    runTool(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-i"), file, QStringLiteral("-an"), QStringLiteral("-vf"),
             QStringLiteral("signalstats,metadata=print:key=lavfi.signalstats.YAVG"), QStringLiteral("-f"),
             QStringLiteral("null"), QStringLiteral("-")},
            &log);
    // One value per decoded frame, in order, so the size of the list is also the frame count. If
    // ffmpeg fails before the first frame, the list is empty.
    QList<double> lumas;
    const QRegularExpression yavg(QStringLiteral("YAVG=([0-9.]+)"));
    for (auto it = yavg.globalMatch(log); it.hasNext();)
        lumas << it.next().captured(1).toDouble();
    return lumas;
}

// A video fade-out ends on black: the output's last frame is black, the one
// before it not yet, whatever part of a second the clip's length holds.
TEST_F(FilterRun, AVideoFadeOutEndsOnBlack)
{
    SKIP_WITHOUT_FFMPEG();
    // At 25 frames a second, 2.5 seconds are 62.5 frames, so the end of the fade has to be fitted
    // to a whole frame; 2.0 seconds are exactly 50 and serve as the plain case.
    for (const auto& [seconds, fade] : {std::pair{2.5, 1.0}, std::pair{2.5, 0.5}, std::pair{2.0, 1.0}}) {
        SCOPED_TRACE(std::to_string(seconds) + " s, fade " + std::to_string(fade));
        BatchItems.clear();
        // The length is part of the name, so both 2.5 second cases share "clip2.5.mp4" while the
        // other case gets "clip2.mp4".
        const QString clip = path(QStringLiteral("clip%1.mp4").arg(seconds));
        if (!QFileInfo::exists(clip)) {
            ASSERT_TRUE(makeFilterClip(clip, seconds));
        }
        const BatchItemPtr item = addFilterItem(
            clip, path(QStringLiteral("out")), seconds,
            {filterRecord(QStringLiteral("Video Fade-In/Out"), [fade = fade](FilterObject& f) { f.FadeOut = fade; })});
        // The length as the import reads it from the probe.
        const double probed = durationOf(probe(clip));
        // The real file may be a little longer or shorter than asked for, and the fade is placed
        // by the play time. A length of 2.5 is written as "00:00:02.50", the seconds padded to
        // five characters.
        item->PlayTime = QStringLiteral("00:00:%1").arg(probed, 5, 'f', 2, QLatin1Char('0'));
        ASSERT_TRUE(build(item));
        QString log;
        ASSERT_EQ(run(item, &log), 0) << log.right(1500).toStdString();
        const QList<double> lumas = frameLumas(item->outputFile->path());
        // The fade must neither drop nor add frames; otherwise the last value would belong to a
        // different frame than the one meant.
        ASSERT_EQ(lumas.size(), frameLumas(clip).size()) << item->plan.encodeLine.toStdString();
        // Black is 16 in limited-range video, and the half step allows for coding loss. Together
        // with the next check this pins the end of the fade from both sides: ending a frame early
        // fails there, a frame late fails here.
        EXPECT_LE(lumas.last(), 16.5) << item->plan.encodeLine.toStdString();
        EXPECT_GT(lumas.at(lumas.size() - 2), 17.0) << item->plan.encodeLine.toStdString();
        // The two 2.5 second cases have the same source name, so this output would stand in the
        // way of the next one.
        QFile::remove(item->outputFile->path());
    }
}

// The time cutter's trimming reaches both fade-outs in the first build.
TEST_F(FilterRun, TimeCutterTrimmingReachesTheFadesOfTheFirstBuild)
{
    // The cutter is the last record on purpose: the fades stand before it in the list and still
    // have to know its lengths. Nothing is run here, only the built texts are compared.
    const BatchItemPtr item = addFilterItem(
        path(QStringLiteral("clip.mp4")), path(QStringLiteral("out")), 600.0,
        {filterRecord(QStringLiteral("Audio Fade-In Fade-Out"), [](FilterObject& f) { f.AudioFadeOut = 2; }),
         filterRecord(QStringLiteral("Video Fade-In/Out"), [](FilterObject& f) { f.FadeOut = 2; }),
         filterRecord(QStringLiteral("Time Cutter"), [](FilterObject& f) {
             f.CutTimerStart = QStringLiteral("10");
             f.CutTimerEnd = QStringLiteral("60");
         })});
    // 600.5 seconds less 10 at the start and 60 at the end leave 530.5, the value after -t. The
    // numbers in the checks below all come from this one.
    item->PlayTime = QStringLiteral("00:10:00.50");
    ASSERT_TRUE(build(item));
    const QString first = item->plan.encodeLine;
    EXPECT_TRUE(first.contains(QStringLiteral(" -ss 10 -i "))) << first.toStdString();
    // The half second of the play time is kept: the fades end with it.
    EXPECT_TRUE(first.contains(QStringLiteral(" -t 530.5 -y "))) << first.toStdString();
    EXPECT_EQ(item->plan.trimmingStart, QStringLiteral("00:00:10"));
    // The plan's trimming length is in whole seconds: 530 is 8 minutes 50. The half second
    // survives only in the line.
    EXPECT_EQ(item->plan.trimmingLength, QStringLiteral("00:08:50"));
    EXPECT_NE(item->EncodeTrimmingStart, item->plan.trimmingStart) << "the build writes none of the item's records";
    // The output has 530.5 * 25 = 13262.5 frames. Less the fade's 50 this is 13212.5, written as
    // 13212.
    EXPECT_EQ(optionValue(first, QStringLiteral("-vf")), QStringLiteral("fade=out:13212:50"));
    // Audio fades count in seconds, so nothing is rounded: 530.5 - 2 = 528.5.
    EXPECT_EQ(optionValue(first, QStringLiteral("-af")), QStringLiteral("afade=out:st=528.5:d=2"));
    ASSERT_TRUE(build(item));
    // The second build must not apply the trimming again to an already trimmed length. What
    // follows " -y " is the output, which this comparison leaves out.
    EXPECT_EQ(item->plan.encodeLine.section(QStringLiteral(" -y "), 0, 0), first.section(QStringLiteral(" -y "), 0, 0));
}

// Files named to break the filter syntax reach their filters whole.
TEST_F(FilterRun, HostileFileNamesRun)
{
    SKIP_WITHOUT_FFMPEG();
    QDir(m_dir.path()).mkpath(QStringLiteral("My LUTs"));
    // The quote, the brackets, comma, semicolon and colon each mean something to the filter
    // syntax, and the blanks matter to the command line around it.
    const QString stem = path(QStringLiteral("My LUTs/Bob's [v1], a;b: c"));
    ASSERT_TRUE(writeIdentityCube(stem + QStringLiteral(".cube")));
    ASSERT_TRUE(writeStraightCurves(stem + QStringLiteral(".acv")));
    ASSERT_TRUE(makePicture(stem + QStringLiteral(".png")));
    ASSERT_TRUE(makeTone(stem + QStringLiteral(".wav"), 440));
    ASSERT_TRUE(makeTone(stem + QStringLiteral(".flac"), 660));
    const RecordArray<FilterObject> cases[] = {
        {filterRecord(QStringLiteral("LUT 3D"),
                      [&](FilterObject& f) {
                          f.LUT3DFile = makeFile(stem + QStringLiteral(".cube"));
                          f.LUT3DMode = 2;
                      })},
        {filterRecord(QStringLiteral("Color Curves"),
                      [&](FilterObject& f) { f.CurvesASVFile = makeFile(stem + QStringLiteral(".acv")); })},
        {filterRecord(QStringLiteral("Boxblur"), [](FilterObject& f) { f.BoxBlurLumaRadius = f.BoxBlurLumaPower = 1; }),
         filterRecord(QStringLiteral("Overlay"),
                      [&](FilterObject& f) {
                          f.WatermarkFile = makeFile(stem + QStringLiteral(".png"));
                          f.WatermarkPosition = 4;
                          f.watermarkTransparency = 30;
                      })},
        {filterRecord(QStringLiteral("Audio Merge"),
                      [&](FilterObject& f) {
                          // Both outside files share the hostile stem and differ only in their
                          // endings, so two such names have to stand in one line.
                          f.AmergeMode = 1;
                          f.AMergeExtFile0 = makeFile(stem + QStringLiteral(".wav"));
                          f.AMergeExtFile1 = makeFile(stem + QStringLiteral(".flac"));
                      })},
    };
    for (const auto& filters : cases) {
        SCOPED_TRACE(filters.back()->filterType.toStdString());
        BatchItems.clear();
        const BatchItemPtr item = itemFor(QStringLiteral("clip.mp4"), filters);
        ASSERT_TRUE(build(item));
        const QString line = item->plan.encodeLine;
        // Splitting first takes off the command line's own quoting. What remains is escaped for
        // two readers: the filter's options and then the graph. The quote and the colon matter to
        // the options, so "'" becomes \' and then \\\', and ":" becomes \: and then \\:. Brackets,
        // comma and semicolon matter to the graph alone and get one backslash.
        EXPECT_TRUE(platform::splitCommandLine(line).join(u' ').contains(
            QStringLiteral("Bob\\\\\\'s \\[v1\\]\\, a\\;b\\\\: c")))
            << line.toStdString();
        QString log;
        EXPECT_EQ(run(item, &log), 0) << line.toStdString() << "\n" << log.right(1200).toStdString();
        if (filters.back()->filterType == QLatin1String("Audio Merge")) {
            QStringList types = streamTypes(item->outputFile->path());
            // Sorted, as the order of the streams is not the point. Exactly one audio stream may
            // be there: the source's own must not be kept beside the merged one.
            types.sort();
            EXPECT_EQ(types, (QStringList{QStringLiteral("audio"), QStringLiteral("video")}));
        }
    }
}

// A text with every character drawtext or the graph treats specially is
// drawn exactly as typed: the frames equal those of the raw text read from a
// file with expansion off.
TEST_F(FilterRun, HostileDrawTextIsDrawnAsTyped)
{
    SKIP_WITHOUT_FFMPEG();
    const QString text = QStringLiteral("Bob's 100% \"best\": a,b;c [x] \\ end");
    // The source picks what is drawn: 0 is the typed text, 1 the output's name and 2 today's date.
    // The typed text is set in all three, so the later checks also show that it is not used for 1
    // and 2.
    const auto drawText = [&](int source) {
        return filterRecord(QStringLiteral("Draw Text"), [=](FilterObject& f) {
            f.DrawTextFont = QStringLiteral("Arial");
            f.DrawTextSize = QStringLiteral("12");
            f.DrawTextColor = Color::fromRgb(255, 255, 255);
            f.DrawTextAlpha = 100;
            f.DrawTextText = text;
            f.DrawTextsetText = source;
            f.DrawTextPosX = f.DrawTextPosY = QStringLiteral("4");
        });
    };
    const BatchItemPtr item = itemFor(QStringLiteral("clip.mp4"), {drawText(0)});
    ASSERT_TRUE(build(item));
    const QString chain = optionValue(item->plan.encodeLine, QStringLiteral("-vf"));
    const QString raw = path(QStringLiteral("text.txt"));
    // A text read from a file needs no escaping, which makes it an independent measure of what
    // should be drawn.
    ASSERT_TRUE(writeFile(raw, text.toUtf8()));
    // Only the path of the text file is escaped here, because FontNameToFontFile already returns
    // an escaped value. Size, colour, position and shadow have to match what the build writes for
    // the record, or the frames would differ for reasons other than the text.
    const QString reference = QLatin1String("drawtext=fontfile=") + FontNameToFontFile(QStringLiteral("Arial"))
        + QLatin1String(":fontsize=12:fontcolor=0xFFFFFF@1:textfile=") + engine::escapeFilterValue(raw)
        + QLatin1String(":expansion=none:x=4:y=4:shadowx=0:shadowy=0:shadowcolor=000000@1");
    // Raw video keeps coding loss out of the comparison. Each call overwrites the same file, so
    // the hashes are taken before the next one. The filter goes in as one argument and meets no
    // command line quoting.
    const auto framesWith = [&](const QString& filter) {
        const QString file = path(QStringLiteral("drawn.nut"));
        EXPECT_EQ(runTool(ffmpegPath(),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                           path(QStringLiteral("clip.mp4")), QStringLiteral("-vf"), filter, QStringLiteral("-c:v"),
                           QStringLiteral("rawvideo"), file}),
                  0)
            << filter.toStdString();
        return frameHashes(file);
    };
    const QString drawn = framesWith(chain);
    // If both runs failed, two empty results would count as equal; this rules that out.
    EXPECT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn, framesWith(reference)) << chain.toStdString();
    // The unfiltered frames have to differ, or a chain that draws nothing visible could pass.
    EXPECT_NE(drawn, framesWith(QStringLiteral("null")));

    // The output's name and the long date are written the same way and run.
    BatchItems.clear();
    // The clip's name now carries the quote and the comma, and the output takes over its stem with
    // the ending ".mov".
    const BatchItemPtr named = itemFor(QStringLiteral("Bob's clip, take 2.mp4"), {drawText(1)});
    ASSERT_TRUE(build(named));
    EXPECT_EQ(named->outputFile->name(), QStringLiteral("Bob's clip, take 2.mov"));
    // The closing colon is part of the check: it shows that the value ends right after the name
    // and that the next option follows.
    EXPECT_TRUE(optionValue(named->plan.encodeLine, QStringLiteral("-vf"))
                    .contains(QStringLiteral(":text=Bob\\\\\\'s clip\\, take 2.mov:")))
        << named->plan.encodeLine.toStdString();
    QString log;
    EXPECT_EQ(run(named, &log), 0) << log.right(1200).toStdString();

    BatchItems.clear();
    const BatchItemPtr dated = itemFor(QStringLiteral("clip.mp4"), {drawText(2)});
    ASSERT_TRUE(build(dated));
    // The long form depends on the system's language and can hold commas, so the expected value is
    // made the same way and escaped instead of being spelled out.
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
    EXPECT_TRUE(optionValue(dated->plan.encodeLine, QStringLiteral("-vf"))
                    .contains(QLatin1String(":text=") + filtertext::drawtextValue(date) + QLatin1Char(':')));
    EXPECT_EQ(run(dated, &log), 0) << log.right(1200).toStdString();
}

// Texts a preset can hold are escaped into one value or refused: none of
// them adds a filter of its own or makes ffmpeg write a file.
TEST_F(FilterRun, StoredTextsAddNoFilterOfTheirOwn)
{
    SKIP_WITHOUT_FFMPEG();
    // Should never come to exist: it is the file that the stored texts would have ffmpeg write if
    // one of them became a filter of its own.
    const QString pwned = path(QStringLiteral("pwned.txt"));
    const QString secret = path(QStringLiteral("secret.txt"));
    ASSERT_TRUE(writeFile(secret, "secret"));

    // Through a preset: saved from one item, loaded into another.
    BatchItemPtr stored = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
    // This item only carries the text into the preset and is never built.
    stored->EncodeFilterObjects = {filterRecord(QStringLiteral("Set PTS"), [&](FilterObject& f) {
        f.SetPTSValue = QLatin1String("PTS,metadata=mode=print:file=") + pwned;
    })};
    const QString preset = buildPresetText(*stored);
    const BatchItemPtr item = itemFor(QStringLiteral("clip.mp4"), {});
    applyPresetText(preset, *item);
    ASSERT_EQ(item->EncodeFilterObjects.size(), 1u);
    // Loading keeps the text exactly as stored, so the escaping has to happen in the build.
    // Without this check the test could pass because the preset had altered or dropped the text.
    ASSERT_EQ(item->EncodeFilterObjects[0]->SetPTSValue, QLatin1String("PTS,metadata=mode=print:file=") + pwned);
    ASSERT_TRUE(build(item));
    const QString chain = optionValue(item->plan.encodeLine, QStringLiteral("-vf"));
    // The text after the comma must stay inside the setpts value, so a second name in this list
    // would mean that it had split the chain.
    EXPECT_EQ(filterNames(chain), QStringList{QStringLiteral("setpts")}) << chain.toStdString();
    QString log;
    // The exit code is left unchecked on purpose: ffmpeg may well refuse the odd expression. What
    // counts is that no file was written.
    run(item, &log);
    EXPECT_FALSE(QFileInfo::exists(pwned)) << log.right(1200).toStdString();

    // A pattern that is not digits is refused before any line exists.
    item->EncodeFilterObjects = {filterRecord(QStringLiteral("Detelecine"), [&](FilterObject& f) {
        f.DeTelecinePatern = QLatin1String("23,drawtext=textfile=") + secret;
    })};
    // The line of the build before is still in the plan. Emptying it first lets the check after
    // the throw show that the refused build wrote none.
    item->plan.encodeLine.clear();
    // Called directly, since build() would swallow the exception and report it as a failure.
    EXPECT_THROW(BuildFFmpegCommandLine(item), CommandLineBuildError);
    EXPECT_TRUE(item->plan.encodeLine.isEmpty());

    // A position that is no expression is refused before any line exists;
    // an expression stays one value.
    item->EncodeFilterObjects = {filterRecord(QStringLiteral("Draw Text"), [&](FilterObject& f) {
        f.DrawTextSize = QStringLiteral("12");
        f.DrawTextPosX = QLatin1String("0,metadata=mode=print:file=") + pwned;
        f.DrawTextPosY = QStringLiteral("0");
    })};
    item->plan.encodeLine.clear();
    EXPECT_THROW(BuildFFmpegCommandLine(item), CommandLineBuildError);
    EXPECT_TRUE(item->plan.encodeLine.isEmpty());
    // The counterpart to the refusal: parentheses, names and a division are a proper expression
    // and have to pass, still as one drawtext filter.
    item->EncodeFilterObjects[0]->DrawTextPosX = QStringLiteral("(w-tw)/2");
    ASSERT_TRUE(build(item));
    EXPECT_EQ(filterNames(optionValue(item->plan.encodeLine, QStringLiteral("-vf"))),
              QStringList{QStringLiteral("drawtext")});
    EXPECT_EQ(run(item, &log), 0) << log.right(1200).toStdString();
    EXPECT_FALSE(QFileInfo::exists(pwned)) << log.right(1200).toStdString();
}

// Fonts by name through fontconfig; the text filters run without ffmpeg
// falling back to a font of its own.
TEST_F(FilterRun, FontsComeFromFontconfig)
{
    // These rows need fontconfig with the Liberation fonts installed. They show that case does not
    // matter, that a style in the name picks the matching file, and that a name with no
    // counterpart, or an empty one, ends at the regular sans font.
    const std::pair<const char*, const char*> fonts[] = {
        {"Arial", "/LiberationSans-Regular.ttf"},
        {"arial", "/LiberationSans-Regular.ttf"},
        {"Times New Roman Italic", "/LiberationSerif-Italic.ttf"},
        {"Times New Roman", "/LiberationSerif-Regular.ttf"},
        {"Impact", "/LiberationSans-Regular.ttf"},
        {"", "/LiberationSans-Regular.ttf"},
    };
    for (const auto& [name, file] : fonts) {
        SCOPED_TRACE(name);
        // Only the end is compared, because the folder of the fonts differs between systems.
        EXPECT_TRUE(fontFileForName(QLatin1String(name)).endsWith(QLatin1String(file)))
            << fontFileForName(QLatin1String(name)).toStdString();
    }
    // Links the two functions: one gives the plain path, the other the same path already escaped
    // for a filter. Escaping the second one again would break it.
    EXPECT_EQ(FontNameToFontFile(QStringLiteral("Arial")), engine::escapeFilterValue(fontFileForName(QString())));

    // Placed after the look-ups, which need only fontconfig and so still run on a machine without
    // ffmpeg.
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = itemFor(QStringLiteral("clip.mp4"),
                                      {filterRecord(QStringLiteral("Render Timecode"),
                                                    [](FilterObject& f) {
                                                        f.RenderTimecodeFrameNumber = true;
                                                        f.RenderTimecodeFontSize = QStringLiteral("20");
                                                        f.RenderTimecodeOpacity = 100;
                                                    }),
                                       filterRecord(QStringLiteral("Draw Text"), [](FilterObject& f) {
                                           f.DrawTextFont = QStringLiteral("Times New Roman Italic");
                                           f.DrawTextSize = QStringLiteral("22");
                                           f.DrawTextText = QStringLiteral("Type here your text");
                                           f.DrawTextPosX = f.DrawTextPosY = QStringLiteral("0");
                                       })});
    // The timecode's "r=25" below has to be read out of this longer text.
    item->video()->fps = QStringLiteral("25fps PAL");
    ASSERT_TRUE(build(item));
    const QString chain = optionValue(item->plan.encodeLine, QStringLiteral("-vf"));
    // The timecode comes first in the chain and Draw Text after it. The blanks in the expected
    // text belong to it, so the comparison is exact up to the opacity.
    EXPECT_TRUE(chain.startsWith(QLatin1String("drawtext=fontsize=20:fontfile=")
                                 + FontNameToFontFile(QStringLiteral("Arial"))
                                 + QLatin1String(": text=frame %{n}: r=25 :x=20: y=20: fontcolor=white@1:")))
        << chain.toStdString();
    EXPECT_TRUE(chain.contains(QStringLiteral("LiberationSerif-Italic.ttf"))) << chain.toStdString();
    QString log;
    EXPECT_EQ(run(item, &log), 0) << log.right(1200).toStdString();
    // The exit code would not show a fallback: drawtext writes this into the log when it picks a
    // font itself, and then carries on successfully.
    EXPECT_FALSE(log.contains(QStringLiteral("Using \""))) << log.right(1200).toStdString();
}

// The graphs of their own: the blurred background, the frame packing of a
// second file, and the merge of the source's two audio streams.
TEST_F(FilterRun, GraphsGiveTheirStreams)
{
    SKIP_WITHOUT_FFMPEG();
    // A 640x360 clip: a 640x1136 picture and the audio, one stream each.
    const QString wide = path(QStringLiteral("wide.mp4"));
    ASSERT_TRUE(makeTestClip(wide,
                             {.size = QStringLiteral("640x360"),
                              .sampleRate = 44100,
                              .channels = 2,
                              .videoCodec = QStringLiteral("libx264"),
                              .audioCodec = QStringLiteral("aac"),
                              .extraArgs = {QStringLiteral("-preset"), QStringLiteral("ultrafast")}}));
    BatchItemPtr item = addFilterItem(
        wide, path(QStringLiteral("out")), 1.0,
        {filterRecord(QStringLiteral("Background Blur"), [](FilterObject& f) { f.BlurBackgroundBlurStrength = 40; })});
    // addFilterItem describes a 160x120 source, so the size is corrected in both places that carry
    // it. Otherwise the graph would be built for a picture this clip does not have.
    item->VideoResolution = QStringLiteral("640x360");
    item->VideoStreams.replace(QStringLiteral("160x120"), QStringLiteral("640x360"));
    // No size option is wanted from the codec settings, so the measured size comes from the graph
    // alone.
    item->video()->resolution = QStringLiteral("Ignore");
    ASSERT_TRUE(build(item));
    QString log;
    ASSERT_EQ(run(item, &log), 0) << item->plan.encodeLine.toStdString() << log.right(1200).toStdString();
    // The order matters here, and so does the count: the graph's picture replaces the source's
    // video stream instead of joining it.
    EXPECT_EQ(streamTypes(item->outputFile->path()), (QStringList{QStringLiteral("video"), QStringLiteral("audio")}));
    EXPECT_EQ(videoStream(item->outputFile->path()).value(QStringLiteral("height")).toInt(), 1136);
    EXPECT_EQ(videoStream(item->outputFile->path()).value(QStringLiteral("width")).toInt(), 640);

    // Frame packing of the clip and a second file. The packing keeps the
    // codec piece's size and aspect options: here none is chosen.
    ASSERT_TRUE(makeTestClip(path(QStringLiteral("Right View.mp4")), 1.0, false));
    // Format 0 keeps the size of one view, so its pixels have to be shown twice as wide, 2:1.
    // Format 2 sets the two heights together, 120 + 120 = 240. The null pointer leaves the aspect
    // ratio of that row unchecked.
    const std::tuple<qint64, int, int, const char*> packs[] = {{0, 160, 120, "2:1"}, {2, 160, 240, nullptr}};
    for (const auto& [format, width, height, sar] : packs) {
        SCOPED_TRACE(format);
        BatchItems.clear();
        item = itemFor(QStringLiteral("clip.mp4"),
                       {filterRecord(QStringLiteral("FramePack (3D)"),
                                     [&, format = format](FilterObject& f) {
                                         f.FramePackExternalFile = path(QStringLiteral("Right View.mp4"));
                                         f.FramePackFormat = format;
                                     })},
                       1.0);
        item->video()->resolution = QStringLiteral("Ignore");
        item->video()->aspectratio = -1; // no aspect option
        ASSERT_TRUE(build(item));
        // The second view has to be an input of its own, quoted because of the blank in its name.
        EXPECT_TRUE(item->plan.encodeLine.contains(QLatin1String(" -i ")
                                                   + platform::quoteArg(path(QStringLiteral("Right View.mp4")))))
            << item->plan.encodeLine.toStdString();
        ASSERT_EQ(run(item, &log), 0) << item->plan.encodeLine.toStdString() << log.right(1200).toStdString();
        const QJsonObject stream = videoStream(item->outputFile->path());
        EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), width);
        EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), height);
        // Also guards the conversion below, which has no text to read in the second row.
        if (sar) {
            EXPECT_EQ(stream.value(QStringLiteral("sample_aspect_ratio")).toString(), QLatin1String(sar));
        }
    }

    // An MKV source with two mono audio streams merged into one stereo one.
    const QString twoAudio = path(QStringLiteral("two audio.mkv"));
    // The order of the -map options fixes the stream numbers: 0 is the picture, 1 and 2 are the
    // tones. The records below and the expected graph rely on exactly these numbers.
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=160x120:rate=25:duration=1"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("sine=f=440:d=1"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("sine=f=660:d=1"),
                       QStringLiteral("-map"),
                       QStringLiteral("0"),
                       QStringLiteral("-map"),
                       QStringLiteral("1"),
                       QStringLiteral("-map"),
                       QStringLiteral("2"),
                       QStringLiteral("-c:v"),
                       QStringLiteral("libx264"),
                       QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"),
                       QStringLiteral("-c:a"),
                       QStringLiteral("aac"),
                       twoAudio}),
              0);
    BatchItems.clear();
    item = addFilterItem(twoAudio, path(QStringLiteral("out")), 1.0,
                         {filterRecord(QStringLiteral("Audio Merge"), [](FilterObject& f) {
                             f.AMerge0 = 1;
                             // The texts have the form of ffmpeg's own stream lines. Both say
                             // mono, and the expected graph has the matching layout for each
                             // input.
                             f.AmergeStr0 = QStringLiteral("Stream #0:1: Audio: aac (LC), 44100 Hz, mono, fltp");
                             f.AMerge1 = 2;
                             f.AmergeStr1 = QStringLiteral("Stream #0:2: Audio: aac (LC), 44100 Hz, mono, fltp");
                         })});
    ASSERT_TRUE(build(item));
    const QString line = item->plan.encodeLine;
    // Both inputs get a stated layout before the merge, so that amerge receives two mono streams
    // and makes one stereo stream of them.
    EXPECT_EQ(optionValue(line, QStringLiteral("-filter_complex")),
              QStringLiteral("[0:1]aformat=channel_layouts=mono[a0];[0:2]aformat=channel_layouts=mono[a1];"
                             "[a0][a1]amerge=inputs=2"));
    // The merge's output has no label, so ffmpeg puts it into the output file by itself. A -map
    // option would switch off its automatic choice of streams, and the picture would then need one
    // too.
    EXPECT_FALSE(line.contains(QStringLiteral("-map"))) << line.toStdString();
    ASSERT_EQ(run(item, &log), 0) << line.toStdString() << log.right(1200).toStdString();
    // Counted over all streams: the merged audio has to be the only one, with neither of the two
    // sources left beside it.
    int audioStreams = 0;
    for (const auto& stream : probe(item->outputFile->path()).value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() != QLatin1String("audio"))
            continue;
        ++audioStreams;
        EXPECT_EQ(stream.toObject().value(QStringLiteral("channels")).toInt(), 2);
    }
    EXPECT_EQ(audioStreams, 1);
}

// Stabilisation as a job, with the per-user folder under a home whose path
// holds capitals and a blank: the line names the marker; the analysis pass
// writes the job's own data file, the encode reads it, and it is gone after
// the job.
TEST_F(FilterRun, StabilisationJobUsesItsOwnDataFile)
{
    SKIP_WITHOUT_FFMPEG();
    const QString home = path(QStringLiteral("Temp Dir"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QByteArray oldHome = qgetenv("HOME");
    // Set before anything is started, so that the per-user folder is looked up under the new path.
    // The variable belongs to the whole process and has to be put back.
    qputenv("HOME", home.toLocal8Bit());
    // A destructor does this because a failed ASSERT leaves the function early, and later tests
    // would otherwise keep the temporary home.
    struct RestoreHome {
        QByteArray value;
        ~RestoreHome() { qputenv("HOME", value); }
    } restore{oldHome};
    // Stand in for the desktop services while a whole job runs, so its ending does not reach the
    // real desktop. They are declared before the object that detaches them, and so outlive it.
    platform::FakeNotifications notifications;
    platform::FakePower power;
    platform::FakeFileManager fileManager;
    platform::setNotificationServiceForTesting(&notifications);
    platform::setPowerServiceForTesting(&power);
    platform::setFileManagerForTesting(&fileManager);
    struct RestoreServices {
        ~RestoreServices()
        {
            // The condition is never true, so events run for the full time given. Late ones from
            // the job's end still find the fakes before the pointers are cleared.
            runEventsUntil([] { return false; }, 20);
            platform::setNotificationServiceForTesting(nullptr);
            platform::setPowerServiceForTesting(nullptr);
            platform::setFileManagerForTesting(nullptr);
        }
    } services;

    // The job is run by the engine and not by runLine, so the program has to be told which ffmpeg
    // to use.
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const BatchItemPtr item = itemFor(QStringLiteral("shaky.mp4"),
                                      {filterRecord(QStringLiteral("Video Stabilization"),
                                                    [](FilterObject& f) {
                                                        // With these values the expected text holds the
                                                        // input alone and none of the other options, which
                                                        // leaves the file name as the only thing to compare.
                                                        f.VidStabSmoothing = 10;
                                                        f.VidStabMaxshift = f.VidStabMaxangle = -1;
                                                        f.VidStabZoom = 100;
                                                        f.VidStabZoomspeed = 25;
                                                        f.VidStabOptZoom = 1;
                                                        f.VidStabInterpol = 2;
                                                        f.VidStabShakiness = 5;
                                                        f.VidStabAccuracy = 15;
                                                        f.VidStabStepsize = 6;
                                                        f.VidStabMincontrast = 30;
                                                    })},
                                      1.0);
    // This prepares the line and leaves the job unstarted; the scheduler starts it further down.
    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    // A reference and not a copy, so the check after the job sees the plan as it is then.
    const QString& line = item->plan.encodeLine;
    EXPECT_EQ(optionValue(line, QStringLiteral("-vf")), QStringLiteral("vidstabtransform=input=***vidstabdatafile***"))
        << line.toStdString();
    // The real path is known only to the running job, so no part of it may show in the stored
    // line.
    EXPECT_FALSE(line.contains(QStringLiteral("Temp Dir"))) << line.toStdString();

    // The encode reads the file: vidstabtransform ends a run whose file is
    // missing with an error.
    QString dataFile;
    QString ranLine;
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil(
        [&] {
            // Worker and engine exist only while the job runs, so path and line are copied during
            // the wait. Each pointer is tested first, as this is called again and again, also
            // before the worker exists and after it has gone.
            if (item->Engine && item->Engine->worker() && !item->Engine->worker()->vidStabDataFile().isEmpty()) {
                dataFile = item->Engine->worker()->vidStabDataFile();
                ranLine = item->Engine->worker()->plan().encodeLine;
            }
            // Both have to hold: the engine is released and the item no longer counts as
            // converting.
            return !item->Engine && !item->IsConverting;
        },
        60000));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    // An empty path would mean that the wait never saw the worker with its file, and the checks
    // below would then say nothing.
    ASSERT_FALSE(dataFile.isEmpty());
    EXPECT_TRUE(dataFile.startsWith(engine::privateWorkFolder())) << dataFile.toStdString();
    EXPECT_TRUE(dataFile.contains(QStringLiteral("/Temp Dir/"))) << dataFile.toStdString();
    // The marker is replaced by the escaped path, so the blank and any special characters of the
    // folder reach the filter as one value.
    EXPECT_EQ(optionValue(ranLine, QStringLiteral("-vf")),
              QLatin1String("vidstabtransform=input=") + engine::escapeFilterValue(dataFile));
    EXPECT_EQ(optionValue(line, QStringLiteral("-vf")), QStringLiteral("vidstabtransform=input=***vidstabdatafile***"))
        << "the job fills its own copy of the plan";
    // Removed by the ending, beside the window.
    EXPECT_TRUE(runEventsUntil([&] { return !QFileInfo::exists(dataFile); }));
    // value(0) gives an empty text when there are no streams, so a broken output fails here
    // without an out-of-range read.
    EXPECT_EQ(streamTypes(item->outputFile->path()).value(0), QStringLiteral("video"));
}

} // namespace
} // namespace kestrova::test
