/*
 * Decides whether a preset's text may be applied and words the first reason against it. The
 * constructor indexes the entries once by case-folded name and notes the first conflicting repeat;
 * fault() then runs its tests in a fixed order and stops at the first that fails. That order
 * carries data: the video and audio counts are parsed first and bound the loops over records that
 * follow. The tests against codecs, extensions and rows on offer run only for a preset from
 * elsewhere.
 */
#include "presets/preset_check.h"

#include "prefs/key_lines.h"
#include "presets/preset_row_io.h"
#include "presets/preset_tables.h"
#include "rules/control_rows.h"
#include "rules/offered_choices.h"
#include "rules/rule_controls.h"
#include "rules/rule_sets.h"

#include <QHash>
#include <QRegularExpression>

namespace kestrova {

using namespace presets;

namespace {

// The keys of the general group that every preset holds.
const char* const kItemKeys[] = {"EncodePreset", "EncodePresetName", "EncodeContainer", "FileExtension"};

struct StoredEntry {
    QString name; // as the file spells it
    QString value;
    // Compared along with the value, so two entries with equal values still conflict when they
    // differ in this.
    bool hasBlank = false;
};

// A value as the message quotes it: at most 40 characters of it.
QString quoted(const QString& value)
{
    // A value of 40 characters is shown whole; one of 41 is cut to 40 and gets three dots.
    const QString shown = value.size() > 40 ? value.left(40) + QStringLiteral("...") : value;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

class PresetCheck {
public:
    // The text is held as a view, so it must outlive this object; the names and values of the
    // entries are copied.
    PresetCheck(QStringView text, bool fromElsewhere) : m_text(text), m_fromElsewhere(fromElsewhere)
    {
        for (const KeyEntry& entry : keyEntries(text)) {
            // Names that differ only in case count as the same entry, here and in has() and
            // valueOf().
            const QString folded = entry.name.toString().toCaseFolded();
            StoredEntry stored{entry.name.toString(), entry.value.toString(), entry.hasBlank};
            const auto found = m_entries.constFind(folded);
            // The first entry of a name stays in the table. An identical repeat is harmless, and
            // after one conflict later ones are not recorded.
            if (found == m_entries.constEnd()) {
                m_entries.insert(folded, stored);
            } else if (!m_repeat && (found->value != stored.value || found->hasBlank != stored.hasBlank)) {
                m_repeat = QStringLiteral("its entry \"%1\" is given twice with different values (%2 and %3).")
                               .arg(found->name, quoted(found->value), quoted(stored.value));
            }
        }
    }

    std::optional<QString> fault() const
    {
        // Comes first because the table keeps just one of the two values, and the later tests
        // would judge that one alone.
        if (m_repeat)
            return m_repeat;
        for (const char* key : kItemKeys) {
            if (!has(QLatin1String(key)))
                return missing(QLatin1String(key));
        }
        qint64 video = 0;
        qint64 audio = 0;
        qint64 unused = 0;
        // For video and audio the number is the index of the last record, not how many there are:
        // -1 means none, and 1 means records 0 and 1. The filter and metadata numbers below are
        // plain counts from 0.
        if (auto f = count(QStringLiteral("VideoStreamsCount"), -1, MaxPresetRecords - 1, video))
            return f;
        if (auto f = count(QStringLiteral("AudioStreamsCount"), -1, MaxPresetRecords - 1, audio))
            return f;
        if (auto f = count(QStringLiteral("FilterStreamsCount"), 0, MaxPresetRecords, unused))
            return f;
        if (auto f = count(QStringLiteral("MetadataCount"), 0, MaxPresetRecords, unused))
            return f;
        if (auto f = records(videoKeyRows(), video))
            return f;
        if (auto f = records(audioKeyRows(), audio))
            return f;
        // The order of these tests gives the clearest message: an empty codec is reported as such
        // before the lists are consulted, and an unknown container before its codecs are judged.
        if (m_fromElsewhere) {
            if (auto f = codecs(QStringLiteral("VideoCodec"), video))
                return f;
            if (auto f = codecs(QStringLiteral("AudioCodec"), audio))
                return f;
            if (auto f = extension())
                return f;
            if (auto f = offeredCodecs(video, audio))
                return f;
            if (auto f = offeredRows(video, audio))
                return f;
        }
        // Every key is there and the end is not: cut after its last entry.
        if (!m_text.contains(QLatin1String("</plist>"), Qt::CaseInsensitive))
            return QStringLiteral("its end (\"</plist>\") is missing: the file was cut off.");
        return std::nullopt;
    }

private:
    bool has(const QString& name) const { return m_entries.contains(name.toCaseFolded()); }
    // An absent entry gives an empty string, so a caller that must tell absent from empty has to
    // ask has() first.
    QString valueOf(const QString& name) const { return m_entries.value(name.toCaseFolded()).value; }

    static QString missing(const QString& name)
    {
        return QStringLiteral("its entry \"%1\" is missing: the file was cut off, or it is no whole preset.").arg(name);
    }

    // A record count: a whole number from `lowest` to `highest`, into `n`.
    std::optional<QString> count(const QString& name, qint64 lowest, qint64 highest, qint64& n) const
    {
        if (!has(name))
            return missing(name);
        // Nine digits at most keep the conversion within range. An empty value, 3.5 or +3 does not
        // match.
        static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,9}$"));
        const QString value = valueOf(name);
        // A value that is no whole number becomes one below the lowest, so the range test refuses
        // it too: with a lowest of -1, abc turns into -2.
        n = whole.match(value).hasMatch() ? value.toLongLong() : lowest - 1;
        if (n < lowest || n > highest)
            return QStringLiteral("its value of \"%1\" (%2) is not a count from %3 to %4.")
                .arg(name, quoted(value))
                .arg(lowest)
                .arg(highest);
        return std::nullopt;
    }

    // Records 0 to `highest` of a stream section: each with every key the
    // section has always had.
    template <class R>
    std::optional<QString> records(const std::vector<KeyRow<R>>& rows, qint64 highest) const
    {
        // The bound is inclusive, and a highest of -1 means that no record is checked.
        for (qint64 i = 0; i <= highest; ++i) {
            const QString index = QString::number(i);
            for (const KeyRow<R>& row : rows) {
                if (!row.optional && !row.readOnly && !has(row.key + index))
                    return missing(row.key + index);
            }
        }
        return std::nullopt;
    }

    // Records 0 to `highest` each name their codec.
    std::optional<QString> codecs(const QString& codecKey, qint64 highest) const
    {
        for (qint64 i = 0; i <= highest; ++i) {
            const QString key = codecKey + QString::number(i);
            // A value of blanks alone counts as no codec.
            if (valueOf(key).trimmed().isEmpty())
                return QStringLiteral("its entry \"%1\" names no codec.").arg(key);
        }
        return std::nullopt;
    }

    std::optional<QString> extension() const
    {
        const QString container = valueOf(QStringLiteral("EncodeContainer"));
        const QString extension = valueOf(QStringLiteral("FileExtension"));
        const ContainerRules* video = findVideoContainer(container);
        const AudioOnlyRuleSet* audio = findAudioOnlyFormat(container);
        if (!video && !audio)
            return QStringLiteral("its entry \"EncodeContainer\" names no container Kestrova writes (%1).")
                .arg(quoted(container));
        QStringList written;
        // A container may be known in both tables, and then the extensions of both are accepted.
        // An entry without video rules adds none.
        if (video && video->video)
            written << video->video->extensions.toStringList();
        if (audio)
            written << audio->extensions.toStringList();
        if (!written.contains(extension, Qt::CaseInsensitive))
            return QStringLiteral("its entry \"FileExtension\" (%1) is no extension the container %2 writes (%3).")
                .arg(quoted(extension), container, written.join(QStringLiteral(", ")));
        return std::nullopt;
    }

    // An item of the container takes the format's audio-only rules ("OGG"
    // names the format and a video container: with a video record, the
    // container).
    bool audioOnly(qint64 video) const
    {
        const QString container = valueOf(QStringLiteral("EncodeContainer"));
        // OGG with video at 0 or above is judged as a video container; with video at -1 it falls
        // under the audio-only format.
        const bool oggVideo = container.compare(QLatin1String("OGG"), Qt::CaseInsensitive) == 0 && video >= 0;
        return !oggVideo && findAudioOnlyFormat(container);
    }

    // Each record's codec is one the windows offer for the container (the
    // audio codec beside the first video record's codec): a codec of
    // another name would reach ffmpeg as it stands, or be put aside
    // without a word.
    std::optional<QString> offeredCodecs(qint64 video, qint64 audio) const
    {
        const QString container = valueOf(QStringLiteral("EncodeContainer"));
        const bool onlyAudio = audioOnly(video);
        // For an audio-only format the video codecs are not compared with any list, even if the
        // preset has video records.
        if (!onlyAudio) {
            const QStringList offered = offeredVideoCodecs(container);
            for (qint64 i = 0; i <= video; ++i) {
                const QString key = QStringLiteral("VideoCodec") + QString::number(i);
                if (!offered.contains(valueOf(key), Qt::CaseInsensitive))
                    return notOffered(key, container, offered);
            }
        }
        // Stays empty for audio-only formats and for presets without video, so the audio list is
        // then asked for without a video codec.
        const QString videoCodec = !onlyAudio && video >= 0 ? valueOf(QStringLiteral("VideoCodec0")) : QString();
        const QStringList offered = offeredAudioCodecs(container, videoCodec, onlyAudio);
        const QString where = videoCodec.isEmpty() ? container : container + QStringLiteral(" with ") + videoCodec;
        for (qint64 i = 0; i <= audio; ++i) {
            const QString key = QStringLiteral("AudioCodec") + QString::number(i);
            if (!offered.contains(valueOf(key), Qt::CaseInsensitive))
                return notOffered(key, where, offered);
        }
        return std::nullopt;
    }

    QString notOffered(const QString& key, const QString& where, const QStringList& offered) const
    {
        return QStringLiteral("its entry \"%1\" (%2) names no codec Kestrova offers for %3 (%4).")
            .arg(key, quoted(valueOf(key)), where,
                 offered.isEmpty() ? QStringLiteral("none") : offered.join(QStringLiteral(", ")));
    }

    // The entries that hold a row of a fixed list of the windows hold one
    // of its rows ("0", an empty value and "Original" standing for the
    // source's own).
    std::optional<QString> offeredRows(qint64 video, qint64 audio) const
    {
        // Built on the first call and kept for later ones; the conversion gives row() a list it
        // can search without regard to case.
        static const QStringList pixelFormats = [] {
            QStringList rows;
            for (const char* row : control_rows::pixelFormatRows())
                rows << QLatin1String(row);
            return rows;
        }();
        // Asked for by control alone, so the test is the same whichever container or codec the
        // preset names.
        static const QStringList sampleRates = everyOfferedRow(ctl::Convert_AudioSampleRate);
        static const QStringList channels = everyOfferedRow(ctl::Convert_AudioChannels);
        for (qint64 i = 0; i <= video; ++i) {
            if (auto f = row(QStringLiteral("PixelFormat") + QString::number(i), pixelFormats))
                return f;
        }
        for (qint64 i = 0; i <= audio; ++i) {
            if (auto f = row(QStringLiteral("SampleRate") + QString::number(i), sampleRates))
                return f;
            if (auto f = row(QStringLiteral("AudioChannels") + QString::number(i), channels))
                return f;
        }
        return std::nullopt;
    }

    std::optional<QString> row(const QString& key, const QStringList& rows) const
    {
        // An absent entry passes here; if the section requires the key, records() has already
        // refused the preset.
        if (!has(key))
            return std::nullopt;
        const QString value = valueOf(key);
        if (value.isEmpty() || value == QLatin1String("0")
            || value.compare(QLatin1String("Original"), Qt::CaseInsensitive) == 0
            || rows.contains(value, Qt::CaseInsensitive))
            return std::nullopt;
        return QStringLiteral("its entry \"%1\" (%2) is no row Kestrova offers there.").arg(key, quoted(value));
    }

    QStringView m_text;
    bool m_fromElsewhere;
    QHash<QString, StoredEntry> m_entries;
    // Set by the constructor at most once, and returned by fault() before any other finding.
    std::optional<QString> m_repeat;
};

} // namespace

std::optional<QString> presetWholeRefusal(QStringView text, const QString& presetName, bool fromElsewhere)
{
    // The checker lives only for this statement. The message is returned by value, so it does not
    // depend on the checker or the viewed text afterwards.
    if (const std::optional<QString> fault = PresetCheck(text, fromElsewhere).fault())
        return QStringLiteral("The preset \"%1\" was not loaded: %2").arg(presetName, *fault);
    return std::nullopt;
}

} // namespace kestrova
