#pragma once

// The theme: the colours and pictures every painter of the program reads, so
// that one painting code serves the light and the dark appearance. The
// painters read these globals on every paint; only ApplyTheme and the main
// window's opening write them. All of it is main-thread state.

#include "app/image_assets.h"

#include <QColor>

namespace kestrova {

// Theme colours (black until first assigned).
extern QColor ButtonHoverFillColor;
extern QColor ThemeTextColor;
extern QColor ButtonTextColor;
extern QColor ListBackgroundColor;
extern QColor SelectedRowFillColor;
extern QColor RowFillColor;
extern QColor RowBorderColor;
extern QColor SelectedRowBorderColor;
extern QColor DropHintTextColor;
extern QColor ButtonFillColor;
extern QColor AccentColor;
extern QColor LeftPaneHoverFillColor;
extern QColor IconButtonFillColor;
extern QColor IconButtonHoverFillColor;
extern QColor IconButtonBorderColor;
extern QColor SliderTrackColor;
extern QColor FFmpegListRowColor;

// Theme pictures (null until first assigned).
extern PictureRef IconGeneral26;
extern PictureRef IconAdvanced26;
extern PictureRef IconVideo26;
extern PictureRef IconAudio26;
extern PictureRef IconTrim26;
extern PictureRef IconSubtitles26;
extern PictureRef IconFilters26;
extern PictureRef IconMetadata26;
extern PictureRef IconChapters26;
extern PictureRef IconAddAudio22;
extern PictureRef IconAddVideo22;
extern PictureRef IconAddSubs22;
extern PictureRef IconAddFilter22;
extern PictureRef IconTrim22;
extern PictureRef IconMeta22;
extern PictureRef IconChapters22;
extern PictureRef IconAddFiles;
extern PictureRef IconRemoveAll;
extern PictureRef IconStop;
extern PictureRef IconStartAll;
extern PictureRef IconMerge;
extern PictureRef IconMakeDVD;
extern PictureRef IconToImages;
extern PictureRef IconToMovie;
extern PictureRef IconExtractSubs;
extern PictureRef IconHelp;
extern PictureRef IconPreferences;
extern PictureRef IconFFmpegManager;
extern PictureRef IconRowInfo;
extern PictureRef IconRowSearch;
extern PictureRef IconRowEdit;
extern PictureRef IconRowPreview;
extern PictureRef IconRowWizard;
extern PictureRef IconRowTerminal;
extern PictureRef IconRowStart;
extern PictureRef IconRowStop;
extern PictureRef IconRowQueued;
extern PictureRef IconPresetSelector;
extern PictureRef IconSaveUserPreset;

// Sets every theme colour and picture for the appearance in effect now.
// Repaints nothing: the drawn parts take the new values at their next paint.
void ApplyTheme();

// Sets the theme for one appearance. The main window's opening writes the
// same values, except that its dark outline of the small icon buttons is
// #707070 where ApplyTheme sets #808080.
enum class ThemeWriter { ApplyTheme, MainWindowOpen };
void setThemeValues(bool dark, ThemeWriter writer = ThemeWriter::ApplyTheme);

// Puts every colour back to black and every picture to none (tests).
void resetThemeForTesting();

} // namespace kestrova
