/*
 * Expands the control list in containerav1_controls.inc into a static row table and builds the
 * panel on construction. The header expands the same list into the control pointers, so a row's
 * name and member pointer always match a declared control.
 */
#include "ui/settings/panels/containerav1.h"

#include "records/advanced_record.h"

namespace kestrova {

namespace {

// clang-format off
const char* const kEncoders[] = {"AOM-AV1", "SVT-AV1"};
const char* const kUsages[] = {"Good", "Realtime"};
const char* const kTunes[] = {"Default", "PSNR", "SSIM"};
const char* const kDenoiseBlockSizes[] = {"0", "2", "4", "8", "16", "32", "64", "128"};
const char* const kHierarchyLevels[] = {"3 Level", "4 Level"};
const char* const kPresets[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"};
const char* const kTiers[] = {"Main", "High"};
const char* const kTileColumns[] = {"0", "1", "2", "3", "4"};
const char* const kTileRows[] = {"0", "1", "2", "3", "4", "5", "6"};
// clang-format on

#define F(f) .field = &AdvancedObject::f
#define X(kind, id, ...) {.name = #id, .member = &ContainerAV1::id, __VA_ARGS__},
const ContainerAV1::Row kTable[] = {
#include "ui/settings/panels/containerav1_controls.inc"
};
#undef X
#undef F

} // namespace

std::span<const ContainerAV1::Row> ContainerAV1::controlTable()
{
    return kTable;
}

ContainerAV1::ContainerAV1(QWidget* parent) : TablePanel(parent, "ContainerAV1", {482, 1122})
{
    // Must not move into the base constructor: the header's "= nullptr" initialisers run after it
    // and would clear control pointers set earlier.
    buildPanel();
}

} // namespace kestrova
