// Sources as phones and cameras write them (a portrait clip stored on its
// side with a rotation, clips whose frame rate changes, 10-bit HEVC, an odd
// size), each imported, given a built-in preset through the presets menu's
// procedure and run as a job: the output shows the picture the way the
// source shows it and keeps every frame at its time.

#include "cmdline/cmdline_fixture.h"
#include "preset_item_fixture.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "support/phone_clips.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/text_compare.h"
#include "cmdline/encode_starter.h"
#include "media/fake_import_host.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "presets/builtin_presets.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/main/batch_list_view.h"
#include "ui/presets/preset_apply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace kestrova::test {
namespace {

// The presets a user picks for a phone's clip: the common containers, HEVC,
// the animated picture, an Apple and an Android device (whose boxes fit the
// picture under "Do not scale up").
const char* const kPresets[] = {"MP4 Container [.mp4]",     "MATROSKA Container [.mkv]", "WEBM Container [.webm]",
                                "H265 Main Profile [.mp4]", "Animated GIF [.gif]",       "iPhone13 [.mp4]",
                                "Android Phones [.mp4]"};

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

std::string testName(const std::string& text)
{
    std::string name;
    for (const char ch : text)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
    return name;
}

class PhoneSources : public PresetItemTest {};

// ---------------------------------------------------------------- rotation

struct RotatedSource {
    const char* name; // the file's name, which gives its format
    int clockwise;    // the turn its display matrix gives the stored picture
    int width;        // the picture as shown
    int height;
    QStringList codec = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p")};
};

const RotatedSource kPortrait{"portrait.mp4", 90, 90, 160};
const RotatedSource kPortrait270{"portrait 270.mov", 270, 90, 160};
const RotatedSource kUpsideDown{"upside down.mov", 180, 160, 90};
// A camera's odd-sized Motion JPEG, turned.
const RotatedSource kCamera{"camera.mov",
                            90,
                            91,
                            161,
                            {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"),
                             QStringLiteral("3"), QStringLiteral("-pix_fmt"), QStringLiteral("yuvj420p")}};

struct RotationCase {
    const RotatedSource* source;
    const char* preset;
};

// The phone's usual quarter turn through every preset; the other turns
// through formats with and without a display matrix; the odd size where
// H.264 rounds it to even and where VP9 keeps it.
std::vector<RotationCase> rotationCases()
{
    std::vector<RotationCase> cases;
    for (const char* preset : kPresets)
        cases.push_back({&kPortrait, preset});
    for (const char* preset :
         {"MATROSKA Container [.mkv]", "WEBM Container [.webm]", "Animated GIF [.gif]", "Android Phones [.mp4]"})
        cases.push_back({&kPortrait270, preset});
    for (const char* preset : {"MP4 Container [.mp4]", "MATROSKA Container [.mkv]", "H265 Main Profile [.mp4]"})
        cases.push_back({&kUpsideDown, preset});
    for (const char* preset : {"MP4 Container [.mp4]", "WEBM Container [.webm]"})
        cases.push_back({&kCamera, preset});
    return cases;
}

class RotatedPhoneSources : public PhoneSources, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(RotatedPhoneSources, OutputShowsThePictureAsTheSourceDoes)
{
    SKIP_WITHOUT_FFMPEG();
    const RotatedSource& s = *GetParam().source;
    const QString source = m_dir.filePath(QLatin1String(s.name));
    ASSERT_TRUE(makeRotatedClip(source, s.clockwise, s.width, s.height, 1.0, s.codec));
    // The source as a player shows it.
    const QImage shownSource = shownPicture(source);
    ASSERT_EQ(sizeText(shownSource.size()), sizeText({s.width, s.height}));
    ASSERT_EQ(markerCorner(shownSource), QStringLiteral("top-left"));

    const BatchItemPtr item = importWithPreset(source, GetParam().preset);
    ASSERT_NE(item, nullptr);
    // The notice says what the program does; the choice to keep the stored
    // picture stays the user's.
    ASSERT_EQ(m_importHost.messages.size(), 1);
    EXPECT_TRUE(m_importHost.messages.front().contains(QStringLiteral("turned the same way")))
        << m_importHost.messages.front().toStdString();
    EXPECT_FALSE(item->general()->EncodeOption_MetadataRotate);
    // The row gives the size as shown.
    const QString shownSize = QStringLiteral("%1X%2").arg(s.width).arg(s.height);
    EXPECT_TRUE(item->VideoDisplayInfo.contains(shownSize)) << item->VideoDisplayInfo.toStdString();

    const QString output = convert(item);
    ASSERT_FALSE(output.isEmpty());
    EXPECT_FALSE(m_line.contains(QStringLiteral("-noautorotate"))) << m_line.toStdString();
    const QImage shown = shownPicture(output);
    // H.264 and H.265 round an odd side up to even.
    EXPECT_NEAR(shown.width(), s.width, 1) << m_line.toStdString();
    EXPECT_NEAR(shown.height(), s.height, 1) << m_line.toStdString();
    EXPECT_EQ(markerCorner(shown), QStringLiteral("top-left")) << m_line.toStdString();
    // (A rotation left on the turned picture would turn it again.) Every
    // frame of the second at 25 fps is there.
    EXPECT_EQ(frameTimes(output).size(), 25u);
    // The row's output summary: the size the output has.
    const QString summary = VideoSummaryText(*item);
    const auto size = QRegularExpression(QStringLiteral("(\\d+)[xX](\\d+)")).match(summary);
    ASSERT_TRUE(size.hasMatch()) << summary.toStdString();
    EXPECT_NEAR(size.captured(1).toInt(), s.width, 1) << summary.toStdString();
    EXPECT_NEAR(size.captured(2).toInt(), s.height, 1) << summary.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sources, RotatedPhoneSources, ::testing::ValuesIn(rotationCases()),
                         [](const ::testing::TestParamInfo<RotationCase>& info) {
                             return testName(std::string(info.param.source->name) + info.param.preset);
                         });

// A Matroska file that holds a rotation only as a tag (ROTATE=90, no display
// matrix): ffmpeg shows and decodes it as stored, and so does the program,
// from the import's notice to the output.
TEST_F(PhoneSources, ARotationTagThatFFmpegDoesNotApplyTurnsNothing)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("tagged.mkv"));
    ASSERT_EQ(
        runTool(ffmpegPath(),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"), markedPictureSource(160, 90, 1.0),
                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"), QStringLiteral("-metadata:s:v:0"), QStringLiteral("ROTATE=90"), source}),
        0);
    ASSERT_EQ(displayMatrixRotation(source), 0);
    ASSERT_EQ(sizeText(shownPicture(source).size()), QStringLiteral("160x90"));

    for (const char* preset : {"MATROSKA Container [.mkv]", "MP4 Container [.mp4]"}) {
        SCOPED_TRACE(preset);
        resetProgramState();
        resetCurrentChoiceToDefault();
        prefs().PrefShowPassthruWizard = false;
        m_importHost.messages.clear();
        const BatchItemPtr item = importWithPreset(source, preset);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(m_importHost.messages.empty()) << m_importHost.messages.front().toStdString();
        EXPECT_TRUE(item->VideoDisplayInfo.contains(QStringLiteral("160X90"))) << item->VideoDisplayInfo.toStdString();
        EXPECT_TRUE(VideoSummaryText(*item).contains(QStringLiteral("160x90"), Qt::CaseInsensitive))
            << VideoSummaryText(*item).toStdString();
        const QString output = convert(item);
        ASSERT_FALSE(output.isEmpty());
        const QImage shown = shownPicture(output);
        EXPECT_EQ(sizeText(shown.size()), QStringLiteral("160x90")) << m_line.toStdString();
        EXPECT_EQ(markerCorner(shown), QStringLiteral("top-left")) << m_line.toStdString();
        EXPECT_EQ(displayMatrixRotation(output), 0) << m_line.toStdString();
        QFile::remove(output);
    }
}

// The sizes a preset, a filter or the user asks for are sizes of the picture
// as shown: a portrait picture stays portrait in a box, under a custom width
// and in the scale filter, and "Disable Metadata Rotating" keeps the picture
// as stored.
TEST_F(PhoneSources, SizesActOnThePictureAsShown)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("portrait.mp4"));
    ASSERT_TRUE(makeRotatedClip(source, 90, 180, 320, 0.4));

    struct Case {
        const char* what;
        std::function<void(BatchItem&)> set;
        QSize size;
        const char* corner;
    };
    const Case cases[] = {
        // Fitted into a box of 160x90 (as a device preset's): the portrait
        // picture keeps its shape inside it.
        {"box, do not scale up",
         [](BatchItem& item) {
             VideoObject& v = *item.video();
             v.resolution = QStringLiteral("160x90");
             v.resolutionX = QStringLiteral("160");
             v.resolutionY = QStringLiteral("90");
             v.DoNotScaleUpResolution = true;
         },
         {50, 90},
         "top-left"},
        {"custom width",
         [](BatchItem& item) {
             VideoObject& v = *item.video();
             v.resolution = QStringLiteral("Custom");
             v.resolutionX = QStringLiteral("90");
             v.resolutionY = QString();
         },
         {90, 160},
         "top-left"},
        // The scale filter's empty sides are the source's.
        {"scale filter at the source's size",
         [](BatchItem& item) {
             ASSERT_TRUE(addFilterEntry(QStringLiteral("Scale")));
             FilterObject& f = *item.EncodeFilterObjects.back();
             f.ScaleWidth = 0;
             f.ScaleHeight = 0;
         },
         {180, 320},
         "top-left"},
        // The user's own choice: the picture as stored, at its stored size.
        {"disable metadata rotating",
         [](BatchItem& item) { item.general()->EncodeOption_MetadataRotate = true; },
         {320, 180},
         "bottom-left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetProgramState();
        resetCurrentChoiceToDefault();
        prefs().PrefShowPassthruWizard = false;
        prefs().PrefOpenOptionWindow = false;
        const BatchItemPtr item = importWithPreset(source, "MATROSKA Container [.mkv]");
        ASSERT_NE(item, nullptr);
        c.set(*item);
        const QString output = convert(item);
        ASSERT_FALSE(output.isEmpty());
        const QImage shown = shownPicture(output);
        EXPECT_EQ(sizeText(shown.size()), sizeText(c.size)) << m_line.toStdString();
        EXPECT_EQ(markerCorner(shown), QLatin1String(c.corner)) << m_line.toStdString();
        QFile::remove(output);
    }
}

// ---------------------------------------------------------------- DV

// DV's frame holds a 4:3 or a 16:9 picture. A wide source becomes 16:9 DV
// (the presets hold 4:3), a 4:3 one stays 4:3, and one of neither shape is
// fitted into the frame between black bars; the row says which.
TEST_F(PhoneSources, DvKeepsThePicturesShape)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* preset;
        int width; // the source's picture
        int height;
        const char* frame; // what the row says
        const char* aspect;
        QSize shown; // the output's picture in square pixels
        QSize picture;
    };
    const Case cases[] = {
        {"DV PAL [.dv]", 320, 180, "16:9", "16:9", {1024, 576}, {1024, 576}},
        {"DV NTSC [.dv]", 320, 180, "16:9", "16:9", {853, 480}, {853, 480}},
        {"DV PAL [.dv]", 240, 180, "4:3", "4:3", {768, 576}, {768, 576}},
        {"DV PAL [.dv]", 478, 200, "16:9 padded", "16:9", {1024, 576}, {1024, 428}},
        {"DV PAL [.dv]", 180, 320, "4:3 padded", "4:3", {768, 576}, {324, 576}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2x%3").arg(QLatin1String(c.preset)).arg(c.width).arg(c.height).toStdString());
        resetProgramState();
        resetCurrentChoiceToDefault();
        prefs().PrefShowPassthruWizard = false;
        const QString source = m_dir.filePath(QStringLiteral("clip %1x%2.mp4").arg(c.width).arg(c.height));
        ASSERT_EQ(runTool(ffmpegPath(),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                           QStringLiteral("lavfi"), QStringLiteral("-i"), markedPictureSource(c.width, c.height, 0.4),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"), source}),
                  0);
        const BatchItemPtr item = importWithPreset(source, c.preset);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(VideoSummaryText(*item).contains(QStringLiteral(" %1 ").arg(QLatin1String(c.frame))))
            << VideoSummaryText(*item).toStdString();
        const QString output = convert(item);
        ASSERT_FALSE(output.isEmpty());
        EXPECT_TRUE(m_line.contains(QStringLiteral(" -aspect %1 ").arg(QLatin1String(c.aspect))))
            << m_line.toStdString();
        const QImage shown = shownPictureAt(output, 0);
        EXPECT_NEAR(shown.width(), c.shown.width(), 1) << m_line.toStdString();
        EXPECT_EQ(shown.height(), c.shown.height()) << m_line.toStdString();
        const QRect box = pictureBox(shown);
        EXPECT_NEAR(box.width(), c.picture.width(), 4) << m_line.toStdString();
        EXPECT_NEAR(box.height(), c.picture.height(), 4) << m_line.toStdString();
        EXPECT_NEAR(box.center().x(), shown.width() / 2, 3) << m_line.toStdString();
        EXPECT_NEAR(box.center().y(), shown.height() / 2, 3) << m_line.toStdString();
        // The marker (a third of the shorter side) in the picture's top-left
        // corner, not in the bottom-right one.
        const int in = std::min(box.width(), box.height()) / 10;
        const auto red = [&](int x, int y) {
            const QColor colour = shown.pixelColor(x, y);
            return colour.red() > 150 && colour.green() < 100 && colour.blue() < 100;
        };
        EXPECT_TRUE(red(box.left() + in, box.top() + in)) << m_line.toStdString();
        EXPECT_FALSE(red(box.right() - in, box.bottom() - in)) << m_line.toStdString();
        QFile::remove(output);
    }
}

// ---------------------------------------------------------------- frame rates

struct RateSource {
    const char* name;
    std::vector<int> rates; // one segment of a second per rate
    QStringList codec = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p")};
};

const RateSource k24Then30{"24 then 30.mp4", {24, 30}};
const RateSource k25Then50{"25 then 50.mkv", {25, 50}};
// Screen recorders and downloads: Matroska and WebM count in milliseconds,
// a transport stream in 90 kHz ticks, a camera's MOV in 600ths.
const RateSource kMkv24Then30{"24 then 30.mkv", {24, 30}};
const RateSource kWebm24Then30{"24 then 30.webm",
                               {24, 30},
                               {QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"), QStringLiteral("-deadline"),
                                QStringLiteral("realtime"), QStringLiteral("-cpu-used"), QStringLiteral("8")}};
const RateSource kTs24Then30{"24 then 30.ts", {24, 30}};
const RateSource kMov30Then24{"30 then 24.mov", {30, 24}};
const RateSource kHevc10{"hevc 10 bit.mp4",
                         {25, 25},
                         {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-pix_fmt"),
                          QStringLiteral("yuv420p10le"), QStringLiteral("-x265-params"),
                          QStringLiteral("log-level=error")}};

struct RateCase {
    const RateSource* source;
    const char* preset;
};

// The phone's changing rate through every preset; the other sources where
// the format of the output times frames in its own way.
std::vector<RateCase> rateCases()
{
    std::vector<RateCase> cases;
    for (const char* preset : kPresets)
        cases.push_back({&k24Then30, preset});
    for (const char* preset :
         {"MP4 Container [.mp4]", "WEBM Container [.webm]", "Animated GIF [.gif]", "Android Phones [.mp4]"})
        cases.push_back({&k25Then50, preset});
    for (const char* preset : {"MP4 Container [.mp4]", "MATROSKA Container [.mkv]", "iPhone13 [.mp4]"})
        cases.push_back({&kHevc10, preset});
    for (const char* preset :
         {"MP4 Container [.mp4]", "MATROSKA Container [.mkv]", "WEBM Container [.webm]", "MOV Container [.mov]",
          "MPEG TS Container [.ts]", "FLV Container [.flv]", "Animated GIF [.gif]"})
        cases.push_back({&kMkv24Then30, preset});
    for (const RateSource* source : {&kWebm24Then30, &kTs24Then30, &kMov30Then24})
        cases.push_back({source, "MATROSKA Container [.mkv]"});
    return cases;
}

class RatePhoneSources : public PhoneSources, public ::testing::WithParamInterface<RateCase> {};

// The GIF format counts time in hundredths of a second.
double timeTolerance(const QString& output)
{
    return output.endsWith(QLatin1String(".gif")) ? 0.011 : 0.002;
}

TEST_P(RatePhoneSources, OriginalKeepsEveryFrameAtItsTime)
{
    SKIP_WITHOUT_FFMPEG();
    const RateSource& s = *GetParam().source;
    const QString source = m_dir.filePath(QLatin1String(s.name));
    ASSERT_TRUE(makeVariableRateClip(source, s.rates, 1.0, s.codec));
    const std::vector<double> sourceTimes = frameTimes(source);
    int frames = 0;
    for (const int rate : s.rates)
        frames += rate;
    ASSERT_EQ(int(sourceTimes.size()), frames);

    const BatchItemPtr item = importWithPreset(source, GetParam().preset);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(sameText(item->video()->fps, QStringLiteral("Original")));
    const QString output = convert(item);
    ASSERT_FALSE(output.isEmpty());
    EXPECT_FALSE(m_line.contains(QStringLiteral(" -r "))) << m_line.toStdString();

    const std::vector<double> times = frameTimes(output);
    ASSERT_EQ(times.size(), sourceTimes.size()) << m_line.toStdString();
    for (size_t i = 0; i < times.size(); ++i)
        ASSERT_NEAR(times[i], sourceTimes[i], timeTolerance(output)) << "frame " << i << ": " << m_line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sources, RatePhoneSources, ::testing::ValuesIn(rateCases()),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                             return testName(std::string(info.param.source->name) + info.param.preset);
                         });

// A rate the user chose stays, as a constant rate; a format that holds one
// rate only gets the source's, held to a rate its encoder codes (MPEG-2 has
// a few), and the row says what is written.
TEST_F(PhoneSources, AChosenRateAndAConstantRateFormatGiveOneRate)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("24 then 30.mp4"));
    ASSERT_TRUE(makeVariableRateClip(source, {24, 30}, 1.0));

    {
        const BatchItemPtr item = importWithPreset(source, "MP4 Container [.mp4]");
        ASSERT_NE(item, nullptr);
        item->video()->fps = QStringLiteral("30");
        EXPECT_FALSE(VideoSummaryText(*item).contains(QStringLiteral("constant")));
        const QString output = convert(item);
        ASSERT_FALSE(output.isEmpty());
        EXPECT_TRUE(m_line.contains(QStringLiteral(" -r 30 "))) << m_line.toStdString();
        const std::vector<double> times = frameTimes(output);
        ASSERT_GE(times.size(), 59u);
        ASSERT_LE(times.size(), 61u);
        for (size_t i = 1; i < times.size(); ++i)
            ASSERT_NEAR(times[i] - times[i - 1], 1.0 / 30, 0.002) << "frame " << i;
        QFile::remove(output);
    }

    // MPEG-2 holds one rate, one of the few its encoder codes; so does
    // AVI's index, whatever its encoder. Both take the source's highest
    // rate, 30, which keeps every frame (the 24 fps second's repeated),
    // not its average, 27.2, which would drop some. The row says the rate
    // written and that frames are repeated.
    for (const auto& [preset, held] :
         {std::pair{"MPEG Container [.mpg]", "30"}, std::pair{"AVI Container [.avi]", "30"}}) {
        SCOPED_TRACE(preset);
        resetProgramState();
        resetCurrentChoiceToDefault();
        prefs().PrefShowPassthruWizard = false;
        const BatchItemPtr item = importWithPreset(source, preset);
        ASSERT_NE(item, nullptr);
        const QString sourceRate = QString(item->VideoFPS).remove(QStringLiteral(" FPS"));
        ASSERT_NEAR(sourceRate.toDouble(), 27.2, 0.05);
        const QString rate = *held ? QLatin1String(held) : sourceRate;
        EXPECT_TRUE(VideoSummaryText(*item).contains(QLatin1Char(' ') + rate
                                                     + QStringLiteral("FPS (constant, frames repeated)")))
            << VideoSummaryText(*item).toStdString();
        const QString output = convert(item);
        ASSERT_FALSE(output.isEmpty());
        const auto written = QRegularExpression(QStringLiteral(" -r ([0-9.]+) ")).match(m_line);
        ASSERT_TRUE(written.hasMatch()) << m_line.toStdString();
        EXPECT_DOUBLE_EQ(written.captured(1).toDouble(), rate.toDouble()) << m_line.toStdString();
        // One constant rate, in a first pass too (whose null output takes
        // no times): no frame keeps a time of its own.
        EXPECT_TRUE(m_line.contains(QStringLiteral(" -r ") + written.captured(1) + QStringLiteral(" -vsync cfr ")))
            << m_line.toStdString();
        EXPECT_FALSE(m_line.contains(QStringLiteral("-vsync vfr"))) << m_line.toStdString();
        EXPECT_FALSE(m_line.contains(QStringLiteral("-enc_time_base"))) << m_line.toStdString();
        // The frames stand on the ticks of that one rate (AVI repeats a
        // frame by an empty one, which decodes to no frame of its own).
        const std::vector<double> times = frameTimes(output);
        ASSERT_GE(times.size(), 54u) << m_line.toStdString();
        double tick = 1;
        for (size_t i = 1; i < times.size(); ++i)
            tick = std::min(tick, times[i] - times[i - 1]);
        EXPECT_GT(tick, 1 / 31.0) << m_line.toStdString();
        for (size_t i = 1; i < times.size(); ++i) {
            const double ticks = (times[i] - times[i - 1]) / tick;
            ASSERT_NEAR(ticks, std::round(ticks), 0.05) << "frame " << i << ": " << m_line.toStdString();
        }
    }
}

// An old phone's 3GP: H.263 codes 176x144 with a 12:11 pixel (4:3), and a
// container may state square pixels over it (11:9), which is what ffmpeg
// decodes with and players show. The output to a phone preset is shown in
// the shape ffprobe gives the source.
TEST_F(PhoneSources, A3gpIsShownInTheShapeItsContainerGives)
{
    SKIP_WITHOUT_FFMPEG();
    const QString coded = m_dir.filePath(QStringLiteral("coded.h263"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=176x144:rate=15:duration=1"), QStringLiteral("-c:v"),
                       QStringLiteral("h263"), QStringLiteral("-aspect"), QStringLiteral("4:3"), coded}),
              0);
    const auto ratio = [](const QString& text) {
        const QStringList parts = text.split(QLatin1Char(':'));
        return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble() : 0.0;
    };
    struct Case {
        const char* name;
        QStringList aspect; // what the container states
        const char* shown;  // ffprobe's display aspect of the source
    };
    const Case cases[] = {
        {"square pixels over the codec's", {QStringLiteral("-aspect"), QStringLiteral("11:9")}, "11:9"},
        {"the codec's pixels alone", {}, "4:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetProgramState();
        resetCurrentChoiceToDefault();
        prefs().PrefShowPassthruWizard = false;
        const QString source = m_dir.filePath(QStringLiteral("%1.3gp").arg(QLatin1String(c.name)));
        ASSERT_EQ(runTool(ffmpegPath(),
                          QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                      QStringLiteral("-r"), QStringLiteral("15"), QStringLiteral("-f"),
                                      QStringLiteral("h263"), QStringLiteral("-i"), coded, QStringLiteral("-c"),
                                      QStringLiteral("copy")}
                              + c.aspect + QStringList{source}),
                  0);
        const QJsonObject sourceStream = probe(source).value(QStringLiteral("streams")).toArray().at(0).toObject();
        ASSERT_EQ(sourceStream.value(QStringLiteral("display_aspect_ratio")).toString(), QLatin1String(c.shown));

        const BatchItemPtr item = importWithPreset(source, "Android Phones [.mp4]");
        ASSERT_NE(item, nullptr);
        const QString output = convert(item);
        ASSERT_FALSE(output.isEmpty());
        const QJsonObject stream = probe(output).value(QStringLiteral("streams")).toArray().at(0).toObject();
        const double shown = ratio(stream.value(QStringLiteral("display_aspect_ratio")).toString());
        EXPECT_NEAR(shown, ratio(QLatin1String(c.shown)), 0.01)
            << stream.value(QStringLiteral("display_aspect_ratio")).toString().toStdString() << "\n"
            << m_line.toStdString();
        QFile::remove(output);
    }
}

} // namespace
} // namespace kestrova::test
