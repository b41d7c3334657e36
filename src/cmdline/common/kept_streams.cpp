#include "cmdline/common/kept_streams.h"

#include "batch/picture_turn.h"
#include "batch/text_compare.h"
#include "cmdline/common/audio_merge.h"
#include "platform/line_reader.h"
#include "records/records.h"
#include "rules/audio_channels.h"
#include "rules/audio_codec_limits.h"
#include "rules/channel_layouts.h"
#include "rules/container_muxers.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

namespace {

QStringList streamLines(const QString& list)
{
    QStringList lines;
    for (const QString& line : platform::splitLines(list)) {
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

bool isCoverLine(const QString& line)
{
    return line.contains(QLatin1String("(attached pic)"), Qt::CaseInsensitive);
}

bool isVideoLine(const QString& line)
{
    return line.contains(QLatin1String(": Video:"), Qt::CaseInsensitive);
}

bool isAttachmentLine(const QString& line)
{
    return line.contains(QLatin1String(": Attachment:"), Qt::CaseInsensitive);
}

QString firstLine(const QString& list)
{
    const QStringList lines = streamLines(list);
    return lines.isEmpty() ? QString() : lines.front();
}

QString counted(qsizetype n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The source's sound streams the output keeps where an Audio Merge writes
// its sound (its graph maps the output's sound itself): the streams it
// merges, by their places in the listing; none for a merge of outside
// files. nullopt where the item merges nothing.
std::optional<QSet<qint64>> soundsKeptByMerge(const BatchItem& item)
{
    const std::vector<const FilterObject*> merges = writingMerges(item);
    if (merges.empty())
        return std::nullopt;
    QStringList specifiers;
    for (const QString& line : streamLines(item.AudioStreams))
        specifiers << mergeRowSpecifier(QLatin1Char(' ') + line.trimmed());
    QSet<qint64> kept;
    for (const FilterObject* merge : merges) {
        if (mergesFiles(*merge))
            continue;
        for (const MergeEntry& entry : mergeEntriesOn(*merge)) {
            const QString specifier = mergeRowSpecifier(entry.rowText);
            if (const qsizetype at = specifier.isEmpty() ? -1 : specifiers.indexOf(specifier); at >= 0)
                kept.insert(at);
        }
    }
    return kept;
}

// The channels the encoded sound leaves out: a source's channels without a
// layout to mix them by (a field recorder's twelve tracks) are taken in
// order, so those past the count the codec or the container writes (a
// DVD's 7.1) are lost: "4 of the 12 channels of audio 1"; a layout's
// height and wide channels have no place in a mix into fewer channels
// ("8 of the 16 channels of audio 1" of a hexadecagonal sound in 5.1).
QStringList channelsLeftOut(const BatchItem& item)
{
    if (containerHoldsNoSound(item) || audioFilterChannels(item) > 0 || soundsKeptByMerge(item))
        return {};
    const bool inOrder = sourceChannelsWithoutLayout(item);
    const int count = audioLayoutChannels(channelsBeforeTheRow(item));
    const int unmixed = inOrder ? 0 : namedLayoutUnmixedChannels(layoutBeforeTheRow(item));
    if (!inOrder && unmixed == 0)
        return {};
    const auto advanced = item.advanced();
    const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
    QStringList parts;
    const auto& records = item.EncodeAudioStreamsObjects;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (!record || record->ExternalFile || isPassThru(record->codec))
            continue;
        const int written = writtenAudioChannels(*record, item, libopus);
        if (written <= 0 || written >= count)
            continue;
        parts << QStringLiteral("%1 of the %2 channels of audio %3")
                     .arg(inOrder ? count - written : unmixed)
                     .arg(count)
                     .arg(i + 1);
    }
    return parts;
}

// The bits of a sample a lossless codec or PCM kind writes (FLAC, ALAC and
// TTA code 24 of a 32-bit sample); 0 for a codec that keeps no bits as
// such (the lossy ones) or one not known here.
int losslessCodecBits(const QString& codec)
{
    static const QRegularExpression pcm(QStringLiteral("^pcm_[suf](8|16|24|32|64)(le|be|planar)?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = pcm.match(codec.trimmed()); m.hasMatch())
        return m.captured(1).toInt();
    static const std::pair<const char*, int> codecs[] = {
        {"FLAC", 24}, {"ALAC", 24}, {"TTA", 24}, {"TRUEHD", 24}, {"MLP", 24}, {"WAVPACK", 32},
    };
    for (const auto& [name, bits] : codecs) {
        if (sameText(codec.trimmed(), QLatin1String(name)))
            return bits;
    }
    return 0;
}

// The bits of a sample the source's sound stream holds, as its probe line
// tells them: its raw bits ("s32 (24 bit)"), else a PCM kind's width; 0
// where the line tells none (a lossy codec's samples). The codec's name
// ends at its tag or, where the file names none (Matroska's PCM:
// "Audio: pcm_s32le, 48000 Hz"), at the comma.
int sourceSoundBits(const QString& line)
{
    static const QRegularExpression raw(QStringLiteral("\\((\\d+) bit\\)"));
    if (const QRegularExpressionMatch m = raw.match(line); m.hasMatch())
        return m.captured(1).toInt();
    static const QRegularExpression codec(QStringLiteral("Audio:\\s*([^\\s,]+)"));
    const QRegularExpressionMatch m = codec.match(line);
    return m.hasMatch() && m.captured(1).startsWith(QLatin1String("pcm_")) ? losslessCodecBits(m.captured(1)) : 0;
}

// The bits of a sample of the source stream `record` encodes, and those
// its lossless encoder writes of it; nullopt where the record copies, takes
// an outside file or a merge writes the sound.
std::optional<std::pair<int, int>> soundBitsOf(const BatchItem& item, const AudioObject& record)
{
    // A merge of outside files writes none of the source's sound.
    if (const std::optional<QSet<qint64>> merged = soundsKeptByMerge(item);
        containerHoldsNoSound(item) || (merged && merged->isEmpty()))
        return std::nullopt;
    const QStringList lines = streamLines(item.AudioStreams);
    if (record.ExternalFile || isPassThru(record.codec) || record.streamID < 0 || record.streamID >= lines.size())
        return std::nullopt;
    return std::pair{sourceSoundBits(lines.at(record.streamID)), losslessCodecBits(writtenAudioCodec(record, item))};
}

// The bits of the source's samples a lossless encode leaves out: "8 of
// the 32 bits of audio 1" of a 32-bit WAV written as FLAC.
QStringList bitsLeftOut(const BatchItem& item)
{
    QStringList parts;
    const auto& records = item.EncodeAudioStreamsObjects;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!records[i])
            continue;
        const std::optional<std::pair<int, int>> bits = soundBitsOf(item, *records[i]);
        if (bits && bits->second > 0 && bits->first > bits->second)
            parts << QStringLiteral("%1 of the %2 bits of audio %3")
                         .arg(bits->first - bits->second)
                         .arg(bits->first)
                         .arg(i + 1);
    }
    return parts;
}

// Whether the output writes the source's timecode as one of its own: the
// MP4 and QuickTime muxers make a timecode track of the timecode the
// output's metadata holds, MXF's, GXF's and DV's muxers write it in their
// headers, Matroska and WebM keep it as the picture's tag; the line copies
// it with the metadata, unless the item removes that.
bool keepsTimecode(const BatchItem& item)
{
    if (const auto metadata = item.metadata(); metadata && metadata->Remove && !metadata->Copy)
        return false;
    static const char* const inHeaders[] = {"MXF", "GXF", "MKV", "WEBM"};
    if (std::any_of(std::begin(inHeaders), std::end(inHeaders),
                    [&item](const char* c) { return sameText(item.EncodeContainer, QLatin1String(c)); }))
        return true;
    // QuickTime's muxer by its extensions; .dv writes a raw DV file.
    static const char* const keeping[] = {".mp4", ".m4v", ".mov", ".dv"};
    return (sameText(item.EncodeContainer, QStringLiteral("MP4"))
            || sameText(item.EncodeContainer, QStringLiteral("MOV")))
        && std::any_of(std::begin(keeping), std::end(keeping),
                       [&item](const char* e) { return sameText(item.EncodeFileExtension, QLatin1String(e)); });
}

// The deinterlacers of the filter chain, by their display names.
bool isDeinterlacer(const QString& filterType)
{
    static const char* const names[] = {"Yadif",
                                        "Kernel Deinterlacing",
                                        "Motion-compensation Deinterlacing",
                                        "W3F Deinterlacing Filter",
                                        "Deinterlace Neural Network",
                                        "Bob Weaver Deinterlacing"};
    for (const char* name : names) {
        if (sameText(filterType, QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

int soundBitsCut(const BatchItem& item, const AudioObject& record)
{
    const std::optional<std::pair<int, int>> bits = soundBitsOf(item, record);
    return bits && bits->second > 0 && bits->first > bits->second ? bits->second : 0;
}

int pixelFormatBits(const QString& format)
{
    // The name up to its description: " YUV420P10LE(TV, PROGRESSIVE)".
    const QString f = format.trimmed().section(QLatin1Char('('), 0, 0).trimmed().toLower();
    if (f.isEmpty() || f.contains(QLatin1Char(' ')))
        return 0;
    // Formats of 10 or more bits end in their width and byte order
    // ("yuv420p10le", "gray16be", "p010le"); a packed one in its pixel's
    // ("rgb48le", "rgba64be"), or, packed under 8 bits, its fields'
    // ("rgb565le").
    static const QRegularExpression wide(QStringLiteral("(\\d+)(le|be)$"));
    const QRegularExpressionMatch m = wide.match(f);
    if (!m.hasMatch())
        return f.startsWith(QLatin1String("monow")) || f.startsWith(QLatin1String("monob")) ? 1 : 8;
    const int n = m.captured(1).toInt();
    if (f.startsWith(QLatin1String("nv20")) || f.startsWith(QLatin1String("y210")))
        return 10;
    if (f.startsWith(QLatin1String("y212")))
        return 12;
    if (n == 48 || n == 64)
        return 16;
    if (n > 64)
        return 5;
    return n;
}

std::optional<ColourSampling> pixelFormatColourSampling(const QString& format)
{
    const QString f = format.trimmed().section(QLatin1Char('('), 0, 0).trimmed().toLower();
    if (f.isEmpty() || f.contains(QLatin1Char(' ')))
        return std::nullopt;
    if (f.startsWith(QLatin1String("gray")) || f.startsWith(QLatin1String("ya")) || f.startsWith(QLatin1String("mono")))
        return std::nullopt;
    // Every sample of an RGB picture holds all its colour.
    static const char* const rgb[] = {"rgb", "bgr", "gbr", "argb", "abgr", "0rgb", "0bgr", "x2rgb", "x2bgr", "pal8"};
    for (const char* prefix : rgb)
        if (f.startsWith(QLatin1String(prefix)))
            return ColourSampling{0, 0};
    // The planar and packed YUV formats name their sampling: "yuv420p",
    // "yuva422p10le", "yuyv422", "uyyvyy411".
    static const QRegularExpression named(QStringLiteral("4(44|22|20|11|10|40)"));
    if (const QRegularExpressionMatch m = named.match(f); m.hasMatch()) {
        const QString s = m.captured(1);
        if (s == QLatin1String("44"))
            return ColourSampling{0, 0};
        if (s == QLatin1String("22"))
            return ColourSampling{1, 0};
        if (s == QLatin1String("20"))
            return ColourSampling{1, 1};
        if (s == QLatin1String("11"))
            return ColourSampling{2, 0};
        if (s == QLatin1String("10"))
            return ColourSampling{2, 2};
        return ColourSampling{0, 1};
    }
    // The semi-planar and the other packed formats by their family.
    static const char* const full[] = {"nv24", "nv42", "p410", "p412", "p416", "xv30",
                                       "xv36", "vuya", "vuyx", "ayuv", "v30x", "y410"};
    static const char* const half[] = {"nv16", "nv20", "p210", "p212", "p216", "y210", "y212"};
    static const char* const quarter[] = {"nv12", "nv21", "p010", "p012", "p016"};
    for (const char* prefix : full)
        if (f.startsWith(QLatin1String(prefix)))
            return ColourSampling{0, 0};
    for (const char* prefix : half)
        if (f.startsWith(QLatin1String(prefix)))
            return ColourSampling{1, 0};
    for (const char* prefix : quarter)
        if (f.startsWith(QLatin1String(prefix)))
            return ColourSampling{1, 1};
    return std::nullopt;
}

QString colourSamplingText(ColourSampling sampling)
{
    if (sampling.across == 0)
        return sampling.down == 0 ? QStringLiteral("4:4:4") : QStringLiteral("4:4:0");
    if (sampling.across == 1)
        return sampling.down == 0 ? QStringLiteral("4:2:2") : QStringLiteral("4:2:0");
    return sampling.down == 0 ? QStringLiteral("4:1:1") : QStringLiteral("4:1:0");
}

bool sourceIsHdr(const BatchItem& item)
{
    const QString transfer = item.VideoTransferCharacteristics + QLatin1Char(' ') + firstLine(item.VideoStreams);
    return transfer.contains(QLatin1String("smpte2084"), Qt::CaseInsensitive)
        || transfer.contains(QLatin1String("arib-std-b67"), Qt::CaseInsensitive);
}

bool pixelFormatHasAlpha(const QString& format)
{
    const QString f = format.trimmed().toLower();
    static const char* const leading[] = {"yuva", "ayuv", "v408", "ya8", "ya16", "argb", "abgr", "gbrap"};
    return std::any_of(std::begin(leading), std::end(leading),
                       [&f](const char* prefix) { return f.startsWith(QLatin1String(prefix)); })
        || f.contains(QLatin1String("rgba")) || f.contains(QLatin1String("bgra"));
}

bool sourceHasTransparency(const BatchItem& item)
{
    if (item.VideoStreams.trimmed().isEmpty() || pictureIsOnlyACover(item))
        return false;
    return item.sourceAlphaPlane || pixelFormatHasAlpha(item.VideoPixelFormat);
}

QString coverPictureLine(const BatchItem& item)
{
    QString first = firstLine(item.VideoStreams);
    if (isCoverLine(first))
        return first;
    for (const QString& line : streamLines(item.OtherStreams)) {
        if (isVideoLine(line) && isCoverLine(line))
            return line;
    }
    return {};
}

bool pictureIsOnlyACover(const BatchItem& item)
{
    return isCoverLine(firstLine(item.VideoStreams));
}

bool coverIsThePicture(const BatchItem& item)
{
    return pictureIsOnlyACover(item) && !item.EncodeVideoStreamsObjects.empty()
        && (sameText(item.EncodeContainer, QStringLiteral("GIF"))
            || sameText(item.EncodeContainer, QStringLiteral("WEBP")));
}

bool containerKeepsCover(const BatchItem& item)
{
    static const char* const holding[] = {".mp3", ".m4a", ".m4r", ".flac", ".mp4", ".m4v"};
    for (const char* extension : holding) {
        if (sameText(item.EncodeFileExtension, QLatin1String(extension)))
            return true;
    }
    return false;
}

bool containerHoldsNoSound(const BatchItem& item)
{
    static const char* const silent[] = {"AVS", "GIF", "WEBP"};
    return std::any_of(std::begin(silent), std::end(silent),
                       [&item](const char* name) { return sameText(item.EncodeContainer, QLatin1String(name)); });
}

bool keepsCoverPicture(const BatchItem& item)
{
    if (item.EncodeAudioStreamsObjects.empty())
        return false;
    if (!item.EncodeVideoStreamsObjects.empty() && !pictureIsOnlyACover(item))
        return false;
    return !coverPictureLine(item).isEmpty() && containerKeepsCover(item);
}

QString notKeptText(const BatchItem& item, bool transparencyKept, const QStringList& pictureLosses)
{
    const auto general = item.general();
    const bool allStreams = general && general->EncodeOption_AllwayAllStream;

    // Video: the first stream, then the others the probe listed; a cover
    // picture is told apart from a moving picture.
    QStringList videoLines;
    if (!item.VideoStreams.isEmpty())
        videoLines << firstLine(item.VideoStreams);
    qsizetype attachments = 0;
    for (const QString& line : streamLines(item.OtherStreams)) {
        if (isVideoLine(line))
            videoLines << line;
        else if (isAttachmentLine(line))
            ++attachments;
    }
    // Without a video record the line writes no video at all ("-vn"), all
    // streams or not, or only the cover it keeps; with one it maps the
    // first stream only.
    qsizetype videoLeft = 0;
    qsizetype coversLeft = 0;
    const bool noVideo =
        item.EncodeVideoStreamsObjects.empty() || (pictureIsOnlyACover(item) && !coverIsThePicture(item));
    const QString keptCover = keepsCoverPicture(item) ? coverPictureLine(item).trimmed() : QString();
    for (qsizetype i = 0; i < videoLines.size(); ++i) {
        const bool kept =
            noVideo ? videoLines.at(i).trimmed() == keptCover && !keptCover.isEmpty() : (allStreams || i == 0);
        if (kept)
            continue;
        if (isCoverLine(videoLines.at(i)))
            ++coversLeft;
        else
            ++videoLeft;
    }

    qsizetype audioLeft = 0;
    qsizetype subtitlesLeft = 0;
    qsizetype dataLeft = 0;
    if (!allStreams) {
        const qsizetype audioStreams = streamLines(item.AudioStreams).size();
        QSet<qint64> audioKept;
        for (const auto& record : item.EncodeAudioStreamsObjects) {
            if (record && !record->ExternalFile && record->streamID >= 0 && record->streamID < audioStreams)
                audioKept.insert(record->streamID);
        }
        if (!item.EncodeAudioStreamsObjects.empty()) {
            if (std::optional<QSet<qint64>> merged = soundsKeptByMerge(item))
                audioKept = std::move(*merged);
        }
        audioLeft = containerHoldsNoSound(item) ? audioStreams : audioStreams - audioKept.size();

        const qsizetype subtitleStreams = streamLines(item.SubtitlesStreams).size();
        QSet<qint64> subtitlesKept;
        for (const auto& record : item.EncodeSubtitleObjects) {
            if (!record)
                continue;
            qint64 stream = -1;
            if (sameText(record->Type, QStringLiteral("Soft")) && !record->SoftUseExternalFile)
                stream = record->StreamCopy - 1;
            else if (sameText(record->Type, QStringLiteral("Hard")) && !record->HardburningUseExternalFile)
                stream = record->StreamHardBurnStreamID;
            if (stream >= 0 && stream < subtitleStreams)
                subtitlesKept.insert(stream);
        }
        subtitlesLeft = subtitleStreams - subtitlesKept.size();
        dataLeft = streamLines(item.DataStreams).size();
        // The timecode tracks the output makes of its metadata again.
        if (keepsTimecode(item))
            dataLeft = std::max<qsizetype>(0, dataLeft - item.sourceTimecodeTracks);
    } else {
        attachments = 0;
    }

    QStringList parts;
    if (videoLeft > 0)
        parts << counted(videoLeft, "video", "video");
    // The picture the output writes, without the source's alpha.
    if (!transparencyKept && !noVideo && sourceHasTransparency(item))
        parts << QStringLiteral("transparency");
    // A copied picture whose turn the container does not carry.
    if (const auto video = item.video(); !noVideo && video && isPassThru(video->codec)) {
        const int turn = outputQuarterTurn(item);
        if (turn != 0 && !copyKeepsRotation(item.EncodeContainer, item.EncodeFileExtension))
            parts << QStringLiteral("the rotation by %1 degrees").arg(turn);
    }
    if (!noVideo)
        parts << pictureLosses;
    parts << channelsLeftOut(item);
    parts << bitsLeftOut(item);
    if (coversLeft > 0)
        parts << counted(coversLeft, "cover picture", "cover pictures");
    if (audioLeft > 0)
        parts << counted(audioLeft, "audio", "audio");
    if (subtitlesLeft > 0)
        parts << counted(subtitlesLeft, "subtitle track", "subtitle tracks");
    if (dataLeft > 0)
        parts << counted(dataLeft, "data stream", "data streams");
    if (attachments > 0)
        parts << counted(attachments, "attachment", "attachments");
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Not kept: ") + parts.join(QStringLiteral(", "));
}

bool sourceIsInterlaced(const BatchItem& item)
{
    // ffmpeg names the field order beside the pixel format:
    // "yuv420p(tv, top first)", "yuv420p(bottom coded first (swapped))".
    const QString line = firstLine(item.VideoStreams);
    return line.contains(QLatin1String("top first"), Qt::CaseInsensitive)
        || line.contains(QLatin1String("bottom first"), Qt::CaseInsensitive)
        || line.contains(QLatin1String("coded first"), Qt::CaseInsensitive);
}

QString interlacedSourceText(const BatchItem& item)
{
    if (item.EncodeVideoStreamsObjects.empty())
        return {};
    const auto& video = item.EncodeVideoStreamsObjects.front();
    if (!video || isPassThru(video->codec))
        return {};
    if (!sourceIsInterlaced(item))
        return {};
    for (const auto& filter : item.EncodeFilterObjects) {
        if (filter && isDeinterlacer(filter->filterType))
            return {};
    }
    if (const auto advanced = item.advanced(); advanced
        && (advanced->EncodeOption_ILDCT || advanced->EncodeOption_InterlacedMotion
            || advanced->EncodeOption_264ForceInterlaced || advanced->EncodeOption_265Interlaced >= 1))
        return {};
    return QStringLiteral("Interlaced source, no deinterlace filter");
}

} // namespace kestrova
