#pragma once

// The advanced encoder-options window ("Advanced Options"). One instance,
// created hidden on first use; closing it hides it and remembers its
// position.
//
// Not built yet: the option controls other than those the format rules set;
// the window has its page selector and page panel, the encoder controls that
// the format rules set (with their handlers, which store into the target
// item's advanced record, and the loader's side of them) and, on the
// Bitstream Filters page, the H.264 bitstream box of the general options.

#include "controls/single_window.h"
#include "batch/item_target.h"
#include "controls/settings_form.h"

namespace kestrova {

class PagePanel;

class WindowAdvancedSettings : public SingleWindow<WindowAdvancedSettings> {
    Q_OBJECT
    friend class SingleWindow<WindowAdvancedSettings>;

public:
    PopupMenu* AdvancedPageSelector = nullptr; // 25 rows, "General Options" .. "Dash"
    PagePanel* AdvancedPanel = nullptr;        // 27 pages

    // Turns the panel to the selected row's page, sets the width to 550
    // and the page's title.
    void AdvancedPageSelector_Change();

    // "Convert H264 or HEVC bitstream from length to start code prefixed
    // mode": the target item's general option EncodeOption_H264Bitstream.
    CheckBox* Convert_H264Bitstream = nullptr;
    void Convert_H264Bitstream_Action();

    // General Options page.
    CheckBox* Convert_AdvancedCopyTimestamp = nullptr; // -copyts
    // Quantizer Options page: both sliders show hundredths.
    Label* LabelQcompress = nullptr;
    SliderHUD* Convert_AdvancedQcompress = nullptr; // -qcomp, stored divided by 100
    Label* LabelQDiff = nullptr;
    SliderHUD* Convert_AdvancedQDiff = nullptr; // -qdiff, stored as it stands
    // MPEG Options page.
    CheckBox* Convert_AdvancedLoop = nullptr;  // -loop
    CheckBox* Convert_AdvancedILDCT = nullptr; // -ildct
    Label* LabelBFrames = nullptr;
    PopupMenuAdv* VideoBFrames = nullptr; // -bf: row k is k - 2 frames ("Default", "Auto ..", "No B-Frames")
    // GOP and TS Options page. The automatic GOP size (frame rate times the
    // multiplier) and the typed one exclude each other.
    Label* GroupText33 = nullptr;
    TextField* VideoGOPSize = nullptr; // -g
    CheckBox* Convert_AdvancedGOPAutoSet = nullptr;
    Label* GroupText34 = nullptr;
    PopupMenuAdv* Convert_AdvancedGOPAutoMultiplier = nullptr; // "x1", "x2", "x10", "x0.5"
    Label* LabelKeyintMin = nullptr;
    SliderHUD* VideoKeyintMin = nullptr; // -keyint_min
    Label* LabelRCLookAhead = nullptr;
    TextField* VideoRCLookAhead = nullptr; // -rc_lookahead
    // Motion Estimation Options page.
    Label* LabelMotionEstimation = nullptr;
    PopupMenuAdv* VideoMotionEstimation = nullptr; // -me_method
    // Generic Options page.
    Label* LabelTrellis = nullptr;
    PopupMenuAdv* Convert_AdvancedTrellis = nullptr; // -trellis
    Label* LabelMBD = nullptr;
    PopupMenuAdv* VideoMBD = nullptr; // -mbd
    // Animated GIF Options page.
    Label* LabelGIFLoops = nullptr;
    ComboBox* Convert_GIFLoops = nullptr; // "Indefinitely", "No loop", "2" .. "20", or as typed

    // The x264, x265 and AV1 panels, each on its page.
    QWidget* Container11 = nullptr;    // x264
    QWidget* Containerx2651 = nullptr; // x265
    QWidget* ContainerAV11 = nullptr;  // AV1
    Label* LabelDirectPrediction = nullptr;
    PopupMenuAdv* VideoDirectPrediction = nullptr; // x264 -directpred
    CheckBox* Videox264ForceConstantFPS = nullptr;
    Label* LabelX265EMRange = nullptr;
    SliderHUD* VideoX265EMRange = nullptr;
    Label* LabelX265ME = nullptr;
    PopupMenuAdv* VideoX265ME = nullptr; // --me
    Label* LabelX265SUBME = nullptr;
    PopupMenuAdv* VideoX265SUBME = nullptr; // --subme
    Label* LabelX265Preset = nullptr;
    PopupMenuAdv* Videox265Preset = nullptr;

    void Convert_AdvancedCopyTimestamp_Action();
    void Convert_AdvancedQcompress_valueChanged();
    void Convert_AdvancedQDiff_valueChanged();
    void Convert_AdvancedLoop_Action();
    void Convert_AdvancedILDCT_Action();
    void VideoBFrames_Change();
    void VideoGOPSize_TextChange();
    void Convert_AdvancedGOPAutoSet_Action();
    void Convert_AdvancedGOPAutoMultiplier_Change();
    void VideoKeyintMin_valueChanged();
    void VideoRCLookAhead_TextChange();
    void VideoMotionEstimation_Change();
    void Convert_AdvancedTrellis_Change();
    void VideoMBD_Change();
    void Convert_GIFLoops_TextChanged(); // also its key release
    void VideoDirectPrediction_Change();
    void Videox264ForceConstantFPS_Action();
    void VideoX265EMRange_valueChanged();
    void VideoX265ME_Change();
    void VideoX265SUBME_Change();
    void Videox265Preset_Change();

    // Sets the controls above from the item's advanced record (the caller
    // raises LoadingSettings).
    void showAdvancedRecord(const AdvancedObject& a);

    // The item the options are stored into (set by the loaders or a format
    // rule).
    void setTarget(const BatchItemPtr& item) { m_item.set(item); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowAdvancedSettings();

    // The target item's advanced record, null when the item is gone.
    std::shared_ptr<AdvancedObject> advanced() const;

    ItemTarget m_item;
};

} // namespace kestrova
