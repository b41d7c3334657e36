#pragma once

// The x264 option panel (Containerx264): profile, preset, tune, level,
// prediction, partitions, adaptive quantisation, deadzones, chroma offset,
// deblocking, HRD signalling, pyramidal B-frames and seventeen x264 flags.
// The advanced settings window holds one, X264Panel.

#include "ui/settings/panels/option_panel.h"

namespace kestrova {

class Containerx264 : public OptionPanel {
    Q_OBJECT
public:
    explicit Containerx264(QWidget* parent = nullptr);

#define X(kind, id, ...) kind* id = nullptr;
#include "ui/settings/panels/containerx264_controls.inc"
#undef X

    using Row =
        ControlRow<Containerx264, AdvancedObject, Label, PopupMenu, PopupMenuAdv, CheckBox, SliderHUD, SliderHUDCenter>;
    static std::span<const Row> controlTable();

    bool loadControl(const QString& name, const AdvancedObject& record) override;
    // A control's change: its logic, or the store into its field.
    void controlChanged(const Row& row);

    // "High422" and "High444" also choose the pixel format of the video
    // window ("YUV422p", "YUV444p"), also while a loader runs.
    void Videox264Profile_Change();

private:
    RowIndex<Row> m_rows;
};

} // namespace kestrova
