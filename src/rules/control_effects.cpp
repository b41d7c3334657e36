/*
 * Turns a change of one settings control into two things: a store into the item's records and a
 * small effect value telling the caller what to set on other controls. No control is touched here;
 * the functions work from the records and the shown values passed in, and return their answer.
 * Most stores pass through one test of the shared LoadingSettings flag and the record pointer,
 * while the typed bitrate and the fitting of audio codecs to a list are written even during a
 * load. Controls that store one field and affect nothing else share a table searched by
 * storeControlValue.
 */
#include "rules/control_effects.h"

#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/bitrate_estimate.h"
#include "rules/picture_size.h"
#include "rules/rule_controls.h"

namespace kestrova {

namespace {

// Whether a change stores into `record`.
template <class Record>
bool stores(const Record* record)
{
    // The flag is read at the moment of the store, so an effect worked out earlier still follows
    // the flag's state when it is written.
    return record && !LoadingSettings;
}

} // namespace

CodecRulesToRun codecRulesAfterSize(const VideoObject* video)
{
    // A size change needs whatever a frame rate change needs, so it starts from that answer and
    // adds only the DV rule. A codec rule added for the frame rate therefore runs after a size
    // change too.
    CodecRulesToRun run = codecRulesAfterFrameRate(video);
    run.dvFrameRates = video && video->codec.contains(QLatin1String("DVVIDEO"), Qt::CaseInsensitive);
    return run;
}

CodecRulesToRun codecRulesAfterFrameRate(const VideoObject* video)
{
    // Both flags start false, so a null video record asks for no codec rules.
    CodecRulesToRun run;
    run.dnxhdBitrates = video && video->codec.contains(QLatin1String("DNxHD"), Qt::CaseInsensitive);
    return run;
}

FrameSizeEffect frameSizeOfRow(const QString& row)
{
    FrameSizeEffect size;
    if (sameText(row, QStringLiteral("Original")) || sameText(row, QStringLiteral("Ignore"))) {
        // Width and height stay empty here, and changeVideoResolution stores them that way,
        // clearing the numbers of a size picked earlier.
        size.editable = false;
    } else if (sameText(row, QStringLiteral("Custom"))) {
        size.width = size.height = QStringLiteral("100");
    } else {
        // "1280x720 (HD720)": the width before the "x", the height after it
        // up to its label. A row without an "x" is all height.
        const qsizetype x = row.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
        // For "1280x720 (HD720)" the "x" is at 4, which leaves "720 (HD720)" here. A row such as
        // "720" has no "x" and is taken whole, with an empty width.
        const QString height = x < 0 ? row : row.mid(x + 1);
        size.width = x < 0 ? QString() : row.left(x).trimmed();
        // Without a "(" indexOf gives -1, and left(-1) returns the whole string, so an unlabelled
        // height survives. With the label, "720 (HD720)" is cut to "720 " and trimmed to "720".
        size.height = height.left(height.indexOf(QLatin1Char('('))).trimmed();
    }
    return size;
}

FrameSizeEffect changeVideoResolution(VideoObject* video, const QString& row)
{
    FrameSizeEffect size = frameSizeOfRow(row);
    // The row and the values derived from it are stored together, so the record's width and height
    // cannot belong to a different row than the one it names.
    if (stores(video)) {
        video->resolutionX = size.width;
        video->resolutionY = size.height;
        video->aspectratio = size.aspectRow;
        video->resolution = row;
    }
    return size;
}

FrameRateEffect changeVideoFrameRate(const BatchItem& item, VideoObject* video, const QString& rate)
{
    FrameRateEffect effect;
    // Returning before the standards are looked at leaves both members empty, so a load gives the
    // caller no target type or size to set.
    if (LoadingSettings)
        return effect;
    if (item.EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive)) {
        // The standard is recognised by its name in the rate's text. A plain "25" matches neither
        // test and leaves the target type alone; a text holding both names would end at row 2, as
        // the NTSC test runs last.
        if (rate.contains(QLatin1String("PAL"), Qt::CaseInsensitive))
            effect.targetTypeRow = 1;
        if (rate.contains(QLatin1String("NTSC"), Qt::CaseInsensitive))
            effect.targetTypeRow = 2;
        // The target type needs only the item, but the size row also needs a video record and a
        // known written size. Where either is absent sizeRow stays empty while the target type is
        // still given.
        if (effect.targetTypeRow && video) {
            if (const std::optional<PictureSize> size = writtenPictureSize(*video, item))
                effect.sizeRow = standardSizeRow(*size, *effect.targetTypeRow == 2);
        }
    }
    if (stores(video))
        video->fps = rate;
    return effect;
}

// Only computes the effect; nothing is stored until the caller runs store(), which lets it switch
// the other slider off in between.
QualityEffect videoQualityChange(qint64 VideoObject::*field, qint64 value, qint64 otherValue, qint64 presetRow)
{
    QualityEffect effect;
    effect.field = field;
    effect.value = value;
    // With value 23 the other slider goes off and preset and typed bitrate close, whatever
    // otherValue was. With value -1 and otherValue 20 neither branch runs: the other quality still
    // rules, so the optionals stay empty and ask for no change.
    if (value != -1) {
        effect.otherOff = true;
        effect.presetOpen = false;
        effect.bitrateOpen = false;
        effect.rateLimitsOpen = true;
    } else if (otherValue == -1) {
        effect.presetOpen = true;
        effect.bitrateOpen = presetRow == 0;
        effect.rateLimitsOpen = true;
    }
    return effect;
}

void QualityEffect::store(VideoObject* video) const
{
    // A default-built effect has a null member pointer, and writing through it would be undefined,
    // hence the test of field. A value of -1 is stored like any other, which is how "Off" reaches
    // the record.
    if (stores(video) && field)
        (*video).*field = value;
}

BitratePresetEffect changeBitratePreset(VideoObject* video, qint64 row)
{
    BitratePresetEffect effect;
    effect.bitrateOpen = row == 0;
    if (stores(video))
        video->bitratePreset = row;
    return effect;
}

std::optional<QString> followBitratePreset(const BatchItem& item, VideoObject* video, const ShownVideoRate& shown)
{
    // Leaving here keeps the record's bitrateManual as it was, so a bitrate picked from such a
    // codec's own list is not overwritten.
    if (!video || takesOwnBitrateList(shown.codec))
        return std::nullopt;
    const QString size = estimatedPictureText(*video, item);
    // Row 0 and -1, no row picked, both fall back to the source's rate.
    const QString rate = shown.rateRow < 1 ? item.VideoFPS : shown.rate;
    // The codec the window shows, which a codec change stores only after
    // its rules have run.
    const QString codec = shown.codec.isEmpty() ? video->codec : shown.codec;
    // Where the preset yields no text, the bitrate already shown is kept.
    const QString text = presetBitrateText(shown.presetRow, size, rate, item, codec).value_or(shown.bitrate);
    // Written without the loading test on purpose of the rule above: only a null record or an own
    // bitrate list stops it.
    video->bitrateManual = text;
    return text;
}

bool audioRowTaken(const BatchItem* item, const QString& codec, AudioList list, const QString& row,
                   const AudioPicks& picked)
{
    // Without an item or its advanced record, Opus is judged as not going to libopus.
    const bool libopus = item && item->advanced() && item->advanced()->EncodeOption_AudioOpusEncoder == 1;
    if (!audioCodecTakesRow(codec, list, row, libopus))
        return false;
    // Sample rate and channels rows are settled by the codec alone; only bitrates go on to the
    // combined check.
    if (list != AudioList::Bitrate)
        return true;
    // Some codecs' bitrates depend on the channels and rate written: the
    // channels picked, else what reaches the row (a channel mapping's, the
    // source's) as the codec codes them; the source's rate for "Original".
    QString channels = picked.channels;
    // A temporary record carries just the codec and the picked channels, so the real stream is not
    // changed by asking. A count of 2 becomes "2 channels", the wording of the list's rows; a
    // count of 0 or less leaves the picked text in place.
    if (item) {
        AudioObject written;
        written.codec = codec;
        written.channels = picked.channels;
        if (const int count = writtenAudioChannels(written, *item, libopus); count > 0)
            channels = QString::number(count) + QStringLiteral(" channels");
    }
    return audioCodecTakesBitrateRow(codec, row, channels, picked.sampleRate, item ? item->AudioChannels : QString(),
                                     item ? item->AudioSampleRate : QString(), libopus);
}

AudioCodecEffect audioCodecFollowUps(const QString& codec, qint64 channelsRow)
{
    AudioCodecEffect effect;
    if (sameText(codec, QStringLiteral("mp2")))
        effect.bitrateRow = 3;
    // Rows 1 to 3 are kept. Row 0, row 4 and above, and -1 for no selection all move to row 2.
    if (sameText(codec, QStringLiteral("DTS")) && (channelsRow > 3 || channelsRow < 1))
        effect.channelsRow = 2;
    return effect;
}

bool changeAudioCodec(const BatchItem& item, AudioObject* audio, qint64 row, const QString& codec)
{
    // False here means only that nothing was refused; the codec has not been stored.
    if (!stores(audio))
        return false;
    // The filters are searched before the store, so a refused stream copy leaves the record with
    // its former codec. Null filters are skipped.
    if (row == 0) {
        for (const auto& filter : item.EncodeFilterObjects) {
            if (filter && sameText(filter->filterKind, QStringLiteral("Audio")))
                return true;
        }
    }
    audio->codec = codec;
    return false;
}

namespace {

using Store = void (*)(const ControlRecords&, const ControlValue&);
struct PlainControl {
    RuleControl control;
    // Each entry checks its own record for null, but not the loading flag, which storeControlValue
    // tests once for all of them. Entries may convert: a Qcompress slider at 60 is stored as 0.6.
    Store store;
};

// clang-format off
const PlainControl kPlainControls[] = {
    {ctl::VideoBitrateManual, [](const ControlRecords& r, const ControlValue& v) { if (r.video) r.video->bitrateManual = v.text; }},
    {ctl::Convert_VideoPixFormat, [](const ControlRecords& r, const ControlValue& v) { if (r.video) r.video->PixelFormat = v.rowText; }},
    {ctl::Convert_VideoForceCBR, [](const ControlRecords& r, const ControlValue& v) { if (r.video) r.video->CBRMode = v.checked; }},
    {ctl::VideoFOURCC, [](const ControlRecords& r, const ControlValue& v) { if (r.general) r.general->EncodeOption_FOURCC = v.text; }},
    // "Disable" is stored as that word.
    {ctl::VideoTargetsType, [](const ControlRecords& r, const ControlValue& v) { if (r.general) r.general->EncodeOption_TargetType = v.rowText; }},
    {ctl::Convert_H264Bitstream, [](const ControlRecords& r, const ControlValue& v) { if (r.general) r.general->EncodeOption_H264Bitstream = v.checked; }},
    {ctl::Convert_AudioSampleRate, [](const ControlRecords& r, const ControlValue& v) { if (r.audio) r.audio->sampelrate = v.text; }},
    {ctl::Convert_AudioBitrate, [](const ControlRecords& r, const ControlValue& v) { if (r.audio) r.audio->bitrate = v.text; }},
    {ctl::Convert_AudioChannels, [](const ControlRecords& r, const ControlValue& v) { if (r.audio) r.audio->channels = v.text; }},
    {ctl::Convert_AudioSync, [](const ControlRecords& r, const ControlValue& v) { if (r.item) r.item->EncodeAudioSyncType = v.row; }},
    {ctl::Convert_AdvancedTrellis, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_Trellis = v.row; }},
    {ctl::VideoGOPSize, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_GOPSize = v.text; }},
    {ctl::Convert_AdvancedGOPAutoSet, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_GOPAutoSet = v.checked; }},
    {ctl::Convert_AdvancedGOPAutoMultiplier, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_AutoGOPMultiplier = v.row; }},
    {ctl::VideoRCLookAhead, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_RCLookAhead = v.text; }},
    {ctl::VideoMotionEstimation, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_MotionEstimation = v.row; }},
    {ctl::VideoBFrames, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_BFrames = v.row; }},
    {ctl::VideoMBD, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_MBD = v.row; }},
    {ctl::Convert_AdvancedLoop, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_Loop = v.checked; }},
    {ctl::Convert_AdvancedCopyTimestamp, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_CopyTimestamp = v.checked; }},
    {ctl::Convert_AdvancedILDCT, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_ILDCT = v.checked; }},
    {ctl::VideoKeyintMin, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_KeyintMin = v.value; }},
    {ctl::Convert_AdvancedQcompress, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_Qcompress = double(v.value) / 100.0; }},
    {ctl::Convert_AdvancedQDiff, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_QDiff = double(v.value); }},
    {ctl::Convert_GIFLoops, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_GIFLoops = v.rowText; }},
    {ctl::VideoDirectPrediction, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_DirectPrediction = v.row; }},
    {ctl::Videox264ForceConstantFPS, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_264ForceConstantFPS = v.checked; }},
    {ctl::VideoX265EMRange, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_265EMRange = v.value; }},
    {ctl::VideoX265ME, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_265ME = v.row; }},
    {ctl::VideoX265SUBME, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_265SUBME = v.row; }},
    {ctl::Videox265Preset, [](const ControlRecords& r, const ControlValue& v) { if (r.advanced) r.advanced->EncodeOption_265Preset = v.row; }},
};
// clang-format on

} // namespace

bool storeControlValue(const ControlRecords& records, const RuleControl& control, const ControlValue& value)
{
    for (const PlainControl& plain : kPlainControls) {
        // Both window and name must match, and names are compared by their characters, since equal
        // names need not share one pointer.
        if (plain.control.window != control.window || qstrcmp(plain.control.name, control.name) != 0)
            continue;
        if (!LoadingSettings)
            plain.store(records, value);
        // True tells that the control is in the table, even if loading or a null record kept the
        // value from being stored.
        return true;
    }
    return false;
}

bool fitAudioCodecsToOffered(BatchItem& item, const QStringList& offered)
{
    // Entry 1 is read below, so a shorter list has no replacement to give.
    if (offered.size() < 2)
        return false;
    bool changed = false;
    for (const auto& audio : item.EncodeAudioStreamsObjects) {
        // With "copy", "aac" and "mp3" offered, "flac" becomes "aac", while "MP3" counts as
        // offered and keeps its spelling.
        if (!audio || offered.contains(audio->codec, Qt::CaseInsensitive))
            continue;
        audio->codec = offered.at(1);
        changed = true;
    }
    return changed;
}

} // namespace kestrova
