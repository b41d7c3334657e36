#include "cmdline/codecs/choice_problems.h"

#include "cmdline/codecs/encoder_codecs.h"

#include "batch/text_compare.h"
#include "cmdline/codecs/encoded_picture.h"
#include "cmdline/codecs/encoder_codecs.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/source_sound.h"
#include "cmdline/common/text_rules.h"
#include "ffmpeg/encoder_facts.h"
#include "media/probe_parsers.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/audio_codec_limits.h"
#include "rules/container_muxers.h"
#include "rules/offered_choices.h"
#include "rules/picture_size.h"
#include "rules/rule_lists.h"
#include "rules/stream_table.h"
#include "rules/video_encoder.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kestrova {

namespace {

// ---------------------------------------------------------------- pixel shapes

enum class PixelKind : std::uint8_t { Yuv, Rgb, Gray, Palette, Other };

struct PixelShape {
    PixelKind kind = PixelKind::Yuv;
    int chroma = 2; // 0 4:1:0, 1 4:1:1, 2 4:2:0, 3 4:2:2 or 4:4:0, 4 4:4:4 (and every RGB and grey format)
    int depth = 8;
    bool alpha = false;
    bool fullRange = false; // the "j" formats
};

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&text](const char* p) { return text.startsWith(QLatin1String(p)); });
}

PixelShape shapeOfFormat(const QString& name)
{
    const QString f = name.toLower();
    PixelShape s;
    if (startsWithAny(f, {"pal8", "rgb8", "bgr8", "rgb4", "bgr4"})) {
        s.kind = PixelKind::Palette;
        s.chroma = 4;
        s.depth = f.contains(QLatin1Char('4')) ? 4 : 8;
        return s;
    }
    if (startsWithAny(f, {"gray", "ya", "mono"})) {
        s.kind = PixelKind::Gray;
        s.chroma = 4;
        s.alpha = pixelFormatHasAlpha(f);
        s.depth = f.startsWith(QLatin1String("mono")) ? 1 : 8;
    } else if (startsWithAny(f, {"rgb", "bgr", "argb", "abgr", "gbr", "0rgb", "0bgr", "x2rgb", "x2bgr"})) {
        s.kind = PixelKind::Rgb;
        s.chroma = 4;
        s.alpha = pixelFormatHasAlpha(f);
        if (f.contains(QLatin1String("48")) || f.contains(QLatin1String("64")))
            s.depth = 16;
        else if (f.contains(QLatin1String("565")) || f.contains(QLatin1String("555")))
            s.depth = 5;
        else if (f.contains(QLatin1String("444")))
            s.depth = 4;
    } else if (f.startsWith(QLatin1String("xyz"))) {
        s.kind = PixelKind::Other;
        s.chroma = 4;
        s.depth = 12;
        return s;
    } else {
        s.kind = PixelKind::Yuv;
        s.alpha = pixelFormatHasAlpha(f);
        s.fullRange = f.startsWith(QLatin1String("yuvj"));
        if (f.contains(QLatin1String("410")))
            s.chroma = 0;
        else if (f.contains(QLatin1String("411")) || f.startsWith(QLatin1String("y41")))
            s.chroma = 1;
        else if (f.contains(QLatin1String("420")) || startsWithAny(f, {"nv12", "nv21"}))
            s.chroma = 2;
        else if (f.contains(QLatin1String("422")) || f.contains(QLatin1String("440"))
                 || startsWithAny(f, {"nv16", "nv20", "uyvy", "yuyv", "yvyu", "y210"}))
            s.chroma = 3;
        else
            s.chroma = 4;
        if (f.startsWith(QLatin1String("nv20")))
            s.depth = 10;
    }
    // "yuv420p10le", "gray12le", "gbrp16le": the depth after the layout.
    for (const int depth : {9, 10, 12, 14, 16})
        if (f.contains(QLatin1Char('p') + QString::number(depth))
            || f.contains(QLatin1String("gray") + QString::number(depth))
            || f.contains(QLatin1String("ya") + QString::number(depth)))
            s.depth = std::max(s.depth, depth);
    return s;
}

int distance(const PixelShape& from, const PixelShape& to)
{
    int d = 0;
    if (from.kind != to.kind) {
        const bool close = (from.kind == PixelKind::Gray && to.kind == PixelKind::Yuv)
            || (from.kind == PixelKind::Palette && to.kind == PixelKind::Rgb)
            || (from.kind == PixelKind::Rgb && to.kind == PixelKind::Palette);
        d += close ? 300 : 1000;
    }
    d += to.chroma < from.chroma ? 40 * (from.chroma - to.chroma) : 10 * (to.chroma - from.chroma);
    d += to.depth < from.depth ? 8 * (from.depth - to.depth) : to.depth - from.depth;
    if (from.alpha != to.alpha)
        d += from.alpha ? 60 : 20;
    if (from.fullRange != to.fullRange)
        d += 3;
    return d;
}

// ---------------------------------------------------------------- label mends

using Mend = std::optional<QVariant> (*)(const BatchItem& item, const VideoObject& video, const AdvancedObject& a);

std::optional<QVariant> firstRow(const BatchItem&, const VideoObject&, const AdvancedObject&)
{
    return QVariant::fromValue(qint64(0));
}

std::optional<QVariant> switchedOff(const BatchItem&, const VideoObject&, const AdvancedObject&)
{
    return QVariant::fromValue(bool(false));
}

// x264's profile for the chosen format: High 4:4:4, 4:2:2 or High 10.
std::optional<QVariant> x264Profile(const BatchItem&, const VideoObject& video, const AdvancedObject&)
{
    const PixelShape s = shapeOfFormat(video.PixelFormat);
    return QVariant::fromValue(qint64(s.chroma >= 4 ? 6 : s.chroma == 3 ? 5 : 4));
}

// The VP9 profile that codes the chosen format.
std::optional<QVariant> vp9Profile(const BatchItem&, const VideoObject& video, const AdvancedObject&)
{
    const QString f = video.PixelFormat.toLower();
    const bool deep = shapeOfFormat(f).depth > 8;
    const bool subsampled = f.startsWith(QLatin1String("yuv420")) || f.startsWith(QLatin1String("yuva420"));
    return QVariant::fromValue(qint64(deep ? (subsampled ? 2 : 3) : (subsampled ? 0 : 1)));
}

std::optional<QVariant> x265Rdo(const BatchItem&, const VideoObject&, const AdvancedObject&)
{
    return QVariant::fromValue(qint64(1));
}

std::optional<QVariant> formatNamed(const char* format)
{
    return QVariant(QString::fromLatin1(format));
}

std::optional<QVariant> prores4444Format(const BatchItem&, const VideoObject& video, const AdvancedObject&)
{
    return formatNamed(shapeOfFormat(video.PixelFormat).alpha ? "yuva444p10le" : "yuv444p10le");
}

std::optional<QVariant> alphaFormat(const BatchItem&, const VideoObject&, const AdvancedObject&)
{
    return formatNamed("yuva420p");
}

std::optional<QVariant> dnxhrFormat(const BatchItem&, const VideoObject&, const AdvancedObject& a)
{
    static const char* const formats[] = {"yuv422p", "yuv422p", "yuv422p", "yuv422p10le", "yuv444p10le"};
    const qint64 profile = a.EncodeOption_DNXHRProfile;
    return profile >= 0 && profile <= 4 ? formatNamed(formats[profile]) : std::nullopt;
}

// The settings the video checks name by label that the builder mends: the
// field the label's choice is stored in and what is written instead. A
// label not here refuses the start.
struct LabelMend {
    const char* label;
    ChoiceRecord record;
    const char* field;
    Mend mend;
};

const LabelMend labelMends[] = {
    {"Coder type", ChoiceRecord::Advanced, "EncodeOption_CoderType", firstRow},
    {"Motion estimation", ChoiceRecord::Advanced, "EncodeOption_MotionEstimation", firstRow},
    {"x264 Profile", ChoiceRecord::Advanced, "EncodeOption_264Profile", x264Profile},
    {"x265 Min CU size", ChoiceRecord::Advanced, "EncodeOption_265MinCUSize", firstRow},
    {"x265 RDO", ChoiceRecord::Advanced, "EncodeOption_265RDO", x265Rdo},
    {"x265 UHD-BD", ChoiceRecord::Advanced, "EncodeOption_265UHDBD", switchedOff},
    {"x265 Dolby Vision profile", ChoiceRecord::Advanced, "EncodeOption_265DolbyVisionProfile", firstRow},
    {"x265 Dolby Vision profile and Mastering Display", ChoiceRecord::Advanced, "EncodeOption_265DolbyVisionProfile",
     firstRow},
    {"4MV", ChoiceRecord::Advanced, "EncodeOption_4Vector", switchedOff},
    {"Quarter pel", ChoiceRecord::Advanced, "EncodeOption_PelMotion", switchedOff},
    {"RD-cbp and Trellis", ChoiceRecord::Advanced, "EncodeOption_RateCBP", switchedOff},
    {"RD-qp and Macroblock decision", ChoiceRecord::Advanced, "EncodeOption_RateQP", switchedOff},
    {"Closed GOP and Scene change threshold", ChoiceRecord::Advanced, "EncodeOption_ClosedGOP", switchedOff},
    {"ProRes Profile", ChoiceRecord::Video, "PixelFormat", prores4444Format},
    {"Alpha mode", ChoiceRecord::Video, "PixelFormat", alphaFormat},
    {"VP8/VP9 Profile", ChoiceRecord::Advanced, "EncodeOption_VP8Profile", vp9Profile},
    {"DNxHR Profile", ChoiceRecord::Video, "PixelFormat", dnxhrFormat},
    {"Colour space", ChoiceRecord::Advanced, "EncodeOption_ColorSpace", firstRow},
};

// ---------------------------------------------------------------- audio

QString intText(qint64 n)
{
    return QString::number(n);
}

void addOnce(std::vector<ChoiceProblem>& problems, ChoiceProblem problem)
{
    for (const ChoiceProblem& p : problems)
        if (p.field && problem.field && *p.field == *problem.field)
            return;
    problems.push_back(std::move(problem));
}

QString audioRowRefusal(const char* field, const QString& reason, qint64 record, const QString& codec)
{
    return QStringLiteral("%1 (advanced settings, Audio Options): %2 Audio stream %3 (%4) cannot be encoded so. "
                          "Choose another row.")
        .arg(QLatin1String(field), reason, intText(record + 1), codec);
}

int leadingNumber(const QString& row)
{
    const QString text = row.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return text.left(digits).toInt();
}

int channelsOfRow(const QString& row)
{
    return qMax(0, audioLayoutChannels(row));
}

template <class Rows>
QStringList rowTexts(const Rows& rows)
{
    QStringList texts;
    for (const auto& row : rows)
        texts << QString::fromUtf8(row.data(), qsizetype(row.size()));
    return texts;
}

// The row of a list the codec takes nearest to `value`: by the number a
// row begins with, or its channel count.
QString nearestAudioRow(const QString& codec, AudioList list, const QString& value, bool libopus)
{
    QStringList rows;
    if (list == AudioList::SampleRate) {
        const int rate = audioCodecNearestRate(codec, leadingNumber(value), libopus);
        return QString::number(rate) + QLatin1String("Hz");
    }
    if (list == AudioList::Bitrate) {
        rows = rowTexts(rows::AudioBitratesTo512k);
        for (const QString& row : rowTexts(rows::AudioBitrates))
            if (!rows.contains(row))
                rows << row;
    } else {
        rows = rowTexts(rows::Channels);
    }
    const auto measure = [list](const QString& row) {
        return list == AudioList::Channels ? channelsOfRow(row) : leadingNumber(row);
    };
    const int wanted = measure(value);
    QString best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const QString& row : rows) {
        const int n = measure(row);
        if (n <= 0 || !audioCodecTakesRow(codec, list, row, libopus))
            continue;
        if (std::abs(n - wanted) < bestDistance) {
            bestDistance = std::abs(n - wanted);
            best = row;
        }
    }
    return best;
}

// The AAC encoder a record of codec AAC goes to by the encoder row.
QString aacEncoder(const AdvancedObject& a)
{
    switch (a.EncodeOption_AudioAACEncoder) {
    case 2:
        return QStringLiteral("libfaac");
    case 3:
        return QStringLiteral("libvo_aacenc");
    case 4:
        return QStringLiteral("libfdk_aac");
    default:
        return QStringLiteral("aac");
    }
}

// The AAC profile rows (row 0 "Auto" writes nothing): the built-in encoder
// writes HE, HE v2, LD and ELD streams that no decoder reads; the
// Fraunhofer encoder has LC and the low-delay and high-efficiency profiles.
struct AacProfile {
    const char* caption;
    bool native;
    bool fraunhofer;
};
const AacProfile aacProfiles[] = {
    {"AAC-MAIN", true, false}, {"AAC-LOW", true, true},    {"AAC-SSR", true, false}, {"AAC-LTP", true, false},
    {"AAC-HE", false, true},   {"AAC-HE_V2", false, true}, {"AAC-LD", false, true},  {"AAC-ELD", false, true},
};

void checkAacRows(const AdvancedObject& a, qint64 record, const QString& codec, std::vector<ChoiceProblem>& problems)
{
    const QString encoder = aacEncoder(a);
    const qint64 profile = a.EncodeOption_AudioAACProfile;
    if (profile >= 1 && profile <= qint64(std::size(aacProfiles))) {
        const AacProfile& p = aacProfiles[profile - 1];
        const bool native = encoder == QLatin1String("aac");
        const bool fraunhofer = encoder == QLatin1String("libfdk_aac");
        if ((native && !p.native) || (fraunhofer && !p.fraunhofer)) {
            const QString reason = QStringLiteral("the %1 encoder does not write the %2 profile%3")
                                       .arg(encoder, QLatin1String(p.caption),
                                            p.fraunhofer ? QStringLiteral(" (only libfdk_aac does)") : QString());
            addOnce(problems,
                    {ChoiceField{ChoiceRecord::Advanced, "EncodeOption_AudioAACProfile"}, reason,
                     audioRowRefusal("AAC Profile", reason + QLatin1Char('.'), record, codec),
                     QVariant::fromValue(qint64(0))});
        }
    }
    // The built-in encoder's coders, by the names its -aac_coder takes.
    const qint64 method = a.EncodeOption_AudioAACEncoderMethod;
    static const char* const methods[] = {"twoloop", "faac", "anmr", "fast"};
    if (encoder == QLatin1String("aac") && method >= 1 && method <= 3) {
        const EncoderFacts* facts = factsOfEncoder(QStringLiteral("aac"));
        const QStringList* coders = facts ? facts->valuesOf(QStringLiteral("-aac_coder")) : nullptr;
        const bool taken = coders ? coders->contains(QLatin1String(methods[method])) : method != 1;
        if (!taken) {
            const QString reason =
                QStringLiteral("this ffmpeg's aac encoder has no %1 coder (it takes %2)")
                    .arg(QLatin1String(methods[method]),
                         coders ? coders->join(QStringLiteral(", ")) : QStringLiteral("anmr, twoloop, fast"));
            addOnce(problems,
                    {ChoiceField{ChoiceRecord::Advanced, "EncodeOption_AudioAACEncoderMethod"}, reason,
                     audioRowRefusal("FFmpeg AAC encoder method", reason + QLatin1Char('.'), record, codec),
                     QVariant::fromValue(qint64(0))});
        }
    }
}

// A bitrate the codec takes, but not for the channels and the sample rate
// written (a channel mapping's, an 8 kHz source's): the encoder refuses it
// or writes less, so the nearest it writes is written.
void checkBitrateWindow(const BatchItem& item, const AudioObject& record, qint64 index, bool libopus,
                        std::vector<ChoiceProblem>& problems)
{
    const QString& codec = record.codec;
    const int kbps = leadingNumber(record.bitrate);
    if (kbps <= 0 || !audioCodecTakesRow(codec, AudioList::Bitrate, record.bitrate, libopus))
        return;
    const int channels = writtenAudioChannels(record, item, libopus);
    const int rate = writtenAudioRate(record, item, libopus);
    if (audioCodecTakesBitrate(codec, kbps, channels, rate, libopus))
        return;
    const int nearest = audioCodecNearestBitrate(codec, kbps, channels, rate, libopus);
    const QString takes =
        QStringLiteral("%1 writes %2").arg(codec, audioCodecBitrateWindowText(codec, channels, rate, libopus));
    addOnce(problems,
            {ChoiceField{ChoiceRecord::Audio, "bitrate", int(index)}, takes,
             QStringLiteral("Bitrate \"%1\" (audio settings): %2. Audio stream %3 cannot be encoded so. "
                            "Choose another row.")
                 .arg(record.bitrate, takes, intText(index + 1)),
             QVariant(QString::number(nearest)), QString::number(nearest) + QStringLiteral("kbit/s")});
}

} // namespace

ChoiceProblem problemOfLabel(const BatchItem& item, const char* label, const QString& refused, const QString& message)
{
    ChoiceProblem problem{std::nullopt, refused, message, std::nullopt, {}};
    const auto video = item.video();
    const auto advanced = item.advanced();
    for (const LabelMend& row : labelMends) {
        if (qstrcmp(row.label, label) != 0)
            continue;
        problem.field = ChoiceField{row.record, row.field};
        if (video && advanced)
            problem.mend = row.mend(item, *video, *advanced);
        if (problem.mend && row.record == ChoiceRecord::Video)
            problem.mendText = problem.mend->toString();
        break;
    }
    return problem;
}

QString nearestPixelFormat(const QString& format, const QStringList& formats)
{
    const PixelShape from = shapeOfFormat(format);
    QString best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const QString& candidate : formats) {
        const int d = distance(from, shapeOfFormat(candidate));
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

QString encoderDisplayName(const QString& codec, const QString& encoder)
{
    static const std::pair<const char*, const char*> names[] = {
        {"Prores", "ProRes"},
        {"DNxHD", "DNxHD"},
        {"DNxHR", "DNxHR"},
        {"GIF", "GIF"},
    };
    for (const auto& [row, name] : names)
        if (sameText(codec, QLatin1String(row)))
            return QLatin1String(name);
    return encoder;
}

void collectAudioChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto advanced = item.advanced();
    const bool anyAac = std::any_of(item.EncodeAudioStreamsObjects.begin(), item.EncodeAudioStreamsObjects.end(),
                                    [](const auto& r) { return r && sameText(r->codec, QStringLiteral("AAC")); });
    if (advanced && anyAac) {
        // The AAC encoders of other builds of ffmpeg.
        const QString encoder = aacEncoder(*advanced);
        if (encoder != QLatin1String("aac") && executableHasEncoder(encoder) == false) {
            const QString reason = QStringLiteral("this ffmpeg has no %1 encoder").arg(encoder);
            problems.push_back({ChoiceField{ChoiceRecord::Advanced, "EncodeOption_AudioAACEncoder"}, reason,
                                QStringLiteral("AAC encoder (advanced settings, Audio Options): %1.").arg(reason),
                                QVariant::fromValue(qint64(0))});
        }
    }
    const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
    const auto& records = item.EncodeAudioStreamsObjects;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (!record || isPassThru(record->codec))
            continue;
        const QString& codec = record->codec;
        struct ListField {
            AudioList list;
            const char* field;
            const char* caption;
            const QString& value;
        };
        const ListField lists[] = {
            {AudioList::SampleRate, "sampelrate", "Sample rate", record->sampelrate},
            {AudioList::Bitrate, "bitrate", "Bitrate", record->bitrate},
            {AudioList::Channels, "channels", "Channels", record->channels},
        };
        for (const ListField& l : lists) {
            if (audioCodecTakesRow(codec, l.list, l.value, libopus))
                continue;
            const QString takes = QStringLiteral("%1 takes %2").arg(codec, audioCodecLimitText(codec, l.list, libopus));
            const QString mended = nearestAudioRow(codec, l.list, l.value, libopus);
            ChoiceProblem problem{ChoiceField{ChoiceRecord::Audio, l.field, int(i)}, takes,
                                  QStringLiteral("%1 \"%2\" (audio settings): %3. Audio stream %4 cannot be encoded "
                                                 "so. Choose another row.")
                                      .arg(QLatin1String(l.caption), l.value, takes, intText(qint64(i) + 1)),
                                  std::nullopt, mended};
            if (!mended.isEmpty())
                problem.mend = mended;
            problems.push_back(std::move(problem));
        }
        checkBitrateWindow(item, *record, qint64(i), libopus, problems);
        if (!advanced)
            continue;
        if (sameText(codec, QStringLiteral("AAC")))
            checkAacRows(*advanced, qint64(i), codec, problems);
        if (sameText(codec, QStringLiteral("DTS")) && advanced->EncodeOption_AudioDTSProfile >= 1
            && advanced->EncodeOption_AudioDTSProfile <= 4) {
            const QString reason =
                QStringLiteral("the DTS encoder (dca) writes the core stream only, without a profile");
            addOnce(problems,
                    {ChoiceField{ChoiceRecord::Advanced, "EncodeOption_AudioDTSProfile"}, reason,
                     audioRowRefusal("DTS Profile", reason + QLatin1Char('.'), qint64(i), codec),
                     QVariant::fromValue(qint64(0))});
        }
    }
}

namespace {

// The codec ffmpeg names the output's video stream by: the encoder's, or
// the source's for a copy.
QString videoStreamCodec(const BatchItem& item)
{
    const auto video = item.video();
    if (!video)
        return QString();
    if (isPassThru(video->codec))
        return item.VideoCodec.section(QLatin1Char(' '), 0, 0).toLower();
    const auto advanced = item.advanced();
    QString encoder = advanced ? videoEncoderName(*video, *advanced) : QString();
    if (encoder == QLatin1String("libxvid"))
        return QStringLiteral("mpeg4");
    return encoder;
}

// The bitstream filters of the advanced options each take one codec; on
// another stream ffmpeg refuses to start.
void checkBitstreamFilters(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto advanced = item.advanced();
    if (!advanced)
        return;
    const AdvancedObject& a = *advanced;
    struct Filter {
        bool on;
        const char* field;
        const char* filter;
        const char* codec;
        bool audio;
    };
    const Filter filters[] = {
        {a.EncodeOption_imxdumpBitstream, "EncodeOption_imxdumpBitstream", "imxdump", "mpeg2video", false},
        {a.EncodeOptionMpeg4_unpack_bframesBitstream, "EncodeOptionMpeg4_unpack_bframesBitstream",
         "mpeg4_unpack_bframes", "mpeg4", false},
        {a.EncodeOption_AACADTSBitstream, "EncodeOption_AACADTSBitstream", "aac_adtstoasc", "aac", true},
        {a.EncodeOption_EAC3CoreBitstream, "EncodeOption_EAC3CoreBitstream", "eac3_core", "eac3", true},
    };
    for (const Filter& f : filters) {
        if (!f.on)
            continue;
        QStringList others;
        if (f.audio) {
            for (const auto& record : item.EncodeAudioStreamsObjects) {
                if (!record)
                    continue;
                const QString codec = isPassThru(record->codec)
                    ? item.AudioCodec.section(QLatin1Char(' '), 0, 0).toLower()
                    : record->codec.toLower();
                if (codec != QLatin1String(f.codec))
                    others << codec;
            }
        } else if (const QString codec = videoStreamCodec(item); !codec.isEmpty() && codec != QLatin1String(f.codec)) {
            others << codec;
        }
        if (others.isEmpty())
            continue;
        const QString refused = QStringLiteral("the %1 bitstream filter takes %2 streams only, not %3")
                                    .arg(QLatin1String(f.filter), QLatin1String(f.codec), others.first());
        problems.push_back({ChoiceField{ChoiceRecord::Advanced, f.field}, refused,
                            QStringLiteral("Bitstream filters (advanced settings): %1.").arg(refused),
                            QVariant::fromValue(bool(false))});
    }
}

// FLV marks a PCM stream's rate with one of three flags; at another rate
// (a 48 kHz source kept at "Original") its muxer stops at the header. The
// builder writes the nearest of the three.
void checkFlvPcmRates(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    if (!sameText(item.EncodeContainer, QStringLiteral("FLV")))
        return;
    static const int rates[] = {44100, 22050, 11025};
    const QString takes = QStringLiteral("FLV takes PCM at 44100, 22050 or 11025 Hz");
    const auto& records = item.EncodeAudioStreamsObjects;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (!record || !sameText(record->codec, QStringLiteral("PCM_S16LE")))
            continue;
        const bool original = record->sampelrate.trimmed().isEmpty() || leadingNumber(record->sampelrate) <= 0;
        const int rate = leadingNumber(original ? item.AudioSampleRate : record->sampelrate);
        if (rate <= 0 || std::find(std::begin(rates), std::end(rates), rate) != std::end(rates))
            continue;
        const int nearest = *std::min_element(std::begin(rates), std::end(rates),
                                              [rate](int a, int b) { return std::abs(a - rate) < std::abs(b - rate); });
        const QString mended = QString::number(nearest) + QLatin1String("Hz");
        problems.push_back({ChoiceField{ChoiceRecord::Audio, "sampelrate", int(i)}, takes,
                            QStringLiteral("Sample rate \"%1\" (audio settings): %2. Audio stream %3 cannot be "
                                           "written so. Choose another row.")
                                .arg(record->sampelrate, takes, intText(qint64(i) + 1)),
                            QVariant(mended), mended});
    }
}

// MP4's muxer writes MP3 of MPEG-1 and MPEG-2 only: at MPEG-2.5's rates
// (8, 11.025 and 12 kHz, a phone's voice recording kept at "Original") it
// stops at the header ("muxing mp3 at 8000hz is not standard"). The builder
// writes 16 kHz, MPEG-2's least.
void checkMp4Mp3Rates(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    if (!sameText(item.EncodeContainer, QStringLiteral("MP4")))
        return;
    const QString takes = QStringLiteral("MP4 takes MP3 at 16000 Hz and above");
    const auto& records = item.EncodeAudioStreamsObjects;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (!record || !sameText(record->codec, QStringLiteral("MP3")))
            continue;
        const int rate = writtenAudioRate(*record, item, false);
        if (rate <= 0 || rate >= 16000)
            continue;
        // Where the extension's muxer takes no MP3 at all (a raw .h264
        // stream), the table refuses the codec itself: no rate mends it.
        const QString encoder = tableSoundEncoder(record->codec, item.EncodeContainer, item.EncodeFileExtension, false);
        const auto cells = streamTableInUse().soundCellsOf(item.EncodeContainer, item.EncodeFileExtension, encoder);
        if (std::none_of(cells.begin(), cells.end(), [](const SoundCell* c) { return c->kept(); }))
            continue;
        const QString mended = QStringLiteral("16000Hz");
        problems.push_back({ChoiceField{ChoiceRecord::Audio, "sampelrate", int(i)}, takes,
                            QStringLiteral("Sample rate \"%1\" (audio settings): %2. Audio stream %3 cannot be "
                                           "written so. Choose another row.")
                                .arg(record->sampelrate, takes, intText(qint64(i) + 1)),
                            QVariant(mended), mended});
    }
}

// FLV marks Speex as wideband mono only: its muxer stops at the header
// on any other rate or channel count. The builder writes 16 kHz mono.
void checkFlvSpeex(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    if (!sameText(item.EncodeContainer, QStringLiteral("FLV")))
        return;
    const QString takes = QStringLiteral("FLV takes Speex at 16000 Hz in mono only");
    const auto& records = item.EncodeAudioStreamsObjects;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (!record || !sameText(record->codec, QStringLiteral("SPEEX")))
            continue;
        const auto refusal = [&](const char* caption, const QString& row) {
            return QStringLiteral("%1 \"%2\" (audio settings): %3. Audio stream %4 cannot be written so. Choose "
                                  "another row.")
                .arg(QLatin1String(caption), row, takes, intText(qint64(i) + 1));
        };
        if (writtenAudioRate(*record, item, false) != 16000)
            problems.push_back({ChoiceField{ChoiceRecord::Audio, "sampelrate", int(i)}, takes,
                                refusal("Sample rate", record->sampelrate), QVariant(QStringLiteral("16000Hz")),
                                QStringLiteral("16000Hz")});
        if (writtenAudioChannels(*record, item, false) != 1)
            problems.push_back({ChoiceField{ChoiceRecord::Audio, "channels", int(i)}, takes,
                                refusal("Channels", record->channels), QVariant(QStringLiteral("mono")),
                                QStringLiteral("Mono")});
    }
}

// The codec ffmpeg names the source stream of an audio record by
// ("aac", "pcm_s16le"), for a copy of it.
QString sourceAudioCodec(const BatchItem& item, const AudioObject& record)
{
    const std::optional<SourceStream> sound = recordSourceSound(item, record);
    QString codec = sound ? sound->codec : QString();
    if (codec.isEmpty())
        codec = item.AudioCodec;
    return codec.section(QLatin1Char(' '), 0, 0).trimmed().toLower();
}

// Whether the source's sound has more than 16 bits a sample (24-bit PCM,
// float), for a lossless codec written as PCM instead.
bool deepSourceSound(const BatchItem& item)
{
    const QString line = item.AudioStreams.section(QLatin1String("\r\n"), 0, 0);
    for (const char* deep : {", s32", ", flt", ", dbl", ", s64", "24 bit"})
        if (line.contains(QLatin1String(deep), Qt::CaseInsensitive))
            return true;
    return false;
}

// The extension of the file a stream comes from, as the stream table
// names the kind of a source's file (".mkv", ".flac").
QString sourceFileExtension(const File& file)
{
    const QString suffix = file ? QFileInfo(file->path()).suffix() : QString();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

// The heights of the pictures of PAL and NTSC, with and without the lines
// of the vertical interval.
constexpr int kStandardHeights[] = {480, 512, 576, 608};

// Why a copy of a sound that the stream table keeps (measured on a clip of
// its own rate, from a file of its own kind) is written wrongly from this
// source: the MPEG program stream's muxer marks PCM with one of four rates
// and stops at the header on another (a QuickTime film's 22.05 kHz); FLV
// marks a PCM stream's rate with one of three flags, and ffmpeg reads
// another rate (a phone's 8 kHz) back as 5512 Hz, while it marks A-law and
// µ-law as telephone sound of 8 kHz, read back so at any rate; ffmpeg's AVI
// reader stamps G.726 and G.722 sound by its bytes, so that a copy of it
// into any file that keeps the stamps runs hundreds of seconds for two (a
// WAV or AIFF file keeps none, and holds G.722 whole). Empty where the copy
// is written as it is.
QString copiedSoundWrittenWrongly(const BatchItem& item, const QString& codec, int rate, const QString& sourceKind)
{
    static const int mpegRates[] = {32000, 44100, 48000, 96000};
    const bool mpeg = sameText(item.EncodeContainer, QStringLiteral("MPEG"))
        || sameText(item.EncodeContainer, QStringLiteral("MPEG PS"))
        || sameText(item.EncodeContainer, QStringLiteral("VOB"));
    if (mpeg && sameText(codec, QStringLiteral("pcm_s16be")) && rate > 0
        && std::find(std::begin(mpegRates), std::end(mpegRates), rate) == std::end(mpegRates))
        return QStringLiteral("its muxer takes PCM at 32000, 44100, 48000 or 96000 Hz only, and the source's is at "
                              "%1 Hz")
            .arg(rate);
    static const int flvRates[] = {44100, 22050, 11025};
    const bool flv = sameText(item.EncodeContainer, QStringLiteral("FLV"));
    const bool telephone = sameText(codec, QStringLiteral("pcm_alaw")) || sameText(codec, QStringLiteral("pcm_mulaw"));
    if (flv && telephone && rate > 0 && rate != 8000)
        return QStringLiteral("FLV takes A-law and µ-law sound at 8000 Hz only, and the source's is at %1 Hz")
            .arg(rate);
    if (flv && !telephone && codec.startsWith(QLatin1String("pcm_")) && rate > 0
        && std::find(std::begin(flvRates), std::end(flvRates), rate) == std::end(flvRates))
        return QStringLiteral("FLV takes PCM at 44100, 22050 or 11025 Hz, and the source's is at %1 Hz").arg(rate);
    const bool wave = sameText(item.EncodeContainer, QStringLiteral("WAV"))
        && (sameText(item.EncodeFileExtension, QStringLiteral(".wav"))
            || sameText(item.EncodeFileExtension, QStringLiteral(".aiff")));
    const bool g722 = sameText(codec, QStringLiteral("adpcm_g722"));
    if ((sameText(codec, QStringLiteral("adpcm_g726")) || g722) && sameText(sourceKind, QStringLiteral(".avi"))
        && !sameText(item.EncodeContainer, QStringLiteral("AVI")) && !(g722 && wave))
        return g722 ? QStringLiteral("ffmpeg reads the times of such sound in an AVI file wrongly, so that its copy "
                                     "would run far past its length (AVI and WAV alone take it as it is)")
                    : QStringLiteral("ffmpeg reads the times of such sound in an AVI file wrongly, so that its copy "
                                     "would run far past its length (AVI alone takes it as it is)");
    return {};
}

// The copies ("PassThru") that the stream table of the ffmpeg in use does
// not take into the item's container: ffmpeg's muxer refuses them, or
// writes a file whose stream reads back as data, as another codec, short
// or with errors.
void checkTableCopies(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const StreamTable& table = streamTableInUse();
    const QString& container = item.EncodeContainer;
    const QString& extension = item.EncodeFileExtension;
    // The reasons name the container the row writes (a DV file under MOV).
    const QString named = writtenContainerName(container, extension);
    const QString sourceKind = sourceFileExtension(item.sourcePath);
    if (const auto video = item.video(); video && isPassThru(video->codec) && !item.VideoStreams.trimmed().isEmpty()
        && !(pictureIsOnlyACover(item) && !keepsCoverPicture(item))) {
        const QString codec = item.VideoCodec.section(QLatin1Char(' '), 0, 0);
        const CopyCell* cell = table.copyCell(container, extension, TableStream::Video, codec, 0, 0, sourceKind);
        // GXF's cells are measured on PAL pictures, the only kind (with
        // NTSC's) its muxer takes: by their height, with or without the
        // lines of the vertical interval.
        const double height = sourcePictureSize(item).height;
        if (cell && cell->kept() && takesStandardSizesOnly(container) && height > 0
            && !std::any_of(std::begin(kStandardHeights), std::end(kStandardHeights),
                            [height](int h) { return int(height) == h; }))
            problems.push_back(
                {ChoiceField{ChoiceRecord::Video, "codec"},
                 QStringLiteral("%1 does not carry a copy of the source's %2 video: it takes pictures of PAL's or "
                                "NTSC's size only (576 or 480 lines)")
                     .arg(container, codec),
                 QStringLiteral("The %1 container cannot carry the source's %2 video as it is (PassThru in the video "
                                "settings): it takes pictures of PAL's or NTSC's size only (576 or 480 lines), and "
                                "the source's have %3. Choose a video codec to encode.")
                     .arg(container, codec, QString::number(int(height)))});
        // Matroska's reader joins a GIF's pictures into one where each is
        // stored as its change to the one before, as a palette GIF's are
        // (ffmpeg's own and most others): 1 of 50 pictures is read back.
        if (cell && cell->kept() && sameText(codec, QStringLiteral("gif"))
            && sameText(container, QStringLiteral("MKV")))
            problems.push_back(
                {ChoiceField{ChoiceRecord::Video, "codec"},
                 QStringLiteral("%1 does not carry a copy of the source's GIF pictures: it reads a GIF's pictures "
                                "that are stored as changes to the one before back as one")
                     .arg(named),
                 QStringLiteral("The %1 container cannot carry the source's GIF pictures as they are (PassThru in "
                                "the video settings): it reads a GIF's pictures that are stored as changes to the "
                                "one before back as one picture. Choose a video codec to encode.")
                     .arg(named)});
        if (cell && !cell->kept())
            problems.push_back(
                {ChoiceField{ChoiceRecord::Video, "codec"},
                 QStringLiteral("%1 does not carry a copy of the source's %2 video: %3")
                     .arg(named, codec, cell->reason()),
                 QStringLiteral("The %1 container cannot carry the source's %2 video as it is (PassThru in the video "
                                "settings): %3. Choose a video codec to encode.")
                     .arg(named, codec, cell->reason())});
    }
    // An extension that chooses a muxer of its own (a DV file under MOV, a
    // bare HEVC stream under MP4) takes the codecs whose copies that muxer
    // keeps, and no other: an encoded picture of another codec stops at the
    // header (DV) or is written under a name that is not its codec's. (Under the
    // container's own muxer a copy may be refused for what its source
    // holds, as MXF refuses a copy of an odd rate it takes encoded: the
    // rule is the extension's.)
    // A song's cover is left to the cover rules.
    if (const auto video = item.video(); video && !isPassThru(video->codec) && !item.VideoStreams.trimmed().isEmpty()
        && !pictureIsOnlyACover(item) && !sameText(named, container)) {
        const QString codec = codecOfEncoder(videoStreamCodec(item));
        QStringList keptCodecs;
        for (const CopyCell& cell : table.copyCells()) {
            if (cell.stream != TableStream::Video || !sameText(cell.container, container)
                || !sameText(cell.extension, extension))
                continue;
            if (cell.kept() && !keptCodecs.contains(cell.codec))
                keptCodecs << cell.codec;
        }
        if (!codec.isEmpty() && !keptCodecs.isEmpty() && !keptCodecs.contains(codec, Qt::CaseInsensitive)) {
            const QString takes = keptCodecs.join(QStringLiteral(", "));
            problems.push_back(
                {ChoiceField{ChoiceRecord::Video, "codec"}, QStringLiteral("%1 takes %2 video only").arg(named, takes),
                 QStringLiteral("The %1 container (the file extension \"%2\") takes %3 video only, and this item "
                                "encodes %4. Choose another video codec or file extension.")
                     .arg(named, extension, takes, video->codec)});
        }
    }
    // A container of one picture stream has the sound left out of the line.
    const auto& records = item.EncodeAudioStreamsObjects;
    for (size_t i = 0; i < records.size() && !containerHoldsNoSound(item); ++i) {
        const auto& record = records[i];
        if (!record || !isPassThru(record->codec))
            continue;
        const QString codec = sourceAudioCodec(item, *record);
        if (codec.isEmpty() || codec == QString::fromLatin1(NoCodecText).toLower())
            continue;
        const auto [channels, rate] = soundShape(recordSourceSound(item, *record));
        const QString kind = record->ExternalFile ? sourceFileExtension(record->ExternalFile) : sourceKind;
        const CopyCell* cell = table.copyCell(container, extension, TableStream::Audio, codec, channels, rate, kind);
        // A codec the table has no cell of (one this ffmpeg decodes and
        // cannot encode, so no clip of it was copied) is not offered: no
        // one can tell what its copy comes to.
        if (!cell && table.holdsPreset(container, extension)) {
            problems.push_back(
                {ChoiceField{ChoiceRecord::Audio, "codec", int(i)},
                 QStringLiteral("%1 is not known to carry a copy of the source's %2 sound: no such copy has been "
                                "measured on this ffmpeg")
                     .arg(container, codec),
                 QStringLiteral("The %1 container is not known to take a copy of the source's %2 sound: no such copy "
                                "has been measured on this ffmpeg; audio stream %3 cannot be copied into it (PassThru "
                                "in the audio settings). Choose an audio codec to encode.")
                     .arg(container, codec, intText(qint64(i) + 1))});
            continue;
        }
        if (cell && cell->kept()) {
            if (const QString wrong = copiedSoundWrittenWrongly(item, codec, rate, kind); !wrong.isEmpty())
                problems.push_back(
                    {ChoiceField{ChoiceRecord::Audio, "codec", int(i)},
                     QStringLiteral("%1 does not carry a copy of the source's %2 sound: %3").arg(named, codec, wrong),
                     QStringLiteral("The %1 container does not take a copy of the source's %2 sound: %3; audio "
                                    "stream %4 cannot be copied into it (PassThru in the audio settings). Choose an "
                                    "audio codec to encode.")
                         .arg(named, codec, wrong, intText(qint64(i) + 1))});
            continue;
        }
        if (!cell)
            continue;
        problems.push_back(
            {ChoiceField{ChoiceRecord::Audio, "codec", int(i)},
             QStringLiteral("%1 does not carry a copy of the source's %2 sound: %3").arg(named, codec, cell->reason()),
             QStringLiteral("The %1 container does not take a copy of the source's %2 sound: %3; "
                            "audio stream %4 cannot be copied into it (PassThru in the audio "
                            "settings). Choose an audio codec to encode.")
                 .arg(named, codec, cell->reason(), intText(qint64(i) + 1))});
    }
}

// Copies that ffmpeg writes whole and that still play otherwise than their
// source, for what the source's packets tell (read at the import): an MP4
// or QuickTime file whose edit list leaves out a part of its middle or its
// end (a phone's or an editor's cut) is copied with the part it leaves
// out, and the pictures it decodes from the key frame before a later part
// piled onto one instant; a sound whose frames change their rate midway (a
// radio recording across a programme change) is copied under the first
// rate's header, its later part played slow or fast and out of tune.
// Encoded, either plays as its source.
void checkCopiesThatPlayOtherwise(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const QString named = writtenContainerName(item.EncodeContainer, item.EncodeFileExtension);
    const QString cut = QStringLiteral("the source's edit list leaves out a part of its pictures after its start, "
                                       "which a copy would show (the pictures after a cut piled onto one instant)");
    if (const auto video = item.video(); item.sourceEditListCuts && video && isPassThru(video->codec)
        && !item.VideoStreams.trimmed().isEmpty() && !(pictureIsOnlyACover(item) && !keepsCoverPicture(item)))
        problems.push_back({ChoiceField{ChoiceRecord::Video, "codec"},
                            QStringLiteral("A copy of the video does not play as the source: %1").arg(cut),
                            QStringLiteral("The source's video cannot be copied as it is (PassThru in the video "
                                           "settings): %1. Choose a video codec to encode.")
                                .arg(cut)});
    const auto& records = item.EncodeAudioStreamsObjects;
    for (size_t i = 0; i < records.size() && !containerHoldsNoSound(item); ++i) {
        const auto& record = records[i];
        if (!record || !isPassThru(record->codec) || record->ExternalFile)
            continue;
        QString why;
        if (item.sourceEditListCuts)
            why = QStringLiteral("the source's edit list leaves out a part of its sound after its start, which a copy "
                                 "would play");
        else if (item.sourceSoundRates.size() > 1 && record->streamID == 0) {
            QStringList rates;
            for (const int rate : item.sourceSoundRates)
                rates << QStringLiteral("%1 Hz").arg(rate);
            why = QStringLiteral("the source's sound changes its rate midway (%1), and %2 would hold every frame under "
                                 "the first rate, playing the rest at the wrong speed and pitch")
                      .arg(rates.join(QStringLiteral(", then ")), named);
        }
        if (why.isEmpty())
            continue;
        problems.push_back({ChoiceField{ChoiceRecord::Audio, "codec", int(i)},
                            QStringLiteral("A copy of the sound does not play as the source: %1").arg(why),
                            QStringLiteral("Audio stream %1 cannot be copied as it is (PassThru in the audio "
                                           "settings): %2. Choose an audio codec to encode.")
                                .arg(intText(qint64(i) + 1), why)});
    }
}

// The sounds the stream table of the ffmpeg in use does not take into the
// item's container as the line encodes them: an encoder whose every cell
// there is refused (24-bit PCM in a DV file), a layout it does not write
// there (Opus 6.1 in a transport stream, which decodes to no sound), a
// rate (MP3 at 8 kHz in MP4). An encoder, layout or rate the table has
// not measured is left to the codec's own limits.
void checkTableSounds(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    if (containerHoldsNoSound(item))
        return;
    const StreamTable& table = streamTableInUse();
    const QString& container = item.EncodeContainer;
    const QString& extension = item.EncodeFileExtension;
    const QString named = writtenContainerName(container, extension);
    const auto advanced = item.advanced();
    const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
    const auto& records = item.EncodeAudioStreamsObjects;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (!record || isPassThru(record->codec))
            continue;
        const QString encoder = tableSoundEncoder(record->codec, container, extension, libopus);
        const std::vector<const SoundCell*> cells = table.soundCellsOf(container, extension, encoder);
        if (cells.empty())
            continue;
        const auto alreadyRefused = [&](const char* field) {
            return std::any_of(problems.begin(), problems.end(), [&](const ChoiceProblem& p) {
                return p.field && p.field->is(ChoiceRecord::Audio, field, int(i));
            });
        };
        const auto refuse = [&](const char* field, const QString& as, const SoundCell& cell) {
            if (alreadyRefused(field))
                return;
            problems.push_back(
                {ChoiceField{ChoiceRecord::Audio, field, int(i)},
                 QStringLiteral("%1 does not carry %2 sound%3: %4").arg(named, record->codec, as, cell.reason()),
                 QStringLiteral("The %1 container does not take %2 sound%3: %4; audio stream %5 cannot be encoded "
                                "into it so. Choose another row.")
                     .arg(named, record->codec, as, cell.reason(), intText(qint64(i) + 1))});
        };
        // An encoder the container refuses at every rate measured, where the
        // line writes one of them (Speex in FLV is refused at 8 and 32 kHz,
        // and written at the 16 kHz it takes).
        const int rate = writtenAudioRate(*record, item, libopus);
        if (std::none_of(cells.begin(), cells.end(), [](const SoundCell* c) { return c->kept(); })) {
            const auto atRate =
                std::find_if(cells.begin(), cells.end(), [&](const SoundCell* c) { return c->rate == rate; });
            if (atRate != cells.end())
                refuse("codec", QString(), **atRate);
            continue;
        }
        // The layout by its cell at the rate the layouts were measured at,
        // else by one of the same count of channels (where some layout is
        // written at that rate: the layouts tell nothing at a rate the
        // container refuses); the rate by its cell in the channels the
        // rates were measured in.
        const int count = writtenAudioChannels(*record, item, libopus);
        QString layout = writtenAudioLayout(*record, item, libopus);
        if (layout.isEmpty() && count > 0)
            layout = defaultAudioLayout(count);
        const int baseRate = audioCodecNearestRate(record->codec, 48000, libopus);
        const QString pair = defaultAudioLayout(audioCodecNearestChannels(record->codec, 2, libopus));
        const bool baseKept = std::any_of(cells.begin(), cells.end(),
                                          [&](const SoundCell* c) { return c->rate == baseRate && c->kept(); });
        const SoundCell* layoutCell = nullptr;
        for (const SoundCell* c : cells) {
            if (c->rate != baseRate || audioLayoutChannels(c->layout) != count)
                continue;
            if (sameText(c->layout, layout)) {
                layoutCell = c;
                break;
            }
            if (!layoutCell)
                layoutCell = c;
        }
        if (layoutCell && !layoutCell->kept() && baseKept)
            refuse("channels", QStringLiteral(" in %1").arg(layout), *layoutCell);
        for (const SoundCell* c : cells)
            if (c->rate == rate && rate != baseRate && sameText(c->layout, pair) && !c->kept())
                refuse("sampelrate", QStringLiteral(" at %1 Hz").arg(rate), *c);
    }
}

// An extension of the container under which this ffmpeg writes no file
// (no muxer of it, or one that takes none of the container's streams):
// the stream table keeps no copy and no sound of the preset.
void checkTableExtension(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const CopyCell* cell = streamTableInUse().writesNothing(item.EncodeContainer, item.EncodeFileExtension);
    if (!cell)
        return;
    const QString refused = QStringLiteral("this ffmpeg writes no %1 file of the %2 container: %3")
                                .arg(item.EncodeFileExtension, item.EncodeContainer, cell->reason());
    problems.push_back({ChoiceField{ChoiceRecord::Item, "EncodeFileExtension"}, refused,
                        QStringLiteral("The file extension \"%1\" (settings): %2. Choose another extension.")
                            .arg(item.EncodeFileExtension, refused)});
}

// A copied picture goes into the output as it is: no video filter
// (Cropping, a scale) reaches it, and ffmpeg stops at the start ("Filtering
// and streamcopy cannot be used together"). The windows refuse PassThru
// beside a filter and a filter beside PassThru; a preset, a paste or a
// stored item may still hold both.
void checkFiltersBesideCopy(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto video = item.video();
    if (!video || !isPassThru(video->codec) || item.VideoStreams.trimmed().isEmpty())
        return;
    QStringList kinds;
    for (const auto& filter : item.EncodeFilterObjects)
        if (filter && sameText(filter->filterKind, QStringLiteral("Video")) && !kinds.contains(filter->filterType))
            kinds << filter->filterType;
    if (kinds.isEmpty())
        return;
    const QString named = kinds.join(QStringLiteral(", "));
    problems.push_back({ChoiceField{ChoiceRecord::Video, "codec"},
                        QStringLiteral("a copy of the picture takes no video filter (%1)").arg(named),
                        QStringLiteral("PassThru in the video settings copies the source's picture as it is: the "
                                       "item's video filters (%1) cannot be applied to it. Remove the filters, or "
                                       "choose a video codec to encode.")
                            .arg(named)});
}

// The containers whose muxers write sound only beside a picture (MXF, GXF,
// and DV under the ".dv" extension, which takes exactly one picture and
// one sound) where the item writes none: a source of sound alone, or a song
// whose cover the container does not keep. ffmpeg stops at the header.
// (The containers that hold no sound at all, AVS, GIF and WebP, have it
// left out of the line: kept_streams.h.)
void checkSoundBesidePicture(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto& records = item.EncodeAudioStreamsObjects;
    if (records.empty())
        return;
    const bool dv = sameText(item.EncodeFileExtension, QStringLiteral(".dv"));
    if (!dv && !sameText(item.EncodeContainer, QStringLiteral("MXF"))
        && !sameText(item.EncodeContainer, QStringLiteral("GXF")))
        return;
    const bool writesPicture = !item.EncodeVideoStreamsObjects.empty() && !item.VideoStreams.trimmed().isEmpty()
        && !(pictureIsOnlyACover(item) && !keepsCoverPicture(item));
    if (writesPicture)
        return;
    const QString container = dv ? QStringLiteral("DV") : item.EncodeContainer;
    const QString refused =
        QStringLiteral("%1 writes sound only beside a video stream, and the source has no picture to encode")
            .arg(container);
    const QString message =
        QStringLiteral("The %1 container writes sound only beside a video stream, and this item's source has no "
                       "picture to encode: audio stream %2 cannot go into it alone. Choose an audio format, or "
                       "another container.");
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i])
            problems.push_back({ChoiceField{ChoiceRecord::Audio, "codec", int(i)}, refused,
                                message.arg(container, intText(qint64(i) + 1))});
}

// MXF's muxer writes the rates of its content packages only, from 24000/1001
// to 120 pictures a second ("Unsupported frame rate 12/1"): an encoded
// picture at another constant rate, chosen or the source's, stops at the
// header. (MPEG-2 codes a few rates of its own, which ffmpeg gives the
// nearest of: the rate is the one it codes.)
// The rate (pictures a second) the encoder of the item's picture codes:
// the frame rate row's, else the source's, as the encoder takes it; 0
// where it is not known. *chosen: the row sets it.
double encodedFrameRate(const BatchItem& item, bool* chosen)
{
    const auto video = item.video();
    const auto advanced = item.advanced();
    *chosen = false;
    if (!video || !advanced)
        return 0;
    *chosen = cmdtext::number(video->fps) > 0;
    const double rate =
        *chosen ? cmdtext::number(video->fps) : std::max(cmdtext::number(item.VideoFPS), item.sourceHighestFrameRate);
    if (rate <= 0)
        return 0;
    const QString written = encoderFrameRate(videoEncoderName(*video, *advanced), frameRateText(rate));
    const qsizetype slash = written.indexOf(QLatin1Char('/'));
    return slash < 0 ? cmdtext::number(written)
                     : cmdtext::number(written.left(slash)) / std::max(1.0, cmdtext::number(written.mid(slash + 1)));
}

void checkMxfFrameRate(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto video = item.video();
    const auto advanced = item.advanced();
    if (!sameText(item.EncodeContainer, QStringLiteral("MXF")) || !video || !advanced || isPassThru(video->codec)
        || item.VideoStreams.trimmed().isEmpty())
        return;
    bool chosen = false;
    const double rate = encodedFrameRate(item, &chosen);
    if (rate <= 0)
        return;
    static const std::pair<int, int> packages[] = {{24000, 1001}, {24, 1}, {25, 1},  {30000, 1001},  {30, 1},
                                                   {48000, 1001}, {48, 1}, {50, 1},  {60000, 1001},  {60, 1},
                                                   {72000, 1001}, {72, 1}, {75, 1},  {90000, 1001},  {90, 1},
                                                   {96000, 1001}, {96, 1}, {100, 1}, {120000, 1001}, {120, 1}};
    if (std::any_of(std::begin(packages), std::end(packages), [rate](const std::pair<int, int>& p) {
            return std::abs(rate - double(p.first) / p.second) < 1e-6;
        }))
        return;
    const QString named = cmdtext::numText(std::round(rate * 1000) / 1000);
    const QString refused = QStringLiteral("MXF does not take %1 pictures a second: it writes the rates from 23.976 "
                                           "to 120 of its content packages only")
                                .arg(named);
    problems.push_back({ChoiceField{ChoiceRecord::Video, "fps"}, refused,
                        QStringLiteral("The MXF container does not take %1 pictures a second (%2): it writes the "
                                       "standard rates from 23.976 to 120 only. Choose another frame rate.")
                            .arg(named,
                                 chosen ? QStringLiteral("the frame rate in the video settings")
                                        : QStringLiteral("the source's rate"))});
}

// GXF's muxer writes PAL's and NTSC's pictures only, and its file plays
// them at their own rate, whatever the rate coded: 25 a second at 576
// lines, 30000/1001 at 480. Pictures coded at another rate would play
// slower or faster than their sound (60 pictures of 2 s at 29.97 play for
// 2.4 s at PAL's size; 50 a second for twice their length).
void checkGxfFrameRate(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto video = item.video();
    if (!takesStandardSizesOnly(item.EncodeContainer) || !video || isPassThru(video->codec)
        || item.VideoStreams.trimmed().isEmpty())
        return;
    const std::optional<PictureSize> size = writtenPictureSize(*video, item);
    if (!size || (size->height != 576 && size->height != 480))
        return;
    bool chosen = false;
    const double rate = encodedFrameRate(item, &chosen);
    const bool pal = size->height == 576;
    const double plays = pal ? 25.0 : 30000.0 / 1001;
    if (rate <= 0 || std::abs(rate - plays) < 0.01)
        return;
    const QString named = cmdtext::numText(std::round(rate * 1000) / 1000);
    const QString sizeName = pal ? QStringLiteral("720x576 (PAL)") : QStringLiteral("720x480 (NTSC)");
    const QString own = pal ? QStringLiteral("25") : QStringLiteral("29.97");
    const QString refused = QStringLiteral("GXF plays %1 pictures at %2 a second: %3 a second would play at the wrong "
                                           "speed")
                                .arg(sizeName, own, named);
    problems.push_back(
        {ChoiceField{ChoiceRecord::Video, "fps"}, refused,
         QStringLiteral("The GXF container plays %1 pictures at %2 a second (720x576 at 25, 720x480 at 29.97), "
                        "whatever the rate they are coded at: %3 pictures a second (%4) would play at the wrong "
                        "speed beside their sound. Choose %2 pictures a second, or the other picture size.")
             .arg(sizeName, own, named,
                  chosen ? QStringLiteral("the frame rate in the video settings")
                         : QStringLiteral("the source's rate"))});
}

// The smallest and largest sides the encoder codes (the stream table's
// size cells), and the largest area (pictureAreaBound): a picture past
// them, of the size chosen, the source's or the one the video filters
// leave (a crop, a pad, a quarter turn), stops the encoder at its start
// ("Image size is too small", "MPEG-1 video does not support resolutions
// above 4095x4095", "Invalid minimum required packet size") or reads back
// as no picture.
// The size judged is the one the line gives the encoder (encoded_picture.h).
// An encoder of a few sizes of its own is given one of them.
void checkEncoderSides(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto video = item.video();
    const auto advanced = item.advanced();
    if (!video || !advanced || isPassThru(video->codec) || item.VideoStreams.trimmed().isEmpty())
        return;
    // A disc target, and a container of a few sizes of its own (GXF), write
    // their own sizes.
    const auto general = item.general();
    if ((general && targetPictureSize(general->EncodeOption_TargetType))
        || takesStandardSizesOnly(item.EncodeContainer))
        return;
    const QString encoder = sizeTableEncoder(*video, *advanced);
    if (encoder.isEmpty())
        return;
    const std::optional<EncodedPicture> encoded = encodedPicture(item);
    if (!encoded)
        return;
    const PictureSize& size = encoded->size;
    const SizeRule rule = encoderSizeRule(encoder, writtenPixelFormat(*video, item));
    if (rule.ownSizes)
        return;
    const bool small = (rule.leastWidth > 0 && size.width < rule.leastWidth)
        || (rule.leastHeight > 0 && size.height < rule.leastHeight);
    const bool large =
        (rule.mostWidth > 0 && size.width > rule.mostWidth) || (rule.mostHeight > 0 && size.height > rule.mostHeight);
    // Both sides large: each side alone is within the encoder's, but ffmpeg
    // makes no frame of them together.
    const bool unframed = !small && !large && !ffmpegMakesFrameOf(size);
    // Both sides large for the encoder: ffmpeg makes the frame, but the
    // room it asks for the coded picture is past the largest it gives.
    const std::optional<PictureAreaBound> area = pictureAreaBound(encoder, writtenPixelFormat(*video, item));
    const bool pastArea = !small && !large && !unframed && area && area->unitsOf(size) > area->mostUnits(size.width);
    // A thin picture: the largest side beside the other's smallest.
    const auto thin = std::find_if(rule.thin.begin(), rule.thin.end(),
                                   [&](const SizeCell& cell) { return cell.tooThin(size.width, size.height); });
    const bool tooThin = !small && !large && !unframed && !pastArea && thin != rule.thin.end();
    // MPEG-2's sequence header keeps the lowest 12 bits of each side apart
    // from the two above them: a side of a multiple of 4096 is read back as
    // 0, and the file decodes to no picture ("Picture size 0x4320 is
    // invalid"). ffmpeg's encoder writes it all the same where a line
    // lowers its strictness for another stream.
    const auto lostSide = [](double side) { return side >= 4096 && qint64(side) % 4096 == 0; };
    const bool sideLost = !small && !large && !unframed && !pastArea && !tooThin
        && encoder == QLatin1String("mpeg2video") && (lostSide(size.width) || lostSide(size.height));
    if (!small && !large && !unframed && !pastArea && !tooThin && !sideLost)
        return;
    // A size the filters make is one the user never typed: the row names it.
    const QString filtered = encoded->from == PictureSizeFrom::Filters
        ? QStringLiteral(", and the video filters leave %1 pictures").arg(size.text())
        : QString();
    QString refused;
    if (sideLost) {
        refused = QStringLiteral("%1 codes no side of a multiple of 4096 (its header keeps the lowest 12 bits of a "
                                 "side apart, and they would be 0: the file decodes to no picture); %2 has one%3")
                      .arg(encoderDisplayName(video->codec, encoder), size.text(), filtered);
    } else if (tooThin) {
        const bool wide = thin->thinWidest > 0 && size.width > thin->thinWidest && size.height < thin->thinWideHeight;
        const QString edge = wide ? QStringLiteral("wider than %1 only at heights of at least %2")
                                        .arg(thin->thinWidest)
                                        .arg(thin->thinWideHeight)
                                  : QStringLiteral("higher than %1 only at widths of at least %2")
                                        .arg(thin->thinTallest)
                                        .arg(thin->thinTallWidth);
        refused =
            QStringLiteral("%1 codes pictures %2%3%4")
                .arg(encoderDisplayName(video->codec, encoder), edge,
                     thin->thinDetail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(thin->thinDetail), filtered);
    } else if (pastArea) {
        const QString unit = area->macroblocks ? QStringLiteral("macroblock") : QStringLiteral("pixel");
        const QString room = area->perColumn > 0 ? QStringLiteral("%1 bytes for each %2 and %3 for each column")
                                                       .arg(area->perUnit)
                                                       .arg(unit)
                                                       .arg(area->perColumn)
                                                 : QStringLiteral("%1 bytes for each %2").arg(area->perUnit).arg(unit);
        const QString most = area->unitsText(area->mostUnits(size.width))
            + (area->perColumn > 0 ? QStringLiteral(" at a width of %1").arg(size.width) : QString());
        refused = QStringLiteral("%1 codes pictures of at most %2 (ffmpeg gives the coded picture at most 2 GB, "
                                 "%3); %4 is past it (%5)%6")
                      .arg(encoderDisplayName(video->codec, encoder), most, room, size.text(),
                           area->unitsText(area->unitsOf(size)), filtered);
    } else if (unframed) {
        refused = QStringLiteral("ffmpeg makes no picture of %1: its width and height, each with 128 more, must "
                                 "multiply to less than 268435455 (Picture size %1 is invalid)%2")
                      .arg(size.text(), filtered);
    } else {
        const QString name = encoderDisplayName(video->codec, encoder);
        const QString reason = withoutMeasuredSize(small ? rule.leastReason : rule.mostReason);
        const QString edge = small ? QStringLiteral("no smaller than %1x%2").arg(rule.leastWidth).arg(rule.leastHeight)
                                   : QStringLiteral("no larger than %1x%2").arg(rule.mostWidth).arg(rule.mostHeight);
        // An encoder that took the largest side tried has no message past it.
        const QString why = reason.isEmpty() && large ? QStringLiteral("no larger side was tried") : reason;
        refused = QStringLiteral("%1 codes pictures %2%3%4")
                      .arg(name, edge, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why), filtered);
    }
    // Where the size comes from; the filters' is named in the reason.
    const auto from = [&] {
        switch (encoded->from) {
        case PictureSizeFrom::SizeRow:
            return QStringLiteral(" (video settings)");
        case PictureSizeFrom::Filters:
            return QString();
        case PictureSizeFrom::Source:
            break;
        }
        return QStringLiteral(" (the source's size)");
    };
    problems.push_back(
        {ChoiceField{ChoiceRecord::Video, "resolution"}, refused,
         QStringLiteral("Video Size %1%2: %3. Choose another size%4.")
             .arg(size.text(), from(), refused,
                  encoded->from == PictureSizeFrom::Filters ? QStringLiteral(" or other filters") : QString())});
}

// WEBM's muxer takes the sound its rules offer only (Vorbis and Opus): a
// codec of another container stored under it (AAC, as pasted settings or
// a change of container left it, or as a sound-only item keeps it, which
// the container's rules leave alone) is written as the codec the rules
// choose for a codec their list does not hold, its first after PassThru.
void checkOfferedAudioCodecs(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    if (!sameText(item.EncodeContainer, QStringLiteral("WEBM")))
        return;
    const auto video = item.video();
    const bool picture = video && !item.VideoStreams.trimmed().isEmpty();
    const QStringList offered = offeredAudioCodecs(item.EncodeContainer, picture ? video->codec : QString(), false);
    if (offered.size() < 2)
        return;
    const auto& records = item.EncodeAudioStreamsObjects;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i] || offered.contains(records[i]->codec, Qt::CaseInsensitive))
            continue;
        const QString& codec = records[i]->codec;
        problems.push_back(
            {ChoiceField{ChoiceRecord::Audio, "codec", int(i)},
             QStringLiteral("%1 does not carry %2").arg(item.EncodeContainer, codec),
             QStringLiteral("The %1 container cannot carry %2 audio (audio stream %3): it takes %4. "
                            "Choose another audio codec.")
                 .arg(item.EncodeContainer, codec, intText(qint64(i) + 1), offered.mid(1).join(QStringLiteral(", "))),
             offered.at(1), offered.at(1)});
    }
}

} // namespace

void collectStreamChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    checkBitstreamFilters(item, problems);
    checkOfferedAudioCodecs(item, problems);
    checkFlvPcmRates(item, problems);
    checkMp4Mp3Rates(item, problems);
    checkFlvSpeex(item, problems);
    checkSoundBesidePicture(item, problems);
    checkMxfFrameRate(item, problems);
    checkGxfFrameRate(item, problems);
    checkEncoderSides(item, problems);
    checkFiltersBesideCopy(item, problems);
    checkTableCopies(item, problems);
    checkCopiesThatPlayOtherwise(item, problems);
    // Codecs that ffmpeg puts into these containers without a complaint,
    // where players then find no readable stream, or that its muxer does
    // not take there at all (8-bit PCM has no tag in Matroska or AVI, FLAC
    // goes into MP4 only); a codec ending in "*" stands for every codec it
    // begins. Where a neighbouring codec serves, the builder writes it: the
    // lossless one for a lossless codec, PCM of 16 bits for deeper PCM, the
    // lossy codec the container holds for a lossy one.
    struct Unwritable {
        const char* container;
        bool audio;
        const char* codec;
        const char* instead;
        bool muxerRefuses = false;         // ffmpeg stops at the header rather than writing the file
        const char* extension = nullptr;   // the output's, where the container writes others that take it
        const char* deepInstead = nullptr; // `instead` for a source of more than 16 bits a sample
    };
    static const Unwritable unwritable[] = {
        {"MPEG TS", true, "PCM*", nullptr},
        {"AVCHD", true, "PCM*", nullptr},
        {"MOV", true, "PCM_S64LE", "PCM_S32LE"},
        {"MKV", true, "PCM_S8", "PCM_S16LE"},
        {"AVI", true, "PCM_S8", "PCM_S16LE"},
        {"MKV", false, "QUICKTIME RLE", nullptr},
        {"MOV", true, "FLAC", "ALAC", true},
        {"MP4", true, "PCM*", "ALAC", true},
        {"FLV", true, "PCM_S24LE", "PCM_S16LE", true},
        {"FLV", true, "AC3", "AAC", true},
        {"FLV", true, "EAC3", "AAC", true},
        {"FLV", true, "DTS", "AAC", true},
        {"MPEG PS", true, "AAC", "AC3", true},
        {"MPEG PS", true, "EAC3", "AC3", true},
        {"MXF", true, "AC3", "PCM_S16LE", true},
        {"GXF", true, "PCM_S24LE", "PCM_S16LE", true},
        {"OGG", false, "DIRAC", "THEORA", true},
        // AVI has no tag for ALAC, and FLAC in it reads back with errors:
        // PCM keeps the sound as losslessly.
        {"AVI", true, "ALAC", "PCM_S16LE", true, nullptr, "PCM_S24LE"},
        {"AVI", true, "FLAC", "PCM_S16LE", false, nullptr, "PCM_S24LE"},
        {"MPEG PS", true, "SMPTE 302M", "PCM_S16BE", true},
        {"WAV", true, "PCM_S64LE", "PCM_S32LE", true, ".aiff"},
    };
    const auto matches = [](const QString& codec, const char* pattern) {
        const QString p = QLatin1String(pattern);
        return p.endsWith(QLatin1Char('*')) ? codec.startsWith(p.chopped(1), Qt::CaseInsensitive) : sameText(codec, p);
    };
    const auto add = [&](ChoiceField field, const QString& codec, const QString& stream, const char* kind,
                         const Unwritable& u) {
        const QString why = u.muxerRefuses
            ? QStringLiteral("ffmpeg's %1 muxer does not take it").arg(item.EncodeContainer)
            : QStringLiteral("ffmpeg would write a file that players do not read");
        ChoiceProblem problem{field,
                              QStringLiteral("%1 does not carry %2").arg(item.EncodeContainer, codec),
                              QStringLiteral("The %1 container cannot carry %2 %3 (%4): %5. Choose another %3 codec.")
                                  .arg(item.EncodeContainer, codec, QLatin1String(kind), stream, why),
                              std::nullopt,
                              {}};
        if (u.instead) {
            const char* instead = u.deepInstead && deepSourceSound(item) ? u.deepInstead : u.instead;
            problem.mend = QString::fromLatin1(instead);
            problem.mendText = QString::fromLatin1(instead);
        }
        problems.push_back(std::move(problem));
    };
    for (const Unwritable& u : unwritable) {
        if (!sameText(item.EncodeContainer, QLatin1String(u.container)))
            continue;
        if (u.extension && !sameText(item.EncodeFileExtension, QLatin1String(u.extension)))
            continue;
        if (!u.audio) {
            if (const auto video = item.video(); video && matches(video->codec, u.codec))
                add({ChoiceRecord::Video, "codec"}, video->codec, QStringLiteral("the video stream"), "video", u);
            continue;
        }
        const auto& audio = item.EncodeAudioStreamsObjects;
        for (size_t i = 0; i < audio.size(); ++i)
            if (audio[i] && matches(audio[i]->codec, u.codec))
                add({ChoiceRecord::Audio, "codec", int(i)}, audio[i]->codec,
                    QStringLiteral("audio stream %1").arg(i + 1), "audio", u);
    }
    checkTableSounds(item, problems);
    checkTableExtension(item, problems);
}

} // namespace kestrova
