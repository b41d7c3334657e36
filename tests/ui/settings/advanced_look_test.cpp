// The look of the advanced settings window: controls where the designs put
// them, the left pane drawn in its strip, the page selector outside the
// content, and screenshots of five pages in both appearances, kept under
// the build folder ("screenshots") for a person to look at.

#include "advanced_fixture.h"
#include "dark_desktop.h"
#include "look_helpers.h"

#include "app/theme.h"
#include "controls/canvas.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"

#include <QDir>
#include <QImage>

using namespace kestrova;
using namespace kestrova::test;

namespace {

struct Place {
    const char* name;
    QRect rect;
};

// Window coordinates of the designs (left, top, width, height).
// clang-format off
const Place kWindowPlaces[] = {
    {"AdvancedPanel", {50, 0, 500, 644}},
    {"AdvancedPageSelector", {13, -82, 334, 22}},
    {"VideoOptionsButton", {0, 0, 50, 55}},
    {"DecodingOptionsButton", {0, 385, 50, 55}},
    // General Options
    {"Convert_AdvancedCoderType", {271, 12, 245, 20}},
    {"Convert_AdvancedTrellis", {271, 49, 245, 20}},
    {"Convert_AdvancedPsyTrellis", {271, 85, 245, 22}},
    {"Convert_AdvancedPsyTrellisLabel", {490, 86, 30, 20}},
    {"VideoPsyStrength", {271, 120, 245, 22}},
    {"Convert_AdvancedILDCT", {271, 230, 120, 20}},
    {"ThreadingSeparator", {70, 254, 441, 24}},
    {"Convert_AdvancedScalerDither", {271, 415, 245, 20}},
    // Quantizer Options
    {"MinQunatizertext", {142, 8, 137, 18}},
    {"KeepQuantizerText", {73, 84, 206, 18}},
    {"Convert_AdvancedQmin", {291, 8, 245, 22}},
    {"Convert_AdvancedIntraDCprecision", {291, 273, 245, 22}},
    {"Convert_AdvancedQConstantLabel", {493, 131, 30, 20}},
    {"Convert_AdvancedUseMPEGQuantizer", {70, 359, 270, 20}},
    // MPEG Options
    {"Convert_Advancedglobalheader", {70, 150, 401, 20}},
    {"Convert_AdvancedUnlVector", {70, 501, 182, 20}},
    {"SequenceDisplayExtLabel", {84, 536, 244, 18}},
    {"Convert_AdvancedSeqDispExt", {340, 535, 183, 20}},
    // GOP and TS Options
    {"Convert_AdvancedGOPAutoMultiplier", {293, 91, 200, 20}},
    {"VideoGOPSize", {292, 124, 200, 26}},
    {"VideoKeyintMin", {292, 158, 200, 22}},
    {"TimeScaleSeparator", {70, 225, 460, 18}},
    {"InputTSScaleLabel", {142, 283, 130, 22}},
    {"VideoInputTSScale", {292, 282, 200, 26}},
    {"Convert_AdvancedCopyTimeCode", {70, 425, 287, 20}},
    {"CopyTimeBaseLabel", {55, 586, 220, 22}},
    // Motion Estimation and Generic Options
    {"VideoPredictionMethode", {285, 340, 245, 20}},
    {"InterlacedDCTCompareLabel", {66, 301, 205, 18}},
    {"VideoMERange", {283, 219, 245, 22}},
    {"Bframestext", {196, 9, 71, 18}},
    {"VideoSCThresholdSlider", {283, 201, 245, 22}},
    // ProRes + DNxHD + FFV + HAP Options
    {"VideoProresVendor", {288, 226, 140, 26}},
    {"DNxHDHeadingSeparator", {168, 264, 365, 18}},
    {"DNxHDHeadingLabel", {58, 260, 104, 20}},
    {"VideoDNXHDopatom", {70, 313, 343, 20}},
    {"VideoHAPChunks", {288, 535, 245, 22}},
    {"CineFormHeadingSeparator", {131, 595, 399, 7}},
    {"VideoCineformQuality", {288, 605, 245, 20}},
    // MPEGTS and WebM Options
    {"VideoMpegTSPMTStart", {295, 48, 120, 26}},
    {"MpegTSMuxrateLabel", {178, 193, 107, 18}},
    {"VideoMpegTSDontoffset", {70, 285, 144, 20}},
    {"VideoVP8CPUUsed", {288, 102, 245, 22}},
    {"VideoVP8Errorresilience2", {288, 409, 245, 20}},
    {"VideoVP8AlphaMode", {70, 527, 216, 20}},
    // Decoding and Audio Options
    {"VideoDecodeRequestAudioChannels", {280, 193, 245, 20}},
    {"VideoDecodeAbsolutePath", {70, 527, 420, 20}},
    {"Convert_AudioAACImprovedEH", {70, 167, 296, 20}},
    {"Convert_AudioFLACCompLvl", {275, 399, 245, 22}},
    {"DTSSeparator", {65, 501, 440, 18}},
    {"Convert_AudioDTSProfile", {275, 521, 245, 20}},
    // the panels and their scroll bars
    {"X264Panel", {50, 0, 482, 1057}},
    {"X264ScrollBar", {533, 0, 15, 636}},
    {"X265Panel", {50, 0, 480, 2033}},
    {"X265ScrollBar", {535, 6, 15, 638}},
    {"AV1Panel", {50, 0, 480, 1133}},
    {"AV1ScrollBar", {531, 0, 17, 644}},
    // Dash
    {"DashAddButton", {70, 386, 16, 16}},
};

// Panel coordinates.
const Place kPanelPlaces[] = {
    {"Videox264Profile", {226, 2, 245, 20}},
    {"WeightedPText", {41, 142, 173, 18}},
    {"Convert_Advancedchromaoffset", {226, 352, 245, 22}},
    {"Videox264A53CC", {17, 1025, 188, 20}},
    {"Convert_AV1Encoder", {221, 2, 245, 24}},
    {"SVTHeadingSeparator", {141, 819, 339, 18}},
    {"Convert_AV1_LA_Depth", {221, 882, 245, 22}},
    {"Convert_AV1SC_Detection", {20, 1059, 179, 20}},
    {"Videox265Profile", {234, 3, 240, 20}},
    {"X265AQModeLabel", {32, 500, 194, 20}},
    {"VideoX265AQStrength", {238, 535, 240, 22}},
    {"VideoX265NoSao", {9, 1256, 339, 20}},
    {"VideoX265RDO", {230, 1285, 218, 24}},
    {"VideoX265MasterRY", {352, 1612, 100, 26}},
    {"X265MasterPresetLabel", {163, 1586, 54, 14}},
    {"ToneMappingFileButton", {12, 1962, 205, 20}},
    {"VideoX265atcsei", {229, 1995, 240, 24}},
};
// clang-format on

// Pixels of the box that differ clearly from the colour at its corner.
int markedPixels(const QImage& image, const QRect& box, const QColor& background)
{
    int marked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > 90)
                ++marked;
        }
    return marked;
}

} // namespace

TEST_F(AdvancedWindowTest, ControlsStandWhereTheDesignsPutThem)
{
    WindowAdvancedSettings& w = WindowAdvancedSettings::instance();
    for (const Place& place : kWindowPlaces) {
        SCOPED_TRACE(place.name);
        auto* control = w.findChild<QWidget*>(QString::fromLatin1(place.name));
        ASSERT_NE(control, nullptr);
        const QRect inWindow(control->parentWidget() == &w ? control->pos() : control->mapTo(&w, QPoint(0, 0)),
                             control->size());
        EXPECT_EQ(inWindow, place.rect);
    }
    for (const Place& place : kPanelPlaces) {
        SCOPED_TRACE(place.name);
        QWidget* control = nullptr;
        for (QWidget* panel : {static_cast<QWidget*>(w.X264Panel), static_cast<QWidget*>(w.X265Panel),
                               static_cast<QWidget*>(w.AV1Panel)})
            if (!control)
                control = panel->findChild<QWidget*>(QString::fromLatin1(place.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), place.rect);
    }
    // The selector lies wholly above the content.
    EXPECT_FALSE(w.AdvancedPageSelector->geometry().intersects(w.rect()));
}

TEST_F(AdvancedWindowTest, PagesInBothAppearances)
{
    struct Page {
        int row;
        const char* file;
    };
    const Page pages[] = {{0, "general"}, {6, "x264"}, {8, "x265"}, {15, "av1"}, {24, "dash"}};
    const QPalette desktop = QApplication::palette();
    for (bool dark : {false, true}) {
        delete WindowAdvancedSettings::existing();
        if (dark) {
            // The dark desktop: its palette and the program's theme.
            QApplication::setPalette(darkDesktopPalette());
        }
        appearance.dark = dark;
        setThemeValues(dark);
        WindowAdvancedSettings& w = loaded();
        w.show();
        for (const Page& page : pages) {
            w.selectPage(page.row);
            QCoreApplication::processEvents();
            const QImage shot = w.grab().toImage();
            ASSERT_EQ(shot.size(), QSize(550, 642));
            EXPECT_TRUE(shot.save(
                screenshotFolder()
                + QStringLiteral("/advanced-%1-%2.png")
                      .arg(QString::fromLatin1(page.file), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            // White of its own in the light appearance, the desktop's in
            // the dark one.
            const QColor background = shot.pixelColor(25, 620);
            EXPECT_EQ(background, dark ? QColor(0x2B, 0x2B, 0x2B) : QColor(Qt::white)) << page.file;
            // Each left-pane button draws its icon in its 50-pixel strip.
            for (int n = 0; n < 8; ++n) {
                const QRect icon(13, 14 + 55 * n, 26, 26);
                EXPECT_GT(markedPixels(shot, icon, background), 20) << page.file << " button " << n + 1;
            }
            // Nothing of the selector shows at the top of the content.
            EXPECT_EQ(markedPixels(shot, QRect(50, 0, 475, 2), background), 0) << page.file;
        }
        w.hide();
    }
    QApplication::setPalette(desktop);
    setThemeValues(false);
}
