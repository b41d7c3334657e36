/*
 * Drives the theme's global colours and pictures through both appearances and checks what lands in
 * them. The fixture puts a fixed appearance in place of the desktop's; a test flips its dark flag,
 * runs ApplyTheme() and reads the globals, which hold their values until the next run. Colours are
 * compared with a table, pictures by object identity with what the image accessors return. A
 * recording loader shows which files a switch opens. The choice between dark and light is tested
 * apart, on plain arguments.
 */
#include "app/appearance.h"
#include "app/image_assets.h"
#include "app/theme.h"

#include <gtest/gtest.h>

#include <QPalette>

using namespace kestrova;
namespace IA = kestrova::ImageAssets;

namespace {

// Notes the file names asked for, then lets the real loader do the work, so the theme still gets
// usable pictures. A scaled request adds its whole list of names, so the size of `opened` counts
// names, not calls.
class CountingLoader : public IA::PictureLoader {
public:
    PictureRef openScaled(const QStringList& files) override
    {
        opened << files;
        return real.openScaled(files);
    }
    PictureRef openSingle(const QString& file) override
    {
        opened << file;
        return real.openSingle(file);
    }
    QStringList opened;
    IA::ResourcePictureLoader real;
};

class ThemeTest : public ::testing::Test {
protected:
    // The theme globals and the picture cache outlive a single test, so both are emptied first;
    // otherwise a test would see the colours or already loaded pictures of the one before.
    void SetUp() override
    {
        IA::clearCacheForTesting();
        resetThemeForTesting();
        setAppearanceSourceForTesting(&appearance);
    }
    // A test's loader is a local of its body and is gone by now, and `appearance` goes with the
    // fixture, so both pointers are taken out before the next test.
    void TearDown() override
    {
        setAppearanceSourceForTesting(nullptr);
        IA::setLoaderForTesting(nullptr);
        IA::clearCacheForTesting();
        resetThemeForTesting();
    }
    // Handed over by address in SetUp(): a change to its `dark` shows at the next ApplyTheme(),
    // with no need to register it again.
    FixedAppearance appearance;
};

// Gives the addresses of the globals, not their present pictures, so a list taken before
// ApplyTheme() still shows what it sets. The fixed order lets a test compare two runs index by
// index.
std::vector<PictureRef*> allThemePictures()
{
    return {&IconGeneral26,   &IconAdvanced26,  &IconVideo26,        &IconAudio26,       &IconTrim26,
            &IconSubtitles26, &IconFilters26,   &IconMetadata26,     &IconChapters26,    &IconAddAudio22,
            &IconAddVideo22,  &IconAddSubs22,   &IconAddFilter22,    &IconTrim22,        &IconMeta22,
            &IconChapters22,  &IconAddFiles,    &IconRemoveAll,      &IconStop,          &IconStartAll,
            &IconMerge,       &IconMakeDVD,     &IconToImages,       &IconToMovie,       &IconExtractSubs,
            &IconHelp,        &IconPreferences, &IconFFmpegManager,  &IconRowInfo,       &IconRowSearch,
            &IconRowEdit,     &IconRowPreview,  &IconRowWizard,      &IconRowTerminal,   &IconRowStart,
            &IconRowStop,     &IconRowQueued,   &IconPresetSelector, &IconSaveUserPreset};
}

} // namespace

// The list background tells most here: black is neither its dark value (0x111111) nor its light
// one (0xFFFFFF), while black text would also fit the light theme.
TEST_F(ThemeTest, EverythingIsBlackAndEmptyBeforeTheFirstRun)
{
    EXPECT_EQ(ThemeTextColor, QColor(0, 0, 0));
    EXPECT_EQ(ListBackgroundColor, QColor(0, 0, 0));
    for (PictureRef* picture : allThemePictures())
        EXPECT_FALSE(*picture);
}

TEST_F(ThemeTest, ColoursOfBothAppearances)
{
    struct Row {
        const char* name;
        QColor* global;
        QRgb dark;
        QRgb light;
    };
    const Row rows[] = {
        {"ButtonHoverFillColor", &ButtonHoverFillColor, 0x787878, 0xD7D7D7},
        {"ThemeTextColor", &ThemeTextColor, 0xC3C3C3, 0x000000},
        {"ButtonTextColor", &ButtonTextColor, 0x000000, 0x000000},
        {"ListBackgroundColor", &ListBackgroundColor, 0x111111, 0xFFFFFF},
        {"SelectedRowFillColor", &SelectedRowFillColor, 0x323232, 0xEAF6FF},
        {"RowFillColor", &RowFillColor, 0x242424, 0xF6F6F6},
        {"RowBorderColor", &RowBorderColor, 0x363636, 0xE3E3E3},
        {"SelectedRowBorderColor", &SelectedRowBorderColor, 0x5A5A5A, 0xCBE3F2},
        {"DropHintTextColor", &DropHintTextColor, 0x606060, 0xB0B0B0},
        {"ButtonFillColor", &ButtonFillColor, 0x707070, 0xE0E0E0},
        {"AccentColor", &AccentColor, 0x3FB6FF, 0x0601CC},
        {"LeftPaneHoverFillColor", &LeftPaneHoverFillColor, 0x333333, 0xCCCCCC},
        {"IconButtonFillColor", &IconButtonFillColor, 0x424242, 0xF2F2F2},
        {"IconButtonHoverFillColor", &IconButtonHoverFillColor, 0x525252, 0xE2E2E2},
        {"IconButtonBorderColor", &IconButtonBorderColor, 0x808080, 0xC0C0C0},
        {"SliderTrackColor", &SliderTrackColor, 0xCCCCCC, 0xDDDDDD},
        {"FFmpegListRowColor", &FFmpegListRowColor, 0x181818, 0xF2F2F2},
    };
    for (bool dark : {true, false}) {
        appearance.dark = dark;
        ApplyTheme();
        // rgb() carries the alpha in its top byte, so an opaque 0xFFC3C3C3 is masked to 0xC3C3C3
        // before it is compared with the table.
        for (const Row& row : rows)
            EXPECT_EQ(row.global->rgb() & 0xFFFFFF, dark ? row.dark : row.light) << row.name << " dark=" << dark;
    }
}

TEST_F(ThemeTest, TheMainWindowsOpeningOutlinesIconButtonsDarkerInTheDark)
{
    setThemeValues(true, ThemeWriter::MainWindowOpen);
    EXPECT_EQ(IconButtonBorderColor, QColor(0x70, 0x70, 0x70));
    setThemeValues(false, ThemeWriter::MainWindowOpen);
    EXPECT_EQ(IconButtonBorderColor, QColor(0xC0, 0xC0, 0xC0));
    // Dark once more, with only the writer changed: 0x80 in place of 0x70 shows that the writer
    // decides the dark border. The light border is 0xC0 from either.
    setThemeValues(true, ThemeWriter::ApplyTheme);
    EXPECT_EQ(IconButtonBorderColor, QColor(0x80, 0x80, 0x80));
}

TEST_F(ThemeTest, PicturesOfBothAppearances)
{
    for (bool dark : {true, false}) {
        appearance.dark = dark;
        ApplyTheme();
        for (PictureRef* picture : allThemePictures())
            EXPECT_TRUE(*picture) << "dark=" << dark;
        // Comparing get() asks for the very same object, so this also relies on an accessor giving
        // out one shared picture on repeated calls.
        EXPECT_EQ(IconGeneral26.get(), (dark ? IA::edit_26_wt() : IA::edit26x1()).get());
        EXPECT_EQ(IconAdvanced26.get(), (dark ? IA::config_26_wt() : IA::config_26()).get());
        EXPECT_EQ(IconHelp.get(), (dark ? IA::help_32white() : IA::help_32()).get());
        EXPECT_EQ(IconPresetSelector.get(), (dark ? IA::updownarrowx1_white() : IA::updownarrowx1()).get());
        EXPECT_EQ(IconAddVideo22.get(), (dark ? IA::video_221() : IA::video_22_bl()).get());
        // These three row icons are the same pictures in both appearances.
        EXPECT_EQ(IconRowStart.get(), IA::time_play_44().get());
        EXPECT_EQ(IconRowStop.get(), IA::time_stop_22().get());
        EXPECT_EQ(IconRowQueued.get(), IA::time_cue_22().get());
        EXPECT_EQ(IconPreferences->size(), QSize(32, 32));
        EXPECT_EQ(IconAddFiles->size(), QSize(21, 21));
    }
}

TEST_F(ThemeTest, SwitchingBackAndForthReusesThePicturesAndReadsNothingAgain)
{
    CountingLoader loader;
    // Must come before the first ApplyTheme(): with the cache emptied in SetUp(), the loader then
    // sees the dark pictures being read.
    IA::setLoaderForTesting(&loader);
    appearance.dark = true;
    ApplyTheme();
    // Only the dark members were read at start.
    for (const char* lightFile : {"add_21.png", "help_32.png", "edit26x1.png", "video_22_bl.png", "info16.png",
                                  "SaveAs16.png", "updownarrowx1.png", "config_32.png"})
        EXPECT_FALSE(loader.opened.contains(QLatin1String(lightFile))) << lightFile;
    EXPECT_TRUE(loader.opened.contains(QStringLiteral("add_21white.png")));
    // Bare addresses, kept only to compare identity later; they own nothing.
    std::vector<const ScaledPicture*> firstDark;
    for (PictureRef* picture : allThemePictures())
        firstDark.push_back(picture->get());
    ApplyTheme(); // same appearance again: same objects
    for (size_t i = 0; i < firstDark.size(); ++i)
        EXPECT_EQ(allThemePictures()[i]->get(), firstDark[i]);

    const int afterDark = int(loader.opened.size());
    appearance.dark = false;
    ApplyTheme();
    EXPECT_GT(int(loader.opened.size()), afterDark);
    EXPECT_TRUE(loader.opened.contains(QStringLiteral("help_32.png")));
    const int afterLight = int(loader.opened.size());

    // The light pictures have replaced the dark ones in the globals, so getting the first objects
    // back without another file name recorded means the cache kept them.
    appearance.dark = true;
    ApplyTheme();
    EXPECT_EQ(int(loader.opened.size()), afterLight);
    for (size_t i = 0; i < firstDark.size(); ++i)
        EXPECT_EQ(allThemePictures()[i]->get(), firstDark[i]);
}

TEST(DesktopAppearanceTest, PortalSchemeDecidesAndThePaletteOtherwise)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    struct Row {
        int scheme;
        const QPalette* palette;
        bool expected;
    };
    // The first two rows pair a preference with the opposite palette, so a result taken from the
    // palette would fail. With no preference, or with the value 7, the window colour decides: 40,
    // 40, 44 gives dark and 239, 239, 239 gives light.
    const Row rows[] = {
        {DesktopAppearance::PreferDark, &light, true},
        {DesktopAppearance::PreferLight, &dark, false},
        {DesktopAppearance::NoPreference, &dark, true},
        {DesktopAppearance::NoPreference, &light, false},
        {7, &dark, true},
        {7, &light, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DesktopAppearance::decide(row.scheme, *row.palette), row.expected) << row.scheme;
}
