#include "cmdline/planned_output.h"

#include "batch/text_compare.h"
#include "check/encode_report.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/sound_offset.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/planned_subtitles.h"
#include "cmdline/stream_mapping.h"
#include "platform/command_text.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/container_muxers.h"

#include <QRegularExpression>

namespace kestrova {

using cmdtext::lineAt;

namespace {

// The number of a probe line's stream in its input ("Stream #0:1..." gives
// 1); -1 for none.
int streamOfLine(const QString& line)
{
    const QString spec = GetStreamSpecifier(line);
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    bool number = false;
    const int stream = colon < 0 ? -1 : spec.mid(colon + 1).toInt(&number);
    return number ? stream : -1;
}

// The channels of a probe line's sound ("48000 Hz, 5.1(side), fltp"); 0
// where the line names no layout ffmpeg counts.
int probedChannels(const QString& line)
{
    static const QRegularExpression layout(QStringLiteral(", \\d+ Hz, ([^,]+)"));
    const QRegularExpressionMatch m = layout.match(line);
    return m.hasMatch() ? engine::channelsOfLayout(m.capturedView(1).trimmed()) : 0;
}

bool writesNone(const QString& piece, const char* option)
{
    return platform::splitCommandLine(piece).contains(QLatin1String(option));
}

} // namespace

QString probedCodec(const QString& streamLine)
{
    static const QRegularExpression codec(QStringLiteral("\\b(?:Video|Audio|Data|Subtitle): ([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch m = codec.match(streamLine);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString codecOfEncoder(const QString& encoder)
{
    QString name = encoder.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toLower();
    if (name.isEmpty() || name == QLatin1String("copy"))
        return {};
    static const std::pair<const char*, const char*> named[] = {
        {"libx264", "h264"},
        {"libx264rgb", "h264"},
        {"h264_nvenc", "h264"},
        {"h264_qsv", "h264"},
        {"h264_amf", "h264"},
        {"libx265", "hevc"},
        {"hevc_nvenc", "hevc"},
        {"hevc_qsv", "hevc"},
        {"hevc_amf", "hevc"},
        {"libvpx-vp9", "vp9"},
        {"vp9_qsv", "vp9"},
        {"libvpx", "vp8"},
        {"libaom-av1", "av1"},
        {"libsvtav1", "av1"},
        {"librav1e", "av1"},
        {"av1_qsv", "av1"},
        {"av1_nvenc", "av1"},
        {"av1_amf", "av1"},
        {"mpeg2_qsv", "mpeg2video"},
        {"libxvid", "mpeg4"},
        {"prores_ks", "prores"},
        {"prores_aw", "prores"},
        {"libtheora", "theora"},
        {"flv", "flv1"},
        {"libwebp", "webp"},
        {"libxavs", "cavs"},
        {"msmpeg4", "msmpeg4v3"},
        {"libfdk_aac", "aac"},
        {"libfaac", "aac"},
        {"libvo_aacenc", "aac"},
        {"libmp3lame", "mp3"},
        {"libshine", "mp3"},
        {"ac3_fixed", "ac3"},
        {"libopus", "opus"},
        {"libvorbis", "vorbis"},
        {"mp2fixed", "mp2"},
        {"libtwolame", "mp2"},
        {"dca", "dts"},
        {"libgsm", "gsm"},
        {"libopencore_amrnb", "amr_nb"},
        {"libvo_amrwbenc", "amr_wb"},
        {"real_144", "ra_144"},
        {"libspeex", "speex"},
        {"libilbc", "ilbc"},
    };
    for (const auto& [encoderName, codec] : named)
        if (name == QLatin1String(encoderName))
            return QLatin1String(codec);
    // The other encoders of this list's kind (hardware, outside libraries)
    // are not known here; ffmpeg's own encoders write the codec they are
    // named for.
    const bool sampleFormat = name.startsWith(QLatin1String("pcm_")) || name.startsWith(QLatin1String("adpcm_"));
    if (name.startsWith(QLatin1String("lib")) || (name.contains(QLatin1Char('_')) && !sampleFormat))
        return {};
    return name;
}

PlannedOutput planOutput(const CommandLineBuild& build, const WrittenStreams& written, const QString& videoPiece,
                         const QString& audioPiece, const QString& output, const PlannedSpan& span)
{
    const BatchItem& item = build.item;
    PlannedOutput planned;
    planned.file = output;
    // The dv muxer is chosen by the extension, under the MOV container.
    planned.container =
        sameText(item.EncodeFileExtension, QStringLiteral(".dv")) ? QStringLiteral("DV") : item.EncodeContainer;
    planned.trimStart = span.start;
    planned.trimLength = span.length;
    planned.pictureTimeScale = span.pictureTimeScale;
    planned.soundTimeScale = span.soundTimeScale;
    planned.soundSampleScale = span.soundSampleScale;
    const auto video = item.video();
    const auto advanced = item.advanced();
    if (video && advanced && written.video && !item.VideoStreams.isEmpty() && !writesNone(videoPiece, "-vn")) {
        const QString line = lineAt(item.VideoStreams, 1);
        PlannedStream picture;
        picture.kind = PlannedStream::Kind::Picture;
        picture.copied = isPassThru(video->codec);
        const QString sourceCodec = probedCodec(line);
        picture.codec = storedCodec(planned.container,
                                    picture.copied ? sourceCodec : codecOfEncoder(videoEncoderName(*video, *advanced)));
        picture.writtenAs = picture.copied ? QStringLiteral("PassThru of ") + sourceCodec.toUpper() : video->codec;
        picture.sourceStream = streamOfLine(line);
        picture.size = written.videoSize;
        picture.cover = pictureIsOnlyACover(item);
        planned.streams.push_back(picture);
    }
    if (!writesNone(audioPiece, "-an") && !build.AudioFilterDidMapping && !item.EncodeAudioSplitChannels) {
        const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
        for (size_t i = 0; i < item.EncodeAudioStreamsObjects.size(); ++i) {
            const auto& record = item.EncodeAudioStreamsObjects[i];
            if (!record || record->EncodeAudioSaveSeperate)
                continue;
            const QString& lines = record->ExternalFile ? record->ExternalaudioStreams : item.AudioStreams;
            const QString line = record->streamID >= 0 && record->streamID < lines.size()
                ? lineAt(lines, record->streamID + 1)
                : QString();
            if (line.isEmpty() || GetStreamSpecifier(line).isEmpty())
                continue; // not mapped: no stream of it is written
            PlannedStream sound;
            sound.kind = PlannedStream::Kind::Sound;
            sound.copied = isPassThru(record->codec);
            const QString sourceCodec = probedCodec(line);
            const QString encoder =
                i < size_t(build.AudioRecordEncoders.size()) ? build.AudioRecordEncoders.at(qsizetype(i)) : QString();
            sound.codec = storedCodec(planned.container, sound.copied ? sourceCodec : codecOfEncoder(encoder));
            sound.writtenAs = sound.copied ? QStringLiteral("PassThru of ") + sourceCodec.toUpper() : record->codec;
            sound.sourceStream = record->ExternalFile ? -1 : streamOfLine(line);
            const int channels = sound.copied ? probedChannels(line) : writtenAudioChannels(*record, item, libopus);
            sound.channels = std::max(0, channels);
            planned.streams.push_back(sound);
        }
    }
    planSubtitleStreams(build, planned);
    planned.leadInPadded = padsSoundLeadIn(item);
    return planned;
}

} // namespace kestrova
