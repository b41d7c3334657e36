#include "cmdline/planned_output.h"

#include "batch/text_compare.h"
#include "cmdline/codecs/encoder_codecs.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/sound_offset.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/planned_subtitles.h"
#include "cmdline/probed_streams.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/container_muxers.h"

#include <utility>
#include <vector>

namespace kestrova {

namespace {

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
    const std::vector<ProbedStream> sourcePictures = probedStreams(item.VideoStreams);
    if (video && advanced && written.video && !sourcePictures.empty()) {
        const ProbedStream& source = sourcePictures.front();
        PlannedStream picture;
        picture.kind = PlannedStream::Kind::Picture;
        picture.copied = isPassThru(video->codec);
        picture.codec = storedCodec(
            planned.container, picture.copied ? source.codec : codecOfEncoder(videoEncoderName(*video, *advanced)));
        picture.writtenAs = picture.copied ? QStringLiteral("PassThru of ") + source.codec.toUpper() : video->codec;
        picture.sourceStream = source.index;
        picture.size = written.videoSize;
        picture.cover = pictureIsOnlyACover(item);
        // A rate that varies (a phone's clip) counts no trim's pictures.
        picture.sourceRate = item.sourceHighestFrameRate > 0 ? 0.0 : std::max(0.0, cmdtext::number(item.VideoFPS));
        takePictureCount(picture, build);
        picture.lastPictureHeld = build.LastPictureHeld;
        planned.streams.push_back(picture);
    }
    if (written.audio && !build.AudioFilterDidMapping && !item.EncodeAudioSplitChannels) {
        const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
        const std::vector<ProbedStream> sourceSounds = probedStreams(item.AudioStreams);
        for (size_t i = 0; i < item.EncodeAudioStreamsObjects.size(); ++i) {
            const auto& record = item.EncodeAudioStreamsObjects[i];
            if (!record || record->EncodeAudioSaveSeperate)
                continue;
            const std::vector<ProbedStream> externalSounds =
                record->ExternalFile ? probedStreams(record->ExternalaudioStreams) : std::vector<ProbedStream>();
            const std::vector<ProbedStream>& sounds = record->ExternalFile ? externalSounds : sourceSounds;
            if (record->streamID < 0 || std::cmp_greater_equal(record->streamID, sounds.size())
                || sounds[size_t(record->streamID)].specifier.isEmpty())
                continue; // not mapped: no stream of it is written
            const ProbedStream& source = sounds[size_t(record->streamID)];
            PlannedStream sound;
            sound.kind = PlannedStream::Kind::Sound;
            sound.copied = isPassThru(record->codec);
            const QString encoded =
                i < build.AudioRecordsWritten.size() ? build.AudioRecordsWritten[i].codec : QString();
            sound.codec = storedCodec(planned.container, sound.copied ? source.codec : encoded);
            sound.writtenAs = sound.copied ? QStringLiteral("PassThru of ") + source.codec.toUpper() : record->codec;
            sound.sourceStream = record->ExternalFile ? -1 : source.index;
            const int channels = sound.copied ? source.channels : writtenAudioChannels(*record, item, libopus);
            sound.channels = std::max(0, channels);
            planned.streams.push_back(sound);
        }
    }
    planSubtitleStreams(build, planned);
    planned.leadInPadded = padsSoundLeadIn(item);
    return planned;
}

} // namespace kestrova
