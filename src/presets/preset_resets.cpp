/*
 * Works out which of an item's settings a preset took away, and words it for the user. A
 * SettingsBeforePreset must be built before the preset is applied, and markResets called after it,
 * to store the losses in item.presetReset. presetResetText compares that mark with the item as it
 * is now, so a loss since made good drops out of the text.
 */
#include "presets/preset_resets.h"

#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/metadata_record.h"

#include <type_traits>

namespace kestrova {

namespace {

// The trim as the item holds it: whether it is on, and its range.
QString trimState(const BatchItem& item)
{
    // With trimming off the range does not count, so a change to the stored times alone is no
    // change of state.
    if (!item.EncodeTrimming)
        return QStringLiteral("off");
    return QStringList{item.EncodeTrimmingStart, item.EncodeTrimmingStop, item.EncodeTrimmingStartFrame,
                       item.EncodeTrimmingStopFrame}
        .join(QLatin1Char('|'));
}

QStringList filterNames(const BatchItem& item)
{
    QStringList names;
    for (const auto& filter : item.EncodeFilterObjects) {
        if (filter)
            names << filter->filterType;
    }
    return names;
}

// The names of `before` that `after` does not hold (each as often as it
// is missing).
QStringList leftOut(const QStringList& before, QStringList after)
{
    QStringList gone;
    for (const QString& name : before) {
        // after is a copy, and each match is used up, so duplicates are counted: before A, A, B
        // and after A leave A, B.
        if (!after.removeOne(name))
            gone << name;
    }
    return gone;
}

// The metadata texts and choices of the item, one text; empty when it has
// none set.
QString metadataState(const BatchItem& item)
{
    const auto metadata = item.metadata();
    if (!metadata)
        return {};
    QStringList values;
    bool any = false;
    metadata->visitFields([&](const char*, const auto& field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, QString>) {
            values << field;
            any = any || !field.isEmpty();
        } else if constexpr (std::is_same_v<Field, bool>) {
            values << QString::number(int(field));
            any = any || field;
        }
    });
    // A record with nothing set gives the same empty text as no record at all. The separator keeps
    // "ab", "" apart from "a", "b".
    return any ? values.join(QChar(0x1F)) : QString();
}

} // namespace

SettingsBeforePreset::SettingsBeforePreset(const BatchItem& item)
    : m_trim(trimState(item)), m_filters(filterNames(item)), m_metadata(metadataState(item))
{
    // The dash makes the range non-empty even when both times are empty, so an empty m_trimRange
    // means that trimming was off.
    if (item.EncodeTrimming)
        m_trimRange = item.EncodeTrimmingStart + QLatin1Char('-') + item.EncodeTrimmingStop;
}

void SettingsBeforePreset::markResets(BatchItem& item) const
{
    PresetResetMark& mark = item.presetReset;
    // The item may still carry the mark of an earlier preset.
    mark.clear();
    const QString trim = trimState(item);
    // A trim replaced by another range counts as reset too, not just one switched off. trimLeft
    // keeps what the preset left, to tell later whether the user has changed it.
    if (!m_trimRange.isEmpty() && trim != m_trim) {
        mark.trim = m_trimRange;
        mark.trimLeft = trim;
    }
    mark.filters = leftOut(m_filters, filterNames(item));
    const QString metadata = metadataState(item);
    if (!m_metadata.isEmpty() && metadata != m_metadata) {
        mark.metadata = true;
        mark.metadataLeft = metadata;
    }
}

QString presetResetText(const BatchItem& item)
{
    const PresetResetMark& mark = item.presetReset;
    QStringList parts;
    // What the user has set again since is not told.
    if (!mark.trim.isEmpty() && trimState(item) == mark.trimLeft)
        parts << QStringLiteral("the trim (%1)").arg(mark.trim);
    if (const QStringList filters = leftOut(mark.filters, filterNames(item)); !filters.isEmpty())
        parts << (filters.size() == 1 ? QStringLiteral("the filter ") : QStringLiteral("the filters "))
                + filters.join(QStringLiteral(", "));
    if (mark.metadata && metadataState(item) == mark.metadataLeft)
        parts << QStringLiteral("the metadata");
    if (parts.isEmpty())
        return {};
    // The last part is taken off to stand after "and": three parts read "a, b and c", and a single
    // one stands alone.
    QString listed = parts.takeLast();
    if (!parts.isEmpty())
        listed = parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + listed;
    return QStringLiteral("The preset's pick reset ") + listed;
}

} // namespace kestrova
