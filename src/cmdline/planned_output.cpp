#include "cmdline/planned_output.h"

#include "batch/picture_turn.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "check/output_length.h"
#include "check/stream_lengths.h"
#include "cmdline/audio_filters/audio_filters.h"
#include "cmdline/codecs/encoder_codecs.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/key_frame_lookup.h"
#include "cmdline/common/merge_inputs.h"
#include "cmdline/common/sound_offset.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/trimmed_span.h"
#include "cmdline/planned_subtitles.h"
#include "media/source_facts_read.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/container_muxers.h"

#include <QRegularExpression>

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
        picture.madeRateEndFrames = count->rateEndFrames;
        return;
    }
    picture.pictures = PlannedStream::Pictures::FromSource;
    picture.pictureStep = count->oneIn;
    picture.picturesEach = count->each;
}

// Where a rate step's ticks lie on the source's time line: they count
// from `from` (the span's start, the output's 0), not from the first
// picture, which may lie a little after it (a picture that starts after
// its sound); the step's output is cut to `cutEnd` (its own time from its
// first tick) where the line cuts it, and the span ends at `spanEnd`
// where it is trimmed to a length.
struct RateTicks {
    double from = 0;
    std::optional<double> cutEnd;
    std::optional<double> spanEnd;
};

// The source's time of the last picture a fixed rate shows of the span
// from `firstFromSource` to `lastFromSource` (one of every `pictureStep` of
// the source's pictures kept, at `timeScale` times their length): each
// tick shows the last picture kept at or before it (the first where none
// is). Where the step's output is cut it holds the ticks before the cut's
// end rounded to a whole tick (the cut reads its end in the step's
// ticks); otherwise those that start within the span at its speed, but
// for one within a millisecond of its end (the stored times' rounding). A
// source of no steady rate shows its own pictures' times (`shown`, where
// its packets were read).
double lastPictureAtRate(const PlannedStream& picture, double timeScale, const RateTicks& ticks,
                         const std::vector<double>& shown)
{
    const double first = *picture.firstFromSource;
    const double last = *picture.lastFromSource;
    const double rate = picture.pictureRate;
    const bool steady = picture.sourceRate > 0 && timeScale > 0;
    const double kept = steady ? double(std::max(1, picture.pictureStep)) / picture.sourceRate : 0.0;
    double tickAt = 0;
    if (ticks.cutEnd && timeScale > 0) {
        tickAt = ticks.from + double(std::max<qint64>(0, std::llround(*ticks.cutEnd * rate) - 1)) / rate / timeScale;
    } else if (steady) {
        const double end = ticks.spanEnd ? std::min(*ticks.spanEnd, last + kept) : last + kept;
        const double seconds = (end - std::min(first, ticks.from)) * timeScale;
        const double slack = ticks.from < first - 1e-6 ? 0.001 : 0.0;
        tickAt = ticks.from + (std::ceil((seconds - slack) * rate - 1e-6) - 1) / rate / timeScale;
    } else {
        const double from = std::min(first, ticks.from);
        tickAt = from + std::floor((last - from) * rate + 1e-6) / rate;
    }
    tickAt = std::max(first, tickAt);
    if (steady)
        return std::min(last, first + std::floor((tickAt - first) / kept + 1e-6) * kept);
    if (shown.empty() || picture.pictureStep > 1 || timeScale != 1.0)
        return std::min(last, tickAt);
    const auto after = std::upper_bound(shown.begin(), shown.end(), tickAt + 1e-6);
    return after == shown.begin() ? tickAt : std::clamp(*(after - 1), first, last);
}

// The source's times of the pictures a rate step shows at its first and
// last tick, where its ticks lie at whole ticks of the rate on the
// source's own clock (a line that keeps a transport or program stream's
// timestamps), that clock standing at `clockStart` at the source's time
// line's 0: the first tick at or after the first picture, the last before
// the last picture ends (`pictureSeconds` after it), each showing the last
// picture at or before it, of the source's steady rate or of its own
// times (`shown`, where its packets were read).
struct OwnClockEnds {
    double first = 0;
    double last = 0;
};

OwnClockEnds picturesAtOwnClockTicks(const PlannedStream& picture, double clockStart, const std::vector<double>& shown,
                                     double pictureSeconds)
{
    const double first = *picture.firstFromSource;
    const double last = *picture.lastFromSource;
    const double rate = picture.pictureRate;
    const double firstTick = std::ceil((clockStart + first) * rate - 1e-6) / rate - clockStart;
    const double lastTick =
        std::max(firstTick, (std::ceil((clockStart + last + pictureSeconds) * rate - 1e-6) - 1) / rate - clockStart);
    const auto shownAt = [&](double tick) {
        if (picture.sourceRate > 0) {
            const double kept = 1.0 / picture.sourceRate;
            return std::min(last, first + std::floor((tick - first) / kept + 1e-6) * kept);
        }
        const auto after = std::upper_bound(shown.begin(), shown.end(), tick + 1e-6);
        return after == shown.begin() ? std::min(last, tick) : std::clamp(*(after - 1), first, last);
    };
    return {shownAt(firstTick), shownAt(lastTick)};
}

// A node that retimes, drops, repeats or reorders the pictures it gets,
// or cuts their span.
bool retimes(const NodeEffect& effect)
{
    return effect.timeScale != std::optional<double>(1.0) || effect.timeShift != 0 || effect.picturesEach != 1
        || effect.keptOneIn != 1 || effect.makesRate || effect.countUntold || effect.lengthUntold || effect.reverses
        || effect.takesWholeStream || effect.cutsTo;
}

// The filter a node runs, as its text names it ("yadif").
QString filterName(const GraphNode& node)
{
    static const QRegularExpression name(QStringLiteral("([A-Za-z0-9_]+)\\s*(=|,|$)"));
    const QRegularExpressionMatch match = name.match(node.text);
    return match.hasMatch() ? match.captured(1) : node.text.left(40);
}

// How the pictures the line writes can be told as the source's.
struct PictureLikeness {
    bool named = false;
    std::optional<QString> chain; // they are made by it of the source's
    QString why;                  // why they cannot be told
    // A picture subtitle of the source laid over them, which the chain
    // leaves out (PlannedStream::burntSubtitle).
    std::optional<int> burntSubtitle = std::nullopt;
};

// Whether the line lays a picture subtitle of the source over pictures
// that the rest of its filters make as a chain of one input: the overlay
// is a graph of its own only for the subtitle's sake. Not where the seek
// is not known yet (the chain's times show it).
bool burnsOverAChain(const CommandLineBuild& build)
{
    const std::optional<PictureBurn>& burn = build.VideoGraph.pictureBurn;
    return !build.ImageSubtitleBurnPiece.isEmpty() && burn && burn->stream >= 0 && build.FilterClock
        && !build.VideoGraph.isGraph(false);
}

// The line's picture filters as it writes them, the subtitle's overlay
// left out but for what it makes of the pictures where the subtitle shows
// nothing: they come out of it as it takes them, 8-bit 4:2:0 with room for
// the subtitle's alpha (any other picture converted to that, as the
// overlay's input converts it).
QString chainWithoutTheBurn(const CommandLineBuild& build)
{
    FilterGraph graph = build.VideoGraph;
    for (GraphNode& node : graph.nodes) {
        if (node.role == GraphNode::Role::PictureBurn) {
            node.role = GraphNode::Role::Filter;
            node.text = QStringLiteral("format=yuva420p");
        }
    }
    graph.pictureBurn.reset();
    return graph.text(build.FilterClock);
}

// Whether the pictures the line writes can be told as the source's: as
// they are, where the graph only retimes and reorders them (Set PTS,
// Video Reverse, Framestep), or as the line's own filters make each of
// one source picture and its time (colours, crops, sizes, turns, texts
// and subtitles drawn on them, overlays, fades), the chain they are made
// by, a picture subtitle of the source laid over them left out of it
// (where it shows nothing, the overlay leaves them as they are). Not where
// a filter makes each picture of several of the source's, where the
// filters retime the pictures beside changing them, nor where they are a
// graph of several inputs.
PictureLikeness pictureLikeness(const PlannedStream& picture, const CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    if (picture.cover)
        return {};
    if (picture.pictures == PlannedStream::Pictures::Untold || build.VideoGraph.lengthUntold())
        return {false, std::nullopt, QStringLiteral("its filters or options make a count of pictures of their own")};
    if (!build.TargetPiece.isEmpty())
        return {false, std::nullopt, QStringLiteral("the disc target makes pictures of its own")};
    if (picture.copied)
        return {true, std::nullopt, {}};
    QString mixing;
    bool retimed = false;
    bool changed = false;
    // A typed rate's step only picks which of the source's pictures each
    // tick shows, the very one the plan names: where nothing else retimes
    // them, the source's are compared as they come, not as it picks them.
    const QString rateStep = build.FrameRateFilter.isEmpty() ? QString() : build.FrameRateStep;
    bool rateStepLeft = false;
    bool packed = false;
    // A trim decoded from ahead of its span cuts the span itself (and
    // gives the lead back at the graph's end, for the output's seek to
    // take off), and the closing of a transport stream's clock jumps keeps
    // each picture at its time: the pictures after them are the span's as
    // they come, which the plan names. Beside filters that change the
    // pictures they stay in the chain, and the pictures are not told.
    QString spanTail;
    try {
        if (const std::optional<SpanLead> lead = spanLead(build); lead && spanTailWritten(*lead))
            spanTail = spanTailNode(*lead, false).text;
    } catch (const std::exception&) {
        // The build refuses the Time Cutter with its reason.
    }
    QStringList spanOwn;
    for (const GraphNode& node : build.VideoGraph.nodes) {
        packed = packed || node.role == GraphNode::Role::Pack;
        if (!rateStep.isEmpty() && node.text == rateStep) {
            rateStepLeft = true;
            continue;
        }
        if (node.role == GraphNode::Role::SpanCut || node.text == engine::clockJumpsClosedFilter()
            || (!spanTail.isEmpty() && node.text == spanTail)) {
            spanOwn << node.text;
            continue;
        }
        if (node.effect.mixesPictures && mixing.isEmpty())
            mixing = filterName(node);
        else if (retimes(node.effect))
            retimed = true;
        else if (!node.text.isEmpty() || node.role == GraphNode::Role::PictureBurn
                 || node.role == GraphNode::Role::TextBurn || node.role == GraphNode::Role::Pack)
            changed = true;
    }
    // A picture subtitle's burn is an overlay graph of the subtitle's input
    // as well, ahead of the rest of the filters: where the subtitle shows
    // nothing, the pictures are those the rest make.
    const bool burnt = burnsOverAChain(build);
    QString chain = burnt    ? chainWithoutTheBurn(build)
        : build.PictureChain ? *build.PictureChain
                             : build.PictureGraph.value_or(QString());
    if (!spanOwn.isEmpty() && changed) {
        retimed = true;
    } else {
        for (const QString& text : spanOwn) {
            if (chain == text)
                chain.clear();
            else if (chain.startsWith(text + QLatin1Char(',')))
                chain.remove(0, text.size() + 1);
            else if (text == spanTail && chain.endsWith(QLatin1Char(',') + text))
                chain.chop(text.size() + 1);
        }
    }
    if (rateStepLeft && retimed)
        changed = true;
    else if (rateStepLeft) {
        if (chain == rateStep)
            chain.clear();
        else if (chain.endsWith(QLatin1Char(',') + rateStep))
            chain.chop(rateStep.size() + 1);
        else
            chain.replace(QLatin1Char(',') + rateStep + QLatin1Char(','), QStringLiteral(","));
    }
    if (!mixing.isEmpty())
        return {false, std::nullopt,
                QStringLiteral("its filter \"%1\" makes each picture of several of the source's").arg(mixing)};
    const auto video = item.video();
    const int turn = outputQuarterTurn(item);
    const bool sized =
        !picture.size.isEmpty() && picture.size.compare(outputPictureResolution(item), Qt::CaseInsensitive) != 0;
    changed = changed || !build.PictureFitFilter.isEmpty() || build.VideoGraph.pictureBurn
        || !build.VideoGraph.textBurn.isEmpty() || !build.HardburnSubtitleFilter.isEmpty() || turn != 0 || sized
        || item.checkCropDetectSize || (video && video->VideoRotation != 0)
        || (item.VideoCropValuesKnown
            && (item.VideoCropTop != 0 || item.VideoCropBottom != 0 || item.VideoCropLeft != 0
                || item.VideoCropRight != 0));
    // Over a graph of several inputs, a picture subtitle's burn is a graph
    // of its own beside the chain, of the subtitle's input as well.
    const bool ownGraph =
        !burnt && ((!build.PictureChain && !build.PictureGraph) || !build.ImageSubtitleBurnPiece.isEmpty());
    if (!changed && !ownGraph && !chain.contains(QLatin1Char('=')))
        return {true, std::nullopt, {}};
    if (retimed)
        return {false, std::nullopt, QStringLiteral("its filters retime the pictures beside changing them")};
    // A still logo's movie filter lies within the chain, and is laid on
    // the source's pictures as well; a stream of the source beside the
    // picture (a picture subtitle's over a graph of several inputs, a
    // second view) cannot be.
    if (ownGraph && (!build.ImageSubtitleBurnPiece.isEmpty() || build.VideoGraph.pictureBurn))
        return {false, std::nullopt,
                QStringLiteral("its filters lay a picture subtitle stream over the pictures, whose pictures change "
                               "over time of their own")};
    if (ownGraph && packed)
        return {false, std::nullopt,
                QStringLiteral("its filters pack the source's second view, a moving stream of its own, beside the "
                               "pictures")};
    if (ownGraph)
        return {false, std::nullopt,
                QStringLiteral("its filters are a graph of several inputs (a picture subtitle, a second stream)")};
    // ffmpeg turns the source's pictures upright as it decodes them, ahead
    // of the filters; the size the line writes scales them after.
    if (build.PictureGraph && !build.PictureChain && turn != 0)
        return {false, std::nullopt,
                QStringLiteral("its filters are a graph that reads the source's picture at several places, "
                               "turned upright ahead of it")};
    QStringList steps;
    if (turn == 90)
        steps << QStringLiteral("transpose=clock");
    else if (turn == 270)
        steps << QStringLiteral("transpose=cclock");
    else if (turn == 180)
        steps << QStringLiteral("hflip,vflip");
    if (!chain.isEmpty())
        steps << chain;
    if (build.VideoSizeStands && build.VideoSize)
        steps << QStringLiteral("scale=%1:%2").arg(qint64(build.VideoSize->width)).arg(qint64(build.VideoSize->height));
    if (burnt)
        return {true,
                steps.isEmpty() ? std::nullopt : std::optional<QString>(steps.join(QLatin1Char(','))),
                {},
                build.VideoGraph.pictureBurn->stream};
    return {true, steps.join(QLatin1Char(',')), {}};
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

bool soundEndsWithPicture(const BatchItem& item)
{
    if (!sameText(item.EncodeFileExtension, QStringLiteral(".dv"))
        && !sameText(item.EncodeContainer, QStringLiteral("MXF")))
        return false;
    return !item.EncodeAudioStreamsObjects.empty() && item.video() && !item.VideoStreams.trimmed().isEmpty()
        && !pictureIsOnlyACover(item);
}

QString soundCutAtPictureNote(const BatchItem& item)
{
    if (!item.sourcePictureEnd || !soundEndsWithPicture(item) || item.AudioStreams.trimmed().isEmpty())
        return {};
    const WrittenSpan span = writtenSpan(item);
    const double from = std::max(0.0, span.start.value_or(0.0));
    const double whole = timeTextSeconds(item.PlayTime);
    const double to = span.length ? std::min(from + *span.length, whole) : whole;
    const double frame = sourcePictureSeconds(item);
    const double cut = to - std::max(from, *item.sourcePictureEnd);
    // A sound a frame or so longer than the picture is every recorder's.
    if (!(cut > std::max(0.1, 2 * frame)))
        return {};
    const auto endSeconds = qint64(*item.sourcePictureEnd);
    const QString clock = QStringLiteral("%1:%2").arg(endSeconds / 60).arg(endSeconds % 60, 2, 10, QLatin1Char('0'));
    const QString container =
        sameText(item.EncodeFileExtension, QStringLiteral(".dv")) ? QStringLiteral("DV") : item.EncodeContainer;
    return QStringLiteral("%1 writes sound only beside the picture: the %2 s of sound after its end at %3 are left out")
        .arg(container, QString::number(std::round(cut * 10) / 10, 'f', 1), clock);
}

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

QString copiedTrimEndNote(const BatchItem& item)
{
    const std::optional<double> end = copiedTrimEnd(item);
    const std::optional<KeyFrameSeek> copy = knownCopyEnd(item);
    if (!end || !copy || !(*copy->copyLastShown > *end - 0.0005))
        return {};
    // Minutes, seconds and hundredths, as the trimming window shows a time.
    const auto clock = [](double seconds, bool hundredths) {
        const auto centis = qint64(std::llround(seconds * 100));
        QString text = QStringLiteral("%1:%2").arg(centis / 6000).arg(centis / 100 % 60, 2, 10, QLatin1Char('0'));
        if (hundredths)
            text += QStringLiteral(".%1").arg(centis % 100, 2, 10, QLatin1Char('0'));
        return text;
    };
    const bool whole = std::abs(*end - std::round(*end)) < 0.005;
    return QStringLiteral("The copy runs to %1, past the trim's end at %2: its pictures are coded out of their order")
        .arg(clock(*copy->copyLastShown, true), clock(*end, !whole));
}

QString keptTimestampsNote(const BatchItem& item)
{
    if (!dropsCopiedTimestamps(item))
        return {};
    const QString container =
        sameText(item.EncodeFileExtension, QStringLiteral(".dv")) ? QStringLiteral("DV") : item.EncodeContainer;
    return QStringLiteral("\"Copy timestamps\" is left out: %1 keeps no timestamps of its own (every stream plays "
                          "from the file's start), so the output starts at 0")
        .arg(container);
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
        if (picture.copied && item.sourceEditListCuts)
            picture.copyPlaysOtherwise =
                QStringLiteral("the source's edit list leaves out a part of it after its start");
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
        const PictureLikeness likeness = pictureLikeness(picture, build);
        // A copy of a trim starts at the key frame its copy starts from.
        const bool copiedTrim = picture.copied && build.SpanStart.value_or(0.0) > 0;
        std::optional<double> copyStart;
        if (copiedTrim)
            copyStart = build.CopyCutAtKeyFrame ? build.SpanStart : copiedKeyFrameAt(item);
        picture.endsUnnamedWhy = likeness.why;
        // A copy's first picture is its key frame's, but where its
        // container cuts it by an edit list, which shows it from the
        // span's start.
        static const char* const editListed[] = {"MP4", "MOV", "3GP"};
        // A line that keeps the source's timestamps writes no such cut, nor
        // one that seeks its input to the key frame itself (a transport or
        // program stream).
        const bool cutByEditList = !build.CopiesTimestamps && !seeksOnlyToPackets(item)
            && std::any_of(std::begin(editListed), std::end(editListed),
                           [&](const char* c) { return sameText(planned.container, QLatin1String(c)); });
        const bool keptPacketClock = build.CopiesTimestamps && seeksOnlyToPackets(item);
        // The line writes a rate that shows at each tick the last picture at
        // or before it, or the typed rate's step does where the frames then
        // pass on at their own times (the sync's passthrough).
        const bool rateStep = picture.pictures == PlannedStream::Pictures::AtRate
            || (picture.pictures == PlannedStream::Pictures::MadeAtRate && !build.FrameRateFilter.isEmpty());
        // A rate of its own beside a transport or program stream's own
        // timestamps: its step ticks at whole ticks of the rate on that
        // stream's clock, whose 0 lies its start before the source's time
        // line. A trim's step counts from the span's first kept time.
        const bool ownClockTicks = keptPacketClock && rateStep && picture.pictureRate > 0
            && std::abs(picture.pictureRate - picture.sourceRate) > 1e-6 && !(build.SpanStart.value_or(0.0) > 0);
        const bool ownClockKnown = ownClockTicks && facts->clockStart.has_value();
        const double ownClockStart = ownClockKnown ? facts->clockStart.value_or(0.0) : 0.0;
        // A source whose pictures' times step back holds a time twice (two
        // recordings appended): its pictures are not told apart by it.
        if (likeness.named && source.stepsBack)
            picture.endsUnnamedWhy = QStringLiteral("the source's picture times step back, so a time stands twice");
        else if (likeness.named && copiedTrim && !copyStart && !cutByEditList)
            picture.endsUnnamedWhy = QStringLiteral("the key frame its copy starts at is not known");
        // A rate of its own beside a transport or program stream's own
        // timestamps ticks on that stream's clock, which starts past 0 (some
        // 1.4 s on as a recorder writes it): which picture each tick shows
        // hangs on that start, which the listing of an item read back from
        // a batch file does not tell.
        else if (likeness.named && ownClockTicks && !ownClockKnown)
            picture.endsUnnamedWhy =
                QStringLiteral("its rate ticks on the source's own clock, whose start is not known before the run");
        else if (likeness.named) {
            picture.endsNamed = true;
            picture.endsCellForCell = true;
            // The graph's rate step picks each tick's very picture, where
            // the plan knows the source's pictures' times: its steady rate's,
            // or those its packets gave.
            picture.ticksPickExactly = !build.FrameRateStep.isEmpty()
                && (picture.sourceRate > 0
                    || (facts->packetsRead && !source.pictureTimes.empty() && picture.pictureStep <= 1
                        && build.VideoGraph.timeScale().value_or(1.0) == 1.0));
            picture.lastEndNamed = !copiedTrim;
            picture.pictureChain = likeness.chain;
            picture.burntSubtitle = likeness.burntSubtitle;
            picture.chainSeek = build.FilterClock ? build.FilterClock->seek : build.SpanStart.value_or(0.0);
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
            // Such a rate's last picture is the one of its last tick within
            // the span, not the span's last picture.
            if (rateStep && picture.pictureRate > 0 && !ownClockKnown && picture.firstFromSource
                && picture.lastFromSource && *picture.lastFromSource > *picture.firstFromSource) {
                const double timeScale = build.VideoGraph.timeScale().value_or(1.0);
                const double ticksFrom = std::max(0.0, build.SpanStart.value_or(0.0));
                static const std::vector<double> unread;
                const std::vector<double>& shown = facts->packetsRead ? source.pictureTimes : unread;
                const std::optional<double> cutEnd = build.FrameRateEnd;
                const std::optional<double> spanEnd =
                    build.SpanLength ? std::optional<double>(ticksFrom + *build.SpanLength) : std::nullopt;
                const double last = lastPictureAtRate(picture, timeScale, {ticksFrom, cutEnd, spanEnd}, shown);
                if (picture.ticksPickExactly && cutEnd && soundEndsWithPicture(item)) {
                    const double earlier = lastPictureAtRate(
                        picture, timeScale, {ticksFrom, *cutEnd - 1.0 / picture.pictureRate, spanEnd}, shown);
                    if (earlier < last)
                        picture.lastFromSourceIfCut = earlier;
                }
                picture.lastFromSource = last;
            }
            if (ownClockKnown && picture.firstFromSource && picture.lastFromSource) {
                const OwnClockEnds ends = picturesAtOwnClockTicks(
                    picture, ownClockStart, facts->packetsRead ? source.pictureTimes : std::vector<double>(),
                    sourcePictureSeconds(item));
                picture.firstFromSource = ends.first;
                picture.lastFromSource = ends.last;
            }
            if (copyStart && !cutByEditList)
                picture.firstFromSource = copyStart;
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
        // The source's sounds as its import read them, with what their
        // packets hold; an outside file's as they were read when it was
        // added.
        const std::vector<const SourceStream*> sourceSounds = facts->ofKind(SourceStream::Kind::Sound);
        for (size_t i = 0; i < item.EncodeAudioStreamsObjects.size(); ++i) {
            const auto& record = item.EncodeAudioStreamsObjects[i];
            if (!record || record->EncodeAudioSaveSeperate)
                continue;
            const std::shared_ptr<const SourceFacts> external =
                record->ExternalFile ? externalFactsOf(*record) : nullptr;
            const std::vector<const SourceStream*> externalSounds =
                external ? external->ofKind(SourceStream::Kind::Sound) : std::vector<const SourceStream*>();
            const std::vector<const SourceStream*>& sounds = record->ExternalFile ? externalSounds : sourceSounds;
            if (record->streamID < 0 || std::cmp_greater_equal(record->streamID, sounds.size())
                || sounds[size_t(record->streamID)]->specifier.isEmpty())
                continue; // not mapped: no stream of it is written
            const SourceStream& source = *sounds[size_t(record->streamID)];
            PlannedStream sound;
            sound.kind = PlannedStream::Kind::Sound;
            sound.copied = isPassThru(record->codec);
            const QString encoded =
                i < build.AudioRecordsWritten.size() ? build.AudioRecordsWritten[i].codec : QString();
            sound.codec = storedCodec(planned.container, sound.copied ? source.codec : encoded);
            sound.writtenAs = sound.copied ? QStringLiteral("PassThru of ") + source.codec.toUpper() : record->codec;
            sound.sourceStream = record->ExternalFile ? -1 : source.index;
            if (sound.copied && !record->ExternalFile && item.sourceEditListCuts)
                sound.copyPlaysOtherwise =
                    QStringLiteral("the source's edit list leaves out a part of it after its start");
            else if (sound.copied && !record->ExternalFile && record->streamID == 0 && item.sourceSoundRates.size() > 1)
                sound.copyPlaysOtherwise = QStringLiteral("the source's sound changes its rate midway, from %1 Hz")
                                               .arg(item.sourceSoundRates.front());
            if (!record->ExternalFile && record->streamID == 0 && item.sourceSoundRates.size() > 1)
                sound.sourcePlaysSeconds = item.sourceSoundPlays;
            sound.copyOpensInsideFrame =
                sound.copied && !record->ExternalFile && build.SpanStart.value_or(0.0) > 0 && seeksOnlyToPackets(item);
            if (!record->ExternalFile) {
                // A sound whose rate changes midway holds its packets'
                // length at one rate only: it plays as long as its frames
                // decode (sourcePlaysSeconds).
                if (source.soundFrom && source.soundHeld && !sound.sourcePlaysSeconds) {
                    sound.sourceSoundFrom = *source.soundFrom;
                    sound.sourceSoundHeld = *source.soundHeld;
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
    planned.soundEndsWithPicture = soundEndsWithPicture(item);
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
