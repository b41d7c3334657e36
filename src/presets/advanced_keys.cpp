/*
 * Writes an item's advanced settings as preset entries and reads them back, both by walking the
 * rows of advancedKeyRows(), whose kind selects the treatment. Writing needs only two special
 * kinds. Reading needs more, because the kinds differ in what a missing or empty key does: take
 * the neutral value, take a default, or keep what the item holds. The guards for the mastering and
 * colour rows come from the whole text before the walk, so they do not depend on row order; the
 * timecode start does, as it needs the timecode type first.
 */
#include "presets/preset_sections.h"

#include "batch/text_compare.h"
#include "presets/builtin_presets.h"
#include "presets/preset_row_io.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"

namespace kestrova {

using namespace presets;

namespace {

const AdvancedObject& advancedOf(const BatchItem& item)
{
    return requireObject(elementAt(item.EncodeAdvancedObject, 0, "item without advanced settings"),
                         "item without advanced settings");
}

AdvancedObject& advancedOf(BatchItem& item)
{
    return requireObject(elementAt(item.EncodeAdvancedObject, 0, "item without advanced settings"),
                         "item without advanced settings");
}

const QString kPartitionsDefault = QStringLiteral("Default");

// The value a new record holds for a row.
void takeNeutralValue(AdvancedObject& a, const KeyRow<AdvancedObject>& row)
{
    static const AdvancedObject neutral = [] {
        AdvancedObject n;
        setNeutralAdvancedValues(n);
        return n;
    }();
    // The member pointer may be of any field type; visit copies that same member from the neutral
    // record, which is built once.
    std::visit([&](auto member) { a.*member = neutral.*member; }, row.member);
}

} // namespace

QString WritePresetAdvancedKeys(const BatchItem& item)
{
    const AdvancedObject& a = advancedOf(item);
    QString text;
    for (const auto& row : advancedKeyRows()) {
        switch (row.kind) {
        case KeyKind::Partitions: {
            // An empty text is written as "Default", which the reader would choose for it as well.
            const QString& value = rowField<QString>(a, row);
            text += valueEntry(row.key,
                               value.isEmpty() || sameText(value, kPartitionsDefault) ? kPartitionsDefault : value);
            break;
        }
        // A path that does not fit a preset is written as a false entry. The reader then finds an
        // angle bracket instead of a blank after the key and gives no file.
        case KeyKind::ToneMappingFile: {
            const File& file = rowField<File>(a, row);
            const QString path = presetPathText(file);
            if (pathFitsPreset(path))
                text += valueEntry(row.key, path);
            else
                text += QStringLiteral("<key>") + row.key + QStringLiteral("</key><false/>") + CR;
            break;
        }
        default:
            // MasterGuarded and ColourGuarded rows are written without a condition; only the
            // reader applies the guards.
            text += plainRowEntry(a, row, QString());
            break;
        }
    }
    return text;
}

bool ReadPresetAdvancedKeys(QStringView text, BatchItem& item)
{
    AdvancedObject& a = advancedOf(item);
    // The mastering values and light levels are read only when the preset
    // has a value for the red primary; the colour description only when the
    // colours are not taken from the source.
    const bool masterValues = !GetKeyValue(text, u"265MasterRX ").isEmpty();
    const bool coloursFromSource = TextHasKey(text, u"ColorUseSource 1");

    for (const auto& row : advancedKeyRows()) {
        // The blank before the value belongs to the searched text, so that a key which merely
        // begins a longer one does not match.
        const QString keyText = row.key + QLatin1Char(' ');
        switch (row.kind) {
        case KeyKind::Plain:
            // A key the preset lacks (one without advanced keys, or written
            // before the key existed) leaves the neutral value, not a 0
            // that the encoder would take as a setting.
            if (TextHasKey(text, keyText))
                readPlainRow(text, a, row, QString());
            else
                takeNeutralValue(a, row);
            break;
        case KeyKind::Partitions: {
            const auto value = directValue(text, keyText);
            rowField<QString>(a, row) = value && !value->isEmpty() ? *value : kPartitionsDefault;
            break;
        }
        case KeyKind::GopMultiplier:
            // Unlike a Plain row, a missing key leaves the item's value as it was instead of
            // taking the neutral one.
            if (TextHasKey(text, keyText))
                readPlainRow(text, a, row, QString());
            break;
        case KeyKind::GopSize:
            // Three outcomes: no key keeps the item's value, an empty value gives "Auto", other
            // text is taken as it is.
            if (const auto value = directValue(text, keyText))
                rowField<QString>(a, row) = value->isEmpty() ? QStringLiteral("Auto") : *value;
            break;
        case KeyKind::TimeCodeStart:
            if (const auto value = directValue(text, keyText)) {
                if (!value->isEmpty())
                    rowField<QString>(a, row) = *value;
                else // the timecode type has been read just before
                    rowField<QString>(a, row) = a.EncodeOption_TimecodeType == 0 ? QStringLiteral("09:57:00:00")
                                                                                 : QStringLiteral("09:57:00;00");
            }
            break;
        case KeyKind::MasterGuarded:
            // Without a red primary the item keeps the mastering values it had.
            if (masterValues)
                readPlainRow(text, a, row, QString());
            break;
        case KeyKind::ColourGuarded:
            if (!coloursFromSource)
                readPlainRow(text, a, row, QString());
            break;
        case KeyKind::ColourTransfer:
            if (!coloursFromSource) {
                readPlainRow(text, a, row, QString());
                // Read first, then adjusted: the substitution looks at the value the preset gave,
                // so a transfer other than 0 stays.
                qint64& transfer = rowField<qint64>(a, row);
                // A default transfer for a hybrid log-gamma source becomes
                // "ARIB STD-B67".
                if (transfer == 0
                    && (item.VideoTransferCharacteristics.contains(QLatin1String("ARIB-STD-B67"), Qt::CaseInsensitive)
                        || item.VideoTransferCharacteristics.contains(QLatin1String("HLG"), Qt::CaseInsensitive)))
                    transfer = 16;
            }
            break;
        case KeyKind::ToneMappingFile: {
            // "265ToneMappingFileX", one blank, the path up to "<"; the key
            // alone means no file.
            File file;
            const qsizetype hit = findKeyText(text, row.key);
            const qsizetype after = hit + row.key.size();
            // The index means something only with a hit, and a key that ends the text has no
            // character after it, hence both checks before text[after].
            if (hit >= 0 && after < text.size() && text[after] == QLatin1Char(' ')) {
                const qsizetype angle = text.indexOf(QLatin1Char('<'), after + 1);
                if (angle >= 0)
                    file = fileFromPresetPath(text.mid(after + 1, angle - after - 1).toString());
            }
            rowField<File>(a, row) = file;
            break;
        }
        default:
            // A new KeyKind needs its own case here, while the writer's default branch would write
            // it as a plain row.
            throw std::logic_error("advanced row with a kind of another section");
        }
    }
    return true;
}

} // namespace kestrova
