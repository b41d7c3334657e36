#pragma once

#include "records/records_fwd.h"

#include <QVariant>

#include <optional>
#include <vector>

namespace kestrova {

// The record a choice is stored in (Item: a field of the item itself, its
// output's extension).
enum class ChoiceRecord : std::uint8_t { Video, Advanced, General, Audio, Subtitle, Item };

// The field a choice is stored in: the record and the field's name
// ("PixelFormat", "EncodeOption_CoderType"), with the audio or subtitle
// record's index (`audioIndex`).
struct ChoiceField {
    ChoiceRecord record = ChoiceRecord::Advanced;
    const char* name = nullptr;
    int audioIndex = 0;

    bool is(ChoiceRecord r, const char* field, int audio = 0) const;
    friend bool operator==(const ChoiceField& a, const ChoiceField& b) { return a.is(b.record, b.name, b.audioIndex); }
};

// A choice of an item that its encoder or container does not take on this
// ffmpeg. A problem with a mend is one the builder repairs: it writes the
// mended value in place of the stored one, and the window shows which. One
// without a mend refuses the start with its message. A problem without a
// field (a check that names only the setting) is tied to a row by trying
// the rows: the rows that bring it are the ones not taken.
struct ChoiceProblem {
    std::optional<ChoiceField> field;
    QString refused; // why the value is not taken: "ProRes does not take YUV420p"
    QString message; // the refusal at Start
    std::optional<QVariant> mend = {};
    QString mendText = {}; // the mended value as its row shows it: "yuv422p10le"

    // The note of a row whose stored value is mended:
    // "yuv422p10le: ProRes does not take YUV420p".
    QString note() const;
};

// Every choice of the item (its video encoder's, its audio encoders', its
// container's) that this ffmpeg's encoders or the container do not take.
std::vector<ChoiceProblem> encoderChoiceProblems(const BatchItem& item);

// Refuses (CommandLineBuildError naming the setting) an item with a choice
// that nothing mends: a stream copy the container cannot hold, a bitrate
// two-pass MJPEG does not reach, a check without a mend.
void checkEncoderChoices(const BatchItem& item);

} // namespace kestrova
