// The add-filter menus: their shape and place, every entry's record, the
// checks that refuse an entry, the further effects and the editor opened on
// the new record.

#include "ui/main/frame_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "ffmpeg/ffmpeg_check.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/menu_helpers.h"
#include "support/test_support.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/filters/filter_entries.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/filter_selection.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/main/settings_list.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <map>

namespace kestrova::test {
namespace {

int countItems(QMenu* menu)
{
    int n = 0;
    for (QAction* action : menu->actions()) {
        ++n;
        if (action->menu())
            n += countItems(action->menu());
    }
    return n;
}

// The fields of a record that differ from a new one, as "Field=value".
QStringList changedFields(const FilterObject& record)
{
    std::map<QString, QString> fresh;
    FilterObject().visitFields([&](const char* name, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double>)
            fresh[QLatin1String(name)] = QString::number(field);
        else if constexpr (std::is_same_v<T, QString>)
            fresh[QLatin1String(name)] = field;
        else if constexpr (std::is_same_v<T, bool>)
            fresh[QLatin1String(name)] = field ? QStringLiteral("true") : QStringLiteral("false");
    });
    QStringList out;
    record.visitFields([&](const char* name, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        QString text;
        if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double>)
            text = QString::number(field);
        else if constexpr (std::is_same_v<T, QString>)
            text = field;
        else if constexpr (std::is_same_v<T, bool>)
            text = field ? QStringLiteral("true") : QStringLiteral("false");
        else
            return;
        const QString key = QLatin1String(name);
        if (key != QLatin1String("filterType") && key != QLatin1String("filterKind") && fresh[key] != text)
            out << key + QLatin1Char('=') + text;
    });
    out.sort();
    return out;
}

class AddFilterTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        makeWindow();
        window->move(0, 0);
        pretendFFmpeg();
        prefs().PrefOpenOptionWindow = false;
        ffmpegCapabilities().FFmpegHasLibvidstab = true;
        item = videoItem();
    }
    void TearDown() override
    {
        if (menu)
            menu->close();
        delete menu.data();
        deleteWindow<WindowFilters>();
        deleteWindow<WindowAudioFilters>();
        FrameTest::TearDown();
    }

    // An item with an H.264 video stream and an AAC audio stream, selected.
    BatchItemPtr videoItem()
    {
        BatchItemPtr it = addItem();
        auto video = std::make_shared<VideoObject>();
        video->codec = QStringLiteral("H264");
        video->PixelFormat = QStringLiteral("Default");
        video->fps = QStringLiteral("Original");
        it->EncodeVideoStreamsObjects.push_back(video);
        auto audio = std::make_shared<AudioObject>();
        audio->codec = QStringLiteral("AAC");
        it->EncodeAudioStreamsObjects.push_back(audio);
        it->VideoFPS = QStringLiteral("25");
        select(it);
        return it;
    }
    void select(const BatchItemPtr& it)
    {
        batchListView().SelectedBatchIndex = BatchItems.indexOf(it);
        window->ClickedRow = batchListView().SelectedBatchIndex;
        BuildSettingsList();
    }
    QStringList types() const
    {
        QStringList out;
        for (const auto& f : item->EncodeFilterObjects)
            out << f->filterType;
        return out;
    }

    BatchItemPtr item;
    QPointer<QMenu> menu;
};

TEST_F(AddFilterTest, MenuShapeAndPlace)
{
    // The window partly left of the screen, so that the menu fits on it
    // where it is put (the test screen is 800 pixels wide).
    window->move(-500, 0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int x = 120;
    menu = ShowAddFilterMenu(x, 33);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible()) << "the menu is still open when the call returns";
    const QPoint expected = window->CanvasTopIcons->mapToGlobal(QPoint(x - 5, 2));
    if (screen.contains(QRect(expected, menu->sizeHint()))) {
        EXPECT_EQ(menu->pos(), expected);
    } else {
        ADD_FAILURE() << "the screen is too small to place the menu unmoved: " << expected.x() << "," << expected.y()
                      << " " << menu->sizeHint().width() << "x" << menu->sizeHint().height() << " in " << screen.width()
                      << "x" << screen.height();
    }

    EXPECT_EQ(entryTexts(menu), (QStringList{"Add Video Filter", "-", "Add Audio Filter"}));
    QMenu* videoMenu = submenuOf(menu, QStringLiteral("Add Video Filter"));
    ASSERT_NE(videoMenu, nullptr);
    EXPECT_EQ(
        entryTexts(videoMenu),
        (QStringList{"Blur/Sharpen", "Color Adjustments", "Deinterlace/Telecine", "Denoise", "Draw", "Edit", "Effects",
                     "Frames", "Scale", "3D/360", "Deblock", "Deflicker", "Delogo", "Enhanced LBG", "Overlay"}));
    const std::pair<const char*, QStringList> categories[] = {
        {"Blur/Sharpen", {"Background Blur", "Boxblur", "Smart Blur", "(Un)Sharpen"}},
        {"Color Adjustments",
         {"Color Balance", "Color Curves", "Color EQ Adjustment", "Color Histogram EQ", "Color Space",
          "Convert Color Matrix", "LUT 3D", "Normalize", "Tonemap", "Vibrance", "Pixel Format"}},
        {"Deinterlace/Telecine",
         {"Bob Weaver Deinterlacing", "Deinterlace Neural Network", "Dejudder", "Detelecine", "(De)interleave Fields",
          "Extract Field", "Fieldorder", "Kernel Deinterlacing", "Motion-compensation Deinterlacing",
          "Temporal Field Interlacing", "Telecine", "W3F Deinterlacing Filter", "Yadif"}},
        {"Denoise",
         {"3D Denoise", "Adapt Temp Averaging Denoiser", "Block-Matching Denoiser", "Denoise Frames (2D DCT)",
          "Denoise NL Means", "Remove Grain", "Overcompl.Wavelet Denoiser", "Vague Denoiser"}},
        {"Draw", {"Draw Text", "Render Timecode"}},
        {"Edit",
         {"Cropping", "Deshake", "Padding", "Pad Frames", "Rotate", "Set DAR", "Set SAR", "Set PTS", "Time Cutter",
          "Video Stabilization"}},
        {"Effects", {"Edge Detect", "Gradfun", "Video Fade-In/Out", "Video Reverse", "Vignette"}},
        {"Frames",
         {"Blackframe Detection", "Decimate", "Framestep", "Frame Rate (by Interpolating)",
          "Frame Rate Motion Interpolation", "MPDecimate"}},
        {"Scale", {"HQ magnification/scaling", "Scale", "Zscale"}},
        {"3D/360", {"Convert Stereo 3D", "Convert 360 Video", "FramePack (3D)"}},
    };
    for (const auto& [title, entries] : categories)
        EXPECT_EQ(entryTexts(submenuOf(videoMenu, QLatin1String(title))), entries) << title;
    EXPECT_EQ(entryTexts(submenuOf(menu, QStringLiteral("Add Audio Filter"))),
              (QStringList{"Adjust Volume", "Audio Fade-In Fade-Out", "Audio Delay", "Declick", "Exciter",
                           "Audio Merge", "Audio Tempo", "Audio Reverse", "Bauer stereo to binaural", "Channel Mapping",
                           "Dynamic Normalizer", "Earwax", "EBU R128", "Loudness Normalization", "Resample",
                           "Set Audio PTS"}));
    EXPECT_EQ(countItems(menu) + 1, 100) << "the root, 2 menus, a separator, 10 categories, 86 entries";

    // Without an item no menu.
    menu->close();
    batchListView().SelectedBatchIndex = -1;
    EXPECT_EQ(ShowAddFilterMenu(x, 33), nullptr);
}

TEST_F(AddFilterTest, OnDebiansFFmpegMotionCompensationDeinterlacingIsDisabled)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg);
    CheckFFmpegExecutable(false);
    menu = ShowAddFilterMenu(120, 0);
    EXPECT_FALSE(entryWithKey(menu, QStringLiteral("Motion-compensation Deinterlacing"))->isEnabled());
    EXPECT_TRUE(entryWithKey(menu, QStringLiteral("Yadif"))->isEnabled());
    EXPECT_TRUE(entryWithKey(menu, QStringLiteral("Video Stabilization"))->isEnabled());
    ffmpegCapabilities().FFmpegHasMcdeint = true;
    menu->close();
    menu = ShowAddFilterMenu(120, 0);
    EXPECT_TRUE(entryWithKey(menu, QStringLiteral("Motion-compensation Deinterlacing"))->isEnabled());
}

TEST_F(AddFilterTest, AChosenEntryAddsOneRecordAndShowsInTheSummary)
{
    menu = ShowAddFilterMenu(120, 0);
    entryWithKey(menu, QStringLiteral("Overlay"))->trigger();
    EXPECT_EQ(types(), QStringList{"Overlay"}) << "one record for one choice";
    entryWithKey(menu, QStringLiteral("Scale"))->trigger();
    EXPECT_EQ(types(), (QStringList{"Overlay", "Scale"}));
    const OwnerDrawList& list = *window->SettingsListbox;
    EXPECT_EQ(list.cellText(list.lastIndex(), 1), QStringLiteral(" Scale"));
    EXPECT_EQ(list.cellText(list.lastIndex(), 2), QStringLiteral("F1"));
    EXPECT_TRUE(messages.isEmpty());
}

// Every entry's record: its stored name and kind, and the fields that
// differ from a new record.
TEST_F(AddFilterTest, EveryEntryStoresItsNameKindAndDefaults)
{
    struct Case {
        const char* entry;
        const char* type;
        const char* kind;
        QStringList fields;
    };
    const Case cases[] = {
        {"Background Blur", "Background Blur", "Video", {"BlurBackgroundBlurStrength=40"}},
        {"Boxblur", "Boxblur", "Video", {"BoxBlurLumaPower=2", "BoxBlurLumaRadius=2"}},
        {"Smart Blur",
         "Smart Blur",
         "Video",
         {"SmartblurChromaStrength=100", "SmartblurChromaThreshold=200", "SmartblurLumaStrength=100",
          "SmartblurLumaThreshold=200"}},
        {"(Un)Sharpen",
         "(Un)Sharpen",
         "Video",
         {"UnsharpenChromaAmount=60", "UnsharpenChromamsizex=5", "UnsharpenChromamsizey=5", "UnsharpenLumaAmount=60",
          "Unsharpenlumamsizex=5", "Unsharpenlumamsizey=5"}},
        {"Color Balance", "Color Balance", "Video", {}},
        {"Color Curves", "Color Curves", "Video", {}},
        {"Color EQ Adjustment", "Color EQ Adjustment", "Video", {"EQContrast=100", "EQGamma=100"}},
        {"Color Histogram EQ", "Color Histogram EQ", "Video", {"HisteqIntensity=21", "HisteqStrength=20"}},
        {"Color Space", "Color Space", "Video", {"ColorSpaceInAll=1", "ColorSpaceOutAll=1"}},
        {"Convert Color Matrix", "Convert Color Matrix", "Video", {"ColorMatrixSource=1"}},
        {"LUT 3D", "LUT 3D", "Video", {}},
        {"Normalize", "Normalize", "Video", {}},
        {"Tonemap",
         "Tonemap",
         "Video",
         {"TonemapDesaturation=200", "TonemapPeak=100", "TonemapTune=100", "TonemapType=1"}},
        {"Vibrance",
         "Vibrance",
         "Video",
         {"vibrancebbal=1100", "vibrancegbal=1100", "vibranceIntencity=200", "vibrancerbal=1100"}},
        {"Pixel Format", "Pixel Format", "", {"FormatPixelFormat=yuv420p"}},
        {"Bob Weaver Deinterlacing", "Bob Weaver Deinterlacing", "Video", {"bwdifMode=1", "bwdifParity=2"}},
        {"Deinterlace Neural Network", "Deinterlace Neural Network", "Video", {"NnediPscrn=2"}},
        {"Dejudder", "Dejudder", "Video", {}},
        {"Detelecine", "Detelecine", "Video", {"DeTelecinePatern=23"}},
        {"(De)interleave Fields", "(De)interleave Fields", "Video", {}},
        {"Extract Field", "Extract Field", "Video", {}},
        {"Fieldorder", "Fieldorder", "Video", {}},
        {"Kernel Deinterlacing", "Kernel Deinterlacing", "Video", {}},
        {"Motion-compensation Deinterlacing", "Motion-compensation Deinterlacing", "Video", {"MCDeintQP=1"}},
        {"Temporal Field Interlacing", "Temporal Field Interlacing", "Video", {}},
        {"Telecine", "Telecine", "Video", {"TelecineDecimate=true"}},
        {"W3F Deinterlacing Filter", "W3F Deinterlacing Filter", "Video", {}},
        {"Yadif", "Yadif", "Video", {}},
        {"3D Denoise",
         "3D Denoise",
         "Video",
         {"hqdn3dChromaSpatial=6", "hqdn3dchromatmp=4", "hqdn3dLumaSpatial=4", "hqdn3dLumatmp=3"}},
        {"Adapt Temp Averaging Denoiser",
         "Ad.Temp.Averaging Denoiser",
         "",
         {"atadenoiseA1=2", "atadenoiseA2=2", "atadenoiseA3=2", "atadenoiseB1=4", "atadenoiseB2=4", "atadenoiseB3=4",
          "atadenoiseS=33"}},
        {"Block-Matching Denoiser", "Block-Matching Denoiser", "Video", {}},
        {"Denoise Frames (2D DCT)", "Denoise Frames (2D DCT)", "Video", {}},
        {"Denoise NL Means", "Denoise NL Means", "Video", {}},
        {"Remove Grain", "Remove Grain", "Video", {}},
        {"Overcompl.Wavelet Denoiser",
         "Overcompl.Wavelet Denoiser",
         "Video",
         {"OwDenoiseChromaStrength=1", "OwDenoiseDepth=8", "OwDenoiseLumaStrength=1"}},
        {"Vague Denoiser",
         "Vaguedenoiser",
         "Video",
         {"VaguedenoiserMethode=2", "VaguedenoiserNsteps=6", "VaguedenoiserPercent=85", "VaguedenoiserThreshold=2"}},
        {"Draw Text",
         "Draw Text",
         "Video",
         {"DrawTextAlpha=100", "DrawTextFont=Arial", "DrawTextPosX=0", "DrawTextPosY=0", "DrawTextSize=22",
          "DrawTextText=Type here your text"}},
        {"Render Timecode",
         "Render Timecode",
         "Video",
         {"RenderTimeCodeStart=09:57:00:00", "RenderTimecodeFontSize=20", "RenderTimecodeOpacity=100"}},
        {"Cropping", "Cropping", "Video", {"CropModeThreshold=36"}},
        {"Deshake",
         "Deshake",
         "Video",
         {"DeShakeBlockSize=8", "DeShakeContrast=125", "DeShakeEdge=3", "DeShakeHeight=-1", "DeShakeLeft=-1",
          "DeShakeTop=-1", "DeShakeWidth=-1"}},
        {"Padding", "Padding", "Video", {}},
        {"Pad Frames", "Pad Frames", "Video", {}},
        {"Rotate", "Rotate", "Video", {"RotateBilinearInterpolation=true"}},
        {"Set DAR", "Set DAR", "", {"SetDAR=1:1"}},
        {"Set SAR", "Set SAR", "", {"SetSAR=1:1"}},
        {"Set PTS", "Set PTS", "Video", {"SetPTSValue=0.25*PTS [Time lapse x4]"}},
        {"Time Cutter", "Time Cutter", "Video", {"CutTimerEnd=60", "CutTimerStart=0"}},
        {"Video Stabilization",
         "Video Stabilization",
         "Video",
         {"VidStabAccuracy=15", "VidStabInterpol=2", "VidStabMaxangle=-1", "VidStabMaxshift=-1",
          "VidStabMincontrast=30", "VidStabOptZoom=1", "VidStabShakiness=5", "VidStabSmoothing=10", "VidStabStepsize=6",
          "VidStabZoom=100", "VidStabZoomspeed=25"}},
        {"Edge Detect", "Edge Detect", "Video", {"EdgeDetectHigh=19", "EdgeDetectLow=7", "EdgeDetectMode=1"}},
        {"Gradfun", "Gradfun", "", {"GradfunRadius=1600", "GradfunStrength=120"}},
        {"Video Fade-In/Out", "Video Fade-In/Out", "Video", {}},
        {"Video Reverse", "Video Reverse", "", {"VideoReverse=true"}},
        {"Vignette", "Vignette", "Video", {"VignetteAngle=70"}},
        {"Blackframe Detection", "Blackframe Detection", "Video", {}},
        {"Decimate", "Decimate", "Video", {"decimatecycle=5", "decimatedupthresh=11", "decimatescthresh=15"}},
        {"Framestep", "Framestep", "Video", {"FramestepStep=1"}},
        {"Frame Rate (by Interpolating)",
         "Frame Rate (by Interpolating)",
         "Video",
         {"FramerateFPS=25", "FramerateInterpEnd=240", "FramerateInterpStart=15", "FramerateScene=7",
          "FramerateSceneChange=true"}},
        {"Frame Rate Motion Interpolation",
         "Frame Rate Motion Interpolation",
         "Video",
         {"minterpolateFPS=25", "minterpolatembsize=3", "minterpolatememe=7", "minterpolatememode=1",
          "minterpolatemimode=2", "minterpolatescd=1", "minterpolatescdthreshold=5", "minterpolatesearchparam=4"}},
        {"MPDecimate", "MPDecimate", "Video", {}},
        {"HQ magnification/scaling", "HQ magnification/scaling", "Video", {}},
        {"Scale", "Scale", "Video", {}},
        {"Zscale", "Zscale", "Video", {"ZscaleFilter=1"}},
        {"Convert Stereo 3D", "Convert Stereo 3D", "Video", {}},
        {"Convert 360 Video", "Convert 360 Video", "Video", {}},
        {"FramePack (3D)", "FramePack (3D)", "Video", {}},
        {"Deblock",
         "Deblock",
         "Video",
         {"deblockAlphaThreshold=98", "deblockBetaThreshold=5", "deblockBlockSize=8", "deblockDeltaThreshold=5",
          "deblockfiltertype=1", "deblockGammaThreshold=5"}},
        {"Deflicker", "Deflicker", "Video", {"DeflickerSize=5"}},
        {"Delogo", "Delogo", "Video", {"DelogoHeight=100", "DelogoLeft=1", "DelogoTop=1", "DelogoWidth=100"}},
        {"Enhanced LBG", "Enhanced LBG", "Video", {"elbgLength=256", "elbgSeed=-1", "elbgSteps=1"}},
        {"Overlay", "Overlay", "Video", {}},
        {"Adjust Volume", "Adjust Volume", "Audio", {"VolumeClipping=true"}},
        {"Audio Fade-In Fade-Out", "Audio Fade-In Fade-Out", "Audio", {}},
        {"Audio Delay", "Audio Delay", "Audio", {}},
        {"Declick", "Declick", "Audio", {}},
        {"Exciter", "Exciter", "Audio", {}},
        {"Audio Merge", "Audio Merge", "Audio", {}},
        {"Audio Tempo", "Audio Tempo", "Audio", {"Atempo=100"}},
        {"Audio Reverse", "Audio Reverse", "Audio", {"AudioReverse=true"}},
        {"Bauer stereo to binaural", "Bauer stereo to binaural", "Audio", {}},
        {"Channel Mapping", "Channel Mapping", "Audio", {"ChannelMappingFR=1", "ChannelMappingLayout=1"}},
        {"Dynamic Normalizer",
         "Dynamic Normalizer",
         "Audio",
         {"DynaudnormF=500", "DynaudnormG=31", "DynaudnormM=10", "DynaudnormN=true", "DynaudnormP=95"}},
        {"Earwax", "Earwax", "Audio", {"Earwax=true"}},
        {"EBU R128", "EBU R128", "Audio", {}},
        {"Loudness Normalization", "Loudness Normalization", "Audio", {}},
        {"Resample",
         "Resample",
         "Audio",
         {"AResampleAsync=0 (no compensation is applied)", "AResampleCutoff=97", "AResampleDitherScale=100",
          "AResampleFilterScale=32", "AResamplePhaseShift=10"}},
        {"Set Audio PTS", "Set Audio PTS", "Audio", {"aSetPTSValue=0.25*PTS [Time lapse x4]"}},
    };
    ASSERT_EQ(std::size(cases), 86u);
    ASSERT_EQ(filterEntries().size(), 86u);
    QStringList seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        seen << QLatin1String(c.entry);
        item = videoItem();
        answer = 1; // "Do not add"
        ASSERT_TRUE(addFilterEntry(QLatin1String(c.entry)));
        ASSERT_EQ(item->EncodeFilterObjects.size(), 1u);
        const FilterObject& f = *item->EncodeFilterObjects[0];
        EXPECT_EQ(f.filterType, QLatin1String(c.type));
        EXPECT_EQ(f.filterKind, QLatin1String(c.kind));
        QStringList expected = c.fields;
        expected.sort();
        EXPECT_EQ(changedFields(f), expected);
    }
    QStringList entries;
    for (const FilterEntry& e : filterEntries())
        entries << QLatin1String(e.menuText);
    EXPECT_EQ(seen, entries);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(AddFilterTest, ChecksRefuseWithTheirMessage)
{
    // An item without video: video entries are refused, the others added.
    BatchItemPtr audioOnly = addItem();
    audioOnly->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    select(audioOnly);
    EXPECT_FALSE(addFilterEntry(QStringLiteral("Deblock")));
    EXPECT_EQ(messages,
              QStringList{"There is no Video stream.\n\nVideo filters can only be applied to Video streams."});
    EXPECT_TRUE(audioOnly->EncodeFilterObjects.empty());
    for (const char* entry : {"Gradfun", "Set DAR", "Time Cutter", "Adapt Temp Averaging Denoiser", "Adjust Volume"})
        EXPECT_TRUE(addFilterEntry(QLatin1String(entry))) << entry;
    EXPECT_EQ(audioOnly->EncodeFilterObjects.size(), 5u);
    EXPECT_EQ(messages.size(), 1);

    // Duplicates: the whole name, letter case ignored; other names that
    // hold it are other filters.
    select(item);
    messages.clear();
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Deblock")));
    EXPECT_FALSE(addFilterEntry(QStringLiteral("Deblock")));
    EXPECT_EQ(messages, QStringList{"Deblock is already added."});
    for (const char* entry : {"Zscale", "Scale", "MPDecimate", "Decimate", "Dynamic Normalizer", "Normalize"})
        EXPECT_TRUE(addFilterEntry(QLatin1String(entry))) << entry;
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Vague Denoiser")));
    EXPECT_FALSE(addFilterEntry(QStringLiteral("Vague Denoiser")));
    EXPECT_EQ(messages.last(), QStringLiteral("Vaguedenoiser is already added."));
    EXPECT_EQ(types(),
              (QStringList{"Deblock", "Zscale", "Scale", "MPDecimate", "Decimate", "Dynamic Normalizer", "Normalize",
                           "Vaguedenoiser"}));
    // Entries without the check are added again.
    EXPECT_TRUE(addFilterEntry(QStringLiteral("Draw Text")));
    EXPECT_TRUE(addFilterEntry(QStringLiteral("Draw Text")));

    // Passed-through video refuses the entries without the video check too,
    // passed-through audio the audio entries.
    BatchItemPtr copied = videoItem();
    copied->video()->codec = QStringLiteral("PassThru");
    copied->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    copied->EncodeAudioStreamsObjects.back()->codec = QStringLiteral("PassThru");
    messages.clear();
    for (const char* entry : {"Gradfun", "Pixel Format", "Set SAR", "Video Reverse", "Yadif"})
        EXPECT_FALSE(addFilterEntry(QLatin1String(entry))) << entry;
    EXPECT_EQ(
        messages.value(0),
        QStringLiteral("Video Passthru is enabled.\n\nVideo filters do not work when video passthru is enabled."));
    EXPECT_EQ(messages.size(), 5);
    EXPECT_FALSE(addFilterEntry(QStringLiteral("Adjust Volume")));
    EXPECT_EQ(
        messages.last(),
        QStringLiteral("Audio Passthru is enabled.\n\nAudio filters do not work when audio passthru is enabled."));
    EXPECT_TRUE(addFilterEntry(QStringLiteral("Time Cutter"))) << "cuts time off a copied stream too";
    EXPECT_EQ(copied->EncodeFilterObjects.size(), 1u);
}

TEST_F(AddFilterTest, AStreamRowIsFoundByItsNameAndBlank)
{
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Video Reverse")));
    BatchItemPtr noVideo = addItem();
    noVideo->EncodeFilterObjects = item->EncodeFilterObjects;
    select(noVideo);
    EXPECT_FALSE(IsSettingAlreadyAdded(QStringLiteral("Video"), false)) << "\" Video Reverse\" is a filter";
    select(item);
    EXPECT_TRUE(IsSettingAlreadyAdded(QStringLiteral("Video"), false)) << "\" Video (H264)\"";
    EXPECT_TRUE(IsSettingAlreadyAdded(QStringLiteral("video reverse"), false));
    EXPECT_FALSE(IsSettingAlreadyAdded(QStringLiteral("Reverse"), false));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AddFilterTest, FrameRatesPixelFormatsAndCropping)
{
    // The frame rate the stream is given, else the source's.
    struct Rate {
        const char* fps;
        const char* source;
        const char* stored;
    };
    for (const Rate& r : {Rate{"Original", "25", "25"}, Rate{"25fps PAL", "30", "25"},
                          Rate{"29.97fps NTSC", "25", "29.97"}, Rate{"", "23.976", "23.976"}, Rate{"", "", "0"}}) {
        SCOPED_TRACE(r.fps);
        item = videoItem();
        item->video()->fps = QLatin1String(r.fps);
        item->VideoFPS = QLatin1String(r.source);
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Frame Rate (by Interpolating)")));
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Frame Rate Motion Interpolation")));
        EXPECT_EQ(item->EncodeFilterObjects[0]->FramerateFPS, QLatin1String(r.stored));
        EXPECT_EQ(item->EncodeFilterObjects[1]->minterpolateFPS, QLatin1String(r.stored));
    }

    // The pixel format switch, only from "Default".
    for (const char* entry : {"Color Balance", "Color Curves", "Color Histogram EQ", "Edge Detect"}) {
        SCOPED_TRACE(entry);
        item = videoItem();
        ASSERT_TRUE(addFilterEntry(QLatin1String(entry)));
        EXPECT_EQ(item->video()->PixelFormat, QStringLiteral("YUV420P"));
        item = videoItem();
        item->video()->PixelFormat = QStringLiteral("YUV411p");
        ASSERT_TRUE(addFilterEntry(QLatin1String(entry)));
        EXPECT_EQ(item->video()->PixelFormat, QStringLiteral("YUV411p"));
        // A refused entry changes nothing.
        item->video()->PixelFormat = QStringLiteral("Default");
        EXPECT_FALSE(addFilterEntry(QLatin1String(entry)));
        EXPECT_EQ(item->video()->PixelFormat, QStringLiteral("Default"));
    }

    // Cropping a trimmed item clears its copied timestamps.
    for (const bool trimmed : {true, false}) {
        item = videoItem();
        item->EncodeTrimming = trimmed;
        item->advanced()->EncodeOption_CopyTimestamp = true;
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Cropping")));
        EXPECT_EQ(item->advanced()->EncodeOption_CopyTimestamp, !trimmed);
    }
}

TEST_F(AddFilterTest, StabilisationNeedsLibvidstabAndOffersAnUnsharpFilter)
{
    ffmpegCapabilities().FFmpegHasLibvidstab = false;
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Deblock")));
    EXPECT_FALSE(addFilterEntry(QStringLiteral("Video Stabilization")));
    EXPECT_EQ(messages,
              QStringList{"The installed ffmpeg is not compiled with libvidstab\n\n"
                          "libvidstab is needed for the Video Stabilization video filter.\n"
                          "Please install an ffmpeg with libvidstab enabled."});
    EXPECT_EQ(types(), QStringList{"Deblock"});
    EXPECT_TRUE(questions.isEmpty());

    ffmpegCapabilities().FFmpegHasLibvidstab = true;
    answer = 1; // "Do not add"
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Video Stabilization")));
    EXPECT_EQ(questions, QStringList{"The use of the (un)sharp filter is recommended."});
    EXPECT_EQ(questionButtons, (QStringList{"Add (Un)sharp filter", "Do not add"}));
    EXPECT_EQ(types(), (QStringList{"Deblock", "Video Stabilization"}));

    item = videoItem();
    answer = 0; // "Add (Un)sharp filter"
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Video Stabilization")));
    EXPECT_EQ(types(), (QStringList{"Video Stabilization", "(Un)Sharpen"}));
    const FilterObject& unsharp = *item->EncodeFilterObjects[1];
    EXPECT_EQ(unsharp.filterKind, QStringLiteral("Video"));
    EXPECT_EQ(changedFields(unsharp),
              (QStringList{"UnsharpenChromaAmount=40", "UnsharpenChromamsizex=3", "UnsharpenChromamsizey=3",
                           "UnsharpenLumaAmount=80", "Unsharpenlumamsizex=5", "Unsharpenlumamsizey=5"}));
    EXPECT_FALSE(addFilterEntry(QStringLiteral("Video Stabilization")));
    EXPECT_EQ(messages.last(), QStringLiteral("Video Stabilization is already added."));
}

TEST_F(AddFilterTest, TheEditorOpensOnTheLastRecord)
{
    prefs().PrefOpenOptionWindow = true;
    // Eleven records, and audio rows in the summary.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Overlay")));
    item->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    answer = 0;
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Video Stabilization")));
    EXPECT_EQ(filterSelection().CurrentFilterIndex, 12) << "the (Un)Sharpen record after the stabilisation";
    ASSERT_NE(WindowFilters::existing(), nullptr);
    EXPECT_TRUE(WindowFilters::existing()->isVisible());
    EXPECT_EQ(WindowFilters::existing()->windowTitle(), QStringLiteral(" (Un)Sharpen"));
    EXPECT_EQ(WindowFilters::existing()->PagePanelFilters->selectedPanelIndex(), 32);

    BatchItemPtr other = videoItem();
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Draw Text")));
    other->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Earwax")));
    EXPECT_EQ(filterSelection().CurrentFilterIndex, 11);
    ASSERT_NE(WindowAudioFilters::existing(), nullptr);
    EXPECT_TRUE(WindowAudioFilters::existing()->isVisible());
    EXPECT_EQ(WindowAudioFilters::existing()->windowTitle(), QStringLiteral(" Earwax"));

    // With the preference off nothing opens and the index stays.
    prefs().PrefOpenOptionWindow = false;
    WindowFilters::existing()->hide();
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Yadif")));
    EXPECT_EQ(filterSelection().CurrentFilterIndex, 11);
    EXPECT_FALSE(WindowFilters::existing()->isVisible());
}

} // namespace
} // namespace kestrova::test
