#pragma once

// What a change of one settings control does, written once: the fields of
// the item's records it stores and what it sets on other controls. Both the
// settings windows' handlers (which set those controls on their widgets)
// and the values host of the rules (rules/rule_values.h, which sets them on
// its control states) run these, so a window and the rules cannot come to
// store a choice two ways.
//
// The changes store nothing while LoadingSettings is raised (a loader fills
// the controls from the records) or when the record they store into is
// null; what they give for the other controls holds either way.

#include "records/records_fwd.h"
#include "rules/audio_codec_limits.h"
#include "rules/rules_host.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova {

// The codec rules a size or frame rate change runs first, also while
// loading, for the codec the video record holds: DNxHD's bitrates follow
// the size and the rate, DV's frame rates the size.
struct CodecRulesToRun {
    bool dnxhdBitrates = false;
    bool dvFrameRates = false;
};
CodecRulesToRun codecRulesAfterSize(const VideoObject* video);
CodecRulesToRun codecRulesAfterFrameRate(const VideoObject* video);

// A size row of the video window shown in its width and height fields:
// "1280x720 (HD720)" gives 1280 and 720, "Custom" 100 and 100 to edit,
// "Original" and "Ignore" empty fields closed to typing.
struct FrameSizeEffect {
    QString width;
    QString height;
    bool editable = true;
    // The aspect ratio row every size row brings back ("Original").
    qint64 aspectRow = 1;
};
FrameSizeEffect frameSizeOfRow(const QString& row);

// The size row `row` was picked: the video record stores the row, its
// width and height and the aspect row.
FrameSizeEffect changeVideoResolution(VideoObject* video, const QString& row);

// The frame rate `rate` (a row or a typed rate) was picked for `item`: the
// video record stores it, and a VOB output's DVD target type follows the
// rate's standard (row 1 for PAL, row 2 for NTSC), and so does a size of
// the other standard (the size row of the standard's, "720x480 (NTSC)"
// for 720x576). Neither while loading: a load changes no other control.
struct FrameRateEffect {
    std::optional<qint64> targetTypeRow;
    QString sizeRow{};
};
FrameRateEffect changeVideoFrameRate(const BatchItem& item, VideoObject* video, const QString& rate);

// One of the two quality sliders (the constant rate factor or the quality
// value; -1 is "Off") went to `value`, the other standing at `otherValue`
// and the bitrate preset at `presetRow`. A quality turned on turns the
// other off and closes the bitrate preset and the typed bitrate; both off
// open them again (the typed one for the manual preset row 0 only). The
// buffer size and the maximum rate are open either way. The slider's field
// stores the value after the other slider went off (its own store first).
struct QualityEffect {
    bool otherOff = false;
    std::optional<bool> presetOpen;
    std::optional<bool> bitrateOpen;
    bool rateLimitsOpen = false;
    qint64 VideoObject::*field = nullptr;
    qint64 value = -1;

    void store(VideoObject* video) const;
};
QualityEffect videoQualityChange(qint64 VideoObject::*field, qint64 value, qint64 otherValue, qint64 presetRow);

// The bitrate preset row `row` was picked: the video record stores it; the
// typed bitrate is open for the manual row 0 only, the buffer size and the
// maximum rate always.
struct BitratePresetEffect {
    bool bitrateOpen = false;
    bool rateLimitsOpen = true;
};
BitratePresetEffect changeBitratePreset(VideoObject* video, qint64 row);

// What the video window shows that the typed bitrate follows: the codec,
// the frame rate row with its text, the bitrate preset row and the typed
// bitrate. The size is the one the video record writes (its size choice
// read once, rules/picture_size.h), which the window's size controls have
// stored.
struct ShownVideoRate {
    QString codec{};
    qint64 rateRow = -1;
    QString rate{};
    qint64 presetRow = 0;
    QString bitrate{};
};

// After a change of the size, the frame rate or the bitrate preset: the
// typed bitrate the preset gives for the item (from the size the record
// writes and the rate picked, the source's rate for the row "Original"),
// or the one typed
// for the manual row, which the video record stores whatever the loading
// flag (the window opens with it). Null, storing nothing, for the codecs
// that take their bitrates from lists of their own.
std::optional<QString> followBitratePreset(const BatchItem& item, VideoObject* video, const ShownVideoRate& shown);

// The audio codec `codec` was picked with the channels list at
// `channelsRow`: MP2 brings the bitrate row 3, DTS the channels row 2
// unless one of rows 1 to 3 is picked.
struct AudioCodecEffect {
    std::optional<qint64> bitrateRow;
    std::optional<qint64> channelsRow;
};
AudioCodecEffect audioCodecFollowUps(const QString& codec, qint64 channelsRow);

// The rows picked in the audio window's sample rate, bitrate and channels
// lists ("Original" or empty for the source's own).
struct AudioPicks {
    QString sampleRate;
    QString bitrate;
    QString channels;
};

// Whether `codec` takes the row `row` of the audio list `list` for `item`
// (its source's rate and channels stand for "Original"; its advanced
// record tells whether Opus goes to libopus): a bitrate must also fit the
// channels and the sample rate picked in `picked`. The audio window shows
// only these rows; a picked row the codec does not take gives way to the
// list's first, "Original".
bool audioRowTaken(const BatchItem* item, const QString& codec, AudioList list, const QString& row,
                   const AudioPicks& picked);

// The audio codec row `row` (its text `codec`) was picked for the audio
// record `audio` of `item`: the record stores the codec, unless it is
// stream copy (row 0) while the item has audio filters, which need an
// encoded stream. Answers whether the choice was refused (the caller tells
// the user); never while loading or without the record.
bool changeAudioCodec(const BatchItem& item, AudioObject* audio, qint64 row, const QString& codec);

// The records a change stores into (null where the item has none).
struct ControlRecords {
    BatchItem* item = nullptr;
    VideoObject* video = nullptr;
    AudioObject* audio = nullptr;
    GeneralObject* general = nullptr;
    AdvancedObject* advanced = nullptr;
};

// What a control shows that its change stores: a list's picked row and
// that row's text, a field's or a combo box's text, a slider's value, a
// box's check.
struct ControlValue {
    qint64 row = -1;
    QString rowText{};
    QString text{};
    qint64 value = 0;
    bool checked = false;
};

// The controls whose change stores their value into one field and sets no
// other control: the typed bitrate, the pixel format, the constant bitrate
// box, the FOURCC, the target type, the H.264 bitstream filter, the audio
// sample rate, bitrate, channels and sync, and the advanced options the
// rules set. Answers whether `control` is one of them.
bool storeControlValue(const ControlRecords& records, const RuleControl& control, const ControlValue& value);

// The audio codecs of `item` that the audio window's codec list `offered`
// does not hold (letter case aside) become the list's second entry, the
// first encoding codec after stream copy. A list of fewer than two entries
// leaves them. Stored whatever the loading flag: the settings summary runs
// it before it lists the codecs. Answers whether a codec changed.
bool fitAudioCodecsToOffered(BatchItem& item, const QStringList& offered);

} // namespace kestrova
