#pragma once

// What the windows and the builder do with the encoder checks
// (encoder_checks.h): a row is offered enabled only where the item's
// encoders and container take it, and a stored value they do not take is
// written as its mend.

#include "cmdline/codecs/encoder_checks.h"

#include <QList>

#include <vector>

namespace kestrova {

// A choice's field of an item, read and written by its name; nothing, and
// false, for a field the item has no record for.
std::optional<QVariant> choiceFieldValue(const BatchItem& item, const ChoiceField& field);
bool setChoiceField(BatchItem& item, const ChoiceField& field, const QVariant& value);

// While it lives, the item's video, advanced, general and audio records
// are copies with every problem that has a mend mended, as the builder
// writes them; the item's own records come back when it ends (also by an
// exception). Nothing is stored: the windows keep showing the stored
// values, with the mend as their note.
class MendedChoices {
public:
    explicit MendedChoices(BatchItem& item);
    ~MendedChoices();
    MendedChoices(const MendedChoices&) = delete;
    MendedChoices& operator=(const MendedChoices&) = delete;

    // The problems mended, in the order they were.
    const std::vector<ChoiceProblem>& mended() const { return m_mended; }

private:
    BatchItem& m_item;
    RecordArray<VideoObject> m_video;
    RecordArray<AdvancedObject> m_advanced;
    RecordArray<GeneralObject> m_general;
    RecordArray<AudioObject> m_audio;
    std::vector<ChoiceProblem> m_mended;
};

// Whether a row is taken, and why not.
struct RowVerdict {
    bool taken = true;
    QString reason;
};

// For each of `values` (what the row would store in `field`), whether the
// item takes it with its other choices as they stand: a row is not taken
// when it brings a problem of the field, or a problem of no field that the
// item's own values do not have (with `fieldOnly`, only a problem of the
// field: a codec row is not the one to refuse for a setting of the codec).
std::vector<RowVerdict> choiceRowVerdicts(const BatchItem& item, const ChoiceField& field,
                                          const QList<QVariant>& values, bool fieldOnly = false);

// As choiceRowVerdicts, where a row is also not taken when it leaves the
// item refused at Start for another of its settings as they stand: a
// problem without a mend, of any field, that the item does not have now
// (Opus for a 6.1 source in MPEG TS, whose "Original" channels the
// container then refuses). For the lists that set the row alone, with no
// window to change the other settings beside it.
std::vector<RowVerdict> choiceRowStartVerdicts(const BatchItem& item, const ChoiceField& field,
                                               const QList<QVariant>& values);

// Why Start would not take `changed`, a copy of `item` with some of its
// choices changed (several at once, as an answer that sets a row in two
// records), where it takes the item as it stands: a problem of one of
// `fields` (mended or not: the value stored there is not the one the line
// writes), or a problem without a mend, of any field, that the item does
// not have now. Nothing where the change is taken.
std::optional<QString> refusalBroughtBy(const BatchItem& item, const BatchItem& changed,
                                        const std::vector<ChoiceField>& fields);

// The tests: with false, the builder writes the stored values as they are,
// neither mended nor checked, so that a test can show what a row not taken
// would do.
void setChoiceMendsForTesting(bool on);
bool choiceMendsOn();

} // namespace kestrova
