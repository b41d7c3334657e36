#pragma once

// The video stream settings window ("Video Options") of an item: codec,
// frame size and aspect ratio, frame rate, pixel format, constant quality
// or a quality value or a bitrate, buffer size, maximum rate, sync,
// rotation and four options. One instance, created hidden on first use.
// Every change is stored at once into the window's target item (set by
// the loader or a format rule), its video record and, for the rotation
// box, its general options.

#include "batch/item_target.h"
#include "controls/settings_form.h"
#include "controls/settings_window.h"
#include "records/batch_item.h"
#include "records/video_record.h"

namespace kestrova {

class WindowVideoSettings : public SettingsWindow<WindowVideoSettings> {
    Q_OBJECT
    friend class SingleWindow<WindowVideoSettings>;

public:
    // The item (and its video record, the last of EncodeVideoStreamsObjects)
    // the handlers store into.
    void setTarget(const BatchItemPtr& item);
    BatchItemPtr targetItem() const { return m_video.item(); }

    // The nineteen controls that only a re-encode uses (off for stream copy).
    void setReencodeControlsEnabled(bool enabled);

    Label* CodecLabel = nullptr;
    PopupMenuAdv* Convert_VideoCodec = nullptr; // row 0 "PassThru" copies the stream
    Label* VideoSizeLabel = nullptr;
    PopupMenuAdv* VideoResolution = nullptr;
    TextField* VideoResolutionX = nullptr;
    Label* SizeTimesLabel = nullptr;
    TextField* VideoResolutionY = nullptr;
    Label* FrameRateLabel = nullptr;
    ComboBox* VideoFPS = nullptr;
    Label* AspectRatioLabel = nullptr;
    PopupMenuAdv* Convert_ASpectratio = nullptr;
    Label* PixelFormatLabel = nullptr;
    PopupMenuAdv* Convert_VideoPixFormat = nullptr;
    Separator* QualityModeSeparator = nullptr;
    Label* QualityModeLabel = nullptr;
    Label* VideoQualityLabel = nullptr;
    SliderHUD* VideoQVideo = nullptr; // -1 off
    Separator* CRFModeSeparator = nullptr;
    Label* CRFModeLabel = nullptr;
    Label* CRFCodecsLabel = nullptr;
    Label* LabelCRF = nullptr;
    SliderHUD* VideoCRF = nullptr; // -1 off
    Label* QualityHintLabel = nullptr;
    Separator* BitrateModeSeparator = nullptr;
    Label* BitrateModeLabel = nullptr;
    Label* BitratePresetLabel = nullptr;
    PopupMenu* VideoBitRatePreset = nullptr; // "Manual", "Same as Source", "Very Low Quality" ..
    Label* BitrateLabel = nullptr;
    ComboBox* VideoBitrateManual = nullptr;
    Separator* BufferSizeSeparator = nullptr;
    Label* BufferSizeLabel = nullptr;
    TextField* VideoBufsize = nullptr;
    Label* MaxRateLabel = nullptr;
    TextField* VideoMaxrate = nullptr;
    Separator* VideoSyncSeparator = nullptr;
    Label* VideoSyncLabel = nullptr;
    PopupMenu* VideoVSync = nullptr;
    Label* FrameRateModeLabel = nullptr;
    PopupMenu* VideoFPSMode = nullptr;
    Label* RotationLabel = nullptr;
    PopupMenu* VideoRotation = nullptr;
    CheckBox* Convert_DisableMetadataRotating = nullptr;
    CheckBox* Convert_VideoForceCBR = nullptr;
    CheckBox* Convert_VideoForceFrameRate = nullptr;
    CheckBox* Convert_VideoDoNotScale = nullptr;

    // Frame size and aspect ratio
    void VideoResolutionX_TextChange();
    void VideoResolutionX_KeyUp(); // also the height field's key release
    void VideoResolutionY_TextChange();
    void Convert_ASpectratio_Change();
    void VideoResolution_Change();
    // Codec and pixel format
    void Convert_VideoCodec_Change();
    void Convert_VideoPixFormat_Change();
    // Quality and bitrate
    void VideoCRF_valueChanged();
    void VideoQVideo_valueChanged();
    void VideoBitRatePreset_Change();
    void VideoBitrateManual_Change();
    void VideoBitrateManual_KeyUp();
    // Shows the rate control the line writes for the record's codec: a codec
    // given its bitrate whatever quality is stored (H264RGB, ProRes, MJPEG
    // ...) has its quality sliders greyed and its bitrate controls in force;
    // the quantiser slider is greyed for an encoder that does not read it.
    void showRateControlFor(bool codecTakesQuality, bool encoderTakesScale);
    // Fills the bitrate box from the chosen preset (the source's bitrate or
    // an estimate) and stores the box's text; not for DNxHD, DNxHR or DV.
    void updateVideoBitrateInWindowSettings();
    // Frame rate, sync and the plain options
    void VideoFPS_Change();
    void VideoFPS_KeyUp();
    void VideoVSync_Change();
    void Convert_VideoForceCBR_Action();
    void Convert_VideoForceFrameRate_Action();
    void Convert_VideoDoNotScale_Action();
    void VideoBufsize_TextChange();
    void VideoMaxrate_TextChange();
    void VideoRotation_Change();
    void Convert_DisableMetadataRotating_Action();
    void VideoFPSMode_Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void aimAtSelectedItemIfNone() override;

private:
    WindowVideoSettings();

    // The video record while the target is there (null otherwise).
    std::shared_ptr<VideoObject> video() const { return m_video.record(); }
    // The quality sliders' shared rule: at most one on.
    void qualitySliderChanged(SliderHUD* self, SliderHUD* other, qint64 VideoObject::*field);

    RecordTarget<VideoObject> m_video{&BatchItem::EncodeVideoStreamsObjects};
};

} // namespace kestrova
