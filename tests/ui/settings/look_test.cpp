// The look of the settings windows: every control where the designs put
// it, each page at its size, in both appearances; the screenshots are kept
// under the build folder ("screenshots") for a person to look at.

#include "controls/screen_keeper.h"
#include "look_helpers.h"
#include "records/chapters_record.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QRect>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Checks the settings windows in two ways: the position of each named control against a table of
// rectangles, and the pixels of a screenshot against the colours of the running appearance. A test
// adds an item, compares the places, runs the load functions for that item, then takes a picture
// and passes it to the colour checks. The places are therefore compared before any options are
// loaded. The appearance comes from the inherited fixture, which sets palette and theme before the
// test body asks for a window.
struct Place {
    // Must equal the control's Qt object name letter for letter, odd spellings such as
    // "Convert_XPassEncodig" included, because the lookup is an exact match.
    const char* name;
    // Relative to the control's parent widget, not to the window, since it is compared with
    // geometry(). That is why rows for different pages of one window can start again near the top,
    // or even overlap.
    QRect rect;
};

// The places of the designs (left, top, width, height).
// clang-format off
const Place kGeneralWindowPlaces[] = {
    {"Convert_XPassEncodig", {30, 12, 140, 20}},
    {"ContainerExtensionLabel", {215, 13, 189, 18}},
    {"Convert_FileExtension", {422, 12, 73, 20}},
    {"Convert_WriteMoovAtom", {30, 47, 430, 20}},
    {"Convert_WriteSeparateMoov", {30, 77, 301, 20}},
    {"Convert_ForceQTCompatibility", {30, 107, 169, 20}},
    {"Convert_AddRTP", {30, 137, 283, 20}},
    {"Convert_ForceKeyFramesChapter", {30, 166, 239, 20}},
    {"Convert_AllwayAllStream", {30, 195, 256, 20}},
    {"Convert_CopyAllDataStreams", {30, 224, 169, 20}},
    {"Convert_FinishShortestStream", {30, 253, 363, 20}},
    {"EncodeDateSeparator", {20, 280, 480, 18}},
    {"EncodeDateLabel", {18, 305, 180, 18}},
    {"Convert_SetEncodeandTagedDate", {210, 303, 200, 20}},
    {"FourccLabel", {132, 341, 63, 18}},
    {"VideoFOURCC", {211, 340, 69, 26}},
    {"VideofourccSelector", {298, 340, 200, 20}},
    {"MajorBrandLabel", {82, 373, 113, 18}},
    {"VideoBrand", {211, 372, 69, 26}},
    {"VideobrandSelector", {298, 372, 200, 20}},
    {"FileSizeText", {68, 410, 130, 18}},
    {"VideoFileSize", {211, 409, 69, 26}},
    {"VideoFileSizePresets", {298, 409, 200, 20}},
    {"TargetTypeLabel", {91, 446, 107, 18}},
    {"VideoTargetsType", {210, 446, 200, 20}},
    {"MaxMuxingQueueSizeLabel", {41, 479, 158, 18}},
    {"VideoMaxMuxingQueueSize", {211, 478, 69, 26}},
    {"CustomOptionsSeparator", {20, 510, 480, 18}},
    {"CustomDecodeOptionsLabel", {41, 533, 158, 20}},
    {"VideoUserDecodeOptions", {211, 533, 285, 26}},
    {"CustomEncodeOptionsLabel", {41, 571, 158, 18}},
    {"VideoUserencodeOptions", {211, 570, 285, 26}},
    {"Convert_NotCopyChapters", {20, 20, 277, 20}},
    {"Convert_ChaptersEncodeSelectedChapter", {20, 47, 219, 20}},
    {"EncodeChapterLabel", {59, 76, 109, 20}},
    {"Convert_ChapterSelector", {177, 76, 319, 20}},
    {"ChapterMarkersSeparator", {20, 102, 481, 18}},
    {"Convert_CreateChapterMarkers", {20, 120, 178, 20}},
    {"Convert_ChapterListbox", {20, 148, 479, 237}},
    {"AddChapterButton", {19, 386, 28, 28}},
    {"RemoveChapterButton", {46, 386, 28, 28}},
    {"AddChapterLabel", {177, 402, 145, 20}},
    {"ChapterIntervalSelector", {331, 400, 163, 20}},
    {"Convert_SubtitleCopyEmbendedSubtitleFile", {30, 20, 228, 20}},
    {"CopySubtitleLabel", {73, 50, 98, 20}},
    {"Convert_SubtitleStreams", {186, 49, 318, 20}},
    {"ExternalSubtitleSeparator", {20, 77, 479, 18}},
    {"Convert_SubtitleAddExternalSubtitleFile", {30, 99, 184, 20}},
    {"SetSoftSubtitleButton", {23, 139, 148, 25}},
    {"Convert_SubtitleExternalFile", {186, 139, 313, 25}},
    {"TimeOffsetLabel", {86, 178, 85, 20}},
    {"Convert_Subtitleitoffset", {186, 176, 83, 25}},
    {"Convert_SubtitleFixDuration", {187, 209, 152, 20}},
    {"SoftCharsetLabel", {47, 245, 124, 20}},
    {"Convert_SubtitleExternalCharsetEncoding", {186, 244, 200, 20}},
    {"SubtitleMetadataSeparator", {18, 273, 481, 18}},
    {"SubtitleNameLabel", {73, 299, 98, 20}},
    {"Convert_SubtitleMetaDataName", {186, 297, 311, 25}},
    {"SubtitleLanguageLabel", {47, 335, 124, 20}},
    {"Convert_SubtitleLanguage", {186, 335, 200, 20}},
    {"Convert_SubtitleSetAsDefault", {186, 368, 212, 20}},
    {"Convert_SubtitleSetAsForced", {186, 397, 210, 20}},
    {"Convert_SubtitleForcedOnly", {186, 425, 164, 20}},
    {"Convert_HardburningUseExternalFile", {30, 20, 177, 20}},
    {"SetHardburnSubtitleButton", {43, 51, 129, 25}},
    {"Convert_HardburningSubtitleExternalFile", {186, 51, 310, 25}},
    {"HardburnCharsetLabel", {51, 92, 121, 20}},
    {"Convert_SubtitleCharsetEncoding", {186, 91, 200, 20}},
    {"HardburnStreamSeparator", {20, 117, 480, 18}},
    {"Convert_HardburningUseEmbedded", {30, 136, 223, 20}},
    {"HardburnStreamLabel", {67, 167, 107, 20}},
    {"Convert_HardburningSubtitleStream", {186, 167, 312, 20}},
    {"Convert_HardburningScaler", {186, 201, 201, 20}},
    {"HardburnStyleSeparator", {20, 225, 477, 18}},
    {"Convert_HardburningForceStyle", {30, 246, 332, 20}},
    {"FontLabel", {131, 277, 43, 20}},
    {"Convert_HardburningFont", {186, 276, 200, 20}},
    {"FontSizeLabel", {102, 310, 72, 20}},
    {"Convert_HardburningFontSize", {186, 310, 200, 20}},
    {"FontColorLabel", {94, 342, 79, 20}},
    {"Convert_HardburningFontColor", {186, 344, 59, 20}},
    {"Convert_HardburningForceBackground", {186, 376, 145, 20}},
    {"BackgroundColorLabel", {51, 407, 121, 20}},
    {"Convert_HardburningOutlineColor", {186, 408, 59, 20}},
    {"BackgroundTransparencyLabel", {43, 440, 131, 20}},
    {"Convert_HardburningTransparency", {186, 440, 200, 22}},
    {"transpLabel", {374, 440, 58, 20}},
    {"PositionLabel", {110, 478, 64, 20}},
    {"Convert_HardburningAlignment", {186, 478, 200, 20}},
};

// The order of rows has no effect on the check, as each is looked up by name. Neighbours on one
// line depend on each other's widths: VideoResolutionX covers 381 up to 436, SizeTimesLabel 438 up
// to 447, and VideoResolutionY starts at 450, so widening one means moving the next.
const Place kVideoWindowPlaces[] = {
    {"CodecLabel", {23, 8, 135, 20}},
    {"Convert_VideoCodec", {173, 7, 200, 20}},
    {"VideoSizeLabel", {23, 40, 135, 20}},
    {"VideoResolution", {173, 39, 200, 26}},
    {"VideoResolutionX", {381, 39, 55, 22}},
    {"SizeTimesLabel", {438, 41, 9, 20}},
    {"VideoResolutionY", {450, 39, 55, 22}},
    {"FrameRateLabel", {31, 74, 127, 20}},
    {"VideoFPS", {173, 74, 200, 20}},
    {"AspectRatioLabel", {23, 109, 135, 20}},
    {"Convert_ASpectratio", {173, 108, 200, 20}},
    {"PixelFormatLabel", {23, 140, 135, 20}},
    {"Convert_VideoPixFormat", {173, 140, 200, 20}},
    {"QualityModeSeparator", {23, 162, 480, 18}},
    {"QualityModeLabel", {20, 179, 136, 20}},
    {"VideoQualityLabel", {23, 200, 135, 20}},
    {"VideoQVideo", {173, 198, 200, 22}},
    {"CRFModeSeparator", {23, 225, 480, 18}},
    {"CRFModeLabel", {20, 239, 70, 20}},
    {"CRFCodecsLabel", {95, 239, 394, 20}},
    {"LabelCRF", {7, 263, 155, 20}},
    {"VideoCRF", {173, 261, 200, 22}},
    {"QualityHintLabel", {23, 288, 466, 20}},
    {"BitrateModeSeparator", {23, 305, 480, 18}},
    {"BitrateModeLabel", {20, 320, 460, 20}},
    {"BitratePresetLabel", {31, 348, 130, 20}},
    {"VideoBitRatePreset", {173, 348, 200, 20}},
    {"BitrateLabel", {31, 381, 130, 20}},
    {"VideoBitrateManual", {173, 381, 200, 20}},
    {"BufferSizeSeparator", {23, 411, 480, 18}},
    {"BufferSizeLabel", {31, 434, 130, 20}},
    {"VideoBufsize", {173, 433, 200, 26}},
    {"MaxRateLabel", {23, 468, 138, 20}},
    {"VideoMaxrate", {173, 467, 200, 26}},
    {"VideoSyncSeparator", {23, 495, 480, 18}},
    {"VideoSyncLabel", {31, 516, 130, 20}},
    {"VideoVSync", {173, 515, 200, 22}},
    {"FrameRateModeLabel", {13, 549, 148, 20}},
    {"VideoFPSMode", {173, 548, 200, 22}},
    {"RotationLabel", {23, 581, 139, 20}},
    {"VideoRotation", {173, 581, 200, 22}},
    {"Convert_DisableMetadataRotating", {172, 612, 245, 20}},
    {"Convert_VideoForceCBR", {172, 637, 281, 20}},
    {"Convert_VideoForceFrameRate", {172, 662, 280, 20}},
    {"Convert_VideoDoNotScale", {172, 687, 282, 20}},
};

// Some names, such as CodecLabel and BitrateLabel, also stand in the video table with other
// rectangles. The two do not clash because the search starts from the window that is passed in.
const Place kAudioWindowPlaces[] = {
    {"AddExternalFileButton", {12, 10, 158, 25}},
    {"Convert_AudioExternalFileDisplay", {177, 10, 287, 25}},
    {"AudioTimeOffsetLabel", {8, 47, 157, 18}},
    {"Convert_Audioitoffset", {177, 44, 100, 25}},
    {"AudioStreamSeparator", {20, 71, 480, 18}},
    {"StreamLabel", {20, 97, 145, 20}},
    {"Convert_AudioStream", {177, 96, 290, 20}},
    {"ChannelSpecifierLabel", {20, 129, 145, 20}},
    {"Convert_AudioMapChannelMapping", {177, 128, 290, 20}},
    {"AudioCodecSeparator", {20, 158, 480, 18}},
    {"CodecLabel", {20, 187, 145, 20}},
    {"Convert_AudioCodec", {177, 184, 200, 20}},
    {"SampleRateLabel", {12, 222, 153, 20}},
    {"Convert_AudioSampleRate", {177, 222, 200, 20}},
    {"BitrateLabel", {12, 256, 153, 20}},
    {"Convert_AudioBitrate", {177, 256, 200, 20}},
    {"ChannelsLabel", {12, 290, 153, 20}},
    {"Convert_AudioChannels", {177, 290, 200, 20}},
    {"LanguageLabel", {12, 324, 153, 22}},
    {"Convert_AudioLanguage", {177, 324, 200, 22}},
    {"TrackNameLabel", {12, 359, 153, 22}},
    {"Convert_AudioMetaDataName", {177, 358, 319, 25}},
    {"Convert_AudioSetAsDefault", {177, 395, 271, 20}},
    {"Convert_AudioSaveSeperate", {177, 424, 271, 20}},
    {"GeneralSettingsLabel", {12, 445, 156, 20}},
    {"GeneralSettingsSeparator", {177, 448, 319, 18}},
    {"AudioSyncLabel", {12, 475, 153, 20}},
    {"Convert_AudioSync", {177, 475, 200, 20}},
    {"Convert_AudioNormalisation", {177, 512, 230, 20}},
    {"Convert_AudioNormalisationTreshold", {413, 510, 60, 20}},
    {"Convert_AudioSplitChannels", {177, 540, 282, 20}},
};
// clang-format on

template <size_t N>
void expectPlaces(QWidget& window, const Place (&places)[N])
{
    // The array is taken by reference so that its length is deduced, and a new row is checked
    // without updating a count.
    for (const Place& place : places) {
        // All rows fail at the same source line, so the trace adds the control's name to the
        // message.
        SCOPED_TRACE(place.name);
        // The search goes through all descendants and ignores visibility, so controls on pages
        // that are not selected are found too.
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(place.name));
        // A missing control ends this function at once, because the next line would dereference
        // null; later rows stay unchecked while the calling test goes on. A wrong rectangle only
        // records a failure and the loop continues.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), place.rect);
    }
}

// Runs once per appearance through the inherited parameter. The inherited dark flag picks both the
// screenshot's file suffix and the expected background, so the helpers here need SetUp to have
// run.
class SettingsLookTest : public AppearanceLookTest {
protected:
    // The window shown on its page at its opener's size, grabbed and kept.
    QImage shoot(QWidget& window, const QString& name)
    {
        // Showing the window only queues part of the work; the events are processed before the
        // grab so that pending layout and paint requests are handled first.
        window.show();
        QCoreApplication::processEvents();
        // The grabbed image is measured in device pixels, which is why the callers multiply the
        // expected size by the window's device pixel ratio.
        const QImage image = window.grab().toImage();
        // The suffix keeps the two runs apart: the page "general" gives general-light.png and
        // general-dark.png, and neither run overwrites the other's picture.
        image.save(screenshotFolder() + QLatin1Char('/') + name
                   + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        return image;
    }

    // The point must lie where no control draws, and the labels must be on the page that was
    // showing when the image was taken.
    void expectLook(const QImage& image, QWidget& window, const QPoint& empty, const QStringList& labels)
    {
        // Dark takes the window colour from the application palette, which SetUp replaced; light
        // expects plain white whatever the desktop's own palette says.
        const QColor background = dark ? QApplication::palette().color(QPalette::Window) : QColor(Qt::white);
        // The tolerance is 2 per channel, so in light each of red, green and blue must be 253 to
        // 255. On failure the colour found is printed, and the labels are still checked.
        EXPECT_TRUE(near(image.pixelColor(empty), background, 2)) << image.pixelColor(empty).name().toStdString();
        for (const QString& name : labels) {
            SCOPED_TRACE(name.toStdString());
            auto* label = window.findChild<QWidget*>(name);
            ASSERT_NE(label, nullptr);
            // A label may sit inside a panel, so its corner is mapped to the window's coordinates
            // before looking in the image. A rectangle at (23, 8) sized 135 by 20 has right 157
            // and bottom 27, both still inside it, which suits the inclusive loops of showsColour.
            const QRect at(label->mapTo(&window, QPoint(0, 0)), label->size());
            // One pixel within 24 per channel of the text colour is enough, because smoothed
            // letter edges blend with the background. This shows that text is drawn in the theme's
            // colour, not that the wording is right.
            EXPECT_TRUE(showsColour(image, at, ThemeTextColor));
        }
    }
};

} // namespace

TEST_P(SettingsLookTest, GeneralWindowPages)
{
    addItem();
    // The loaders below are given index 0, so the item needs at least one subtitle object; the
    // chapters object is added alongside it for the chapters page.
    item()->EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
    item()->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    WindowSettings& window = WindowSettings::instance();
    expectPlaces(window, kGeneralWindowPlaces);

    // One page to photograph: its index in the panel, the window height it is shown at (the width
    // is 520 for each), the screenshot's base name, and labels that are visible on that page.
    struct Page {
        int page;
        int height;
        const char* name;
        QStringList labels;
    };
    const Page pages[] = {
        {WindowSettings::GeneralPage,
         615,
         "general",
         {"ContainerExtensionLabel", "FileSizeText", "CustomDecodeOptionsLabel"}},
        {WindowSettings::ChaptersPage, 455, "chapters", {"EncodeChapterLabel", "AddChapterLabel"}},
        {WindowSettings::SoftSubtitlePage,
         470,
         "soft-subtitle",
         {"CopySubtitleLabel", "TimeOffsetLabel", "SubtitleLanguageLabel"}},
        {WindowSettings::HardburnPage, 530, "hard-burn", {"HardburnCharsetLabel", "FontLabel", "PositionLabel"}},
    };
    LoadGeneralOptions(BatchItems.at(0));
    LoadChapterMetadataFile(BatchItems.at(0));
    LoadSoftSubtitleSettings(BatchItems.at(0), 0);
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        // Loaded only when its turn comes, as the last entry, so nothing this call changes can
        // appear in the pictures of the other three pages.
        if (page.page == WindowSettings::HardburnPage)
            LoadHardburnSubtitleSettings(BatchItems.at(0), 0);
        // Size and page are both set before the shot, since the picture holds only what the window
        // shows at that moment.
        resizeWindow(window, 520, page.height);
        window.PagePanelSettings->setSelectedPanelIndex(page.page);
        const QImage image = shoot(window, QString::fromLatin1(page.name));
        EXPECT_EQ(image.size(), QSize(520, page.height) * window.devicePixelRatio());
        // The empty point is near the bottom right corner and follows the height: (510, 609) for
        // the general page at 615, (510, 449) for chapters at 455.
        expectLook(image, window, QPoint(510, page.height - 6), page.labels);
    }
}

TEST_P(SettingsLookTest, StreamWindows)
{
    addItem();
    WindowVideoSettings& video = WindowVideoSettings::instance();
    expectPlaces(video, kVideoWindowPlaces);
    EXPECT_EQ(video.windowTitle(), QStringLiteral("Video Options"));
    // The window is not resized in this test, so the size checked below, 520 by 741, is the one it
    // has once its settings are loaded.
    LoadVideoSettings(BatchItems.at(0));
    const QImage videoImage = shoot(video, QStringLiteral("video"));
    EXPECT_EQ(videoImage.size(), QSize(520, 741) * video.devicePixelRatio());
    // The lowest video row ends at 707 and the rightmost at 505, so (510, 735) is clear of the
    // controls.
    expectLook(videoImage, video, QPoint(510, 735),
               {"CodecLabel", "VideoSizeLabel", "VideoQualityLabel", "BufferSizeLabel"});

    WindowAudioSettings& audio = WindowAudioSettings::instance();
    expectPlaces(audio, kAudioWindowPlaces);
    EXPECT_EQ(audio.windowTitle(), QStringLiteral("Audio Options"));
    LoadAudioSettings(BatchItems.at(0), 0);
    const QImage audioImage = shoot(audio, QStringLiteral("audio"));
    EXPECT_EQ(audioImage.size(), QSize(520, 580) * audio.devicePixelRatio());
    // The same idea for the shorter audio window: its last row ends at 560, above the point's 575.
    expectLook(audioImage, audio, QPoint(510, 575), {"CodecLabel", "StreamLabel", "GeneralSettingsLabel"});
}

// Two values and two tests give four runs. The lambda turns the parameter into a readable ending,
// as in Appearances/SettingsLookTest.StreamWindows/Dark; these endings must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Appearances, SettingsLookTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });
