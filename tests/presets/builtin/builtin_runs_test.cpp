// Every built-in preset applied through the presets menu's procedure to an
// imported 1 s clip (320x240, 25 fps, stereo 48 kHz): its file is there
// under its exact name, its line exits 0 on the ffmpeg of this system, and
// ffprobe finds the codecs (and where the preset names one, the profile) it
// stands for.

#include "cmdline/cmdline_fixture.h"
#include "support/test_clip.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "ffmpeg/ffmpeg_check.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "presets/builtin_presets.h"
#include "ui/presets/preset_apply.h"

#include <QFileInfo>

namespace kestrova::test {
namespace {

// Runs one table row per test from preset name to encoded file. The fixture resets the program's
// global state and imports a generated clip as the single batch item; the test then selects that
// item, applies the preset, builds the command line, runs it and compares what ffprobe reports
// with the row. The order matters, since each step reads what the one before left in the item or
// in the global state. A separate test needs no encoding and compares the table's names with the
// program's own list of presets.
struct RunCase {
    // Serves as the key for findBuiltinPreset(), as the choice handed to applyPresetChoice() and
    // as the source of the test's name, so it has to match the built-in entry exactly.
    const char* entry;
    QStringList codecs;            // ffprobe's codec names, stream by stream
    const char* profile = nullptr; // the video stream's profile, where the preset names one
    QStringList inLine = {};       // texts the line holds
};

// GoogleTest finds this by argument lookup and prints the preset's name for a parameter instead of
// its raw bytes.
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.entry;
}

// Has to stand above the table: objects in one source file are initialised from top to bottom, and
// the rows copy this list.
const QStringList h264Aac{"h264", "aac"};

// A row that leaves out the profile or the line texts skips those checks. The order of the rows is
// free, because the coverage test sorts the names before it compares them.
const RunCase cases[] = {
    {"MP4 Container [.mp4]", h264Aac},
    {"MOV Container [.mov]", h264Aac},
    {"MATROSKA Container [.mkv]", h264Aac},
    {"AVI Container [.avi]", {"mpeg4", "mp3"}},
    {"MPEG Container [.mpg]", {"mpeg2video", "mp2"}},
    {"MPEG TS Container [.ts]", h264Aac},
    {"MPEG PS Container [.ps]", {"mpeg2video", "mp2"}},
    {"AVCHD Container [.m2ts]", {"h264", "ac3"}},
    {"VOB Container [.vob]", {"mpeg2video", "ac3"}, nullptr, {" -s 720x576"}},
    {"MXF Container [.mxf]", {"mpeg2video", "pcm_s16le"}},
    {"WEBM Container [.webm]", {"vp9", "opus"}},
    {"GXF Container [.gxf]", {"mpeg2video", "pcm_s16le"}, nullptr, {" -s 720x576", " -ac 1", " -ar 48000"}},
    {"FLV Container [.flv]", h264Aac},
    {"OGG Container [.ogg]", {"theora", "vorbis"}},
    {"3GP Container [.3gp]", h264Aac},
    {"ASF Container [.asf]", {"wmv2", "wmav2"}},
    {"RealMedia Container [.rm]", {"rv20", "ac3"}},
    {"AVS Container [.cavs]", {"cavs"}},
    {"Animated GIF [.gif]", {"gif"}},
    {"Android Phones [.mp4]", h264Aac, "Main"},
    {"Android Tablets [.mp4]", h264Aac, "High"},
    {"Apple TV [.mp4]", h264Aac},
    {"Apple TV2 [.mp4]", h264Aac},
    {"Apple TV3 [.mp4]", h264Aac},
    {"Apple TV4 [.mp4]", h264Aac},
    {"iPhone3G iPod Touch [.m4v]", h264Aac, "Constrained Baseline", {" -f mp4"}},
    {"iPhone4 [.mp4]", h264Aac},
    {"iPhone4s [.mp4]", h264Aac},
    {"iPhone5 [.mp4]", h264Aac},
    {"iPhone7 [.mp4]", h264Aac},
    {"iPhone7Plus [.mp4]", h264Aac},
    {"iPhone8 [.mp4]", h264Aac},
    {"iPhone8Plus [.mp4]", h264Aac},
    {"iPhoneX [.mp4]", h264Aac},
    {"iPhoneXS [.mp4]", h264Aac},
    {"iPhoneXS Max [.mp4]", h264Aac},
    {"iPhoneXR [.mp4]", h264Aac},
    {"iPhone11 [.mp4]", h264Aac},
    {"iPhone12 [.mp4]", h264Aac},
    {"iPhone13 [.mp4]", h264Aac},
    {"iPod [.mp4]", h264Aac, "Constrained Baseline"},
    {"iPad Pro [.mp4]", h264Aac},
    {"iPad [.mp4]", h264Aac},
    {"iPad 3 [.mp4]", h264Aac},
    {"iPad Retina [.mp4]", h264Aac},
    {"iPad Mini [.mp4]", h264Aac},
    {"SONY PS3 [.mp4]", h264Aac},
    {"SONY PS4 [.mp4]", h264Aac},
    {"SONY PS5 [.mp4]", h264Aac},
    {"SONY PSP [.mp4]", h264Aac},
    {"SONY VITA [.mp4]", h264Aac},
    {"MS X360 [.mov]", h264Aac},
    {"MS XBOX ONE [.mov]", h264Aac},
    {"Nintendo Wii [.avi]", {"mjpeg", "pcm_s16le"}},
    {"Nintendo WiiU [.mp4]", h264Aac},
    {"Nintendo Switch [.mp4]", h264Aac},
    {"Facebook [.mp4]", h264Aac},
    {"Vimeo [.mp4]", h264Aac},
    {"YouTube [.mp4]", h264Aac},
    {"Flickr [.mp4]", h264Aac},
    {"TikTok [.mp4]", h264Aac},
    {"Whatsapp [.mp4]", h264Aac},
    {"H264 Baseline Profile [.mp4]", h264Aac, "Constrained Baseline"},
    {"H264 Main Profile [.mp4]", h264Aac, "Main"},
    {"H264 High Profile [.mp4]", h264Aac, "High"},
    {"H265 Main Profile [.mp4]", {"hevc", "aac"}, "Main"},
    {"H265 Main Profile 10bit [.mp4]", {"hevc", "aac"}, "Main 10"},
    {"H265 Main Profile 10bit HDR [.mov]", {"hevc", "aac"}, "Main 10", {" -color_trc:v smpte2084", "master-display="}},
    {"PRORES Proxy Profile [.mov]", {"prores", "pcm_s16le"}, "Proxy"},
    {"PRORES Light Profile [.mov]", {"prores", "pcm_s16le"}, "LT"},
    {"PRORES Standard Profile [.mov]", {"prores", "pcm_s16le"}, "Standard"},
    {"PRORES High Profile [.mov]", {"prores", "pcm_s16le"}, "HQ"},
    {"PRORES 4444 Profile [.mov]", {"prores", "pcm_s16le"}, "4444"},
    {"DV PAL [.dv]", {"dvvideo", "pcm_s16le"}, nullptr, {" -s 720x576", " -r 25"}},
    {"DV NTSC [.dv]", {"dvvideo", "pcm_s16le"}, nullptr, {" -s 720x480", " -r 30000/1001", " -pix_fmt yuv411p"}},
    {"Production AVC Standard [.mov]", {"h264", "pcm_s16le"}, "High 4:2:2"},
    {"Production AVC Lossless [.mov]", {"h264", "pcm_s24le"}, "High 4:4:4 Predictive"},
    {"DNxHD [.mov]", {"dnxhd", "pcm_s16le"}, "DNXHD", {" -s 1920x1080", " -b:v 120000k"}},
    {"DNxHR Standard [.mov]", {"dnxhd", "pcm_s16le"}, "DNXHR SQ"},
    {"DNxHR High [.mov]", {"dnxhd", "pcm_s16le"}, "DNXHR HQ"},
    {"DNxHR 444 [.mov]", {"dnxhd", "pcm_s16le"}, "DNXHR 444"},
    {"WMV2 [.wmv]", {"wmv2", "wmav2"}},
    {"RealMedia [.rm]", {"rv20", "ac3"}},
    {"AVS [.cavs]", {"cavs"}},
    {"AAC [.m4a]", {"aac"}},
    {"MP3 [.mp3]", {"mp3"}},
    {"AC3 [.ac3]", {"ac3"}},
    {"OGG [.ogg]", {"vorbis"}},
    {"WAV [.wav]", {"pcm_s16le"}},
    {"FLAC [.flac]", {"flac"}},
    {"ALAC [.m4a]", {"alac"}},
    {"WMA2 [.wma]", {"wmav2"}, nullptr, {" -ar 44100", " -ac 2"}},
    {"CAF [.caf]", {"pcm_s16le"}},
};

// The members are constructed before SetUp() and destroyed after TearDown(), so the temporary
// folders exist during both resets. Each parameter gets a fixture object of its own.
class BuiltinRuns : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp() keeps the test body from running at all.
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(platform::ensureUserDataFolder());
        resetProgramState();
        // The passthru wizard that some presets open waits for a person's
        // answer; these runs are about the presets' own codecs.
        prefs().PrefShowPassthruWizard = false;
        resetCurrentChoiceToDefault();
        // The passthru wizard would wait for a person.
        prefs().PrefShowPassthruWizard = false;
        ASSERT_TRUE(dir.isValid());
        // Outputs get a folder of their own, so that one called clip.mov could not land on the
        // source.
        QDir(dir.path()).mkpath(QStringLiteral("out"));
    }
    // The batch list and the preferences are global and would otherwise carry over into the next
    // preset's run.
    void TearDown() override { resetProgramState(); }

    // A 320x240 25 fps clip with stereo 48 kHz sound, imported with the
    // defaults (which also checks the executable, as the program does).
    BatchItemPtr importClip()
    {
        const QString source = dir.filePath(QStringLiteral("clip.mov"));
        if (!makeTestClip(source,
                          {.size = QStringLiteral("320x240"),
                           .channels = 2,
                           .videoCodec = QStringLiteral("libx264"),
                           .audioCodec = QStringLiteral("aac"),
                           .pixelFormat = {}}))
            return nullptr;
        // Has to be set before the import, which checks this executable.
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
        ImportFilesToBatch({makeFile(source)});
        // The import goes on while events are processed, so the list can't be read right after the
        // call. The wait ends after 60 seconds at the latest.
        runEventsUntil([] { return !importIsRunning(); }, 60000);
        // Any count but one gives null, which the test's ASSERT_NE turns into a failure.
        return BatchItems.count() == 1 ? BatchItems.at(0) : nullptr;
    }

    ScopedHome home;
    QTemporaryDir dir;
};

// The codecs of the video and audio streams (a muxer may add a data or
// time code track of its own).
QStringList mediaCodecs(const QJsonObject& description)
{
    QStringList names;
    // A description without streams gives an empty array, hence an empty list, which matches no
    // row.
    for (const auto& stream : description.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = stream.toObject();
        const QString type = s.value(QStringLiteral("codec_type")).toString();
        // With streams h264, aac and a data track the result is h264, aac. The order stays
        // ffprobe's, and the comparison depends on it.
        if (type == QLatin1String("video") || type == QLatin1String("audio"))
            names << s.value(QStringLiteral("codec_name")).toString();
    }
    return names;
}

QString profileOf(const QJsonObject& description)
{
    // The first video stream decides; with none the result is empty and equals no profile in the
    // table.
    for (const auto& stream : description.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            return s.value(QStringLiteral("profile")).toString();
    }
    return QString();
}

TEST_P(BuiltinRuns, EncodesWithItsCodecs)
{
    SKIP_WITHOUT_FFMPEG();
    const RunCase& c = GetParam();
    const BuiltinPreset* preset = findBuiltinPreset(QLatin1String(c.entry));
    // The pointer is dereferenced from here on, so an unknown name has to stop the test.
    ASSERT_NE(preset, nullptr);
    // The file under its exact name (letter case counts on this system).
    const QString file = platform::programPresetsFolder() + QLatin1Char('/') + builtinPresetFileName(*preset);
    ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    // The listing gives names as they are stored and contains() minds letter case, so this holds
    // even on a file system where isFile() would accept another spelling.
    ASSERT_TRUE(QDir(platform::programPresetsFolder()).entryList(QDir::Files).contains(builtinPresetFileName(*preset)));

    const BatchItemPtr item = importClip();
    ASSERT_NE(item, nullptr);
    // Asked only after the import, whose check of the executable comes first. The checks of the
    // preset's file above have already run by then, so they count even where the encode is
    // skipped.
    if (preset->content.video.codec == QLatin1String("AVS") && !ffmpegCapabilities().FFmpegHasLibxavs) {
        GTEST_SKIP() << "this ffmpeg has no AVS encoder (libxavs; its build configuration lacks --enable-libxavs)";
    }
    // The clip is the only row, so index 0 selects it for the preset; the two checks after the
    // call read the choice back from the same item.
    batchListView().SelectedBatchIndex = 0;
    PresetApplySteps steps;
    applyPresetChoice({QLatin1String(c.entry), QString()}, {}, steps);
    EXPECT_EQ(item->EncodePresetName, QLatin1String(c.entry));
    EXPECT_EQ(item->EncodeContainer, preset->format);

    // The line is built from the item's present settings, so this has to follow the preset, and
    // plan.encodeLine is read only once it succeeds.
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0)));
    const QString line = item->plan.encodeLine;
    for (const QString& text : c.inLine)
        EXPECT_TRUE(line.contains(text)) << text.toStdString() << " in " << line.toStdString();
    QString log;
    // A failed run stops here, before a missing output is probed, and shows the last 2000
    // characters of the log.
    ASSERT_EQ(runLine(line, &log), 0) << line.toStdString() << "\n" << log.right(2000).toStdString();
    const QString output = item->outputFile->path();
    EXPECT_TRUE(output.endsWith(preset->content.extension)) << output.toStdString();
    const QJsonObject description = probe(output);
    // The whole list is compared, so a missing, additional or swapped stream fails.
    EXPECT_EQ(mediaCodecs(description), c.codecs) << line.toStdString();
    // The text is ffprobe's own name, which can differ from the preset's: the H264 Baseline row
    // expects Constrained Baseline.
    if (c.profile) {
        EXPECT_EQ(profileOf(description), QLatin1String(c.profile)) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, BuiltinRuns, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                             // GoogleTest wants unique names without spaces or punctuation: MP4
                             // Container [.mp4] becomes MP4Containermp4. Two entries that differ
                             // only in punctuation would collide.
                             std::string name;
                             for (const char ch : std::string(info.param.entry))
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name;
                         });

// The table above covers every row of the built-in table.
TEST(BuiltinRunTable, CoversEveryRow)
{
    QStringList covered;
    for (const RunCase& c : cases)
        covered << QLatin1String(c.entry);
    QStringList rows;
    for (const BuiltinPreset& p : builtinPresets())
        rows << p.entry;
    // Sorting removes the order but keeps duplicates, so a preset without a row, a row without a
    // preset and a row entered twice all fail.
    covered.sort();
    rows.sort();
    EXPECT_EQ(covered, rows);
}

} // namespace
} // namespace kestrova::test
