/*
 * Builds the paged form for an item's container, chapter and subtitle options, and handles its
 * targets, key and focus events and closing. The constructor makes the widgets from the table
 * kForm on the pages of one panel, then connects their handlers. Two targets are held apart:
 * m_item, through which the general and chapter records are fetched on demand, and m_subtitle, an
 * item with one subtitle record. Callers set them, or they are taken from the current selection
 * while unset. Closing notes the window's position, writes the chapter list if its page is
 * showing, and hides the window.
 */
#include "ui/settings/window_settings.h"

#include "app/dialogs.h"
#include "app/messages.h"
#include "batch/editing_selection.h"
#include "controls/list_events.h"
#include "controls/page_panel.h"
#include "media/new_item.h"
#include "prefs/window_places.h"
#include "records/chapters_record.h"
#include "records/general_record.h"
#include "rules/control_rows.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/settings_lists.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>

namespace kestrova {

namespace {

// clang-format off
const char* const kPasses[] = {"1 Pass Encoding", "2 Pass Encoding", "3 Pass Encoding"};
const char* const kDateTags[] = {"Disabled", "Current Time", "Original Time"};
// The first two rows are not codes but modes, so the codes start at row 2 ("XVID") and end at row
// 17 ("hvc1"). Code that turns a row into a code has to set rows 0 and 1 apart.
const char* const kFourccs[] = {"Disable", "Manual", "XVID", "DIVX", "DX50", "DV25", "DV50", "FMP4", "MP2T",
                                "MP2V", "MP4T", "MP4V", "MPEG", "MPG4", "MX5N", "MX5P", "XDV9", "hvc1"};
// The row text is not always the brand itself: a major brand is a four-character code, while row 2
// adds a description to it and row 5 has only two letters. Rows 0 and 1 are modes, as in kFourccs.
const char* const kBrands[] = {"Disable", "Manual", "MP42 (MP4 v2 ISO 14496-14)", "MP43", "ISOM", "QT"};
// Again two modes come first. Row 2 depends on the source file, so no fixed size can stand for it,
// unlike the disc formats from row 3 on.
const char* const kSizePresets[] = {"Disable", "Manual", "Same as original", "CD", "DVD", "DVD-DL", "BLU-RAY",
                                    "BLU-RAY DL", "BLU-RAY TL"};
// These rows come from control_rows and not from a table here. The span only points at them, so
// the array behind it has to outlive this variable.
const std::span<const char* const> kTargetTypes = control_rows::targetTypeRows();
// The steps are uneven: rows 1 to 5 mean 1, 5, 10, 15 and 30 minutes, and row 0 none. The minutes
// can't be computed from the row number and need a lookup that follows this order.
const char* const kChapterIntervals[] = {"None", "Every minute", "Every 5 minutes", "Every 10 minutes",
                                         "Every 15 minutes", "Every 30 minutes"};
// Used on the hardburn page by Convert_SubtitleCharsetEncoding. The similarly named
// Convert_SubtitleExternalCharsetEncoding, on the page for subtitle streams, takes its rows from
// settings_lists::characterSets() instead, so a row number of one list means nothing in the other.
const char* const kHardburnCharsets[] = {"Auto", "UTF-8", "UTF-16"};
// Even sizes from 4 to 100, so row n holds 4 + 2n. The form starts this list at row 8, which is 4
// + 16 = 20; adding a size at the front would shift that default.
const char* const kFontSizes[] = {"4", "6", "8", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30",
                                  "32", "34", "36", "38", "40", "42", "44", "46", "48", "50", "52", "54", "56",
                                  "58", "60", "62", "64", "66", "68", "70", "72", "74", "76", "78", "80", "82",
                                  "84", "86", "88", "90", "92", "94", "96", "98", "100"};
// After "Default" the rows run bottom, top, middle, each from left to right: row 4 is "Top left"
// and row 7 "Middle left". This is not the order of a numeric keypad, where 4 is middle left and 7
// top left.
const char* const kPositions[] = {"Default", "Bottom left", "Bottom center", "Bottom right", "Top left",
                                  "Top center", "Top right", "Middle left", "Middle center", "Middle right"};

const char* const kTipMoovAtom = "Writes the moov Atom data at the beginning of the stream.\nImproves streaming movie playback.";
const char* const kTipSeparateMoov =
    "Write a separate moof (movie fragment) atom for each track. Normally, packets for all tracks are written in a "
    "moof atom (which is slightly more efficient), but with this option set, the muxer writes one moof/mdat pair for "
    "each track, making it easier to separate tracks.\n\nThis option is implicitly set when writing ismv (Smooth "
    "Streaming) files.";
const char* const kTipRtp = "Add RTP hinting tracks to the output file.";
const char* const kTipKeyFrames = "FFmpeg command: -force_key_frames";
const char* const kTipAllStreams =
    "Enabling this will encode all available video, audio, subtitles and data streams from the source.\nIf you want "
    "to include all available subtitles streams, you have to enable 'Copy Subtitles' too. Note: not all codecs "
    "support soft subtitles!";
const char* const kTipDataStreams = "FFmpeg command: -c:d copy\n\nCopies all data streams";

// Gives an entry its name as a string and its member pointer from one word, so the two can't drift
// apart. In the table below, the place in the array and .tab are separate matters: the array order
// decides which control lies on top, while the .tab numbers count per page, with gaps.
// Convert_AddRTP, for example, stands far down the array but has .tab = 1, ahead of
// Convert_AllwayAllStream with 2. A new control needs a number not yet used on its page.
#define CTRL(m) .name = #m, .member = &WindowSettings::m

// The controls in the order they are made (later ones lie above earlier
// ones where they overlap).
const FormControl<WindowSettings> kForm[] = {
    {CTRL(Convert_AllwayAllStream), .page = 1, .place = {30, 195, 256, 20}, .text = "Always encode all available streams", .tooltip = kTipAllStreams, .handler = &WindowSettings::Convert_AllwayAllStream_Action, .tab = 2},
    {CTRL(Convert_CopyAllDataStreams), .page = 1, .place = {30, 224, 169, 20}, .text = "Copy all data streams", .tooltip = kTipDataStreams, .handler = &WindowSettings::Convert_CopyAllDataStreams_Action, .tab = 3},
    {CTRL(Convert_FinishShortestStream), .page = 1, .place = {30, 253, 363, 20}, .text = "Finish encoding when the shortest input streams end", .handler = &WindowSettings::Convert_FinishShortestStream_Action, .tab = 4},
    {CTRL(Convert_ForceKeyFramesChapter), .page = 1, .place = {30, 166, 239, 20}, .text = "Force Keyframes at every chapter", .tooltip = kTipKeyFrames, .handler = &WindowSettings::Convert_ForceKeyFramesChapter_Action, .tab = 5},
    {CTRL(Convert_WriteMoovAtom), .page = 1, .place = {30, 47, 430, 20}, .text = "Write Moov Atom at start of file (Optimize video for streaming)", .tooltip = kTipMoovAtom, .handler = &WindowSettings::Convert_WriteMoovAtom_Action, .tab = 7},
    {CTRL(Convert_WriteSeparateMoov), .page = 1, .place = {30, 77, 301, 20}, .text = "Write a separate Moov Atom for each track", .tooltip = kTipSeparateMoov, .handler = &WindowSettings::Convert_WriteSeparateMoov_Action, .tab = 8},
    {CTRL(Convert_SubtitleStreams), .page = 3, .place = {186, 49, 318, 20}, .handler = &WindowSettings::Convert_SubtitleStreams_Change, .tab = 1},
    {CTRL(CopySubtitleLabel), .page = 3, .place = {73, 50, 98, 20}, .text = "Copy Subtitle", .flags = AlignRight},
    {CTRL(SetSoftSubtitleButton), .page = 3, .place = {23, 139, 148, 25}, .text = "Set Subtitle", .handler = &WindowSettings::SetSoftSubtitleButton_Action, .tab = 4},
    {CTRL(Convert_SubtitleExternalFile), .page = 3, .place = {186, 139, 313, 25}, .flags = ReadOnly, .handler = &WindowSettings::Convert_SubtitleExternalFile_TextChange, .tab = 6},
    {CTRL(Convert_SubtitleLanguage), .page = 3, .place = {186, 335, 200, 20}, .rows = settings_lists::subtitleLanguageRows(), .handler = &WindowSettings::Convert_SubtitleLanguage_Change, .tab = 7},
    {CTRL(SubtitleLanguageLabel), .page = 3, .place = {47, 335, 124, 20}, .text = "Subtitle Language", .flags = AlignRight},
    {CTRL(Convert_SubtitleFixDuration), .page = 3, .place = {187, 209, 152, 20}, .text = "Fix Subtitle Duration", .handler = &WindowSettings::Convert_SubtitleFixDuration_Action, .tab = 9},
    {CTRL(Convert_HardburningSubtitleStream), .page = 4, .place = {186, 167, 312, 20}, .handler = &WindowSettings::Convert_HardburningSubtitleStream_Change, .tab = 1},
    {CTRL(SetHardburnSubtitleButton), .page = 4, .place = {43, 51, 129, 25}, .text = "Set Subtitle", .handler = &WindowSettings::SetHardburnSubtitleButton_Action, .tab = 2},
    {CTRL(Convert_HardburningSubtitleExternalFile), .page = 4, .place = {186, 51, 310, 25}, .flags = ReadOnly, .fontSize = 12, .tab = 4},
    {CTRL(Convert_SubtitleCharsetEncoding), .page = 4, .place = {186, 91, 200, 20}, .rows = kHardburnCharsets, .handler = &WindowSettings::Convert_SubtitleCharsetEncoding_Change, .tab = 5},
    {CTRL(Convert_HardburningUseExternalFile), .page = 4, .place = {30, 20, 177, 20}, .text = "Use External Subtitle file", .flags = InitiallyOn, .handler = &WindowSettings::Convert_HardburningUseExternalFile_Action, .tab = 6},
    {CTRL(Convert_HardburningUseEmbedded), .page = 4, .place = {30, 136, 223, 20}, .text = "Use Embedded Subtitle stream", .handler = &WindowSettings::Convert_HardburningUseEmbedded_Action, .tab = 7},
    {CTRL(Convert_FileExtension), .page = 1, .place = {422, 12, 73, 20}, .handler = &WindowSettings::Convert_FileExtension_Change, .tab = 11},
    {CTRL(VideofourccSelector), .page = 1, .place = {298, 340, 200, 20}, .rows = kFourccs, .handler = &WindowSettings::VideofourccSelector_Change, .tab = 12},
    {CTRL(VideoFOURCC), .page = 1, .place = {211, 340, 69, 26}, .flags = AlignCentre, .handler = &WindowSettings::VideoFOURCC_TextChange, .tab = 14},
    {CTRL(FourccLabel), .page = 1, .place = {132, 341, 63, 18}, .text = "FOURCC", .flags = AlignRight},
    {CTRL(VideoFileSizePresets), .page = 1, .place = {298, 409, 200, 20}, .rows = kSizePresets, .handler = &WindowSettings::VideoFileSizePresets_Change, .tab = 16},
    {CTRL(VideoFileSize), .page = 1, .place = {211, 409, 69, 26}, .flags = AlignCentre, .handler = &WindowSettings::VideoFileSize_TextChange, .tab = 18},
    {CTRL(FileSizeText), .page = 1, .place = {68, 410, 130, 18}, .text = "Target Filesize (MB)", .flags = AlignRight},
    {CTRL(VideoTargetsType), .page = 1, .place = {210, 446, 200, 20}, .rows = kTargetTypes, .handler = &WindowSettings::VideoTargetsType_Change, .tab = 20},
    {CTRL(TargetTypeLabel), .page = 1, .place = {91, 446, 107, 18}, .text = "Set Target Type", .flags = AlignRight},
    {CTRL(VideoUserDecodeOptions), .page = 1, .place = {211, 533, 285, 26}, .handler = &WindowSettings::VideoUserDecodeOptions_TextChange, .tab = 23},
    {CTRL(VideoUserencodeOptions), .page = 1, .place = {211, 570, 285, 26}, .handler = &WindowSettings::VideoUserencodeOptions_TextChange, .tab = 25},
    {CTRL(CustomDecodeOptionsLabel), .page = 1, .place = {41, 533, 158, 20}, .text = "Custom Decode options", .flags = AlignRight},
    {CTRL(CustomEncodeOptionsLabel), .page = 1, .place = {41, 571, 158, 18}, .text = "Custom Encode options", .flags = AlignRight},
    {CTRL(Convert_SubtitleCopyEmbendedSubtitleFile), .page = 3, .place = {30, 20, 228, 20}, .text = "Copy Embedded Subtitle stream", .handler = &WindowSettings::Convert_SubtitleCopyEmbendedSubtitleFile_Action, .tab = 12},
    {CTRL(Convert_SubtitleAddExternalSubtitleFile), .page = 3, .place = {30, 99, 184, 20}, .text = "Add External Subtile File", .flags = InitiallyOn, .handler = &WindowSettings::Convert_SubtitleAddExternalSubtitleFile_Action, .tab = 13},
    {CTRL(ContainerExtensionLabel), .page = 1, .place = {215, 13, 189, 18}, .text = "Container Extension", .flags = AlignRight},
    {CTRL(Convert_XPassEncodig), .page = 1, .place = {30, 12, 140, 20}, .rows = kPasses, .handler = &WindowSettings::Convert_XPassEncodig_Change, .tab = 32},
    {CTRL(HardburnCharsetLabel), .page = 4, .place = {51, 92, 121, 20}, .text = "Charset Encoding", .flags = AlignRight},
    {CTRL(HardburnStreamLabel), .page = 4, .place = {67, 167, 107, 20}, .text = "Subtitle Stream", .flags = AlignRight},
    {CTRL(EncodeDateSeparator), .page = 1, .place = {20, 280, 480, 18}},
    {CTRL(CustomOptionsSeparator), .page = 1, .place = {20, 510, 480, 18}},
    {CTRL(ExternalSubtitleSeparator), .page = 3, .place = {20, 77, 479, 18}},
    {CTRL(HardburnStreamSeparator), .page = 4, .place = {20, 117, 480, 18}},
    {CTRL(Convert_HardburningScaler), .page = 4, .place = {186, 201, 201, 20}, .text = "Scale dvd and dvb subtitles", .handler = &WindowSettings::Convert_HardburningScaler_Action, .tab = 12},
    {CTRL(Convert_SubtitleExternalCharsetEncoding), .page = 3, .place = {186, 244, 200, 20}, .rows = settings_lists::characterSets(), .handler = &WindowSettings::Convert_SubtitleExternalCharsetEncoding_Change, .tab = 15},
    {CTRL(SoftCharsetLabel), .page = 3, .place = {47, 245, 124, 20}, .text = "Charset Encoding", .flags = AlignRight},
    {CTRL(Convert_SetEncodeandTagedDate), .page = 1, .place = {210, 303, 200, 20}, .rows = kDateTags, .handler = &WindowSettings::Convert_SetEncodeandTagedDate_Change, .tab = 38},
    {CTRL(EncodeDateLabel), .page = 1, .place = {18, 305, 180, 18}, .text = "Set Encode and Tagged Date", .flags = AlignRight},
    {CTRL(Convert_NotCopyChapters), .page = 2, .place = {20, 20, 277, 20}, .text = "Do not copy Chapters from Source File", .handler = &WindowSettings::Convert_NotCopyChapters_Action, .tab = 0},
    {CTRL(Convert_ChaptersEncodeSelectedChapter), .page = 2, .place = {20, 47, 219, 20}, .text = "Only Encode Selected Chapter", .handler = &WindowSettings::Convert_ChaptersEncodeSelectedChapter_Action, .tab = 1},
    {CTRL(EncodeChapterLabel), .page = 2, .place = {59, 76, 109, 20}, .text = "Encode Chapter", .flags = AlignRight},
    {CTRL(Convert_ChapterSelector), .page = 2, .place = {177, 76, 319, 20}, .handler = &WindowSettings::Convert_ChapterSelector_Change, .tab = 3},
    {CTRL(ChapterMarkersSeparator), .page = 2, .place = {20, 102, 481, 18}},
    {CTRL(Convert_CreateChapterMarkers), .page = 2, .place = {20, 120, 178, 20}, .text = "Create Chapter Markers", .handler = &WindowSettings::Convert_CreateChapterMarkers_Action, .tab = 5},
    {CTRL(Convert_ChapterListbox), .page = 2, .place = {20, 148, 479, 237}, .fontSize = kDefaultFontSize, .value = 20, .columns = "20,*,100,100,100", .tab = 6},
    {CTRL(AddChapterLabel), .page = 2, .place = {177, 402, 145, 20}, .text = "Add Chapter", .flags = AlignRight},
    {CTRL(ChapterIntervalSelector), .page = 2, .place = {331, 400, 163, 20}, .rows = kChapterIntervals, .handler = &WindowSettings::ChapterIntervalSelector_Change, .tab = 8},
    {CTRL(AddChapterButton), .page = 2, .place = {19, 386, 28, 28}, .text = "+", .fontSize = kDefaultFontSize, .handler = &WindowSettings::AddChapterButton_Action, .tab = 9},
    {CTRL(RemoveChapterButton), .page = 2, .place = {46, 386, 28, 28}, .text = "-", .fontSize = kDefaultFontSize, .handler = &WindowSettings::RemoveChapterButton_Action, .tab = 10},
    {CTRL(Convert_AddRTP), .page = 1, .place = {30, 137, 283, 20}, .text = "Add RTP hinting tracks to the output file", .tooltip = kTipRtp, .handler = &WindowSettings::Convert_AddRTP_Action, .tab = 1},
    {CTRL(Convert_SubtitleSetAsDefault), .page = 3, .place = {186, 368, 212, 20}, .text = "Set as default Subtitle Stream", .handler = &WindowSettings::Convert_SubtitleSetAsDefault_Action, .tab = 17},
    {CTRL(HardburnStyleSeparator), .page = 4, .place = {20, 225, 477, 18}},
    {CTRL(Convert_HardburningForceStyle), .page = 4, .place = {30, 246, 332, 20}, .text = "Force Font Styling (Only for Text based subtitles)", .handler = &WindowSettings::Convert_HardburningForceStyle_Action, .tab = 14},
    {CTRL(Convert_HardburningFont), .page = 4, .place = {186, 276, 200, 20}, .rows = settings_lists::fonts(), .handler = &WindowSettings::Convert_HardburningFont_Change, .tab = 16},
    {CTRL(Convert_HardburningFontSize), .page = 4, .place = {186, 310, 200, 20}, .rows = kFontSizes, .selected = 8, .handler = &WindowSettings::Convert_HardburningFontSize_Change, .tab = 17},
    {CTRL(Convert_HardburningFontColor), .page = 4, .place = {186, 344, 59, 20}, .handler = &WindowSettings::Convert_HardburningFontColor_MouseUp, .tab = 18},
    {CTRL(Convert_HardburningForceBackground), .page = 4, .place = {186, 376, 145, 20}, .text = "Draw Background", .handler = &WindowSettings::Convert_HardburningForceBackground_Action, .tab = 19},
    {CTRL(Convert_HardburningOutlineColor), .page = 4, .place = {186, 408, 59, 20}, .handler = &WindowSettings::Convert_HardburningOutlineColor_MouseUp, .tab = 20},
    {CTRL(transpLabel), .page = 4, .place = {374, 440, 58, 20}},
    {CTRL(FontLabel), .page = 4, .place = {131, 277, 43, 20}, .text = "Font", .flags = AlignRight},
    {CTRL(FontSizeLabel), .page = 4, .place = {102, 310, 72, 20}, .text = "Font Size ", .flags = AlignRight},
    {CTRL(FontColorLabel), .page = 4, .place = {94, 342, 79, 20}, .text = "Font Color", .flags = AlignRight},
    {CTRL(BackgroundColorLabel), .page = 4, .place = {51, 407, 121, 20}, .text = "Background Color", .flags = AlignRight},
    {CTRL(BackgroundTransparencyLabel), .page = 4, .place = {43, 440, 131, 20}, .text = "Background Transp.", .flags = AlignRight},
    {CTRL(Convert_SubtitleMetaDataName), .page = 3, .place = {186, 297, 311, 25}, .flags = AlignCentre, .handler = &WindowSettings::Convert_SubtitleMetaDataName_TextChange, .tab = 18},
    {CTRL(SubtitleMetadataSeparator), .page = 3, .place = {18, 273, 481, 18}},
    {CTRL(SubtitleNameLabel), .page = 3, .place = {73, 299, 98, 20}, .text = "Subtitle Name", .flags = AlignRight},
    {CTRL(Convert_SubtitleSetAsForced), .page = 3, .place = {186, 397, 210, 20}, .text = "Set as Forced Subtitle Stream", .handler = &WindowSettings::Convert_SubtitleSetAsForced_Action, .tab = 21},
    {CTRL(Convert_HardburningAlignment), .page = 4, .place = {186, 478, 200, 20}, .rows = kPositions, .handler = &WindowSettings::Convert_HardburningAlignment_Change, .tab = 29},
    {CTRL(PositionLabel), .page = 4, .place = {110, 478, 64, 20}, .text = "Position", .flags = AlignRight},
    {CTRL(MaxMuxingQueueSizeLabel), .page = 1, .place = {41, 479, 158, 18}, .text = "Max Muxing Queue Size", .flags = AlignRight},
    {CTRL(VideoMaxMuxingQueueSize), .page = 1, .place = {211, 478, 69, 26}, .flags = AlignCentre, .handler = &WindowSettings::VideoMaxMuxingQueueSize_TextChange, .tab = 41},
    {CTRL(MajorBrandLabel), .page = 1, .place = {82, 373, 113, 18}, .text = "Set Major Brand", .flags = AlignRight},
    {CTRL(VideoBrand), .page = 1, .place = {211, 372, 69, 26}, .flags = AlignCentre, .handler = &WindowSettings::VideoBrand_TextChange, .tab = 43},
    {CTRL(VideobrandSelector), .page = 1, .place = {298, 372, 200, 20}, .rows = kBrands, .handler = &WindowSettings::VideobrandSelector_Change, .tab = 44},
    {CTRL(Convert_ForceQTCompatibility), .page = 1, .place = {30, 107, 169, 20}, .text = "Force QT compatibility", .handler = &WindowSettings::Convert_ForceQTCompatibility_Action, .tab = 45},
    {CTRL(Convert_SubtitleForcedOnly), .page = 3, .place = {186, 425, 164, 20}, .text = "Forced Subtitles Only", .handler = &WindowSettings::Convert_SubtitleForcedOnly_Action, .tab = 22},
    {CTRL(Convert_Subtitleitoffset), .page = 3, .place = {186, 176, 83, 25}, .text = "0", .flags = AlignCentre, .handler = &WindowSettings::Convert_Subtitleitoffset_TextChange, .tab = 23},
    {CTRL(TimeOffsetLabel), .page = 3, .place = {86, 178, 85, 20}, .text = "Time Offset", .flags = AlignRight},
    {CTRL(Convert_HardburningTransparency), .page = 4, .place = {186, 440, 200, 22}, .flags = Transparent | NoFocus, .handler = &WindowSettings::Convert_HardburningTransparency_valueChanged, .minimum = 0, .maximum = 255, .value = 200, .tab = 31},
};
// clang-format on

#undef CTRL

} // namespace

WindowSettings::WindowSettings() : SettingsWindow(520, 740)
{
    setObjectName(QStringLiteral("WindowSettings"));
    // The entries of kForm use page numbers 1 to 4, and the lambda below hands them to page() as
    // they are, so the panel must have enough pages for the highest one.
    PagePanelSettings = new PagePanel(5, this);
    PagePanelSettings->setObjectName(QStringLiteral("PagePanelSettings"));
    // Same size as the window, so the panel covers it completely; a change of the window size has
    // to be made here too.
    PagePanelSettings->setGeometry(0, 0, 520, 740);
    // Creates the controls on the page each entry names. Everything below that reaches a control
    // through its member depends on this having run, and it needs the panel made above.
    buildForm<WindowSettings>(*this, kForm, [this](int page) { return PagePanelSettings->page(page); });

    // Both fields are read-only and show a chosen file. A click can still focus them, for copying
    // the text, but Tab passes them by.
    Convert_SubtitleExternalFile->setFocusPolicy(Qt::ClickFocus);
    Convert_HardburningSubtitleExternalFile->setFocusPolicy(Qt::ClickFocus);
    Convert_HardburningTransparency->setSliderName(QString());
    Convert_ChapterListbox->setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell opens for editing on a double click, on the platform's edit key, or on a click in a
    // row that is already selected. So the first click on a chapter only selects it, and a second
    // one starts the editing.
    Convert_ChapterListbox->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::SelectedClicked);
    // Only the painter, row and column are passed on; the last two numbers are not needed. The
    // callback holds a plain pointer to the window, which is valid as long as the list box does
    // not outlive it.
    Convert_ChapterListbox->onCellTextPaint = [this](QPainter& g, int row, int column, int, int) {
        paintChapterCell(g, row, column);
        return true;
    };
    // These two fields need their key presses and focus changes seen before they act on them,
    // which eventFilter does. The casts give the braced list a single element type.
    for (QWidget* field : {static_cast<QWidget*>(VideoFileSize), static_cast<QWidget*>(VideoMaxMuxingQueueSize)})
        field->installEventFilter(this);

    // Handlers are connected only now, so that the setup above does not run them while the window
    // has no target yet.
    connectForm<WindowSettings>(*this, kForm);
    watchChoicesOf(this);
    Event_Open();
}

// Changes the item only. The subtitle target stays what it was, so a caller that moves the window
// to another item has to call setSubtitleTarget as well.
void WindowSettings::setTarget(const BatchItemPtr& item)
{
    m_item.set(item);
    scheduleChoiceRefresh();
}

// Takes the record as given, without checking that it belongs to the item; the caller must pass a
// matching pair. Unlike setTarget, it schedules no refresh of the choices.
void WindowSettings::setSubtitleTarget(const BatchItemPtr& item, const std::shared_ptr<SubtitleObject>& subtitle)
{
    m_subtitle.set(item, subtitle);
}

// Fetched through the item at each call and not kept, so the result follows a change of target. It
// is null without a target, and callers have to expect that.
std::shared_ptr<GeneralObject> WindowSettings::general() const
{
    const BatchItemPtr item = m_item.item();
    return item ? item->general() : nullptr;
}

std::shared_ptr<ChaptersObject> WindowSettings::chapters() const
{
    // Holding the item in a local shared_ptr keeps it alive while its chapters are read, even if
    // the batch lets go of it.
    const BatchItemPtr item = m_item.item();
    return item ? item->chapters() : nullptr;
}

std::shared_ptr<SubtitleObject> WindowSettings::subtitle() const
{
    return m_subtitle.record();
}

// Handles the two number fields and leaves other objects to the base class. Returning true
// swallows an event, while false lets the field process it as usual.
bool WindowSettings::eventFilter(QObject* watched, QEvent* event)
{
    const bool size = watched == VideoFileSize;
    const bool queue = watched == VideoMaxMuxingQueueSize;
    if (!size && !queue)
        return SettingsWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type was tested just before; a KeyPress event is a
        // QKeyEvent.
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab moves the focus; it is no typing in the field.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        const QString text = ListEventHandlers::keyText(key->key(), key->modifiers(), key->text());
        // The handler's answer becomes the filter's: true keeps the key from the field, so nothing
        // is typed, and false lets it through. This runs before the field's text changes, so the
        // handler still finds the old text there.
        return size ? VideoFileSize_KeyDown(text) : VideoMaxMuxingQueueSize_KeyDown(text);
    }
    if (event->type() == QEvent::FocusOut) {
        // A dialog opened from the field's own key press (the constant
        // quality notice) takes the focus only for a moment: the key is
        // still to be typed, so the empty field is no sign of a choice.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Qt gives these reasons when the whole window loses activation or a popup opens.
        // Switching to another window therefore does not run the lost-focus handlers either;
        // moving to another control with Tab or the mouse does.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (size)
            VideoFileSize_LostFocus();
        else
            VideoMaxMuxingQueueSize_LostFocus();
    }
    // The field still gets the focus event and can do its own work, such as hiding the cursor. For
    // these two fields the base class filter is not called.
    return false;
}

// Answers false when the application quits, after noting the position but without hiding the
// window or writing chapters. Otherwise it hides the window and answers true, so the same instance
// and its controls remain for the next opening.
bool WindowSettings::Event_CancelClose(bool appQuitting)
{
    // Noted before anything else, so that both ways out of this method keep the position. For a
    // top-level window x() and y() include the frame, which matches what move() expects when the
    // place is restored.
    windowPlaces().SettingsWindowSavedLeft = x();
    windowPlaces().SettingsWindowSavedTop = y();
    if (appQuitting)
        return false;
    // The list is written only while its page is the selected one; closing from another page
    // leaves the chapter file as it is.
    if (PagePanelSettings->selectedPanelIndex() == ChaptersPage) {
        // No target (no item, or one that has left the batch): nothing to write.
        // A list that cannot be written is told, so that no one encodes with
        // chapters other than those just edited without knowing it; the close
        // goes on (it may come from a job starting), so the notice does not
        // wait.
        if (const BatchItemPtr item = m_item.item()) {
            // Worked out from the target item and kept in a variable, because the same path is
            // needed for the writing and for the notice if that fails.
            const QString path = chapterMetadataFilePath(*item);
            QString reason;
            // On failure, reason holds the cause for the notice. Both texts go into one arg()
            // call, which replaces %1 and %2 in a single pass, so a path that happens to contain
            // "%2" is shown unchanged; two chained calls would put the reason into it.
            if (!writeChapterMetadataFile(path, chapterRows(), &reason))
                dialogs().passingMessage(this, QApplication::applicationDisplayName(),
                                         QStringLiteral("The chapter list could not be saved."),
                                         QStringLiteral("The file \"%1\" could not be written (%2), so the item "
                                                        "keeps the chapters saved before.")
                                             .arg(QDir::toNativeSeparators(path), reason));
        }
    }
    // Comes after the chapter write, which needs the selected page and the rows of the list.
    hide();
    return true;
}

// Fills in only what is missing. The two targets are tested separately, so an item set earlier
// stays while an unset subtitle target can still be taken from the selection.
void WindowSettings::aimAtSelectedItemIfNone()
{
    const BatchItemPtr item = selectedItem();
    if (!m_item.isSet() && item)
        setTarget(item);
    // The range check has to be made here, since setSubtitleTarget makes none. The index is tested
    // for a negative value before the cast to size_t: with three subtitles, 0 to 2 pick a record,
    // while -1 and 3 leave the subtitle target unset, as does an item without subtitles.
    if (!m_subtitle.isSet() && item && editingSelection().SelectedSubtitleIndex >= 0
        && editingSelection().SelectedSubtitleIndex < qint64(item->EncodeSubtitleObjects.size()))
        setSubtitleTarget(item, item->EncodeSubtitleObjects[size_t(editingSelection().SelectedSubtitleIndex)]);
}

} // namespace kestrova
