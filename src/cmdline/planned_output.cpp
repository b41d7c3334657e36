#include "cmdline/planned_output.h"

#include "batch/picture_turn.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "check/stream_lengths.h"
#include "cmdline/audio_filters/audio_filters.h"
#include "cmdline/codecs/encoder_codecs.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/merge_inputs.h"
#include "cmdline/common/sound_offset.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/trimmed_span.h"
#include "cmdline/planned_subtitles.h"
#include "cmdline/probed_streams.h"
#include "media/source_facts_read.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/container_muxers.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
    const std::optional<FilterGraph::PictureCount> count = build.VideoGraph.pictureCount();
    if (!build.TargetPiece.isEmpty() || !count)
        return;
    if (count->rate) {
        picture.pictures = PlannedStream::Pictures::MadeAtRate;
        picture.pictureRate = *count->rate;
        return;
    }
    picture.pictures = PlannedStream::Pictures::FromSource;
    picture.pictureStep = count->oneIn;
    picture.picturesEach = count->each;
}

// Whether the pictures the line writes can be told apart as the source's:
// an encode or a copy whose graph only retimes and reorders them (Set
// PTS, Video Reverse, Framestep), scaled at most, never turned, cropped,
// padded, burnt over, coloured or made anew; nor a copy of a trim, which
// starts at the key frame before its span.
bool picturesRecognisable(const PlannedStream& picture, const CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    if (picture.cover || picture.pictures == PlannedStream::Pictures::Untold || build.VideoGraph.lengthUntold()
        || !build.TargetPiece.isEmpty() || !build.PictureFitFilter.isEmpty() || build.VideoGraph.pictureBurn
        || !build.VideoGraph.textBurn.isEmpty() || !build.HardburnSubtitleFilter.isEmpty()
        || sourceQuarterTurn(item) != 0)
        return false;
    if (picture.copied && (build.SpanStart.value_or(0.0) > 0))
        return false;
    if (item.checkCropDetectSize
        || (item.VideoCropValuesKnown
            && (item.VideoCropTop != 0 || item.VideoCropBottom != 0 || item.VideoCropLeft != 0
                || item.VideoCropRight != 0)))
        return false;
    if (const auto video = item.video(); video && video->VideoRotation != 0)
        return false;
    static const char* const timing[] = {"Set PTS", "Video Reverse", "Framestep"};
    for (const auto& filter : item.EncodeFilterObjects) {
        if (!filter || audioFilterKindFor(filter->filterType))
            continue;
        if (std::none_of(std::begin(timing), std::end(timing),
                         [&](const char* name) { return sameText(filter->filterType, QLatin1String(name)); }))
            return false;
    }
    return true;
}

// The one sound an Audio Merge writes, of the first audio record's
// encoder: one channel of each of the source's streams it joins, or every
// channel of each outside file (as the record's channel row and the codec
// then write them), ending with the shortest input.
std::optional<PlannedStream> plannedMergedSound(const CommandLineBuild& build, const PlannedOutput& planned)
{
    const BatchItem& item = build.item;
    const CommandLineBuild::MergeInputs& inputs = build.MergedSound;
    if (item.EncodeAudioStreamsObjects.empty() || !item.EncodeAudioStreamsObjects.front()
        || (inputs.streams.empty() && inputs.files.isEmpty()))
        return std::nullopt;
    const AudioObject& record = *item.EncodeAudioStreamsObjects.front();
    // A graph's sound is encoded, never copied.
    if (isPassThru(record.codec))
        return std::nullopt;
    const auto advanced = item.advanced();
    const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
    PlannedStream sound;
    sound.kind = PlannedStream::Kind::Sound;
    sound.merged = true;
    sound.codec = storedCodec(planned.container,
                              build.AudioRecordsWritten.empty() ? QString() : build.AudioRecordsWritten[0].codec);
    sound.writtenAs = record.codec;
    int filtered = 0;
    if (!inputs.streams.empty()) {
        const bool ofTheSource =
            std::none_of(inputs.streams.begin(), inputs.streams.end(), [](int stream) { return stream < 0; });
        if (ofTheSource) {
            sound.sourceStream = inputs.streams.front();
            sound.mergedWith.assign(inputs.streams.begin() + 1, inputs.streams.end());
            // The ends the source's file states of its streams, as the
            // start's look read them.
            const std::optional<std::vector<engine::ContainerStream>> stated =
                item.sourcePath ? knownMergedSourceStreams(item.sourcePath->path()) : std::nullopt;
            for (const int stream : inputs.streams) {
                const std::optional<double> end =
                    stated && std::cmp_less(stream, stated->size()) ? (*stated)[size_t(stream)].seconds : std::nullopt;
                if (!end) {
                    sound.mergedEnd.reset();
                    break;
                }
                sound.mergedEnd = std::min(sound.mergedEnd.value_or(*end), *end);
            }
        }
        filtered = int(inputs.streams.size());
    } else {
        std::optional<double> shortest;
        bool told = true;
        for (const QString& path : inputs.files) {
            const MergedFileFacts file = knownMergedFile(path).value_or(MergedFileFacts{});
            if (!file.seconds)
                told = false;
            else
                shortest = std::min(shortest.value_or(*file.seconds), *file.seconds);
            filtered = file.channels > 0 && filtered >= 0 ? filtered + file.channels : -1;
        }
        // The files start with the output, at the span's start.
        if (told && shortest)
            sound.mergedEnd = planned.trimStart + *shortest;
    }
    // Where the inputs' channels are not told, only a channel row tells
    // what the file holds.
    const QString row = record.channels.trimmed();
    const bool rowChosen = !row.isEmpty() && !sameText(row, QStringLiteral("Original"));
    const int channels =
        filtered > 0 || rowChosen ? writtenAudioChannels(record, item, libopus, std::max(0, filtered)) : 0;
    sound.channels = std::max(0, channels);
    return sound;
}

// One picture's time at the source's rate (a 25th of a second where it
// states none).
double sourcePictureSeconds(const BatchItem& item)
{
    const SourceStream* picture = sourceFactsOf(item)->picture();
    const double rate = picture ? picture->rate : 0.0;
    return rate > 0 ? 1.0 / rate : 0.04;
}

// The times of the first and the last of the source's pictures from
// `from` to `to` seconds, where its packets were read and it holds any
// there.
std::optional<std::pair<double, double>> heldPictures(const SourceFacts& facts, double from, double to)
{
    const SourceStream* picture = facts.picture();
    if (!facts.packetsRead || !picture || picture->pictureTimes.empty())
        return std::nullopt;
    const std::vector<double>& times = picture->pictureTimes;
    // A picture within a millisecond of the span's start is its first.
    const auto first = std::lower_bound(times.begin(), times.end(), from - 0.001);
    const auto end = std::lower_bound(times.begin(), times.end(), to - 0.001);
    if (first >= end)
        return std::nullopt;
    return std::pair{*first, *(end - 1)};
}

// How many of the source's pictures a trim's span holds, by their own
// times where they were kept (they do not follow the source's rate).
std::optional<qint64> picturesInSpan(const BatchItem& item, const CommandLineBuild& build)
{
    const std::vector<double>* times = item.sourcePictureTimes.get();
    if (!times || times->empty() || (!build.SpanLength && build.SpanStart.value_or(0.0) <= 0))
        return std::nullopt;
    const double from = std::max(0.0, build.SpanStart.value_or(0.0));
    const double to = build.SpanLength ? from + *build.SpanLength : std::numeric_limits<double>::infinity();
    // A picture within a millisecond of the span's start is its first.
    const auto first = std::lower_bound(times->begin(), times->end(), from - 0.001);
    const auto last = std::lower_bound(times->begin(), times->end(), to - 0.001);
    return qint64(std::distance(first, last));
}

} // namespace

QString copiedTrimNote(const BatchItem& item)
{
    const std::optional<double> start = copiedTrimStart(item);
    if (!start)
        return {};
    const auto clock = [](double seconds) {
        const auto whole = qint64(seconds);
        return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
    };
    const std::optional<double> key = copiedKeyFrameAt(item);
    // A copied sound is never cut by the seek: its packets start at the
    // key frame with the picture's, in every container. An encoded one
    // is cut to the span's start by the graph, unless the file keeps no
    // start of a sound's own, which has it cut from the key frame as well
    // (a transport or program stream is seeked to its key frame, and its
    // encoded sound still placed at the span's start).
    const bool soundCopied = std::any_of(item.EncodeAudioStreamsObjects.begin(), item.EncodeAudioStreamsObjects.end(),
                                         [](const auto& record) { return record && isPassThru(record->codec); });
    const bool soundFromKeyFrame = soundCopied || (!seeksOnlyToPackets(item) && keepsNoSoundStart(item));
    if (!key && soundFromKeyFrame)
        return QStringLiteral("The copy starts at the key frame before the trim's start at %1").arg(clock(*start));
    if (!key)
        return QStringLiteral("The copied picture starts at the key frame before the trim's start at %1, ahead of "
                              "its sound")
            .arg(clock(*start));
    if (soundFromKeyFrame)
        return QStringLiteral("The copy starts at the key frame at %1, before the trim's start at %2")
            .arg(clock(*key), clock(*start));
    return QStringLiteral("The copied picture starts at the key frame at %1, ahead of its sound at the trim's start "
                          "at %2")
        .arg(clock(*key), clock(*start));
}

SourcePictureEnds sourcePictureEnds(std::optional<double> spanStart, std::optional<double> spanLength, bool reversed,
                                    double sourceFrameSeconds)
{
    SourcePictureEnds ends;
    const double start = std::max(0.0, spanStart.value_or(0.0));
    ends.first = start;
    if (spanLength)
        ends.last = std::max(start, start + *spanLength - std::max(0.0, sourceFrameSeconds));
    if (reversed)
        std::swap(ends.first, ends.last);
    return ends;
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
    planned.pictureTimeScale = build.VideoGraph.lengthUntold() ? std::nullopt : build.VideoGraph.timeScale();
    planned.soundTimeScale = build.SoundGraph.timeScale();
    planned.soundSampleScale = build.SoundGraph.sampleScale();
    const auto video = item.video();
    const auto advanced = item.advanced();
    const std::shared_ptr<const SourceFacts> facts = sourceFactsOf(item);
    const SourceStream* sourcePicture = facts->picture();
    if (video && advanced && written.video && sourcePicture) {
        const SourceStream& source = *sourcePicture;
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
        picture.sourceRate = item.sourceHighestFrameRate > 0 ? 0.0 : std::max(0.0, source.rate);
        if (item.sourceFirstPicture && item.sourceLastPicture && *item.sourceLastPicture >= *item.sourceFirstPicture) {
            picture.sourcePicturesFrom = *item.sourceFirstPicture;
            picture.sourcePicturesTo = *item.sourceLastPicture + sourcePictureSeconds(item);
        }
        // A trim holds the pictures its span holds: one that starts or ends
        // in a gap of missing pictures, from its first to the end of its
        // last.
        if (build.SpanLength || build.SpanStart.value_or(0.0) > 0) {
            const double from = std::max(0.0, build.SpanStart.value_or(0.0));
            const double to = build.SpanLength ? from + *build.SpanLength : std::numeric_limits<double>::infinity();
            if (const std::optional<std::pair<double, double>> held = heldPictures(*facts, from, to)) {
                picture.sourcePicturesFrom = held->first;
                picture.sourcePicturesTo = held->second + sourcePictureSeconds(item);
            }
        }
        // A decode of the key frames only holds those of the span: it ends
        // with the last of them.
        if (build.KeyFramesOnlyDecoded && picture.sourcePicturesFrom && picture.sourcePicturesTo) {
            if (const std::optional<double> key =
                    source.keyFrameAtOrBefore(*picture.sourcePicturesTo - sourcePictureSeconds(item))) {
                if (*key >= *picture.sourcePicturesFrom)
                    picture.sourcePicturesTo = *key + sourcePictureSeconds(item);
            }
        }
        takePictureCount(picture, build);
        picture.sourcePicturesInSpan = picturesInSpan(item, build);
        picture.lastPictureHeld = build.LastPictureHeld;
        // A source whose pictures' times step back holds a time twice (two
        // recordings appended): its pictures are not told apart by it.
        if (picturesRecognisable(picture, build) && !source.stepsBack) {
            picture.endsNamed = true;
            // The graph tells its ends once the seek is known; before it (or
            // where it does not tell them) they are the span's.
            if (const std::optional<EndPictureTimes> graphEnds = plannedPictureEnds(build)) {
                picture.firstFromSource = graphEnds->first;
                picture.lastFromSource = graphEnds->last;
            } else {
                const SourcePictureEnds ends =
                    sourcePictureEnds(build.SpanStart, build.SpanLength, build.VideoGraph.reverses(),
                                      picture.sourceRate > 0 ? 1.0 / picture.sourceRate : 0.04);
                picture.firstFromSource = ends.first;
                picture.lastFromSource = ends.last;
            }
            // A rate the line writes shows its last picture at its last
            // tick in the span, not at the span's last picture.
            if (picture.pictures == PlannedStream::Pictures::AtRate && picture.pictureRate > 0
                && picture.firstFromSource && picture.lastFromSource
                && *picture.lastFromSource > *picture.firstFromSource) {
                const double ticks =
                    std::floor((*picture.lastFromSource - *picture.firstFromSource) * picture.pictureRate + 1e-6);
                picture.lastFromSource = *picture.firstFromSource + ticks / picture.pictureRate;
            }
            // A decode of the key frames only ends with the last of them.
            if (build.KeyFramesOnlyDecoded && facts->packetsRead && !source.pictureTimes.empty()) {
                const double last = picture.lastFromSource.value_or(source.pictureTimes.back());
                if (const std::optional<double> key = source.keyFrameAtOrBefore(last))
                    picture.lastFromSource = *key;
            }
        }
        planned.streams.push_back(picture);
    }
    if (written.audio && !build.AudioFilterDidMapping && !item.EncodeAudioSplitChannels) {
        const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
        // The source's sounds as its import read them, each beside what its
        // packets hold; an outside file's as its listing gives them.
        std::vector<ProbedStream> sourceSounds;
        std::vector<const SourceStream*> sourcePackets;
        for (const SourceStream* sound : facts->ofKind(SourceStream::Kind::Sound)) {
            sourceSounds.push_back(ProbedStream{sound->specifier, sound->index, sound->codec, sound->channels});
            sourcePackets.push_back(sound);
        }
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
            if (!record->ExternalFile) {
                const SourceStream& own = *sourcePackets[size_t(record->streamID)];
                if (own.soundFrom && own.soundHeld) {
                    sound.sourceSoundFrom = *own.soundFrom;
                    sound.sourceSoundHeld = *own.soundHeld;
                }
            }
            // The channels the sound's graph leaves, as the codec codes them.
            const int channels = sound.copied
                ? source.channels
                : writtenAudioChannels(*record, item, libopus, record->ExternalFile ? 0 : build.SoundGraph.channels());
            sound.channels = std::max(0, channels);
            planned.streams.push_back(sound);
        }
    }
    if (written.audio && build.AudioFilterDidMapping) {
        if (const std::optional<PlannedStream> sound = plannedMergedSound(build, planned))
            planned.streams.push_back(*sound);
    }
    planSubtitleStreams(build, planned);
    planned.leadInPadded = padsSoundLeadIn(item);
    planned.copyFromKeyFrame = !build.CopyCutAtKeyFrame && copiedTrimStart(item).has_value();
    if (build.CopyCutAtKeyFrame)
        planned.copyStart = planned.trimStart;
    else if (planned.copyFromKeyFrame)
        planned.copyStart = copiedKeyFrameAt(item);
    planned.sourcePacketsOf = facts->packetsRead ? facts->packetsOf : QString();
    return planned;
}

std::optional<EndPictureTimes> plannedPictureEnds(const CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    const auto video = item.video();
    if (!build.FilterClock || !video || build.VideoPassthru || isPassThru(video->codec))
        return std::nullopt;
    // The span's pictures are those the source holds in it: a picture that
    // starts after its time line's start, or ends before its stated
    // length, has its first and last pictures where its packets put them.
    // A span to the source's end ends with its last picture, whatever
    // length its header states.
    SourceClock clock = *build.FilterClock;
    if (item.sourceFirstPicture && item.sourceLastPicture && clock.seconds) {
        const double from = std::max(clock.spanStart, *item.sourceFirstPicture);
        const double last = *item.sourceLastPicture + sourcePictureSeconds(item);
        const double to = build.SpanLength ? std::min(clock.spanStart + *build.SpanLength, last) : last;
        if (to > from) {
            clock.spanStart = from;
            clock.seconds = to - from;
        }
    }
    // Where the pictures' own times were read, the span's ends are the
    // first and the last picture it holds: a trim that starts or ends in a
    // gap of missing pictures starts or ends beside it.
    if (clock.seconds) {
        if (const std::optional<std::pair<double, double>> held =
                heldPictures(*sourceFactsOf(item), clock.spanStart, clock.spanStart + *clock.seconds)) {
            clock.spanStart = held->first;
            clock.seconds = held->second - held->first + clock.pictureSeconds;
        }
    }
    return build.VideoGraph.endPictureTimes(clock);
}

} // namespace kestrova
