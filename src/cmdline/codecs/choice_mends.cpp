/*
 * Tries values in an item's records by field name, asks encoderChoiceProblems what it makes of the
 * result, and turns the answer into row verdicts, refusals or temporary mends. Fields are reached
 * through withRecord, which picks the record, and visitFields, which finds the member by its name.
 * Records sit behind shared pointers, so copyRecordOf has to give a trial its own record before
 * setChoiceField writes to it. MendedChoices works on the caller's item itself and puts the saved
 * arrays back when it is destroyed, while the verdict functions work on a copy of the item.
 */
#include "cmdline/codecs/choice_mends.h"

#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "rules/control_effects.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kestrova {

// The index counts only for audio and subtitle fields; for other records it is ignored. A null
// name on either side matches nothing.
bool ChoiceField::is(ChoiceRecord r, const char* field, int audio) const
{
    return record == r && name && field && std::strcmp(name, field) == 0
        && ((record != ChoiceRecord::Audio && record != ChoiceRecord::Subtitle) || audioIndex == audio);
}

QString ChoiceProblem::note() const
{
    return mendText.isEmpty() ? refused : mendText + QLatin1String(": ") + refused;
}

namespace {

// One switch for the whole process, read when a MendedChoices is constructed.
bool mendsOn = true;

template <class Record>
std::optional<QVariant> fieldValue(const Record& record, const char* name)
{
    std::optional<QVariant> value;
    record.visitFields([&](const char* field, const auto& member) {
        using T = std::decay_t<decltype(member)>;
        // Members of other types, such as a plain int, are passed over, so their names read as
        // absent. The type test must be made at compile time, since fromValue would otherwise be
        // instantiated for every member type.
        if constexpr (std::is_same_v<
                          T,
                          qint64> || std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, QString>)
            if (!value && std::strcmp(field, name) == 0)
                value = QVariant::fromValue(member);
    });
    return value;
}

template <class Record>
bool setFieldValue(Record& record, const char* name, const QVariant& value)
{
    bool set = false;
    record.visitFields([&](const char* field, auto& member) {
        using T = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<
                          T,
                          qint64> || std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, QString>)
            if (!set && std::strcmp(field, name) == 0 && value.canConvert<T>()) {
                // canConvert judges the types, not the content: text that is no number still
                // converts to a qint64, as 0, and counts as set.
                member = value.value<T>();
                set = true;
            }
    });
    return set;
}

template <class T>
std::shared_ptr<T> recordOf(const RecordArray<T>& records, size_t index = 0)
{
    // An index past the end gives null, which withRecord treats as a record the item does not
    // have.
    return index < records.size() ? records[index] : nullptr;
}

// Calls f with the record of the field, or returns `otherwise`.
template <class R, class F>
R withRecord(const BatchItem& item, const ChoiceField& field, R otherwise, F&& f)
{
    switch (field.record) {
    case ChoiceRecord::Video:
        if (const auto r = item.video())
            return f(*r);
        break;
    case ChoiceRecord::Advanced:
        if (const auto r = item.advanced())
            return f(*r);
        break;
    case ChoiceRecord::General:
        if (const auto r = item.general())
            return f(*r);
        break;
    case ChoiceRecord::Audio:
        if (field.audioIndex >= 0)
            if (const auto r = recordOf(item.EncodeAudioStreamsObjects, size_t(field.audioIndex)))
                return f(*r);
        break;
    case ChoiceRecord::Subtitle:
        if (field.audioIndex >= 0)
            if (const auto r = recordOf(item.EncodeSubtitleObjects, size_t(field.audioIndex)))
                return f(*r);
        break;
    case ChoiceRecord::Item:
        return f(item);
    }
    return otherwise;
}

// Replaces the item's record of `field` by a copy of its own (once).
void copyRecordOf(BatchItem& item, ChoiceRecord record, int audioIndex, QSet<QString>& copied)
{
    // Record and index together make the key, so audio streams 0 and 1 are each copied once, and a
    // later mend of the same stream goes into the copy already made.
    const QString key = QString::number(int(record)) + QLatin1Char(':') + QString::number(audioIndex);
    if (copied.contains(key))
        return;
    copied.insert(key);
    const auto copyFirst = [](auto& records, size_t index) {
        using T = typename std::decay_t<decltype(records)>::value_type::element_type;
        // Only the slot in this array changes; the old record stays as it was for whoever else
        // holds it.
        if (index < records.size() && records[index])
            records[index] = std::make_shared<T>(*records[index]);
    };
    switch (record) {
    case ChoiceRecord::Video:
        copyFirst(item.EncodeVideoStreamsObjects, 0);
        break;
    case ChoiceRecord::Advanced:
        copyFirst(item.EncodeAdvancedObject, 0);
        break;
    case ChoiceRecord::General:
        copyFirst(item.EncodeGeneralObject, 0);
        break;
    case ChoiceRecord::Audio:
        // A negative index copies the first stream's record, though withRecord finds no record for
        // such an index.
        copyFirst(item.EncodeAudioStreamsObjects, size_t(std::max(audioIndex, 0)));
        break;
    case ChoiceRecord::Subtitle:
        copyFirst(item.EncodeSubtitleObjects, size_t(std::max(audioIndex, 0)));
        break;
    case ChoiceRecord::Item:
        break; // a trial is a copy of the item already; its fields are never mended
    }
}

QString problemKey(const ChoiceProblem& p)
{
    return p.field ? QString() : p.message;
}

} // namespace

std::optional<QVariant> choiceFieldValue(const BatchItem& item, const ChoiceField& field)
{
    return withRecord(item, field, std::optional<QVariant>(),
                      [&](const auto& record) { return fieldValue(record, field.name); });
}

// Writes into the record the item points to, which other copies of the item may share. A caller
// that only tries a value must run copyRecordOf first.
bool setChoiceField(BatchItem& item, const ChoiceField& field, const QVariant& value)
{
    const bool set = withRecord(item, field, false, [&](const auto& record) {
        // withRecord hands out const references so that reading and writing can share it; the cast
        // is allowed because the item here is not const.
        return setFieldValue(const_cast<std::decay_t<decltype(record)>&>(record), field.name, value);
    });
    // A size row brings its width and height, as its pick does.
    if (set && field.is(ChoiceRecord::Video, "resolution") && item.video()) {
        const FrameSizeEffect size = frameSizeOfRow(value.toString());
        item.video()->resolutionX = size.width;
        item.video()->resolutionY = size.height;
    }
    return set;
}

// The arrays are saved before anything is mended, and the destructor needs them even when mends
// are off. The item must outlive this object.
MendedChoices::MendedChoices(BatchItem& item)
    : m_item(item), m_video(item.EncodeVideoStreamsObjects), m_advanced(item.EncodeAdvancedObject),
      m_general(item.EncodeGeneralObject), m_audio(item.EncodeAudioStreamsObjects)
{
    if (!mendsOn)
        return;
    QSet<QString> copied;
    // A mend may bring or end another problem (a format mended for the
    // encoder can need another profile): a few rounds settle them.
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        // The list is made anew each round from the values as mended so far. By the checks of
        // collectStreamChoiceProblems, PCM_S24LE at 48000Hz in FLV first becomes PCM_S16LE; only
        // then does the PCM rate check apply, and the next round writes 44100Hz.
        for (ChoiceProblem& problem : encoderChoiceProblems(item)) {
            if (!problem.field || !problem.mend)
                continue;
            const ChoiceField& field = *problem.field;
            copyRecordOf(item, field.record, field.audioIndex, copied);
            // A field that already holds the mend is not a change. Without this test a problem
            // that stays reported would be listed again each round and keep the loop running to
            // its limit.
            if (choiceFieldValue(item, field) == problem.mend || !setChoiceField(item, field, *problem.mend))
                continue;
            // The move comes last because field refers into problem.
            m_mended.push_back(std::move(problem));
            changed = true;
        }
        if (!changed)
            break;
    }
}

MendedChoices::~MendedChoices()
{
    // Whole arrays are put back, so anything else assigned to them in the meantime is dropped too.
    m_item.EncodeVideoStreamsObjects = std::move(m_video);
    m_item.EncodeAdvancedObject = std::move(m_advanced);
    m_item.EncodeGeneralObject = std::move(m_general);
    m_item.EncodeAudioStreamsObjects = std::move(m_audio);
}

std::vector<RowVerdict> choiceRowVerdicts(const BatchItem& item, const ChoiceField& field,
                                          const QList<QVariant>& values, bool fieldOnly)
{
    std::vector<RowVerdict> verdicts(size_t(values.size()));
    // A null name would reach strcmp, so every row is left as taken instead.
    if (!field.name)
        return verdicts;
    QSet<QString> own;
    // Problems without a field are remembered by their message, so a row is not blamed for what
    // the item already has.
    for (const ChoiceProblem& p : encoderChoiceProblems(item))
        if (!p.field)
            own.insert(problemKey(p));
    BatchItem trial = item;
    QSet<QString> copied;
    // One private record serves all rows, each value overwriting the one before.
    copyRecordOf(trial, field.record, field.audioIndex, copied);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!setChoiceField(trial, field, values.at(i)))
            continue;
        for (const ChoiceProblem& p : encoderChoiceProblems(trial)) {
            // A problem of the field itself counts even if it has a mend or the item already shows
            // it, since it speaks of the value being tried.
            const bool ofField = p.field && *p.field == field;
            const bool brought = !fieldOnly && !p.field && !own.contains(problemKey(p));
            if (ofField || brought) {
                verdicts[size_t(i)] = {false, p.refused};
                break;
            }
        }
    }
    return verdicts;
}

namespace {

// The messages of the item's problems that refuse its start.
QSet<QString> startRefusals(const BatchItem& item)
{
    // Matching is by the full message, so a refusal whose text names a changed value counts as a
    // new one.
    QSet<QString> own;
    for (const ChoiceProblem& p : encoderChoiceProblems(item))
        if (!p.mend)
            own.insert(p.message);
    return own;
}

// Of a changed item's problems, the first of one of `fields`, else the
// first that refuses the start and is not among `own`: why the change is
// not taken.
std::optional<QString> refusalAmong(const std::vector<ChoiceProblem>& problems, const QSet<QString>& own,
                                    const std::vector<ChoiceField>& fields)
{
    // The fields' own problems are searched first, whatever their place in the list, so the reason
    // speaks of the row being set rather than of a side effect.
    for (const ChoiceProblem& p : problems)
        if (p.field && std::find(fields.begin(), fields.end(), *p.field) != fields.end())
            return p.refused;
    for (const ChoiceProblem& p : problems)
        if (!p.mend && !own.contains(p.message))
            return p.refused;
    return std::nullopt;
}

} // namespace

std::vector<RowVerdict> choiceRowStartVerdicts(const BatchItem& item, const ChoiceField& field,
                                               const QList<QVariant>& values)
{
    std::vector<RowVerdict> verdicts(size_t(values.size()));
    if (!field.name)
        return verdicts;
    // Taken from the untouched item before any row is tried, as the baseline for every row.
    const QSet<QString> own = startRefusals(item);
    BatchItem trial = item;
    QSet<QString> copied;
    copyRecordOf(trial, field.record, field.audioIndex, copied);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!setChoiceField(trial, field, values.at(i)))
            continue;
        if (const std::optional<QString> refused = refusalAmong(encoderChoiceProblems(trial), own, {field}))
            verdicts[size_t(i)] = {false, *refused};
    }
    return verdicts;
}

// The changed item needs its own copies of the records it alters: if they were shared, both lists
// would show the same problems and a new refusal would pass as an old one.
std::optional<QString> refusalBroughtBy(const BatchItem& item, const BatchItem& changed,
                                        const std::vector<ChoiceField>& fields)
{
    return refusalAmong(encoderChoiceProblems(changed), startRefusals(item), fields);
}

void setChoiceMendsForTesting(bool on)
{
    // A MendedChoices that already exists keeps its mends and still restores the item.
    mendsOn = on;
}

bool choiceMendsOn()
{
    return mendsOn;
}

} // namespace kestrova
