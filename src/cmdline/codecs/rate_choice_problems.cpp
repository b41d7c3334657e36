#include "cmdline/codecs/choice_problems.h"

#include "cmdline/codecs/choice_mends.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/text_rules.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/audio_codec_limits.h"
#include "rules/rate_bound.h"
#include "rules/video_encoder.h"

#include <limits>
#include <optional>

namespace kestrova {

using namespace cmdtext;

namespace {

// The kbit/s a rate field's text asks for as the line writes it (nullopt
// where it writes none): a bitrate's leading number (typedRateKbps reads
// a rate limit's or buffer's unit letter too) ...
std::optional<double> kbpsOfNumber(const QString& text)
{
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<double>(number(text));
}

// ... or a mux rate, written as a whole number of two digits or more.
std::optional<double> kbpsOfInteger(const QString& text)
{
    qint64 value = 0;
    return text.size() >= 2 && plainInteger(text, &value) ? std::optional<double>(double(value)) : std::nullopt;
}

bool encodesVideo(const BatchItem& item)
{
    const auto video = item.video();
    return video && !isPassThru(video->codec) && !item.VideoStreams.trimmed().isEmpty();
}

// The record's sound is coded at a bitrate the line writes: a lossy codec
// that the audio table does not already hold to its own top or window (a
// row past them is written as the nearest it takes), in a container that
// takes one.
bool writesAudioBitrate(const BatchItem& item, const AudioObject& record)
{
    const QString& codec = record.codec;
    if (isPassThru(codec) || sameText(item.EncodeContainer, QStringLiteral("MXF"))
        || sameText(codec, QStringLiteral("FLAC")) || sameText(codec, QStringLiteral("ALAC"))
        || codec.contains(QLatin1String("PCM"), Qt::CaseInsensitive))
        return false;
    const auto advanced = item.advanced();
    const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
    if (!audioCodecTakesRow(codec, AudioList::Bitrate, record.bitrate, libopus))
        return false;
    // A bitrate of more digits than the table reads is held to the bound.
    const double kbps = number(record.bitrate);
    return kbps <= 0 || kbps > double(std::numeric_limits<int>::max())
        || audioCodecTakesBitrate(codec, int(kbps), writtenAudioChannels(record, item, libopus),
                                  writtenAudioRate(record, item, libopus), libopus);
}

// Every rate a window or a preset types for an output, as ffmpeg is given
// it: one bound for all (rate_bound.h).
struct RateField {
    ChoiceRecord record;
    const char* field;
    const char* caption;  // the field's label
    const char* settings; // the window it is in
    std::optional<double> (*kbps)(const QString& text);
    // The field is written for the item (and the audio record).
    bool (*written)(const BatchItem& item, const AudioObject* record);
    // The video encoder's own most holds too (a bitrate or a rate limit).
    bool encoderBound = false;
};

const RateField rateFields[] = {
    // The manual bitrate, also of two and three passes: the presets' rows
    // write their own estimate, and a target size its own bitrate.
    {ChoiceRecord::Video, "bitrateManual", "Bitrate", "video settings", kbpsOfNumber,
     [](const BatchItem& item, const AudioObject*) {
         return encodesVideo(item) && item.video()->bitratePreset == 0 && !setsTargetSize(item);
     },
     true},
    // The rate limit and buffer, of a bitrate or of constrained quality.
    {ChoiceRecord::Video, "Maxrate", "Maximum Rate", "video settings", typedRateKbps,
     [](const BatchItem& item, const AudioObject*) { return encodesVideo(item); }, true},
    {ChoiceRecord::Video, "bufsize", "Buffer Size", "video settings", typedRateKbps,
     [](const BatchItem& item, const AudioObject*) { return encodesVideo(item); }},
    {ChoiceRecord::Audio, "bitrate", "Bitrate", "audio settings", kbpsOfNumber,
     [](const BatchItem& item, const AudioObject* record) { return record && writesAudioBitrate(item, *record); }},
    {ChoiceRecord::Advanced, "EncodeOption_MpegTSMuxrate", "Muxrate", "advanced settings", kbpsOfInteger,
     [](const BatchItem& item, const AudioObject*) {
         return item.EncodeContainer.contains(QLatin1String("MPEG TS"), Qt::CaseInsensitive)
             || item.EncodeContainer.contains(QLatin1String("AVCHD"), Qt::CaseInsensitive);
     }},
};

void checkRate(const BatchItem& item, const RateField& row, const AudioObject* record, int index,
               std::vector<ChoiceProblem>& problems)
{
    if (!row.written(item, record))
        return;
    const ChoiceField field{row.record, row.field, index};
    const QString text = choiceFieldValue(item, field).value_or(QVariant()).toString();
    const std::optional<double> kbps = row.kbps(text);
    if (!kbps)
        return;
    QString reason;
    if (!ffmpegTakesRate(*kbps)) {
        reason = mostRateReason();
    } else if (row.encoderBound && item.advanced()) {
        const QString encoder = videoEncoderName(*item.video(), *item.advanced());
        const double most = mostVideoEncoderRateKbps(encoder);
        if (*kbps <= most)
            return;
        reason = QStringLiteral("%1 codes bit rates of at most %2 kb/s").arg(encoder, groupedKbps(most));
    } else {
        return;
    }
    const QString where = row.record == ChoiceRecord::Audio
        ? QStringLiteral("%1, audio stream %2").arg(QLatin1String(row.settings)).arg(index + 1)
        : QLatin1String(row.settings);
    problems.push_back({field, reason,
                        QStringLiteral("%1 \"%2\" (%3): %4. Choose a lower rate.")
                            .arg(QLatin1String(row.caption), text.trimmed(), where, reason)});
}

// The target size sets the video bitrate: the stream is coded at a
// bitrate the line writes.
bool targetSizeSetsBitrate(const BatchItem& item)
{
    const auto general = item.general();
    const auto advanced = item.advanced();
    if (!general || general->EncodeOption_TargetFileSize.isEmpty() || !encodesVideo(item) || !advanced
        || advanced->EncodeOption_CreateDash)
        return false;
    const VideoObject& video = *item.video();
    if (videoCodesAtQuality(video, videoEncoderName(video, *advanced)))
        return false;
    if (video.codec.contains(QLatin1String("PRORES"), Qt::CaseInsensitive)
        || video.codec.contains(QLatin1String("DVVIDEO"), Qt::CaseInsensitive))
        return false;
    return !item.EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive) || video.bitratePreset < 2;
}

// A target size fills the source's length: of a source whose length is
// not known (a stream, an elementary file) it gives no bitrate.
void checkTargetSize(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    if (!targetSizeSetsBitrate(item) || timeTextSeconds(item.PlayTime) > 0)
        return;
    const QString reason = QStringLiteral("the source's length is not known, so no bitrate fills a target size");
    problems.push_back({ChoiceField{ChoiceRecord::General, "EncodeOption_TargetFileSize"}, reason,
                        QStringLiteral("Target size \"%1\" (general settings): %2. Clear the target size to code "
                                       "at the video settings' bitrate.")
                            .arg(item.general()->EncodeOption_TargetFileSize.trimmed(), reason)});
}

// A typed Maximum Rate beside a typed bitrate, where the encoder opens with
// no such limit (a constant bitrate writes its own).
void checkRateLimit(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    if (!encodesVideo(item) || !item.advanced())
        return;
    const VideoObject& video = *item.video();
    const QString encoder = videoEncoderName(video, *item.advanced());
    // A target size's bitrate, written in place of the typed one, is the
    // encoder checks' (checkWorkedOutRateLimit).
    if (video.bitratePreset != 0 || video.CBRMode || videoCodesAtQuality(video, encoder) || setsTargetSize(item))
        return;
    const std::optional<double> limit = typedRateKbps(video.Maxrate);
    const std::optional<double> bitrate = kbpsOfNumber(video.bitrateManual);
    if (!limit || !bitrate || *bitrate <= 0 || !ffmpegTakesRate(*limit) || !ffmpegTakesRate(*bitrate)
        || encoderTakesRateLimit(encoder, *limit, *bitrate))
        return;
    const QString reason = rateLimitRefusal(encoder, *bitrate);
    problems.push_back({ChoiceField{ChoiceRecord::Video, "Maxrate", 0}, reason,
                        QStringLiteral("Maximum Rate \"%1\" (video settings): %2. Choose a higher rate, or Auto.")
                            .arg(video.Maxrate.trimmed(), reason)});
}

} // namespace

bool setsTargetSize(const BatchItem& item)
{
    const auto general = item.general();
    return general && !general->EncodeOption_TargetFileSize.trimmed().isEmpty();
}

std::optional<double> typedRateKbps(const QString& text)
{
    if (text.trimmed().isEmpty() || sameText(text.trimmed(), QStringLiteral("auto")))
        return std::nullopt;
    const QString token = rateToken(text);
    if (token.isEmpty())
        return std::nullopt;
    const QChar unit = token.back();
    const double value = number(token);
    return unit == u'G' ? value * 1e6 : unit == u'M' ? value * 1e3 : value;
}

void collectRateChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    checkTargetSize(item, problems);
    checkRateLimit(item, problems);
    for (const RateField& row : rateFields) {
        if (row.record != ChoiceRecord::Audio) {
            checkRate(item, row, nullptr, 0, problems);
            continue;
        }
        const auto& records = item.EncodeAudioStreamsObjects;
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i])
                checkRate(item, row, records[i].get(), int(i), problems);
    }
}

} // namespace kestrova
