#pragma once

// The steps of LoadAdvancedSettings (settings_loaders.h) in their order:
// where the control is (WindowAdvancedSettings::Place) and its name.

#include <QString>

#include <span>

namespace kestrova {

struct AdvancedLoadStep {
    int place;
    QString control;
};
std::span<const AdvancedLoadStep> advancedLoadSteps();

} // namespace kestrova
