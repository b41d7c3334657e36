/*
 * Holds the theme's colour and picture globals and fills them from two tables, where each row
 * pairs a global with its dark and its light source. ApplyTheme looks up the appearance in effect
 * and passes it to setThemeValues, which walks both tables and assigns through the pointers in the
 * rows. resetThemeForTesting walks the same tables, so a global without a row would be neither
 * themed nor reset. The globals are shared state without a lock, and writing them triggers no
 * repaint.
 */
#include "app/theme.h"

#include "app/appearance.h"

namespace kestrova {

// Opaque black until setThemeValues first runs. A new colour needs its extern in the header, a
// definition here and a row in kColours.
QColor ButtonHoverFillColor{0, 0, 0};
QColor ThemeTextColor{0, 0, 0};
QColor ButtonTextColor{0, 0, 0};
QColor ListBackgroundColor{0, 0, 0};
QColor SelectedRowFillColor{0, 0, 0};
QColor RowFillColor{0, 0, 0};
QColor RowBorderColor{0, 0, 0};
QColor SelectedRowBorderColor{0, 0, 0};
QColor DropHintTextColor{0, 0, 0};
QColor ButtonFillColor{0, 0, 0};
QColor AccentColor{0, 0, 0};
QColor LeftPaneHoverFillColor{0, 0, 0};
QColor IconButtonFillColor{0, 0, 0};
QColor IconButtonHoverFillColor{0, 0, 0};
QColor IconButtonBorderColor{0, 0, 0};
QColor SliderTrackColor{0, 0, 0};
QColor FFmpegListRowColor{0, 0, 0};

// These start without a picture. The functions that supply the pictures are first called from
// setThemeValues, not while these globals are constructed.
PictureRef IconGeneral26;
PictureRef IconAdvanced26;
PictureRef IconVideo26;
PictureRef IconAudio26;
PictureRef IconTrim26;
PictureRef IconSubtitles26;
PictureRef IconFilters26;
PictureRef IconMetadata26;
PictureRef IconChapters26;
PictureRef IconAddAudio22;
PictureRef IconAddVideo22;
PictureRef IconAddSubs22;
PictureRef IconAddFilter22;
PictureRef IconTrim22;
PictureRef IconMeta22;
PictureRef IconChapters22;
PictureRef IconAddFiles;
PictureRef IconRemoveAll;
PictureRef IconStop;
PictureRef IconStartAll;
PictureRef IconMerge;
PictureRef IconMakeDVD;
PictureRef IconToImages;
PictureRef IconToMovie;
PictureRef IconExtractSubs;
PictureRef IconHelp;
PictureRef IconPreferences;
PictureRef IconFFmpegManager;
PictureRef IconRowInfo;
PictureRef IconRowSearch;
PictureRef IconRowEdit;
PictureRef IconRowPreview;
PictureRef IconRowWizard;
PictureRef IconRowTerminal;
PictureRef IconRowStart;
PictureRef IconRowStop;
PictureRef IconRowQueued;
PictureRef IconPresetSelector;
PictureRef IconSaveUserPreset;

namespace {

// The two values are written as 0xRRGGBB with the alpha byte left zero. That does not make them
// transparent: QColor::fromRgb ignores alpha and gives an opaque colour.
struct ColourRow {
    QColor* global;
    QRgb dark;
    QRgb light;
};

// In the order they are assigned.
const ColourRow kColours[] = {
    {&ButtonHoverFillColor, 0x787878, 0xD7D7D7},  {&ThemeTextColor, 0xC3C3C3, 0x000000},
    {&ButtonTextColor, 0x000000, 0x000000},       {&ListBackgroundColor, 0x111111, 0xFFFFFF},
    {&SelectedRowFillColor, 0x323232, 0xEAF6FF},  {&RowFillColor, 0x242424, 0xF6F6F6},
    {&RowBorderColor, 0x363636, 0xE3E3E3},        {&SelectedRowBorderColor, 0x5A5A5A, 0xCBE3F2},
    {&DropHintTextColor, 0x606060, 0xB0B0B0},     {&ButtonFillColor, 0x707070, 0xE0E0E0},
    {&AccentColor, 0x3FB6FF, 0x0601CC},           {&LeftPaneHoverFillColor, 0x333333, 0xCCCCCC},
    {&IconButtonFillColor, 0x424242, 0xF2F2F2},   {&IconButtonHoverFillColor, 0x525252, 0xE2E2E2},
    {&IconButtonBorderColor, 0x808080, 0xC0C0C0}, {&SliderTrackColor, 0xCCCCCC, 0xDDDDDD},
    {&FFmpegListRowColor, 0x181818, 0xF2F2F2},
};

// Holds functions rather than pictures, so building the table asks for no picture. One that serves
// both appearances, such as time_play_44, stands in both columns.
struct PictureRow {
    PictureRef* global;
    PictureRef (*dark)();
    PictureRef (*light)();
};

using namespace ImageAssets;

// In the order they are assigned.
const PictureRow kPictures[] = {
    {&IconGeneral26, &edit_26_wt, &edit26x1},
    {&IconAdvanced26, &config_26_wt, &config_26},
    {&IconVideo26, &video_26_wt, &video261},
    {&IconAudio26, &volume26x1_wt, &volume26x11},
    {&IconTrim26, &scissors_26_wt, &scissors261},
    {&IconSubtitles26, &comment_26_wt, &comment261},
    {&IconFilters26, &plugin_26_wt, &plugin261},
    {&IconMetadata26, &ticket_26_wt, &ticket261},
    {&IconChapters26, &notebook_26_wt, &notebook261},
    {&IconAddAudio22, &volume_221, &volume_22_bl},
    {&IconAddVideo22, &video_221, &video_22_bl},
    {&IconAddSubs22, &comment_221, &comment_22_bl},
    {&IconAddFilter22, &plugin_221, &plugin_22_bl},
    {&IconTrim22, &scissors_221, &scissors_22_bl},
    {&IconMeta22, &ticket_221, &ticket_22_bl},
    {&IconChapters22, &notebook_221, &notebook_22_bl},
    {&IconAddFiles, &add_21white, &add_21},
    {&IconRemoveAll, &close_21white, &close_21},
    {&IconStop, &stop_21white, &stop_21},
    {&IconStartAll, &play_21white, &play_21},
    {&IconMerge, &link_21white, &link_21},
    {&IconMakeDVD, &disk_21white, &disk_21},
    {&IconToImages, &toImages_21white, &toImages_21},
    {&IconToMovie, &toMovie_21white, &toMovie_21},
    {&IconExtractSubs, &extractsubs_21white, &extractsubs_21},
    {&IconHelp, &help_32white, &help_32},
    {&IconPreferences, &config_32white, &config_32},
    {&IconFFmpegManager, &FFmpeglogo32white, &FFmpeglogo32},
    {&IconRowInfo, &info16white, &info16},
    {&IconRowSearch, &search16white, &search16},
    {&IconRowEdit, &edit16white, &edit16},
    {&IconRowPreview, &preview16white, &preview16},
    {&IconRowWizard, &wizard16white, &wizard16},
    {&IconRowTerminal, &monitor16white, &monitor16},
    {&IconRowStart, &time_play_44, &time_play_44},
    {&IconRowStop, &time_stop_22, &time_stop_22},
    {&IconRowQueued, &time_cue_22, &time_cue_22},
    {&IconPresetSelector, &updownarrowx1_white, &updownarrowx1},
    {&IconSaveUserPreset, &SaveAs16_white, &SaveAs16},
};

} // namespace

// Both tables are assigned in full on each call, so a switch of appearance leaves no value of the
// previous one behind. `writer` makes a difference only when `dark` is true.
void setThemeValues(bool dark, ThemeWriter writer)
{
    // For the first row, dark gives ButtonHoverFillColor #787878 and light gives #D7D7D7.
    for (const ColourRow& row : kColours)
        *row.global = QColor::fromRgb(dark ? row.dark : row.light);
    // Has to come after the loop, which writes the table's #808080 to the same global and would
    // otherwise undo this value.
    if (dark && writer == ThemeWriter::MainWindowOpen)
        IconButtonBorderColor = QColor::fromRgb(0x707070);
    // Only the member of the appearance in effect is asked for, so a
    // picture is read the first time its appearance is used.
    for (const PictureRow& row : kPictures)
        *row.global = dark ? row.dark() : row.light();
}

// The writer is named so that the dark icon button outline keeps the table's value.
void ApplyTheme()
{
    setThemeValues(isDarkAppearance(), ThemeWriter::ApplyTheme);
}

void resetThemeForTesting()
{
    // Uses the tables only for their `global` pointers; neither appearance's values are read and
    // no picture function is called.
    for (const ColourRow& row : kColours)
        *row.global = QColor(0, 0, 0);
    for (const PictureRow& row : kPictures)
        row.global->reset();
}

} // namespace kestrova
