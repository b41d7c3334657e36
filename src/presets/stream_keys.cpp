/*
 * Turns the video and audio stream records of an item into preset entries and reads them back.
 * Each writer puts the highest record index first, then goes through the key table for each
 * record, with the record's index as part of the key. The readers walk the same tables, where a
 * row's kind selects the rule for its value. They use the count differently: audio records are
 * cleared and rebuilt from it, while video records stay with the item and are filled in place.
 */
#include "presets/preset_sections.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "presets/preset_loader.h"
#include "presets/preset_row_io.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/control_effects.h"
#include "rules/picture_size.h"

#include <algorithm>

namespace kestrova {

using namespace presets;

namespace {

const QString kOriginal = QStringLiteral("Original");

// The highest index of an array in decimal: -1 for an empty one.
template <class T>
QString highestIndexText(const RecordArray<T>& array)
{
    // The size is made signed before the subtraction, so an empty array gives -1 instead of
    // wrapping round. Two records give 1, not 2.
    return integerText(qint64(array.size()) - 1);
}

} // namespace

// ---------------------------------------------------------------- video

QString WritePresetVideoKeys(const BatchItem& item)
{
    QString text = valueEntry(QStringLiteral("VideoStreamsCount"), highestIndexText(item.EncodeVideoStreamsObjects));
    for (size_t i = 0; i < item.EncodeVideoStreamsObjects.size(); ++i) {
        const VideoObject& v = requireObject(item.EncodeVideoStreamsObjects[i], "missing video record");
        const QString index = QString::number(i);
        for (const auto& row : videoKeyRows()) {
            // The other kinds in the video table are written by their field's type; their special
            // rules apply to reading.
            if (row.kind == KeyKind::OriginalText) {
                const QString& value = rowField<QString>(v, row);
                text += valueEntry(row.key, index, sameText(value, kOriginal) ? kOriginal : value);
            } else {
                text += plainRowEntry(v, row, index);
            }
        }
    }
    return text;
}

bool ReadPresetVideoKeys(QStringView text, BatchItem& item)
{
    const qint64 count = valueInteger(GetKeyValue(text, u"VideoStreamsCount "));
    auto& records = item.EncodeVideoStreamsObjects;
    // The count only decides whether the first record goes (-1), or whether
    // an item without a video record gets one; the item keeps its records
    // otherwise and each of them is filled by its index; a sound file gets
    // none (presetGivesVideoRecord).
    if (count == -1) {
        if (!records.empty())
            records.erase(records.begin());
    } else if (records.empty() && presetGivesVideoRecord(item)) {
        records.push_back(std::make_shared<VideoObject>());
    }
    // A negative count ends the reading here, after -1 has removed the first record: records that
    // are left keep the values they had.
    if (count < 0)
        return true;

    for (size_t i = 0; i < records.size(); ++i) {
        VideoObject& v = requireObject(records[i], "missing video record");
        const QString index = QString::number(i);
        for (const auto& row : videoKeyRows()) {
            // The blank after the index keeps record 1 from matching the entries of record 10,
            // whose key goes on with a 0.
            const QString keyText = row.key + index + QLatin1Char(' ');
            switch (row.kind) {
            case KeyKind::Plain:
                readPlainRow(text, v, row, index);
                break;
            case KeyKind::OriginalText:
                if (const auto value = directValue(text, keyText))
                    rowField<QString>(v, row) = sameText(*value, kOriginal) ? kOriginal : *value;
                break;
            case KeyKind::DirectInteger:
                // A missing key leaves the field as it is, where a Plain row would store 0.
                if (const auto value = directValue(text, keyText))
                    rowField<qint64>(v, row) = valueInteger(*value);
                break;
            case KeyKind::QVideo:
                // A missing key must store -1 here, because 0 can be a value that the preset
                // really holds.
                rowField<qint64>(v, row) =
                    TextHasKey(text, keyText) ? valueInteger(GetKeyValue(text, keyText)) : qint64(-1);
                break;
            default:
                // Reached when the video table gets a row of a kind that this switch has no case
                // for. A new kind needs its case here, or each load that fills a video record
                // throws.
                throw std::logic_error("video row with a kind of another section");
            }
        }
        // A size row of a height alone ("720", as presets from elsewhere
        // hold one) is no row of the size lists: it is read once as that
        // height with the width following the source's shape, the custom
        // size the windows show and the line writes.
        if (isHeightOnlySizeRow(v.resolution)) {
            // This runs after all rows of the record, since it needs both size fields. With "720"
            // and no height above 0 in resolutionY, the height is taken from the row; a height
            // already above 0 stays. The row must be read before it is replaced by "Custom" below.
            if (!(leadingNumber(v.resolutionY) > 0))
                v.resolutionY = frameSizeOfRow(v.resolution).height;
            v.resolution = QStringLiteral("Custom");
        }
    }
    return true;
}

// ---------------------------------------------------------------- audio

QString WritePresetAudioKeys(const BatchItem& item)
{
    QString text = valueEntry(QStringLiteral("AudioStreamsCount"), highestIndexText(item.EncodeAudioStreamsObjects));
    for (size_t i = 0; i < item.EncodeAudioStreamsObjects.size(); ++i) {
        const AudioObject& au = requireObject(item.EncodeAudioStreamsObjects[i], "missing audio record");
        const QString index = QString::number(i);
        for (const auto& row : audioKeyRows()) {
            switch (row.kind) {
            case KeyKind::ZeroIsOriginal: {
                const QString& value = rowField<QString>(au, row);
                // An empty text and "Original" in any spelling that sameText accepts both become
                // "0", which the reader turns into "Original". An empty field therefore comes back
                // as "Original", not as empty.
                text += valueEntry(row.key, index,
                                   value.isEmpty() || sameText(value, kOriginal) ? QStringLiteral("0") : value);
                break;
            }
            case KeyKind::DirectText:
            case KeyKind::Language:
                text += valueEntry(row.key, index, rowField<QString>(au, row));
                break;
            case KeyKind::ExternalFile: {
                // A path with "<" or a line break would be cut short or break the entry, so it is
                // written like no file at all: the key and index with a false flag. That form has
                // no blank after the index, so the reader does not find its key text and stores a
                // null file.
                const QString path = presetPathText(rowField<File>(au, row));
                if (pathFitsPreset(path))
                    text += valueEntry(row.key, index, path);
                else
                    text += QStringLiteral("<key>") + row.key + index + QStringLiteral("</key><false/>") + CR;
                break;
            }
            default:
                text += plainRowEntry(au, row, index);
                break;
            }
        }
    }
    return text;
}

bool ReadPresetAudioKeys(QStringView text, BatchItem& item)
{
    const qint64 count = valueInteger(GetKeyValue(text, u"AudioStreamsCount "));
    // A source without audio keeps its (empty) audio settings.
    if (item.AudioStreams.isEmpty())
        return true;
    // The check for a source without audio must come before this clearing, or such an item would
    // lose its settings. From here on the old records are gone, and a negative count leaves the
    // array empty.
    auto& records = item.EncodeAudioStreamsObjects;
    records.clear();
    if (count < 0)
        return true;
    // The count is a highest index, so the limit is one less than the number of records allowed: a
    // count of 1 makes two records, and a count of 1000 is cut to 255 and makes 256.
    const qint64 highest = std::min(count, MaxPresetRecords - 1);
    for (qint64 i = 0; i <= highest; ++i)
        records.push_back(std::make_shared<AudioObject>());

    for (size_t i = 0; i < records.size(); ++i) {
        AudioObject& au = requireObject(records[i], "missing audio record");
        const QString index = QString::number(i);
        for (const auto& row : audioKeyRows()) {
            const QString keyText = row.key + index + QLatin1Char(' ');
            // The records were made new above, so skipping the row keeps the value a new record
            // starts with; a Plain row read without its key would store 0, false or an empty text
            // instead.
            if (row.optional && !TextHasKey(text, keyText))
                continue;
            switch (row.kind) {
            case KeyKind::Plain:
                readPlainRow(text, au, row, index);
                break;
            case KeyKind::ZeroIsOriginal:
                if (const auto value = directValue(text, keyText))
                    rowField<QString>(au, row) = *value == QLatin1String("0") ? kOriginal : *value;
                break;
            case KeyKind::DirectText:
                if (const auto value = directValue(text, keyText))
                    rowField<QString>(au, row) = *value;
                break;
            case KeyKind::Language:
                // Two cases are kept apart: an entry with an empty value stores "Default", a
                // missing entry leaves the new record's value.
                if (const auto value = directValue(text, keyText))
                    rowField<QString>(au, row) = value->isEmpty() ? QStringLiteral("Default") : *value;
                break;
            case KeyKind::ExternalFile: {
                const auto value = directValue(text, keyText);
                rowField<File>(au, row) = value ? fileFromPresetPath(*value) : nullptr;
                break;
            }
            default:
                throw std::logic_error("audio row with a kind of another section");
            }
        }
    }
    return true;
}

} // namespace kestrova
