#pragma once

// Every setting an item holds, written out field by field (its own fields
// and each field of each of its records, in declaration order), to compare
// an item before and after a step byte for byte. What a run leaves on the
// item (its status, progress, terminal text, built lines and the windows
// and engines it holds) is left out: a job writes those.

#include "records/records.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <type_traits>

namespace kestrova::test {

namespace itemrecords {

inline const QSet<QString>& runFields()
{
    static const QSet<QString> names{
        QStringLiteral("BatchRow"),
        QStringLiteral("EncodedFileSize"),
        QStringLiteral("EncodeElapsedTime"),
        QStringLiteral("EncodeRemainingTime"),
        QStringLiteral("EncodeTerminalOutput"),
        QStringLiteral("encode_FFmpegCommandLine"),
        QStringLiteral("encode_FFmpegCommandLinePass1"),
        QStringLiteral("encode_FFmpegCommandLinePass3"),
        QStringLiteral("Encoding_Progress"),
        QStringLiteral("Encoding_FPS"),
        QStringLiteral("Engine"),
        QStringLiteral("MTIEngine"),
        QStringLiteral("newTerminalWindows"),
        QStringLiteral("IsConverted"),
        QStringLiteral("IsConverting"),
        QStringLiteral("qValue"),
        QStringLiteral("status"),
        QStringLiteral("StatusAudioText"),
        QStringLiteral("StatusFilterText"),
        QStringLiteral("StatusOutputFileText"),
        QStringLiteral("StatusOutputText"),
        QStringLiteral("StatusSubtitlesText"),
        QStringLiteral("StatusText"),
        QStringLiteral("StatusVideoText"),
        QStringLiteral("TerminalLine"),
        QStringLiteral("screenshot"),
        QStringLiteral("sliderImages"),
    };
    return names;
}

template <class T>
struct IsRecordArray : std::false_type {};
template <class T>
struct IsRecordArray<RecordArray<T>> : std::true_type {};

struct Writer {
    QStringList* lines;
    QString prefix;

    template <class Field>
    void operator()(const char* name, const Field& field) const
    {
        const QString key = prefix + QLatin1String(name);
        if (prefix.isEmpty() && runFields().contains(QLatin1String(name)))
            return;
        if constexpr (IsRecordArray<Field>::value) {
            *lines << key + QStringLiteral(" #") + QString::number(field.size());
            for (size_t i = 0; i < field.size(); ++i) {
                const Writer inner{lines, key + QLatin1Char('[') + QString::number(i) + QStringLiteral("].")};
                if (field[i])
                    field[i]->visitFields(inner);
                else
                    *lines << inner.prefix + QStringLiteral("null");
            }
        } else if constexpr (std::is_same_v<Field, QString>) {
            *lines << key + QLatin1Char('=') + field;
        } else if constexpr (std::is_same_v<Field, bool>) {
            *lines << key + QLatin1Char('=') + (field ? QLatin1Char('1') : QLatin1Char('0'));
        } else if constexpr (std::is_arithmetic_v<Field>) {
            *lines << key + QLatin1Char('=') + QString::number(field, 'g', 17);
        } else if constexpr (std::is_same_v<Field, File>) {
            *lines << key + QLatin1Char('=') + (field ? field->path() : QStringLiteral("(none)"));
        } else if constexpr (std::is_same_v<Field, Color>) {
            *lines << key + QLatin1Char('=') + QString::number(field.rgb(), 16);
        }
    }
};

} // namespace itemrecords

// The item's settings as text, one field a line.
inline QString ItemRecordsText(const BatchItem& item)
{
    QStringList lines;
    item.visitFields(itemrecords::Writer{&lines, QString()});
    return lines.join(QLatin1Char('\n'));
}

} // namespace kestrova::test
