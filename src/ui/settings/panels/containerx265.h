#pragma once

// The x265 option panel (Containerx265): profile, preset, tune, level,
// partitioning, motion search, adaptive quantisation, interlacing, the
// x265 flags, rate distortion, transform and deblocking, and the HDR
// block: mastering display with its presets, content light levels, the HDR
// switches, the Dolby Vision profile, the tone-mapping file and the
// alternative transfer characteristics. The advanced settings window holds
// one, X265Panel.

#include "ui/settings/panels/option_panel.h"

namespace kestrova {

class Containerx265 : public TablePanel<Containerx265, Label, PopupMenu, CheckBox, TextField, SliderHUD, PushButton> {
    Q_OBJECT
public:
    explicit Containerx265(QWidget* parent = nullptr);

#define X(kind, id, ...) kind* id = nullptr;
#include "ui/settings/panels/containerx265_controls.inc"
#undef X

    static std::span<const Row> controlTable();
    static constexpr RuleWindow kRuleWindow = RuleWindow::X265Panel;

    // Chooses the video window's pixel format of the profile's chroma
    // layout and bit depth, also while a loader runs.
    void Videox265Profile_Change();
    // The two group switches enable their fields and grey their labels,
    // also while a loader runs.
    void VideoX265MasterDisplay_Action();
    void VideoX265MaxCLL_Action();
    // A colour standard's ten mastering-display texts into the fields.
    void VideoX265MasterPreset_Change();
    // A profile with constant rate factor on asks first.
    void VideoX265DolbyVisionProfile_Change();
    // Chooses the tone-mapping information file.
    void ToneMappingFileButton_Action();

    // The ten mastering-display fields, in the order presets fill them.
    std::vector<TextField*> masteringFields() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kestrova
