#pragma once

// The x264 option panel (Containerx264): profile, preset, tune, level,
// prediction, partitions, adaptive quantisation, deadzones, chroma offset,
// deblocking, HRD signalling, pyramidal B-frames and seventeen x264 flags.
// The advanced settings window holds one, X264Panel.

#include "ui/settings/panels/option_panel.h"

namespace kestrova {

class Containerx264
    : public TablePanel<Containerx264, Label, PopupMenu, PopupMenuAdv, CheckBox, SliderHUD, SliderHUDCenter> {
    Q_OBJECT
public:
    explicit Containerx264(QWidget* parent = nullptr);

#define X(kind, id, ...) kind* id = nullptr;
#include "ui/settings/panels/containerx264_controls.inc"
#undef X

    static std::span<const Row> controlTable();
    static constexpr RuleWindow kRuleWindow = RuleWindow::X264Panel;

    // "High422" and "High444" also choose the pixel format of the video
    // window ("YUV422p", "YUV444p"), also while a loader runs.
    void Videox264Profile_Change();
};

} // namespace kestrova
