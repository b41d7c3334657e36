#pragma once

// The AV1 option panel (ContainerAV1): the encoder choice, the options of
// the AOM-AV1 encoder and those of the SVT-AV1 encoder. Both sections stay
// usable whichever encoder is chosen. The advanced settings window holds
// one, AV1Panel.

#include "ui/settings/panels/option_panel.h"

namespace kestrova {

class ContainerAV1 : public TablePanel<ContainerAV1, Label, Separator, PopupMenu, CheckBox, SliderHUD> {
    Q_OBJECT
public:
    explicit ContainerAV1(QWidget* parent = nullptr);

#define X(kind, id, ...) kind* id = nullptr;
#include "ui/settings/panels/containerav1_controls.inc"
#undef X

    static std::span<const Row> controlTable();
    static constexpr RuleWindow kRuleWindow = RuleWindow::AV1Panel;
};

} // namespace kestrova
