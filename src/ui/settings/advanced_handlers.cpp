// The handlers of the advanced settings window that do more than store
// their control's value. What they do to other controls happens also while
// a loader fills the window; only their stores wait for LoadingSettings to
// be lowered.

#include "ui/settings/window_advanced_settings.h"

#include "app/messages.h"
#include "app/theme.h"
#include "batch/flag_scope.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "controls/canvas.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/control_effects.h"
#include "rules/rule_controls.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"

#include <QFocusEvent>
#include <QPainter>

namespace kestrova {

namespace {

// The first row of a table whose pattern the source text holds (letter case
// ignored), or -1.
struct SourcePattern {
    // Looked for anywhere in the source text, so a description with further words around it still
    // matches.
    const char* text;
    // The row in the matching popup of advanced_form.cpp, counted from 0. The tables start at 1,
    // so a match does not select "Default".
    int row;
};

// Goes through the table from the top, so the order decides when a text holds more than one
// pattern. An empty source text matches nothing, as each pattern has some text.
int rowOfSource(const QString& source, std::span<const SourcePattern> patterns)
{
    for (const SourcePattern& p : patterns)
        if (source.contains(QLatin1String(p.text), Qt::CaseInsensitive))
            return p.row;
    // Not 0, since that is the real row "Default". The caller takes a negative result as a reason
    // to leave the popup alone.
    return -1;
}

// clang-format off
const SourcePattern kRangePatterns[] = {{"Limited", 1}, {"Full", 2}};
// BT.601 and SMPTE 170 M are two names for the same matrix, so both lead to row 6. The rows
// "YCOCG" and "FourCC" have no pattern and can only be chosen by hand.
const SourcePattern kMatrixPatterns[] = {
    {"RGB", 1}, {"BT.709", 2}, {"BT.470 BG", 3}, {"BT.2020 non-constant", 4}, {"BT.2020 constant", 5},
    {"SMPTE 170 M", 6}, {"BT.601", 6}, {"SMPTE 240 M", 7}, {"SMPTE 2085", 8}};
// BT.601 has different primaries for its two systems: the PAL form is row 3, "BT.470 BG", and the
// NTSC form is row 4, "SMPTE 170 M".
const SourcePattern kPrimariesPatterns[] = {
    {"BT.709", 1}, {"BT.470 M", 2}, {"BT.470 BG", 3}, {"BT.601 PAL", 3}, {"SMPTE 170 M", 4}, {"BT.601 NTSC", 4},
    {"SMPTE 240 M", 5}, {"BT.2020", 7}, {"SMPTE 428-1", 8}, {"SMPTE 431-2", 9}, {"SMPTE 422-1", 10}};
// Several patterns are common names for rows that are labelled by their standard: xvYCC is "IEC
// 61966-2-4" in row 12, PQ is "SMPTE ST 2084" in row 14, and HLG is "ARIB STD-B67" in row 16.
const SourcePattern kTransferPatterns[] = {
    {"BT.709", 1}, {"BT.1361", 2}, {"BT.2020 (10-bit)", 3}, {"BT.2020 (12-bit)", 4}, {"SMPTE 170 M", 7},
    {"SMPTE 240 M", 8}, {"xvYCC", 12}, {"PQ", 14}, {"ARIB-STD-B67", 16}, {"HLG", 16}};

// One quality level of a DASH stream, kept as text in the form the list box takes.
struct Representation {
    const char* size;
    const char* bitrate;
};
// From the largest picture to the smallest. They are only a start for an empty list; see
// VideoDashEnable_Action.
const Representation kDefaultRepresentations[] = {
    {"1280x720", "1500k"}, {"640x360", "750k"}, {"320x180", "500k"}, {"160x90", "250k"}};
// clang-format on

} // namespace

// ---------------------------------------------------------------- focus loss

bool WindowAdvancedSettings::eventFilter(QObject* watched, QEvent* event)
{
    // The fields are put right when the focus leaves them and not at each key, so that a user can
    // empty a field and type a new value without a placeholder appearing in between.
    if (event->type() == QEvent::FocusOut) {
        if (watched == VideoGOPSize || watched == VideoRCLookAhead) {
            // The comparison above has established which of the two fields this is, so the cast
            // needs no check.
            auto* field = static_cast<TextField*>(watched);
            if (field->text().isEmpty())
                field->setText(QStringLiteral("Auto"));
        } else if (watched == VideoMpegTSStart_pid) {
            // The first PID of the elementary streams lies between 256 and
            // 3840; texts of one or two digits are kept.
            const QString text = VideoMpegTSStart_pid->text();
            const double value = leadingNumber(text);
            // Both limits are allowed values: "256" and "3840" stay, while "100" and "4000" become
            // "-". A text such as "99" is too short to be tested.
            if (text.size() >= 3 && (value > 3840 || value < 256))
                VideoMpegTSStart_pid->setText(QStringLiteral("-"));
            if (VideoMpegTSStart_pid->text().isEmpty())
                VideoMpegTSStart_pid->setText(QStringLiteral("-"));
        } else if (auto* field = qobject_cast<TextField*>(watched)) {
            // The other MPEG-TS fields: "-" for no value.
            if (field->text().isEmpty())
                field->setText(QStringLiteral("-"));
        }
    }
    // The focus change is not swallowed here: the base class decides the result, so the field can
    // still do its own work for the event.
    return SingleWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- intra DC precision

void WindowAdvancedSettings::Convert_AdvancedIntraDCprecision_Change()
{
    // A precision the encoder does not code (MPEG-2's 4 to 7) shows, and
    // stores, as the one written; a load shows it so and stores nothing.
    HudSliderBase* slider = Convert_AdvancedIntraDCprecision;
    const BatchItemPtr item = targetItem();
    const qint64 value = slider->value();
    // Without the records the encoder cannot be named, and a value below 1 is not translated. Both
    // cases go straight to the store.
    if (item && item->video() && item->advanced() && value >= 1) {
        const qint64 written = writtenIntraDcPrecision(videoEncoderName(*item->video(), *item->advanced()), value);
        // The slider is only moved to a value inside its own range. If the written precision lies
        // outside, the chosen one stays and is stored as it is.
        if (written != value && written >= slider->Minimum() && written <= slider->Maximum()) {
            // The changed value runs this handler again, and that run does the storing, hence the
            // return. It ends there once the encoder writes the new value unchanged.
            slider->setValue(written);
            return;
        }
    }
    store(slider);
}

// ---------------------------------------------------------------- GOP and time codes

void WindowAdvancedSettings::Convert_AdvancedGOPAutoSet_Action()
{
    // Either the multiplier or the typed GOP size can be used, so the two groups are switched in
    // opposite directions, labels included.
    const bool automatic = Convert_AdvancedGOPAutoSet->value();
    Convert_AdvancedGOPAutoMultiplier->setEnabled(automatic);
    AutoGOPMultiplierLabel->setEnabled(automatic);
    VideoGOPSize->setEnabled(!automatic);
    GOPSizeLabel->setEnabled(!automatic);
    store(Convert_AdvancedGOPAutoSet);
}

// Each change of the type replaces a start value typed before. Row 0 gives 09:57:00:00, rows 1 and
// 2 give 09:57:00;00.
void WindowAdvancedSettings::VideoTimecodeType_Change()
{
    // The start value of the chosen type: drop-frame types separate the
    // frames by a semicolon.
    VideoTimeCodeStart->setText(VideoTimecodeType->selectedRowIndex() == 0 ? QStringLiteral("09:57:00:00")
                                                                           : QStringLiteral("09:57:00;00"));
    store(VideoTimecodeType);
}

// ---------------------------------------------------------------- ProRes and DNxHD

void WindowAdvancedSettings::VideoProresProfile_Change()
{
    // 4444 needs the encoder that writes it.
    if (VideoProresProfile->selectedRowIndex() == 5)
        VideoProresEncoder->setSelectedRowIndex(1);
    // The encoder was set before the profile is stored. Leaving 4444 again does not bring back the
    // encoder chosen earlier.
    store(VideoProresProfile);
}

void WindowAdvancedSettings::VideoProresVendor_TextChange()
{
    if (VideoProresVendor->text().isEmpty())
        VideoProresVendor->setText(QStringLiteral("-")); // runs this handler again, which stores "-"
    // Also reached after the nested run above, where it stores the same "-" once more.
    store(VideoProresVendor);
}

void WindowAdvancedSettings::VideoDNxHRProfile_Change()
{
    // Only the two highest profiles ask for a certain pixel format. For rows 0 to 2 the format
    // stays as it was, also when one of them is chosen after HQX or 444.
    const int profile = VideoDNxHRProfile->selectedRowIndex();
    if (profile == 3)
        selectPixelFormatRow(6); // HQX: "YUV422p10le"
    else if (profile == 4)
        selectPixelFormatRow(9); // 444: "YUV444p10le"
    store(VideoDNxHRProfile);
}

void WindowAdvancedSettings::VideoDNXHDopatom_Action()
{
    // While a loader ticks the box, neither the message nor a store may happen: the value comes
    // from the record, and the user has not chosen anything.
    if (LoadingSettings)
        return;
    const BatchItemPtr item = m_item.item();
    if (VideoDNXHDopatom->value() && item && !item->EncodeVideoStreamsObjects.empty()
        && !item->EncodeAudioStreamsObjects.empty()) {
        showMessageBox(QStringLiteral("More then one stream found to encode.") + QStringLiteral("\n\n")
                           + QStringLiteral("There must be exactly one stream for MXF OP-Atom."),
                       QString(), this);
        // Clearing the box runs this handler again, which stores False.
        VideoDNXHDopatom->setValue(false);
        // The nested run has already stored the cleared box, so nothing is left to do here.
        return;
    }
    store(VideoDNXHDopatom);
}

// ---------------------------------------------------------------- MPEG-TS

void WindowAdvancedSettings::VideoMpegTSPMTStart_TextChange()
{
    // The first PID of the program map tables goes up to 7936.
    const QString text = VideoMpegTSPMTStart->text();
    // A single character cannot exceed the limit, and the placeholder "-" is one character too, so
    // it is not tested when the handler runs again. "7936" stays and "7937" becomes "-".
    if (text.size() >= 2 && leadingNumber(text) > 7936) {
        VideoMpegTSPMTStart->setText(QStringLiteral("-")); // runs this handler again, which stores "-"
        return;
    }
    store(VideoMpegTSPMTStart);
}

// ---------------------------------------------------------------- WebM

void WindowAdvancedSettings::VideoVP8AlphaMode_Action()
{
    // Clearing the box selects YUV420p whatever format was set before it was ticked.
    selectPixelFormatRow(VideoVP8AlphaMode->value() ? 52 : 3); // "YUVA420p" or "YUV420p"
    store(VideoVP8AlphaMode);
}

// ---------------------------------------------------------------- colours

void WindowAdvancedSettings::Convert_VideoUseColorsFromSource_Action()
{
    if (Convert_VideoUseColorsFromSource->value()) {
        if (const BatchItemPtr item = m_item.item()) {
            // The colour description the import found in the source, in the
            // order range, matrix, primaries, transfer; each matching one is
            // shown and written into the record at once, also while a loader
            // runs (it replaces the loaded rows).
            struct Source {
                // A reference into the item, which the pointer in the enclosing if keeps for as
                // long as the loop below runs.
                const QString& text;
                std::span<const SourcePattern> patterns;
                PopupMenu* popup;
                // A pointer to a member lets the one loop below write four different fields of the
                // record.
                qint64 AdvancedObject::*field;
            };
            const Source sources[] = {
                {item->VideoColorRange, kRangePatterns, VideoColorRange, &AdvancedObject::EncodeOption_ColorRange},
                {item->VideoMatrixCoefficients, kMatrixPatterns, VideoColorSpace,
                 &AdvancedObject::EncodeOption_ColorSpace},
                {item->VideoColorPrimaries, kPrimariesPatterns, VideoColorPrimaries,
                 &AdvancedObject::EncodeOption_ColorPrimaries},
                {item->VideoTransferCharacteristics, kTransferPatterns, VideoColorTransfert,
                 &AdvancedObject::EncodeOption_ColorTransfert},
            };
            for (const Source& source : sources) {
                const int row = rowOfSource(source.text, source.patterns);
                // A missing or unknown description keeps both the popup and the stored value as
                // they were.
                if (row < 0)
                    continue;
                source.popup->setSelectedRowIndex(row);
                // Written directly, because store() holds back while a loader runs and the popup
                // would then show a row the record does not have.
                if (const auto record = panelRecord())
                    (*record).*source.field = row;
            }
        }
    }
    // The box itself takes the normal way and is not stored during a load. Clearing it leaves the
    // four popups at the rows found.
    store(Convert_VideoUseColorsFromSource);
}

// ---------------------------------------------------------------- segments

void WindowAdvancedSettings::Convert_UseSegment_Action()
{
    // Happens on ticking and on clearing alike, so a segment time chosen earlier does not survive
    // a change of the box.
    Convert_SegmentTime->setSelectedRowIndex(0); // "2"
    store(Convert_UseSegment);
}

// ---------------------------------------------------------------- DASH

void WindowAdvancedSettings::VideoDashEnable_Action()
{
    const bool on = VideoDashEnable->value();
    // The casts give the braced list a single element type; the loop could not deduce one from
    // different widget classes.
    for (QWidget* control : {static_cast<QWidget*>(VideoDashManifestFile), static_cast<QWidget*>(VideoDashOneFile),
                             static_cast<QWidget*>(VideoDashMinTime), static_cast<QWidget*>(Convert_DashListbox),
                             static_cast<QWidget*>(VideoDashRemoveFiles), static_cast<QWidget*>(DashAddButton),
                             static_cast<QWidget*>(DashRemoveButton), static_cast<QWidget*>(DashMinTimeLabel)})
        control->setEnabled(on);
    if (on) {
        // Filled only when empty, so that ticking the box again does not add the defaults to a
        // list the user has made.
        if (Convert_DashListbox->rowCount() == 0)
            for (const Representation& r : kDefaultRepresentations)
                Convert_DashListbox->addRepresentation(QString::fromLatin1(r.size), QString::fromLatin1(r.bitrate),
                                                       true);
        // DASH runs at the representations' bitrates: constant quality off,
        // also for an item being loaded.
        if (const auto video = panelVideoRecord(); video && video->CRF >= 0)
            video->CRF = -1;
        // An equal maximum and minimum gives keyframes at a fixed distance of 150 frames, which
        // lets the representations be cut at the same places. Automatic GOP size is turned off so
        // that it does not replace this number.
        VideoGOPSize->setText(QStringLiteral("150"));
        VideoKeyintMin->setValue(150);
        Convert_AdvancedGOPAutoSet->setValue(false);
    }
    store(VideoDashEnable);
}

void WindowAdvancedSettings::connectDashButtons()
{
    struct Button {
        Canvas* canvas;
        // Points to a bool that belongs to the window, so the paint and mouse callbacks of one
        // button share its state after this method has returned.
        bool* over;
        bool plus;
    };
    // The Button objects are gone after the loop. The callbacks therefore capture the copies made
    // below and not b.
    for (const Button& b : {Button{DashAddButton, &Overcanvas1, true}, Button{DashRemoveButton, &Overcanvas2, false}}) {
        Canvas* canvas = b.canvas;
        bool* over = b.over;
        const bool plus = b.plus;
        canvas->onPaint = [canvas, over, plus](QPainter& g, const QRect&) {
            g.setPen(ThemeTextColor);
            if (*over)
                g.setOpacity(0.4); // transparency 60
            // Read at each paint, so the sign follows the canvas when its size changes. The
            // horizontal stroke serves both buttons, and the vertical one makes it a plus.
            const int w = canvas->width();
            const int h = canvas->height();
            g.drawLine(0, h / 2, w, h / 2);
            if (plus)
                g.drawLine(w / 2, 0, w / 2, h);
        };
        // Pressing does nothing by itself; the list changes when the button is released.
        canvas->onMouseDown = [](int, int) { return true; };
        canvas->onMouseEnter = [canvas, over] {
            *over = true;
            // Changing the flag alone does not show, since only a new paint reads it.
            canvas->invalidate();
        };
        canvas->onMouseExit = [canvas, over] {
            *over = false;
            canvas->invalidate();
        };
    }
    // Adds a sample row for the user to edit. The last argument is false here, while the default
    // representations pass true.
    DashAddButton->onMouseUp = [this](int, int) {
        Convert_DashListbox->addRepresentation(QStringLiteral("1024x700 "), QStringLiteral("512k"), false);
    };
    DashRemoveButton->onMouseUp = [this](int, int) { Convert_DashListbox->removeSelected(); };
}

// ---------------------------------------------------------------- hardware encoders

void WindowAdvancedSettings::setHardwareFamily(bool nvenc, bool intel, bool amf)
{
    // Without a record to store into, nothing is written. The three flags are set in one go, and
    // the callers here pass at most one true, so the record does not end up with two families.
    if (const auto record = storeTarget()) {
        record->EncodeOption_HWEncodingNVEnc = nvenc;
        record->EncodeOption_HWEncodingQuickIntel = intel;
        record->EncodeOption_HWEncodingAMF = amf;
    }
}

namespace {

// The typed parameter turns different widget classes into QWidget pointers, so callers can list
// controls without casts.
void enable(std::initializer_list<QWidget*> controls, bool on)
{
    for (QWidget* control : controls)
        control->setEnabled(on);
}

} // namespace

void WindowAdvancedSettings::VideoHWIntelQEncoding_Action()
{
    const bool on = VideoHWIntelQEncoding->value();
    enable({VideoHWAsyncDepth, AsyncDepthLabel, QSVPresetLabel, QSVProfileLabel, VideoHWQSVPreset, VideoHWQSVProfile},
           on);
    // Turning Intel encoding on puts the depth back to 4, replacing a depth chosen earlier.
    // Turning it off leaves the popup's row alone.
    if (on)
        VideoHWAsyncDepth->setSelectedRowIndex(3); // "4 (Default)"
    setHardwareFamily(false, on, false);
}

void WindowAdvancedSettings::VideoHWNVEncEncoding_Action()
{
    // In contrast to the Intel box, only the enabled state changes; the rows chosen in the NVENC
    // popups are kept.
    const bool on = VideoHWNVEncEncoding->value();
    enable({VideoHWTier, VideoHWNVENCPreset, VideoHWNVENCTune, VideoHWNVENCProfile, NVENCTierLabel, NVENCPresetLabel,
            NVENCTuneLabel, NVENCProfileLabel},
           on);
    setHardwareFamily(on, false, false);
}

void WindowAdvancedSettings::VideoHWAMFEncoding_Action()
{
    const bool on = VideoHWAMFEncoding->value();
    // The labels of the AMF popups keep their design state.
    enable({VideoHWAMFTier, VideoHWAMFUsage}, on);
    setHardwareFamily(false, false, on);
}

void WindowAdvancedSettings::VideoNoHW_Action()
{
    if (VideoNoHW->value()) {
        // The controls of each family are disabled explicitly as well, so they end up grey even if
        // the box was already clear.
        VideoHWIntelQEncoding->setValue(false);
        enable(
            {VideoHWAsyncDepth, VideoHWQSVPreset, VideoHWQSVProfile, AsyncDepthLabel, QSVPresetLabel, QSVProfileLabel},
            false);
        VideoHWNVEncEncoding->setValue(false);
        enable({VideoHWTier, VideoHWNVENCPreset, VideoHWNVENCTune, VideoHWNVENCProfile, NVENCTierLabel,
                NVENCPresetLabel, NVENCTuneLabel, NVENCProfileLabel},
               false);
        VideoHWAMFEncoding->setValue(false);
        enable({VideoHWAMFTier, VideoHWAMFUsage}, false);
    }
    // Comes after the boxes are cleared, so the last thing written is that no family is in use.
    setHardwareFamily(false, false, false);
}

// ---------------------------------------------------------------- bitstream filters

void WindowAdvancedSettings::Convert_H264Bitstream_Action()
{
    const BatchItemPtr item = m_item.item();
    // This setting belongs to the item's general record and not to the advanced one, so it does
    // not go through store(). Without an item a null record is passed on.
    storeControlValue({.general = item ? item->general().get() : nullptr}, ctl::Convert_H264Bitstream,
                      {.checked = Convert_H264Bitstream->value()});
}

} // namespace kestrova
