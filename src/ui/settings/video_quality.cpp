// The rate control of the video window: the constant quality factor and
// the quality value exclude each other and the bitrate controls; the
// bitrate comes from a preset (the source's, or an estimate) or as typed.

#include "ui/settings/window_video_settings.h"

#include "batch/flag_scope.h"
#include "rules/control_effects.h"
#include "rules/rule_controls.h"

namespace kestrova {

namespace {

// Keeps the rate controls of the video window in step with each other. The handlers pass the shown
// values to the rule functions and open or grey the controls by the effect that comes back. A
// slider at -1 is off. Changes of preset, frame rate and size go on to
// updateVideoBitrateInWindowSettings, which refreshes the bitrate text outside a load.
const QColor kDimmedLabel(100, 100, 100);
const QColor kPlainLabel(0, 0, 0); // the theme's text colour

} // namespace

// Shared by both sliders: self is the one that moved, other its rival, field the record member
// behind self. LoadingSettings is not checked here, so the enabled states follow a slider that a
// load moves too.
void WindowVideoSettings::qualitySliderChanged(SliderHUD* self, SliderHUD* other, qint64 VideoObject::*field)
{
    const qint64 v = self->value();
    self->setSliderName(v == -1 ? QStringLiteral("Off") : QString());
    self->update();
    const QualityEffect effect = videoQualityChange(field, v, other->value(), VideoBitRatePreset->selectedRowIndex());
    if (effect.otherOff)
        other->setValue(-1);
    // An empty presetOpen leaves the preset and its labels as they are, while one holding false
    // greys them.
    if (effect.presetOpen) {
        VideoBitRatePreset->setEnabled(*effect.presetOpen);
        setLabelColor(BitratePresetLabel, *effect.presetOpen ? kPlainLabel : kDimmedLabel);
        setLabelColor(BitrateLabel, *effect.presetOpen ? kPlainLabel : kDimmedLabel);
    }
    if (effect.bitrateOpen)
        VideoBitrateManual->setEnabled(*effect.bitrateOpen);
    // This step only opens the two fields; closing them is left to others, such as
    // VideoBitRatePreset_Change.
    if (effect.rateLimitsOpen) {
        VideoBufsize->setEnabled(true);
        VideoMaxrate->setEnabled(true);
    }
    effect.store(video().get());
}

void WindowVideoSettings::VideoCRF_valueChanged()
{
    qualitySliderChanged(VideoCRF, VideoQVideo, &VideoObject::CRF);
}

void WindowVideoSettings::VideoQVideo_valueChanged()
{
    qualitySliderChanged(VideoQVideo, VideoCRF, &VideoObject::QVideo);
}

void WindowVideoSettings::showRateControlFor(bool codecTakesQuality, bool encoderTakesScale)
{
    // A stream copy has every rate control off.
    const auto record = video();
    // Going on for a stream copy could open controls that setReencodeControlsEnabled has just
    // greyed out.
    if (!record || record->codec.compare(QLatin1String("PassThru"), Qt::CaseInsensitive) == 0)
        return;
    // The quantiser wherever the encoder reads one (MJPEG, MPEG-1, Xvid,
    // Theora too), not where it codes at its own (x264, x265, libvpx).
    VideoCRF->setEnabled(codecTakesQuality);
    VideoQVideo->setEnabled(encoderTakesScale);
    LabelCRF->setEnabled(codecTakesQuality);
    VideoQualityLabel->setEnabled(encoderTakesScale);
    // With VideoCRF at -1 and VideoQVideo at 5, either argument being true gives quality and
    // closes the preset; with both false the 5 is ignored and the preset stays open.
    const bool quality = (codecTakesQuality && (VideoCRF->value() != -1 || VideoQVideo->value() != -1))
        || (encoderTakesScale && VideoQVideo->value() != -1);
    VideoBitRatePreset->setEnabled(!quality);
    // Typing a bitrate needs preset row 0 as well as no quality value in force.
    VideoBitrateManual->setEnabled(!quality && VideoBitRatePreset->selectedRowIndex() == 0);
    setLabelColor(BitratePresetLabel, quality ? kDimmedLabel : kPlainLabel);
    setLabelColor(BitrateLabel, quality ? kDimmedLabel : kPlainLabel);
}

void WindowVideoSettings::VideoBitRatePreset_Change()
{
    const BitratePresetEffect effect = changeBitratePreset(video().get(), VideoBitRatePreset->selectedRowIndex());
    VideoBitrateManual->setEnabled(effect.bitrateOpen);
    VideoBufsize->setEnabled(effect.rateLimitsOpen);
    VideoMaxrate->setEnabled(effect.rateLimitsOpen);
    // The enabled states above are set during a load too; only the recalculated bitrate is held
    // back, so it cannot replace the loaded text.
    if (LoadingSettings)
        return;
    updateVideoBitrateInWindowSettings();
}

void WindowVideoSettings::VideoBitrateManual_Change()
{
    storeControlValue({.video = video().get()}, ctl::VideoBitrateManual, {.text = VideoBitrateManual->text()});
}

void WindowVideoSettings::VideoBitrateManual_KeyUp()
{
    VideoBitrateManual_Change();
}

void WindowVideoSettings::updateVideoBitrateInWindowSettings()
{
    const BatchItemPtr item = m_video.item();
    if (!item)
        return;
    const ShownVideoRate shown{.codec = Convert_VideoCodec->selectedText(),
                               .rateRow = VideoFPS->selectedRowIndex(),
                               .rate = VideoFPS->text(),
                               .presetRow = VideoBitRatePreset->selectedRowIndex(),
                               .bitrate = VideoBitrateManual->text()};
    // No text means the field stays as it is. Equal text is not set again, which avoids running
    // the field's change handler for nothing.
    const std::optional<QString> text = followBitratePreset(*item, video().get(), shown);
    if (text && *text != VideoBitrateManual->text())
        VideoBitrateManual->setText(*text);
}

} // namespace kestrova
