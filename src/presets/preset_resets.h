#pragma once

// What a preset picked for an item resets of what the user had set on it.
// A preset holds the item's trim, filter chain and metadata texts with its
// output settings, and a load puts them all in place: a trim the user made
// is gone when the preset has none, the filters the user added give way to
// the preset's chain. The load stays as it is; the item's row tells what
// went (BatchItem::presetReset).

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The user's settings of an item as they were before a preset load.
class SettingsBeforePreset {
public:
    explicit SettingsBeforePreset(const BatchItem& item);

    // Marks on `item`, which the preset has been loaded into, what the load
    // reset of these settings; a load that kept them all clears the mark.
    void markResets(BatchItem& item) const;

private:
    QString m_trimRange; // empty when the item was not trimmed
    QString m_trim;
    QStringList m_filters;
    QString m_metadata; // empty when the item had no metadata texts
};

// The row's word on the reset, while what was reset stays as the preset
// left it: "The preset's pick reset the trim (00:00:02-00:00:07), the
// filters Crop and Scale and the metadata"; empty when there is none.
QString presetResetText(const BatchItem& item);

} // namespace kestrova
