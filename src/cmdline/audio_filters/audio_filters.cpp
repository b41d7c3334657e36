#include "cmdline/audio_filters/audio_filters.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "check/output_length.h"
#include "cmdline/audio_filters/audio_filter_kinds.h"
#include "cmdline/common/filter_kinds.h"
#include "cmdline/common/key_frame_lookup.h"
#include "cmdline/common/sound_offset.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/trimmed_span.h"
#include "platform/command_text.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"

#include <cmath>
#include <optional>

namespace kestrova {

void AudioFilterContext::append(const QString& expression, NodeEffect effect)
{
    if (expression.isEmpty())
        return;
    // ffmpeg gives loudnorm's output no channel layout of its own when the
    // input is seeked: the filter after it cannot agree on one and the
    // graph fails ("Cannot select channel layout"). Naming the layouts it
    // may have settles it on the one the stream has.
    if (afterLoudnorm)
        graph.addFilter(QStringLiteral("aformat=channel_layouts=mono|stereo|2.1|3.0|4.0|quad|5.0|5.0(side)|"
                                       "5.1|5.1(side)|6.0|6.1|7.0|7.1"));
    afterLoudnorm = false;
    graph.addFilter(expression, effect);
}

namespace {

using namespace audiokinds;

// The audio filter kinds in the order they are tested.
const FilterKindEntry<AudioFilterKindStep> kinds[] = {
    {"Audio Tempo", tempo},
    {"Earwax", earwax},
    {"EBU R128", ebuR128},
    {"Audio Fade-In Fade-Out", fade},
    {"Adjust Volume", volume},
    {"Bauer stereo to binaural", bs2b},
    {"Dynamic Normalizer", dynaudnorm},
    {"Audio Reverse", reverse},
    {"Audio Delay", delay},
    {"Set Audio PTS", setPts},
    {"Loudness Normalization", loudnorm},
    {"Declick", declick},
    {"Exciter", exciter},
    {"Resample", resample},
    {"Channel Mapping", channelMap},
    {"Audio Merge", merge},
};

// The picture is copied and every sound encoded.
bool leadKeptBesideCopiedPicture(const BatchItem& item)
{
    const auto video = item.video();
    if (!video || !isPassThru(video->codec) || item.EncodeVideoStreamsObjects.empty())
        return false;
    return std::none_of(item.EncodeAudioStreamsObjects.begin(), item.EncodeAudioStreamsObjects.end(),
                        [](const auto& record) { return record && isPassThru(record->codec); });
}

// Every sound the line writes is encoded: a graph can cut it.
bool soundEncoded(const BatchItem& item)
{
    return !item.EncodeAudioStreamsObjects.empty()
        && std::none_of(item.EncodeAudioStreamsObjects.begin(), item.EncodeAudioStreamsObjects.end(),
                        [](const auto& record) { return record && isPassThru(record->codec); });
}

// The picture is a copy whose length runs on past the span's end
// (copiedTrimEnd in trimmed_span.h), beside an encoded sound that starts
// at the span's start (not at the copy's key frame, as where the container
// plays every stream from the picture's start).
bool soundEndsBesideALongerCopy(const BatchItem& item)
{
    const std::optional<double> end = copiedTrimEnd(item);
    if (!end || !soundEncoded(item) || keepsNoSoundStart(item))
        return false;
    const std::optional<KeyFrameSeek> copy = knownCopyEnd(item);
    return copy && *copy->copyCutAt > *end + 0.000001;
}

// The length (seconds) to which MXF and DV fill each sound with silence:
// the span written (at the speed of the chain's tempo), else the source's
// whole length, which no stream of it passes. None for the other
// containers, and where the length is not known.
std::optional<double> soundFilledLength(const AudioFilterContext& context)
{
    const BatchItem& item = context.item;
    if (!sameText(item.EncodeFileExtension, QStringLiteral(".dv"))
        && !sameText(item.EncodeContainer, QStringLiteral("MXF")))
        return std::nullopt;
    double seconds = writtenSpan(item).length.value_or(timeTextSeconds(item.PlayTime));
    if (!(seconds > 0))
        return std::nullopt;
    if (context.tempo > 0)
        seconds /= context.tempo;
    return std::ceil(seconds * 1000) / 1000;
}

// The audio filter kind of a record; none for a null one.
AudioFilterKindStep filterStep(const std::shared_ptr<FilterObject>& filter)
{
    return filter ? audioFilterKindFor(filter->filterType) : nullptr;
}

// The filter (its kind's step) keeps each sample at its time.
bool keepsSoundInTime(AudioFilterKindStep step)
{
    return !step || step == audiokinds::volume || step == audiokinds::fade || step == audiokinds::earwax
        || step == audiokinds::ebuR128 || step == audiokinds::bs2b || step == audiokinds::declick
        || step == audiokinds::exciter || step == audiokinds::resample || step == audiokinds::channelMap;
}

// Every audio filter of the item keeps each sample at its time (see
// leadInPaddedByFfmpeg).
bool filtersKeepSoundInTime(const BatchItem& item)
{
    return std::all_of(item.EncodeFilterObjects.begin(), item.EncodeFilterObjects.end(),
                       [](const auto& filter) { return keepsSoundInTime(filterStep(filter)); });
}

// A tempo is the only audio filter of the item that moves the sound in
// time: every other keeps each sample at its time.
bool filtersRetimeByTempoAlone(const BatchItem& item)
{
    const auto& filters = item.EncodeFilterObjects;
    return std::any_of(filters.begin(), filters.end(),
                       [](const auto& filter) { return filterStep(filter) == audiokinds::tempo; })
        && std::all_of(filters.begin(), filters.end(), [](const auto& filter) {
               const AudioFilterKindStep step = filterStep(filter);
               return step == audiokinds::tempo || keepsSoundInTime(step);
           });
}

// Every sound the line writes goes into the one output.
bool soundsWrittenTogether(const BatchItem& item)
{
    return std::none_of(item.EncodeAudioStreamsObjects.begin(), item.EncodeAudioStreamsObjects.end(),
                        [](const auto& record) { return record && record->EncodeAudioSaveSeperate; });
}

// Whether ffmpeg's own -async lays the sound on the clock in place of the
// chain's aresample. It fills the lead-in ahead of every filter, which
// only a filter that keeps each sample at its time may follow alike (a
// volume, a fade by its times, a channel map, a resampling, an effect on
// the samples as they come): no filter that moves the sound in time (a
// tempo, a delay, a reversal, a Set Audio PTS, a merge) or holds samples
// back to look ahead (a loudness or dynamic normalisation, whose held
// samples a graph built anew drops) takes it, it is not stamped in
// blocks, and every sound goes into the one output (-async reaches every
// output of the line).
//
// ffmpeg builds a sound's graph anew where the decoded sound changes its
// channel layout, rate or sample format midway (a broadcast's AC-3 from
// 2.0 to 5.1, an MP2 from mono to stereo): a chain's aresample with
// first_pts=0 then fills the time from 0 to the change with silence a
// second time, behind the sound already written (a 10 s file writes 15 s).
// The aresample that -async puts at the head of the graph pads the lead-in
// on the graph's first building only.
bool leadInPaddedByFfmpeg(const BatchItem& item)
{
    if (stampsSoundInBlocks(item))
        return false;
    return filtersKeepSoundInTime(item) && soundsWrittenTogether(item);
}

// The layout ("mono", "stereo") to which the source's decoder mixes its
// sound down, where the graph's aresample lays it on the clock from 0
// behind a filter that moves the sound in time or holds samples back:
// ffmpeg builds that graph anew where the decoded layout changes midway (a
// broadcast's AC-3 from 2.0 to 5.1), and every filter in it starts again.
// The aresample fills the time from 0 a second time, a tempo or a delay
// starts over, and a filter that holds samples back (a reversal, a
// loudness or dynamic normalisation) drops them. An AC-3, E-AC-3 or DTS
// decoder gives the layout asked of it (ffmpeg's -downmix), whatever the
// stream codes, so that the graph is built once: where every sound is
// written with one or two channels, none of them is lost. Empty for
// other decoders, more channels, and where the item asks the decoder for
// channels of its own.
QString decodedLayoutHeld(const BatchItem& item)
{
    if (filtersKeepSoundInTime(item))
        return {};
    const QString codec = item.AudioCodec.section(QLatin1Char(' '), 0, 0);
    if (!sameText(codec, QStringLiteral("AC3")) && !sameText(codec, QStringLiteral("EAC3"))
        && !sameText(codec, QStringLiteral("DTS")))
        return {};
    const auto advanced = item.advanced();
    if (advanced && advanced->EncodeOption_DecodeRequestAudioChannels != 0)
        return {};
    const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
    int most = 0;
    for (const auto& record : item.EncodeAudioStreamsObjects) {
        if (!record || isPassThru(record->codec))
            continue;
        const int written = writtenAudioChannels(*record, item, libopus);
        if (written < 1 || written > 2)
            return {};
        most = std::max(most, written);
    }
    if (most == 0)
        return {};
    return most == 1 ? QStringLiteral("mono") : QStringLiteral("stereo");
}

// Whether ffmpeg's own -async pads the lead-in ahead of a tempo, the
// chain's aresample after it laying the sound on the clock from where the
// sound starts, not from 0. Where the decoded layout changes midway and
// the decoder cannot hold it (an AAC from 2.0 to 5.1, an MP2 from mono to
// stereo), the graph built anew at the change starts its aresample over:
// with first_pts=0 it fills the time from 0 to the change a second time
// (8 s of sound at half speed write 12 s). The tempo starts over too, but
// keeps its place: it stamps its output from the first time it is given,
// the new graph's first sample's, and the asetpts after it moves that
// start to the new speed, its own start being that sample's. The chain's
// aresample, with no start of its own, lays the new graph's sound there
// and drops the few milliseconds that overlap what the old graph wrote.
// The -async's aresample, at the head of the graph, fills from 0 on the
// graph's first building only, and the tempo then draws the lead-in out
// with the sound.
bool leadInPaddedAheadOfTempo(const BatchItem& item)
{
    return !stampsSoundInBlocks(item) && filtersRetimeByTempoAlone(item) && soundsWrittenTogether(item)
        && decodedLayoutHeld(item).isEmpty();
}

// What the aresample that lays the sound on the clock does to the samples
// `graph` gives it: it fills the gaps between their times with silence and
// drops the samples that their times overlap, so that the samples last as
// long as their times span. A Set Audio PTS that moves the times apart
// from the samples (0.25*PTS: a quarter of the time for every sample)
// gives a sound as long as its times after it (a quarter of the samples).
// Where a filter retimes the sound by what it does not tell (the samples
// stamped by their count), the samples are held to their own length.
NodeEffect soundLaidOnItsTimes(const FilterGraph& graph)
{
    NodeEffect effect;
    const std::optional<double> time = graph.timeScale();
    const std::optional<double> samples = graph.sampleScale();
    if (time && samples && *samples > 0)
        effect.sampleScale = *time / *samples;
    return effect;
}

// The item's first sound is encoded as WMA.
bool writesWmaSound(const BatchItem& item)
{
    if (item.EncodeAudioStreamsObjects.empty() || !item.EncodeAudioStreamsObjects.front())
        return false;
    const QString& codec = item.EncodeAudioStreamsObjects.front()->codec;
    return sameText(codec, QStringLiteral("WMA2")) || sameText(codec, QStringLiteral("WMAV1"))
        || sameText(codec, QStringLiteral("WMAV2"));
}

} // namespace

AudioFilterKindStep audioFilterKindFor(const QString& filterType)
{
    return filterKindStep(kinds, filterType);
}

QString BuildAudioFilterChain(CommandLineBuild& build)
{
    AudioFilterContext context{build, build.item, FilterGraph(), QString()};
    // A source whose channels have no layout is written with fewer of them
    // in their order: the channels are taken before any other filter.
    context.append(build.SourceChannelsFilter);
    // Where the span ends, for a filter that takes its whole stream.
    const size_t spanEndAt = context.graph.nodes.size();
    // The list is read afresh on every pass.
    for (size_t i = 0; i < context.item.EncodeFilterObjects.size(); ++i) {
        const FilterObject& filter = requireObject(context.item.EncodeFilterObjects[i], "null filter record");
        if (const AudioFilterKindStep step = audioFilterKindFor(filter.filterType))
            step(context, filter);
    }
    // The -async that lays the sound on the clock, where the line writes it.
    QString soundSync;
    // The seek before the input starts the sound at the span's start, and
    // the length after the output ends what the filters give: a filter that
    // takes its whole stream (a reversal) gets the span's end first.
    // A copied picture that runs on past the span (its pictures coded out
    // of their order) takes the length on with it: the sound beside it,
    // which starts at the span's start, still ends with the span.
    const std::optional<SpanLead> lead = spanLead(build);
    if (const std::optional<double> length = writtenSpan(build.item).length; !lead && length
        && build.request.mode.isEmpty() && (context.graph.takesWholeStream() || soundEndsBesideALongerCopy(build.item)))
        context.graph.nodes.insert(context.graph.nodes.begin() + std::ptrdiff_t(spanEndAt), spanEndNode(*length, true));
    // A tempo changes how long the sound lasts, not where it starts: a
    // sound that starts a second after the picture would start a second
    // after it at half speed too, while the picture's second lasts two.
    // Its start moves with the speed.
    if (context.filterComplex.isEmpty() && context.tempo > 0 && context.tempo != 1)
        context.append(engine::soundStartAtSpeedFilter(1.0 / context.tempo));
    // A DV frame carries its share of the sound from the first frame on:
    // sound that starts apart from the picture (a WMV's first picture at
    // 43 ms, a WebM's Opus at -7 ms, a seek into an Ogg) stops the muxer
    // ("Insufficient audio data"). An AVI or RealMedia file plays its sound
    // from the picture's start. The sound is laid on the clock from 0, its
    // lead-in and gaps filled with silence.
    // A sound stamped in blocks (a RealMedia file's) is stamped by its
    // samples first, ahead of every filter, so that none of them is laid
    // over the block's first.
    if (context.filterComplex.isEmpty() && padsSoundLeadIn(context.item)) {
        if (leadInPaddedByFfmpeg(context.item)) {
            // The item's own audio sync may write it already; a -async 0 of
            // its own, written before, gives way.
            if (!(soundSyncSamples(context.item) > 0))
                soundSync = QStringLiteral(" -async 1");
        } else if (leadInPaddedAheadOfTempo(context.item)) {
            if (!(soundSyncSamples(context.item) > 0))
                soundSync = QStringLiteral(" -async 1");
            context.append(QStringLiteral("aresample=async=1"), soundLaidOnItsTimes(context.graph));
        } else {
            if (stampsSoundInBlocks(context.item)) {
                // Stamped by their count, the samples take a time of their own.
                GraphNode stamped;
                stamped.text = soundStampedBySamplesFilter();
                stamped.effect.timeScale = std::nullopt;
                context.graph.nodes.insert(context.graph.nodes.begin(), stamped);
            }
            context.append(QStringLiteral("aresample=async=1:first_pts=0"), soundLaidOnItsTimes(context.graph));
            if (const QString layout = decodedLayoutHeld(context.item); !layout.isEmpty())
                build.InputOptionsPiece += QLatin1String(" -downmix ") + layout;
        }
        // MXF and DV write each picture with its share of every sound, and
        // end the file with the first stream that ends: a sound shorter
        // than the picture (a second track recorded apart) would cut the
        // picture and the other sounds off at its end. Each sound is
        // filled with silence to the length written; the file ends with
        // the picture.
        if (const std::optional<double> whole = soundFilledLength(context); whole)
            context.append(QStringLiteral("apad=whole_dur=") + cmdtext::numText(*whole));
    }
    // ffmpeg's WMA decoder takes the first frame of each stream (2048
    // samples at most) as the encoder's delay, and gives the sound that
    // much short: a sound of less than two frames (a clip of one picture)
    // decodes to none. A frame of silence after the sound keeps all of it.
    if (context.filterComplex.isEmpty() && writesWmaSound(context.item))
        context.append(QStringLiteral("apad=pad_len=2048"));
    // The packets a muxer takes in its buffer, sized after every filter.
    context.append(build.SoundPacketFilter);
    if (!context.filterComplex.isEmpty()) {
        // The merge's graph takes the place of the chain, and keeps the time.
        build.SoundGraph = FilterGraph();
        return QLatin1String(" -filter_complex ") + platform::quoteArg(context.filterComplex);
    }
    // A trim decoded from ahead of its span: the filters get the span's
    // sound from its start (trimmed_span.h). Beside a copied picture, which
    // keeps the lead (no output seek cuts it), the graph cuts the sound to
    // the span even without a filter of its own, unless a sound is copied
    // too and starts with the picture.
    // Where the line keeps the source's timestamps no output seek takes
    // the lead off: an encoded sound is cut to the span by its graph.
    if (lead
        && (!context.graph.text().isEmpty() || leadKeptBesideCopiedPicture(build.item)
            || (lead->keptStart && soundEncoded(build.item)))) {
        context.graph.nodes.insert(context.graph.nodes.begin(), spanHeadNode(*lead, true));
        if (spanTailWritten(*lead))
            context.graph.add(spanTailNode(*lead, true));
    }
    build.SoundGraph = context.graph;
    if (const QString chain = context.graph.text(); !chain.isEmpty())
        return soundSync + QLatin1String(" -af ") + cmdtext::argText(chain);
    return soundSync;
}

} // namespace kestrova
