/*
 * Describes the video options window as one table of controls, from which shared helpers build the
 * form and connect its handlers. The window works on a target, a batch item together with its last
 * video stream, which setTarget chooses. The handlers store a change in that stream's record as
 * soon as it is made; the metadata rotation switch goes to the item's general record instead.
 * Typing in the size, frame rate and bitrate fields is also followed through an event filter that
 * calls their key handlers.
 */
#include "ui/settings/window_video_settings.h"

#include "app/shown_title.h"
#include "controls/list_events.h"
#include "records/general_record.h"
#include "rules/control_effects.h"
#include "rules/control_rows.h"
#include "rules/rule_controls.h"
#include "ui/settings/choice_availability.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace kestrova {

namespace {

// clang-format off
const char* const kAspectRatios[] = {"Auto", "Original", "1:1", "3:2", "2.20:1", "1.37:1", "2.35:1", "2.40:1",
                                     "1.78:1", "1.85:1", "16:9", "4:3"};
// The form table picks the starting entry by position, 0 being "Manual", so new entries belong at
// the end unless the stored row numbers are meant to shift.
const char* const kBitratePresets[] = {"Manual", "Same as Source", "Very Low Quality", "Low Quality",
                                       "Medium Quality", "High Quality", "Very High Quality", "Extreme High Quality"};
// VideoVSync_Change stores the position: "Disable" is 0 and "Passed Frames" is 3.
const char* const kVSyncs[] = {"Disable", "Each Frame", "Duplicated Frames", "Passed Frames"};
const char* const kFPSModes[] = {"Constant Frame Rate", "Variable Frame Rate"};
// Stored by position, not in degrees: "Rotate 90°" is 2 and "Rotate 180°" is 3. "Disable" (0) and
// "Rotate 0°" (1) are two different values.
const char* const kRotations[] = {"Disable", "Rotate 0°", "Rotate 90°", "Rotate 180°", "Rotate 270°"};

const char* const kTipCRF =
    "FFmpeg command: -crf    Constant quality mode (also known as constant ratefactor). Bitrate corresponds "
    "approximately to that of constant quantizer, but gives better quality overall at little speed cost. Lower "
    "values gives better quality.";
const char* const kQualityHint =
    "(Low value = High Quality/Large File size      High value = Low Quality/Small File size)";
const char* const kTipVSync =
    "- Default : Chooses between 1 and 2 depending on muxer capabilities.\n\n- Each frame is passed with its "
    "timestamp from the demuxer to the muxer.\n\n- Frames will be duplicated and dropped to achieve exactly the "
    "requested constant framerate.\n\n- Frames are passed through with their timestamp or dropped so as to prevent "
    "2 frames from having the same timestamp.  ";
const char* const kTipForceCBR =
    "Tries to achieve a constant bitrate by setting the -minrate and -maxrate to the same value as the bitrate.\n"
    "Note:  some video codecs cannot have a 100% constant bitrate.";
const char* const kTipForceFrameRate =
    "FFmpeg command: -force_fps\n\nForce the selected framerate, disable the best supported framerate selection.";
const char* const kTipFPSMode =
    "Creating a variable frame rate is only possible when the source also has a variable frame rate.";

// Makes the name and the member pointer from one identifier, so they cannot drift apart:
// CTRL(VideoCRF) gives the name "VideoCRF" and &WindowVideoSettings::VideoCRF. The fields after it
// are designated initializers, which C++ requires in the order FormControl declares them; a new
// field cannot be put just anywhere in a row.
#define CTRL(m) .name = #m, .member = &WindowVideoSettings::m

// The controls in the order they are made, which is also the focus order.
const FormControl<WindowVideoSettings> kForm[] = {
    {CTRL(VideoResolutionX), .page = -1, .place = {381, 39, 55, 22}, .flags = AlignCentre, .handler = &WindowVideoSettings::VideoResolutionX_TextChange},
    {CTRL(VideoResolutionY), .page = -1, .place = {450, 39, 55, 22}, .flags = AlignCentre, .handler = &WindowVideoSettings::VideoResolutionY_TextChange},
    {CTRL(Convert_ASpectratio), .page = -1, .place = {173, 108, 200, 20}, .rows = kAspectRatios, .selected = 1, .handler = &WindowVideoSettings::Convert_ASpectratio_Change},
    {CTRL(Convert_VideoCodec), .page = -1, .place = {173, 7, 200, 20}, .handler = &WindowVideoSettings::Convert_VideoCodec_Change},
    {CTRL(Convert_VideoPixFormat), .page = -1, .place = {173, 140, 200, 20}, .rows = control_rows::pixelFormatRows(), .selected = 1, .handler = &WindowVideoSettings::Convert_VideoPixFormat_Change},
    {CTRL(CodecLabel), .page = -1, .place = {23, 8, 135, 20}, .text = "Codec", .flags = AlignRight},
    {CTRL(VideoSizeLabel), .page = -1, .place = {23, 40, 135, 20}, .text = "Video Size", .flags = AlignRight},
    {CTRL(AspectRatioLabel), .page = -1, .place = {23, 109, 135, 20}, .text = "Aspect Ratio", .flags = AlignRight},
    {CTRL(PixelFormatLabel), .page = -1, .place = {23, 140, 135, 20}, .text = "Pixel Format", .flags = AlignRight},
    {CTRL(VideoResolution), .page = -1, .place = {173, 39, 200, 26}, .handler = &WindowVideoSettings::VideoResolution_Change},
    {CTRL(FrameRateLabel), .page = -1, .place = {31, 74, 127, 20}, .text = "Frame Rate (FPS)", .flags = AlignRight},
    {CTRL(SizeTimesLabel), .page = -1, .place = {438, 41, 9, 20}, .text = "X", .flags = AlignCentre, .fontSize = kDefaultFontSize},
    {CTRL(VideoFPS), .page = -1, .place = {173, 74, 200, 20}, .handler = &WindowVideoSettings::VideoFPS_Change},
    {CTRL(LabelCRF), .page = -1, .place = {7, 263, 155, 20}, .text = "Constant Quality Factor", .flags = AlignRight},
    {CTRL(QualityModeSeparator), .page = -1, .place = {23, 162, 480, 18}},
    {CTRL(CRFModeSeparator), .page = -1, .place = {23, 225, 480, 18}},
    {CTRL(VideoQualityLabel), .page = -1, .place = {23, 200, 135, 20}, .text = "Video Quality", .flags = AlignRight},
    {CTRL(QualityModeLabel), .page = -1, .place = {20, 179, 136, 20}, .text = "Quality Mode", .flags = Bold, .fontSize = 12},
    {CTRL(CRFModeLabel), .page = -1, .place = {20, 239, 70, 20}, .text = "CRF Mode", .flags = Bold, .fontSize = 12},
    {CTRL(BitrateModeSeparator), .page = -1, .place = {23, 305, 480, 18}},
    {CTRL(QualityHintLabel), .page = -1, .place = {23, 288, 466, 20}, .text = kQualityHint, .fontSize = 12},
    {CTRL(VideoCRF), .page = -1, .place = {173, 261, 200, 22}, .tooltip = kTipCRF, .handler = &WindowVideoSettings::VideoCRF_valueChanged, .minimum = -1, .maximum = 64, .value = -1},
    {CTRL(VideoQVideo), .page = -1, .place = {173, 198, 200, 22}, .tooltip = "FFmpeg command: -q:v", .handler = &WindowVideoSettings::VideoQVideo_valueChanged, .minimum = -1, .maximum = 100, .value = -1},
    {CTRL(VideoBitRatePreset), .page = -1, .place = {173, 348, 200, 20}, .rows = kBitratePresets, .selected = 0, .handler = &WindowVideoSettings::VideoBitRatePreset_Change},
    {CTRL(VideoVSync), .page = -1, .place = {173, 515, 200, 22}, .rows = kVSyncs, .selected = 0, .tooltip = kTipVSync, .handler = &WindowVideoSettings::VideoVSync_Change},
    {CTRL(VideoSyncLabel), .page = -1, .place = {31, 516, 130, 20}, .text = "Video Sync", .flags = AlignRight},
    {CTRL(Convert_VideoForceCBR), .page = -1, .place = {172, 637, 281, 20}, .text = "Force Constant Bitrate mode", .tooltip = kTipForceCBR, .handler = &WindowVideoSettings::Convert_VideoForceCBR_Action},
    {CTRL(Convert_VideoForceFrameRate), .page = -1, .place = {172, 662, 280, 20}, .text = "Force the Selected Framerate", .tooltip = kTipForceFrameRate, .handler = &WindowVideoSettings::Convert_VideoForceFrameRate_Action},
    {CTRL(Convert_VideoDoNotScale), .page = -1, .place = {172, 687, 282, 20}, .text = "Do not scale up resolution", .handler = &WindowVideoSettings::Convert_VideoDoNotScale_Action},
    {CTRL(VideoBufsize), .page = -1, .place = {173, 433, 200, 26}, .flags = AlignCentre, .handler = &WindowVideoSettings::VideoBufsize_TextChange},
    {CTRL(VideoMaxrate), .page = -1, .place = {173, 467, 200, 26}, .flags = AlignCentre, .handler = &WindowVideoSettings::VideoMaxrate_TextChange},
    {CTRL(BitratePresetLabel), .page = -1, .place = {31, 348, 130, 20}, .text = "Bitrate Preset", .flags = AlignRight},
    {CTRL(BitrateLabel), .page = -1, .place = {31, 381, 130, 20}, .text = "Bitrate", .flags = AlignRight},
    {CTRL(BufferSizeLabel), .page = -1, .place = {31, 434, 130, 20}, .text = "Buffer Size", .flags = AlignRight},
    {CTRL(MaxRateLabel), .page = -1, .place = {23, 468, 138, 20}, .text = "Maximum Rate", .flags = AlignRight},
    {CTRL(VideoSyncSeparator), .page = -1, .place = {23, 495, 480, 18}},
    {CTRL(VideoRotation), .page = -1, .place = {173, 581, 200, 22}, .rows = kRotations, .selected = 0, .handler = &WindowVideoSettings::VideoRotation_Change},
    {CTRL(RotationLabel), .page = -1, .place = {23, 581, 139, 20}, .text = "Metadata Rotation", .flags = AlignRight},
    {CTRL(Convert_DisableMetadataRotating), .page = -1, .place = {172, 612, 245, 20}, .text = "Disable Metadata Rotating", .handler = &WindowVideoSettings::Convert_DisableMetadataRotating_Action},
    {CTRL(VideoFPSMode), .page = -1, .place = {173, 548, 200, 22}, .rows = kFPSModes, .selected = 0, .tooltip = kTipFPSMode, .handler = &WindowVideoSettings::VideoFPSMode_Change},
    {CTRL(FrameRateModeLabel), .page = -1, .place = {13, 549, 148, 20}, .text = "Frame Rate Mode", .flags = AlignRight},
    {CTRL(VideoBitrateManual), .page = -1, .place = {173, 381, 200, 20}, .handler = &WindowVideoSettings::VideoBitrateManual_Change},
    {CTRL(BitrateModeLabel), .page = -1, .place = {20, 320, 460, 20}, .text = "Bitrate Mode", .flags = Bold, .fontSize = 12},
    {CTRL(BufferSizeSeparator), .page = -1, .place = {23, 411, 480, 18}},
    {CTRL(CRFCodecsLabel), .page = -1, .place = {95, 239, 394, 20}, .text = "(Only for H264, H265, VP8, VP9 and AV1)", .fontSize = kDefaultFontSize},
};
// clang-format on

#undef CTRL

// Up to eleven digits as typed; the "Auto" the handler writes (and what is
// left of it while it is edited away) is let through.
class MaxRateValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Sorts the text into three cases: finished, still being edited, and refused. The digits are
    // tested first, so the "Auto" test sees only text that is too long or has something other than
    // digits in it.
    State validate(QString& input, int&) const override
    {
        // An empty field passes as well, since all_of is true for an empty range. That matters
        // because clearing the field is how the user gets back to "Auto": VideoMaxrate_TextChange
        // sees the empty text and fills it in.
        if (input.size() <= 11 && std::all_of(input.begin(), input.end(), [](QChar c) { return c.isDigit(); }))
            return Acceptable;
        // The test asks whether "Auto" begins with the input, not the reverse, so "A", "au" and
        // "Auto" pass while "Automatic" does not. Intermediate allows such text to stand in the
        // field without counting it as finished.
        if (QStringLiteral("Auto").startsWith(input, Qt::CaseInsensitive))
            return Intermediate;
        // Reached by input such as "5000k" or a number of twelve digits; the line edit then
        // refuses the keystroke.
        return Invalid;
    }
};

} // namespace

// The order matters. buildForm has to come first, because the lines after it use the control
// members. The adjustments come before connectForm, so they cannot set off a handler of the form,
// and Event_Open runs last, when controls, filters and connections are in place.
WindowVideoSettings::WindowVideoSettings() : SettingsWindow(520, 741)
{
    setObjectName(QStringLiteral("WindowVideoSettings"));
    setShownTitle(*this, QStringLiteral("Video Options"));
    // The function given here returns the parent for a page number. This window has no pages, so
    // it ignores the number, which is -1 throughout the table, and puts the controls directly on
    // the window.
    buildForm<WindowVideoSettings>(*this, kForm, [this](int) { return this; });

    // Both sliders start off, and say so.
    VideoCRF->setSliderName(QStringLiteral("Off"));
    // The table starts both sliders at -1, their lowest value, and that is the position called
    // "Off". The handlers are connected further down, so none of them has run yet to set this
    // text.
    VideoQVideo->setSliderName(QStringLiteral("Off"));
    // The size fields take clicks but are left out of the Tab chain.
    VideoResolutionX->setFocusPolicy(Qt::ClickFocus);
    VideoResolutionY->setFocusPolicy(Qt::ClickFocus);
    // The validator is a child of the field it checks, so Qt deletes it along with the field.
    VideoMaxrate->setValidator(new MaxRateValidator(VideoMaxrate));
    // The pointers are of different types, and the casts give the list one element type to loop
    // over. For the two combo boxes the inner line edit is watched, because that is where the keys
    // arrive. A line edit put in later would need the filter installed again.
    for (QObject* watched :
         {static_cast<QObject*>(VideoResolutionX), static_cast<QObject*>(VideoResolutionY),
          static_cast<QObject*>(VideoFPS->lineEdit()), static_cast<QObject*>(VideoBitrateManual->lineEdit())})
        watched->installEventFilter(this);

    connectForm<WindowVideoSettings>(*this, kForm);
    watchChoicesOf(this);
    Event_Open();
}

// Takes the last video stream: with three streams, the third. The test for an empty list must come
// before back(), which is undefined on an empty container. The item is handed over even if it has
// no video stream, and the metadata rotation switch relies on that, as it needs the item and not
// the stream. The refresh is requested after the new target is in place.
void WindowVideoSettings::setTarget(const BatchItemPtr& item)
{
    m_video.set(item,
                item && !item->EncodeVideoStreamsObjects.empty() ? item->EncodeVideoStreamsObjects.back() : nullptr);
    scheduleChoiceRefresh();
}

// Reacts to the release of a key and not to the press, because by then the field already holds the
// typed text. Width and height share one handler.
bool WindowVideoSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        if (watched == VideoResolutionX || watched == VideoResolutionY)
            VideoResolutionX_KeyUp();
        else if (watched == VideoFPS->lineEdit())
            VideoFPS_KeyUp();
        else if (watched == VideoBitrateManual->lineEdit())
            VideoBitrateManual_KeyUp();
    }
    // The event is always passed on to the base class and not swallowed here, so the watched
    // fields go on working as usual.
    return SettingsWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- plain options

void WindowVideoSettings::VideoVSync_Change()
{
    storeField(video(), &VideoObject::VSync, qint64(VideoVSync->selectedRowIndex()));
}

// Goes through storeControlValue with the control's key, not straight to a field as most options
// here do. The raw pointer is meant for the duration of this call; it is null when there is no
// video record.
void WindowVideoSettings::Convert_VideoForceCBR_Action()
{
    storeControlValue({.video = video().get()}, ctl::Convert_VideoForceCBR,
                      {.checked = Convert_VideoForceCBR->value()});
}

void WindowVideoSettings::Convert_VideoForceFrameRate_Action()
{
    storeField(video(), &VideoObject::ForceFrameRate, Convert_VideoForceFrameRate->value());
}

void WindowVideoSettings::Convert_VideoDoNotScale_Action()
{
    storeField(video(), &VideoObject::DoNotScaleUpResolution, Convert_VideoDoNotScale->value());
}

void WindowVideoSettings::VideoBufsize_TextChange()
{
    // An emptied field shows "Auto", also while a loader fills the window.
    if (VideoBufsize->text().isEmpty())
        VideoBufsize->setText(QStringLiteral("Auto"));
    // The text is read again after the replacement, so clearing the field stores "Auto" and not an
    // empty string. If setText runs this handler a second time, the text is no longer empty and
    // the nesting ends there.
    storeField(video(), &VideoObject::bufsize, VideoBufsize->text());
}

// Follows the same steps as the buffer size, and together with MaxRateValidator leaves either
// digits or "Auto" once editing is done. The value is stored as text: typing 5000 stores "5000",
// and deleting it stores "Auto".
void WindowVideoSettings::VideoMaxrate_TextChange()
{
    if (VideoMaxrate->text().isEmpty())
        VideoMaxrate->setText(QStringLiteral("Auto"));
    storeField(video(), &VideoObject::Maxrate, VideoMaxrate->text());
}

void WindowVideoSettings::VideoRotation_Change()
{
    storeField(video(), &VideoObject::VideoRotation, qint64(VideoRotation->selectedRowIndex()));
}

// This option belongs to the whole item and not to one stream, so it is stored in the general
// record and also works for an item without a video stream. With no item a null record is passed
// on, which avoids calling general() through a null pointer.
void WindowVideoSettings::Convert_DisableMetadataRotating_Action()
{
    const BatchItemPtr item = m_video.item();
    storeField(item ? item->general() : nullptr, &GeneralObject::EncodeOption_MetadataRotate,
               Convert_DisableMetadataRotating->value());
}

// The row number is stored: 0 for a constant frame rate, 1 for a variable one.
void WindowVideoSettings::VideoFPSMode_Change()
{
    storeField(video(), &VideoObject::FPSMode, qint64(VideoFPSMode->selectedRowIndex()));
}

// Hands over both the row number and its text, and leaves it to the rule for this control which of
// them is used.
void WindowVideoSettings::Convert_VideoPixFormat_Change()
{
    storeControlValue(
        {.video = video().get()}, ctl::Convert_VideoPixFormat,
        {.row = Convert_VideoPixFormat->selectedRowIndex(), .rowText = Convert_VideoPixFormat->selectedText()});
}

// Gives the window a target only if it has none, so one set earlier is kept even when the
// selection has since moved to another item. With nothing selected it does nothing. It goes
// through setTarget so that the choices are refreshed as well.
void WindowVideoSettings::aimAtSelectedItemIfNone()
{
    if (const BatchItemPtr item = selectedItem(); item && !m_video.isSet())
        setTarget(item);
}

} // namespace kestrova
