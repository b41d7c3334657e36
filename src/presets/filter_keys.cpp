/*
 * Turns an item's filter records into preset entries and back again. Both directions walk the same
 * row table, filterKeyRows(), and put the record's position after the row's key, so the records
 * keep separate entries in one flat text. The row's kind picks how a field is written or parsed.
 * Row order matters, because rows of one record share small local state: LUT mode and Nnedi
 * settings depend on a file row met earlier, and a colour is gathered over three rows.
 */
#include "presets/preset_sections.h"

#include "presets/preset_row_io.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

#include <algorithm>

namespace kestrova {

using namespace presets;

namespace {

// Anything but red and green falls through to blue, so call this for the three colour kinds alone.
int colourComponent(Color c, KeyKind kind)
{
    switch (kind) {
    case KeyKind::ColourRed:
        return c.red();
    case KeyKind::ColourGreen:
        return c.green();
    default:
        return c.blue();
    }
}

// The index is followed straight by the closing tag, without the blank that ends the reader's key
// text, so the entry marks the key as present but valueless.
QString noFileEntry(const QString& key, const QString& index)
{
    return QStringLiteral("<key>") + key + index + QStringLiteral("</key><false/>") + CR;
}

} // namespace

QString WritePresetFilterKeys(const BatchItem& item)
{
    QString text =
        valueEntry(QStringLiteral("FilterStreamsCount"), integerText(qint64(item.EncodeFilterObjects.size())));
    for (size_t i = 0; i < item.EncodeFilterObjects.size(); ++i) {
        const FilterObject& f = requireObject(item.EncodeFilterObjects[i], "missing filter record");
        const QString index = QString::number(i);
        // Both flags start afresh for each record, so a LUT file in record 0 does not bring out
        // the LUT mode of record 1.
        bool lutWritten = false;
        bool nnediWritten = false;
        for (const auto& row : filterKeyRows()) {
            // The reader has no such test: read-only rows are still understood when a preset holds
            // them, but are not written again.
            if (row.readOnly)
                continue;
            switch (row.kind) {
            case KeyKind::ColourRed:
            case KeyKind::ColourGreen:
            case KeyKind::ColourBlue:
                text += valueEntry(row.key, index, integerText(colourComponent(rowField<Color>(f, row), row.kind)));
                break;
            case KeyKind::WatermarkFile: {
                const QString path = presetPathText(rowField<File>(f, row));
                // Unlike the three file kinds below, a watermark leaves an entry even when its
                // path does not fit.
                text += pathFitsPreset(path) ? valueEntry(row.key, index, path) : noFileEntry(row.key, index);
                break;
            }
            case KeyKind::CurvesFile:
            case KeyKind::LutFile:
            case KeyKind::NnediFile: {
                // These files have no line of their own when the record holds
                // none; the LUT mode and the Nnedi settings go with them.
                const QString path = presetPathText(rowField<File>(f, row));
                if (!pathFitsPreset(path))
                    break;
                text += valueEntry(row.key, index, path);
                // Reached only once the path was written. The mode and settings rows must
                // therefore come after their file row in the table, or they would be dropped.
                lutWritten = lutWritten || row.kind == KeyKind::LutFile;
                nnediWritten = nnediWritten || row.kind == KeyKind::NnediFile;
                break;
            }
            case KeyKind::LutMode:
                if (lutWritten)
                    text += plainRowEntry(f, row, index);
                break;
            case KeyKind::NnediSetting:
                if (nnediWritten)
                    text += plainRowEntry(f, row, index);
                break;
            default: // plain rows, flags read as "off" and the custom crop flag
                text += plainRowEntry(f, row, index);
                break;
            }
        }
    }
    return text;
}

bool ReadPresetFilterKeys(QStringView text, BatchItem& item)
{
    const qint64 count = valueInteger(GetKeyValue(text, u"FilterStreamsCount "));
    auto& records = item.EncodeFilterObjects;
    // Cleared before the count is judged, so a preset without filters also removes those the item
    // had.
    records.clear();
    if (count <= 0)
        return true;
    // The count comes from the text, so it is capped before any record is created; entries beyond
    // the cap are ignored.
    const qint64 wanted = std::min(count, MaxPresetRecords);
    for (qint64 i = 0; i < wanted; ++i)
        records.push_back(std::make_shared<FilterObject>());

    for (size_t i = 0; i < records.size(); ++i) {
        FilterObject& f = requireObject(records[i], "missing filter record");
        const QString index = QString::number(i);
        int red = 0;
        int green = 0;
        bool lutPresent = false;
        for (const auto& row : filterKeyRows()) {
            // The closing blank ends the key name. Without it, the text sought for record 1 would
            // also match the start of record 10's key.
            const QString keyText = row.key + index + QLatin1Char(' ');
            // An optional row that is absent keeps the default of the freshly made record.
            if (row.optional && !TextHasKey(text, keyText))
                continue;
            switch (row.kind) {
            case KeyKind::Plain:
            case KeyKind::NnediSetting:
                readPlainRow(text, f, row, index);
                break;
            case KeyKind::FlagOff:
                // True unless the text says 0 outright, so a missing entry reads as on.
                rowField<bool>(f, row) = !TextHasKey(text, QString(row.key + index + QStringLiteral(" 0")));
                break;
            case KeyKind::FixedOnCrop196:
            case KeyKind::FixedOnCrop43:
            case KeyKind::FixedOnCropCustom:
                // Older crop entries: when on, they fix the crop mode and
                // override what the entries before them gave.
                if (TextHasKey(text, QString(row.key + index + QStringLiteral(" 1")))) {
                    if (row.kind == KeyKind::FixedOnCrop196) {
                        f.CropMode = 3;
                        f.CropSquareType = 1;
                    } else if (row.kind == KeyKind::FixedOnCrop43) {
                        f.CropMode = 2;
                        f.CropSquareType = 1;
                    } else {
                        f.CropMode = 4;
                        f.CropModulus = 1;
                    }
                }
                break;
            case KeyKind::ColourRed:
            case KeyKind::ColourGreen:
            case KeyKind::ColourBlue: {
                // Clamped while still 64 bits wide, then narrowed: 300 becomes 255 and -5 becomes
                // 0.
                const int component = int(std::clamp<qint64>(valueInteger(GetKeyValue(text, keyText)), 0, 255));
                // Red and green are only remembered; the blue row stores the finished colour, so
                // it has to come last of the three.
                if (row.kind == KeyKind::ColourRed)
                    red = component;
                else if (row.kind == KeyKind::ColourGreen)
                    green = component;
                else
                    rowField<Color>(f, row) = Color::fromRgb(red, green, component);
                break;
            }
            case KeyKind::WatermarkFile:
            case KeyKind::CurvesFile:
            case KeyKind::NnediFile: {
                const auto value = directValue(text, keyText);
                rowField<File>(f, row) = value ? fileFromPresetPath(*value) : nullptr;
                break;
            }
            case KeyKind::LutFile: {
                const QString value = GetKeyValue(text, keyText);
                lutPresent = !value.isEmpty();
                rowField<File>(f, row) = lutPresent ? fileFromPresetPath(value) : nullptr;
                break;
            }
            case KeyKind::LutMode:
                // Without a LUT file the mode entry is passed over and the record keeps its
                // default mode.
                if (lutPresent)
                    readPlainRow(text, f, row, index);
                break;
            default:
                // A kind newly used in the filter table needs a case here, whereas the writer
                // would treat it as a plain row.
                throw std::logic_error("filter row with a kind of another section");
            }
        }
    }
    return true;
}

} // namespace kestrova
