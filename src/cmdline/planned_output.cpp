#include "cmdline/planned_output.h"

#include "batch/text_compare.h"
#include "check/encode_report.h"
#include "cmdline/codecs/encoder_codecs.h"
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
#include "records/general_record.h"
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

// How many pictures the build makes of its source's: a copy keeps each
// one; a rate the line writes makes its own; the filters keep each one
// they get (or one of every few), or make a count of their own. What the
// user's own options write is theirs, and counts nothing.
void takePictureCount(PlannedStream& picture, const CommandLineBuild& build)
{
    const GeneralObject* general = build.item.general().get();
    if (general
        && (!general->EncodeOption_Customdecodeoptions.trimmed().isEmpty()
            || !general->EncodeOption_CustomEncodeoptions.trimmed().isEmpty()))
        return;
    if (picture.copied) {
        picture.pictures = PlannedStream::Pictures::FromSource;
        return;
    }
    if (build.WrittenFrameRate > 0) {
        picture.pictures = PlannedStream::Pictures::AtRate;
        picture.pictureRate = build.WrittenFrameRate;
        return;
    }
    // A disc target makes pictures at its standard's rate.
    if (!build.TargetPiece.isEmpty() || build.PictureCountUntold)
        return;
    picture.pictures = PlannedStream::Pictures::FromSource;
    picture.pictureStep = build.PictureStep;
}

} // namespace

QString probedCodec(const QString& streamLine)
{
    static const QRegularExpression codec(QStringLiteral("\\b(?:Video|Audio|Data|Subtitle): ([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch m = codec.match(streamLine);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

PlannedOutput planOutput(const CommandLineBuild& build, const WrittenStreams& written, const QString& output)
{
    const BatchItem& item = build.item;
    PlannedOutput planned;
    planned.file = output;
    // The dv muxer is chosen by the extension, under the MOV container.
    planned.container =
        sameText(item.EncodeFileExtension, QStringLiteral(".dv")) ? QStringLiteral("DV") : item.EncodeContainer;
    planned.trimStart = std::max(0.0, build.SpanStart.value_or(0.0));
    planned.trimLength = build.SpanLength;
    // Pictures put in by the filters make a length of their own.
    planned.pictureTimeScale = build.PictureLengthUntold ? std::nullopt : build.PictureTimeScale;
    planned.soundTimeScale = build.SoundTimeScale;
    planned.soundSampleScale = build.SoundSampleScale;
    const auto video = item.video();
    const auto advanced = item.advanced();
    if (video && advanced && written.video && !item.VideoStreams.isEmpty()) {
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
        // A rate that varies (a phone's clip) counts no trim's pictures.
        picture.sourceRate = item.sourceHighestFrameRate > 0 ? 0.0 : std::max(0.0, cmdtext::number(item.VideoFPS));
        takePictureCount(picture, build);
        planned.streams.push_back(picture);
    }
    if (written.audio && !build.AudioFilterDidMapping && !item.EncodeAudioSplitChannels) {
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
            const QString encoded =
                i < build.AudioRecordsWritten.size() ? build.AudioRecordsWritten[i].codec : QString();
            sound.codec = storedCodec(planned.container, sound.copied ? sourceCodec : encoded);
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
