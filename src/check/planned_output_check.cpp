#include "check/planned_output_check.h"

#include "check/output_length.h"
#include "check/reason_text.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova::engine {

namespace {

using Kind = PlannedStream::Kind;

// A picture whose sound stops within this of its end stops with it.
constexpr double kSameEndSeconds = 0.2;
// What a sound's start beside the picture may move by, beside a frame of
// the picture: an encoder's priming, a muxer's rounding.
constexpr double kSamePlaceSeconds = 0.1;
// What a whole stream may fall short of its span by: a last frame's or
// packet's rounding, an encoder's priming. A trim may lose up to the
// source's own allowance (output_length.h) to its seek.
constexpr double kToleratedSeconds = 0.2;
constexpr double kToleratedShare = 0.02;
// What a sound's samples may hold beyond the span of its times: the last
// frame's length, an encoder's priming and padding.
constexpr double kRestartedSoundSeconds = 0.25;

// How far either side of the time an end is named at the source's pictures
// are read where those near it are nearly still.
constexpr double kFarShiftReach = 2.5;

// "audio 1 decodes with 3 errors in out.mkv"
QString decodeErrorsFault(const QString& stream, qint64 errors, const QString& name)
{
    return QStringLiteral("%1 decodes with %2 error%3 in %4")
        .arg(stream)
        .arg(errors)
        .arg(errors == 1 ? QString() : QStringLiteral("s"), name);
}

bool shortOfItsSpan(double decoded, double expected, const PlannedOutput& plan)
{
    if (plan.trimLength || plan.trimStart > 0)
        return fallsShort(decoded, expected);
    const double shortfall = expected - decoded;
    return shortfall > kToleratedSeconds && shortfall > expected * kToleratedShare;
}

StreamKind kindOf(Kind kind)
{
    return kind == Kind::Picture ? StreamKind::Video : StreamKind::Audio;
}

QString seconds1(double seconds)
{
    return QString::number(std::max(0.0, seconds), 'f', 1);
}

// "the picture", "the sound", "the second sound", "the subtitle", ...
QString streamName(Kind kind, int nth, int ofKind)
{
    static const char* const ordinals[] = {"", "second ", "third ", "fourth ", "fifth "};
    const QString noun = kind == Kind::Picture ? QStringLiteral("picture")
        : kind == Kind::Sound                  ? QStringLiteral("sound")
                                               : QStringLiteral("subtitle");
    if (ofKind <= 1 || nth == 0)
        return QStringLiteral("the ") + noun;
    if (nth < 5)
        return QStringLiteral("the ") + QLatin1String(ordinals[nth]) + noun;
    return QStringLiteral("%1 %2").arg(noun).arg(nth + 1);
}

// Where a planned stream's content lies in its source: its start on the
// source's time line and its length; no length where nothing tells it.
struct SourceSpan {
    double start = 0;
    std::optional<double> length;
};

std::optional<double> readOf(const PlannedReadings& read, int stream)
{
    return stream >= 0 && size_t(stream) < read.sourceRead.size() ? read.sourceRead[size_t(stream)] : std::nullopt;
}

// What the encode read of the planned stream's source, in seconds: a sound
// whose frames change their rate plays for as long as the plan names (its
// samples at their own rates), which the samples the encode counts at one
// rate are not.
std::optional<double> readOf(const PlannedStream& planned, const PlannedReadings& read)
{
    if (planned.sourcePlaysSeconds && readOf(read, planned.sourceStream))
        return planned.sourcePlaysSeconds;
    return readOf(read, planned.sourceStream);
}

const std::optional<ContainerStream>& sourceStreamOf(const PlannedReadings& read, int stream)
{
    static const std::optional<ContainerStream> none;
    return stream >= 0 && size_t(stream) < read.source.size() ? read.source[size_t(stream)] : none;
}

// The span of the source stream a planned stream comes from: a picture
// from its first picture to the end of its last where its packets were
// read; a sound from where its first packet starts, all its packets hold,
// where the import read them; else by the samples its file counts (after the lead-in its time line gives it),
// else from its first packet to its end on the file's time line (what a
// transport stream's timestamps cover, a Matroska track's first block to
// its stated end); else what the encode read of it; else the source's
// length. A stream whose file states only its end, and not where it
// starts, is held to all of it: a sound that ends early and one that
// starts late read alike there.
SourceSpan sourceSpanOf(const PlannedStream& planned, const PlannedReadings& read)
{
    SourceSpan span;
    if (planned.merged) {
        // amerge ends with the shortest of what it joins: the source's
        // streams as its file states them, else where the build read it
        // ends (an outside file's length).
        std::optional<double> end = planned.mergedEnd;
        if (planned.sourceStream >= 0) {
            PlannedStream one = planned;
            one.merged = false;
            std::optional<double> readEnd;
            double start = 0;
            std::vector<int> inputs = planned.mergedWith;
            inputs.push_back(planned.sourceStream);
            for (const int stream : inputs) {
                one.sourceStream = stream;
                const SourceSpan own = sourceSpanOf(one, read);
                if (!own.length) {
                    readEnd.reset();
                    break;
                }
                start = std::max(start, own.start);
                readEnd = std::min(readEnd.value_or(own.start + *own.length), own.start + *own.length);
            }
            if (readEnd) {
                span.start = std::min(start, *readEnd);
                span.length = *readEnd - span.start;
                return span;
            }
        }
        if (end)
            span.length = std::max(0.0, *end);
        return span;
    }
    // A picture's own pictures, as its packets place them.
    if (planned.kind == Kind::Picture && planned.sourcePicturesFrom && planned.sourcePicturesTo) {
        span.start = std::max(0.0, *planned.sourcePicturesFrom);
        span.length = std::max(0.0, *planned.sourcePicturesTo - span.start);
        return span;
    }
    // A sound's own packets, as the import read them: from where the
    // first starts, all they hold.
    if (planned.kind == Kind::Sound && planned.sourceSoundFrom && planned.sourceSoundHeld
        && *planned.sourceSoundHeld > 0) {
        span.start = std::max(0.0, *planned.sourceSoundFrom);
        span.length = std::max(0.0, *planned.sourceSoundHeld - (span.start - *planned.sourceSoundFrom));
        return span;
    }
    if (planned.sourceStream < 0)
        return span;
    const std::optional<double> got = readOf(planned, read);
    if (const std::optional<ContainerStream>& own = sourceStreamOf(read, planned.sourceStream)) {
        if (planned.kind == Kind::Sound && own->counted) {
            span.length = own->counted;
            if (own->seconds && *own->seconds > *own->counted)
                span.start = *own->seconds - *own->counted;
            return span;
        }
        if (own->seconds) {
            span.start = std::clamp(own->startSeconds.value_or(0.0), 0.0, *own->seconds);
            span.length = *own->seconds - span.start;
            return span;
        }
    }
    if (got) {
        span.length = got;
        return span;
    }
    if (read.sourceSeconds > 0)
        span.length = read.sourceSeconds;
    return span;
}

// Where a source stream starts on its file's time line, where its packets
// or its file tell: a picture's first picture, a Matroska track's first
// block, a counted sound's lead-in (its
// file's time line gives it before its samples); a picture of a file that
// counts its sound by its samples starts the time line.
std::optional<double> sourceStartOf(const PlannedStream& planned, const PlannedReadings& read)
{
    if (planned.kind == Kind::Picture && planned.sourcePicturesFrom)
        return std::max(0.0, *planned.sourcePicturesFrom);
    if (planned.kind == Kind::Sound && planned.sourceSoundFrom && planned.sourceSoundHeld)
        return std::max(0.0, *planned.sourceSoundFrom);
    const std::optional<ContainerStream>& own = sourceStreamOf(read, planned.sourceStream);
    if (!own)
        return std::nullopt;
    if (own->startSeconds)
        return std::max(0.0, *own->startSeconds);
    if (planned.kind == Kind::Sound && own->counted && own->seconds)
        return std::max(0.0, *own->seconds - *own->counted);
    const bool countedSound = std::any_of(read.source.begin(), read.source.end(), [](const auto& s) {
        return s && s->kind == StreamKind::Audio && s->counted && s->seconds;
    });
    if (planned.kind == Kind::Picture && countedSound)
        return 0.0;
    return std::nullopt;
}

// What of the source span the trim keeps, and the silence before it where
// the line pads a late sound, at the item's speed.
std::optional<double> expectedSeconds(const PlannedStream& planned, const PlannedOutput& plan, const SourceSpan& span,
                                      bool withLeadIn = true)
{
    if (!span.length)
        return std::nullopt;
    const std::optional<double> scale = planned.kind == Kind::Picture ? plan.pictureTimeScale : plan.soundSampleScale;
    if (!scale)
        return std::nullopt;
    const double from = plan.trimStart;
    const double to = plan.trimLength ? from + *plan.trimLength : std::numeric_limits<double>::infinity();
    const double contentFrom = std::max(from, span.start);
    const double contentTo = std::min(to, span.start + *span.length);
    double seconds = std::max(0.0, contentTo - contentFrom);
    if (planned.kind == Kind::Sound && plan.leadInPadded && withLeadIn)
        seconds += std::max(0.0, std::min(contentFrom, to) - from);
    // A final pause is shown in place of the last picture's own time, at
    // any speed.
    const double pause = planned.kind == Kind::Picture && seconds > 0 ? planned.lastPictureHeld : 0.0;
    return seconds * *scale + pause;
}

// What a decoded stream lasts: a sound by its samples, a picture by its
// times, else by its frames (its packets where it was not decoded) at its
// rate where they tell, else by the length its file states (`stated`):
// the frames of a slowed picture are spaced apart.
std::optional<double> decodedSeconds(const DecodedStream& got, const PlannedOutput& plan, const PlannedReadings& read,
                                     std::optional<double> stated)
{
    if (got.kind == StreamKind::Audio)
        return got.soundSeconds();
    if (got.firstSeconds && got.endSeconds)
        return *got.endSeconds - *got.firstSeconds;
    if (read.pictureRate && *read.pictureRate > 0 && read.framesCounted && plan.pictureTimeScale == 1.0)
        return double(got.frames.value_or(got.packets)) / *read.pictureRate;
    return stated;
}

// How long the last picture of a decoded picture is shown beyond the time
// its file stores for it: until the picture after it would come, one
// frame's time at the rate it is written at. A picture of a few pictures
// far apart (a podcast's chapter pictures, a slide show) is shown to the
// file's end by its last one, whose own time the encoder gives as a
// frame's at the time base, not as the time to the end. Its packets count
// where its frames were not decoded. A lone picture is shown so only where
// the line makes its pictures at a rate of its own (a span shorter than
// one tick of it), whose file may store no length of it (a transport
// stream).
double lastPictureShown(const DecodedStream& got, const PlannedStream& planned, const PlannedReadings& read)
{
    if (got.kind != StreamKind::Video)
        return 0.0;
    const qint64 pictures = got.frames.value_or(got.packets);
    if ((planned.pictures == PlannedStream::Pictures::AtRate || planned.pictures == PlannedStream::Pictures::MadeAtRate)
        && planned.pictureRate > 0 && pictures == 1)
        return 1.0 / planned.pictureRate;
    if (!read.pictureRate || !(*read.pictureRate > 0) || pictures < 2)
        return 0.0;
    return 1.0 / *read.pictureRate;
}

// The length the output's file states for its `at`-th stream of picture
// or sound, counted as the decode counts them (covers left out).
std::optional<double> statedSeconds(const PlannedReadings& read, size_t at)
{
    if (!read.written || !read.decoded)
        return std::nullopt;
    const std::vector<DecodedStream>& streams = read.decoded->streams;
    const StreamKind kind = streams[at].kind;
    const auto nth = std::count_if(streams.begin(), streams.begin() + qsizetype(at),
                                   [&](const DecodedStream& s) { return s.kind == kind && !s.attached; });
    qsizetype seen = 0;
    for (const ContainerStream& s : *read.written) {
        if (s.kind == kind && seen++ == nth)
            return s.seconds;
    }
    return std::nullopt;
}

// Where a sound starts beside the picture in the output (`found`) and
// where the item puts it (`asked`): its source's start against the
// picture's, from the trim's start at the item's speed; from the picture's
// start where the line pads its lead-in. A sound whose times the item
// moves apart from its samples (Set Audio PTS) has no place to hold.
struct SoundPlace {
    double found = 0;
    double asked = 0;
};

std::optional<SoundPlace> soundPlaceOf(const PlannedStream& sound, const DecodedStream& heard,
                                       const PlannedStream& picture, const DecodedStream& shown,
                                       const PlannedOutput& plan, const PlannedReadings& read)
{
    if (!heard.firstSeconds || !shown.firstSeconds || !plan.soundTimeScale || !plan.pictureTimeScale
        || plan.soundTimeScale != plan.soundSampleScale || plan.copyFromKeyFrame)
        return std::nullopt;
    const std::optional<double> soundStart = sourceStartOf(sound, read);
    const std::optional<double> pictureStart = sourceStartOf(picture, read);
    if (!soundStart || !pictureStart)
        return std::nullopt;
    const double from = plan.trimStart;
    const double pictureAt = (std::max(*pictureStart, from) - from) * *plan.pictureTimeScale;
    const double soundAt = plan.leadInPadded ? 0.0 : (std::max(*soundStart, from) - from) * *plan.soundTimeScale;
    return SoundPlace{*heard.firstSeconds - *shown.firstSeconds, soundAt - pictureAt};
}

// The file's subtitle stream each planned subtitle stands for, in order:
// of the file's subtitles not taken, one of its codec first.
std::vector<std::optional<size_t>> takeSubtitleStreams(const PlannedOutput& plan, const DecodedFile& file,
                                                       std::vector<bool>& taken)
{
    std::vector<std::optional<size_t>> at;
    for (const PlannedStream& planned : plan.streams) {
        if (planned.kind != Kind::Subtitle)
            continue;
        std::optional<size_t> found;
        for (size_t i = 0; i < file.streams.size(); ++i) {
            const DecodedStream& s = file.streams[i];
            if (taken[i] || s.kind != StreamKind::Other || s.otherKind != OtherKind::Subtitle)
                continue;
            if (!found || (s.codec == planned.codec && file.streams[*found].codec != planned.codec))
                found = i;
        }
        if (found)
            taken[*found] = true;
        at.push_back(found);
    }
    return at;
}

// What a stream may run past its span: a last frame's or packet's
// length, an encoder's padding, a muxer's rounding, beside a frame, which
// counts no more than kFrameSlackSeconds however slow the rate (three
// pictures at 0.1 fps hold 30 s, not 40).
constexpr double kLongerSeconds = 1.0;
constexpr double kLongerShare = 0.1;
constexpr double kFrameSlackSeconds = 0.5;
// What a count of pictures may fall short by: a last picture the encoder
// or a trim's edge leaves out.
constexpr qint64 kMissingPictures = 2;
constexpr double kMissingShare = 0.01;
// Where the count comes from the span at the source's rate (a trim), what
// the rate's rounding and a varying rate leave open.
constexpr double kTrimmedMissingShare = 0.05;

std::optional<qint64> sourcePicturesOf(const PlannedReadings& read, int stream)
{
    return stream >= 0 && size_t(stream) < read.sourcePictures.size() ? read.sourcePictures[size_t(stream)]
                                                                      : std::nullopt;
}

// What of a planned picture's length its pictures come at their rate in:
// its length less the final pause its last picture is held for (an
// animated GIF's loop delay), which is a length and no pictures.
std::optional<double> shownSeconds(const PlannedStream& planned, const PlannedOutput& plan, const SourceSpan& span)
{
    const std::optional<double> seconds = expectedSeconds(planned, plan, span);
    if (!seconds)
        return std::nullopt;
    return std::max(0.0, *seconds - planned.lastPictureHeld);
}

// The pictures a planned picture stream is to hold, and how many of them
// it may miss; nullopt where the plan or the encode does not tell.
struct PictureCount {
    qint64 expected = 0;
    qint64 allowed = 0;
};

std::optional<PictureCount> expectedPictures(const PlannedStream& planned, const PlannedOutput& plan,
                                             const PlannedReadings& read, const SourceSpan& span)
{
    if (planned.kind != Kind::Picture || planned.pictures == PlannedStream::Pictures::Untold || !plan.pictureTimeScale)
        return std::nullopt;
    const bool trimmed = plan.trimLength || plan.trimStart > 0;
    const qint64 step = std::max(1, planned.pictureStep);
    const qint64 each = std::max(1, planned.picturesEach);
    // The source's pictures in the span: what the encode read of a whole
    // source, a trim's span at the source's rate, each made into `each`.
    std::optional<PictureCount> source;
    if (!trimmed) {
        if (const std::optional<qint64> gave = sourcePicturesOf(read, planned.sourceStream); gave && *gave > 0) {
            const qint64 expected = (*gave * each + step - 1) / step;
            source = PictureCount{expected, std::max(kMissingPictures, qint64(double(expected) * kMissingShare))};
        }
    } else if (!planned.copied && planned.sourcePicturesInSpan) {
        // The pictures the source holds in the span, by their own times.
        const qint64 expected = (*planned.sourcePicturesInSpan * each + step - 1) / step;
        source = PictureCount{expected, std::max(kMissingPictures, qint64(double(expected) * kMissingShare))};
    } else if (!planned.copied && planned.sourceRate > 0) {
        if (const std::optional<double> seconds = shownSeconds(planned, plan, span)) {
            const double content = *seconds / *plan.pictureTimeScale;
            const auto expected = qint64(std::floor(content * planned.sourceRate * double(each) / double(step) + 0.5));
            source =
                PictureCount{expected, std::max(kMissingPictures, qint64(double(expected) * kTrimmedMissingShare))};
        }
    }
    if (planned.pictures == PlannedStream::Pictures::FromSource)
        return source;
    const std::optional<double> seconds = shownSeconds(planned, plan, span);
    if (!seconds || !(planned.pictureRate > 0))
        return planned.pictures == PlannedStream::Pictures::AtRate ? source : std::nullopt;
    const auto expected = qint64(std::floor(*seconds * planned.pictureRate + 0.5));
    const PictureCount atRate{expected, std::max(kMissingPictures, qint64(double(expected) * kMissingShare))};
    // Pictures the filters make at their rate are each one of their own;
    // an interpolation may stop at the source's last picture (or the one
    // before it), short of those that would fall within the frames after,
    // and a tick more where the source's times are rounded (a Matroska's
    // or an FLV's milliseconds).
    if (planned.pictures == PlannedStream::Pictures::MadeAtRate) {
        const double perSourceFrame =
            planned.sourceRate > 0 ? planned.pictureRate * plan.pictureTimeScale.value_or(1.0) / planned.sourceRate : 0;
        const double leftOut = std::max(1, planned.madeRateEndFrames) * perSourceFrame;
        return PictureCount{expected, std::max(atRate.allowed, qint64(std::ceil(leftOut)) + 1)};
    }
    // A fixed rate the line writes: as many as the length holds at it,
    // each of the source's at least where the rate is above the source's
    // (an encoder may code a picture repeated to the rate as no picture of
    // its own).
    return source && source->expected < atRate.expected ? source : std::optional<PictureCount>(atRate);
}

// The longest a stream may run: the most of what its own source stream's
// span, the source's length and what the encode read of the stream give,
// at the item's speed, beside a frame and what an encoder pads or a muxer
// rounds (a copy of a trim from the key frame before its span: its whole
// source stream). A file's stated spans may fall short of what it holds
// (an Ogg's granules, a WAV written to a pipe): the stream is held only
// past them all. nullopt where the item's filters make a length of their
// own.
std::optional<double> longestSeconds(const PlannedStream& planned, const PlannedOutput& plan, const SourceSpan& span,
                                     const PlannedReadings& read, double frameSeconds)
{
    if (planned.kind != Kind::Picture && planned.kind != Kind::Sound)
        return std::nullopt;
    const std::optional<double> scale = planned.kind == Kind::Picture ? plan.pictureTimeScale : plan.soundSampleScale;
    if (!scale || (planned.kind == Kind::Sound && !plan.soundTimeScale))
        return std::nullopt;
    PlannedOutput whole = plan;
    if (planned.copied && planned.kind == Kind::Picture && plan.copyStart && *plan.copyStart <= plan.trimStart) {
        // A copy from the key frame before the span runs from that key
        // frame to the span's end.
        if (whole.trimLength)
            whole.trimLength = *whole.trimLength + (plan.trimStart - *plan.copyStart);
        whole.trimStart = *plan.copyStart;
    } else if (planned.copied) {
        whole.trimStart = 0;
        whole.trimLength.reset();
    }
    std::optional<double> seconds = expectedSeconds(planned, whole, span);
    // Pictures at a rate of the line's own each last a tick of it: the
    // last one that starts within the span lasts on to its tick's end (a
    // picture at 0.1 a second holds 10 s of a 6 s span).
    if (seconds && planned.kind == Kind::Picture && !planned.copied && planned.pictureRate > 0
        && (planned.pictures == PlannedStream::Pictures::AtRate
            || planned.pictures == PlannedStream::Pictures::MadeAtRate))
        seconds = std::max(*seconds, std::ceil(*seconds * planned.pictureRate - 1e-6) / planned.pictureRate);
    const auto takeLonger = [&](std::optional<double> other) {
        if (other && (!seconds || *other > *seconds))
            seconds = other;
    };
    // A merge ends with its shortest input, never with the source.
    if (read.sourceSeconds > 0 && !planned.merged)
        takeLonger(expectedSeconds(planned, whole, SourceSpan{0, read.sourceSeconds}));
    if (const std::optional<double> gave = readOf(planned, read); gave && !planned.copied && !planned.merged)
        takeLonger(*gave * *scale);
    if (!seconds)
        return std::nullopt;
    // A sound whose times the item moves apart from its samples is held by
    // the longer of the two.
    if (planned.kind == Kind::Sound && *plan.soundSampleScale > 0)
        seconds = *seconds * std::max(1.0, *plan.soundTimeScale / *plan.soundSampleScale);
    return *seconds + std::max(kLongerSeconds, *seconds * kLongerShare) + std::min(frameSeconds, kFrameSlackSeconds);
}

// Seconds as the messages write them: a tenth below a thousand, whole
// seconds in groups of three past it ("4,294,970").
QString secondsText(double seconds)
{
    if (seconds < 1000)
        return seconds1(seconds);
    QString digits = QString::number(std::floor(seconds + 0.5), 'f', 0);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// Whether the output keeps a picture that starts after its sound in the
// source by showing its first picture from the sound's start: a line that
// writes pictures at a constant rate fills the time before the first one
// with it (AVI, MPEG, MXF, DV), so that the sound is in its place beside
// every picture after it. Both then start together, and the picture lasts
// the planned span and the time filled.
bool pictureLeadInFilled(const SoundPlace& place, const PlannedStream& picture, const DecodedStream& shown,
                         const PlannedOutput& plan, const PlannedReadings& read, double tolerance)
{
    if (!(place.asked < -tolerance) || std::abs(place.found) > tolerance || !shown.firstSeconds || !shown.endSeconds)
        return false;
    const std::optional<double> planned = expectedSeconds(picture, plan, sourceSpanOf(picture, read));
    if (!planned)
        return false;
    const double shownSeconds = *shown.endSeconds - *shown.firstSeconds;
    return std::abs(shownSeconds - (*planned - place.asked)) <= tolerance;
}

QString keptAs(const DecodedStream& other)
{
    // A stream of no codec ffmpeg knows ("none") is named by its kind.
    const bool unknown = other.codec.isEmpty() || other.codec == QLatin1String("none");
    if (other.kind == StreamKind::Other)
        return other.otherKind == OtherKind::Data || unknown ? QStringLiteral("data") : other.codec;
    const QString kind = other.kind == StreamKind::Audio ? QStringLiteral("sound") : QStringLiteral("picture");
    return unknown ? QStringLiteral("a %1 of no codec ffmpeg knows").arg(kind) : other.codec + QLatin1Char(' ') + kind;
}

// The first picture stream whose ends the plan names.
const PlannedStream* namedEndsPicture(const PlannedOutput& plan)
{
    for (const PlannedStream& s : plan.streams) {
        if (s.kind == Kind::Picture && !s.cover && s.endsNamed)
            return &s;
    }
    return nullptr;
}

// "the source's picture at 1.0 s", "the source's last picture"
QString sourcePictureName(std::optional<double> at)
{
    return at ? QStringLiteral("the source's picture at %1 s").arg(QString::number(*at, 'f', 2))
              : QStringLiteral("the source's last picture");
}

// Which of the times asked `at` is: they come first then last, the
// source's end left out. The last end's other time (a last tick cut with
// the sound) lies among the pictures read near the last.
size_t askedIndex(double at, const PlannedStream& planned)
{
    const bool last = at == planned.lastFromSource || at == planned.lastFromSourceIfCut;
    return planned.firstFromSource && last && at != planned.firstFromSource ? 1 : 0;
}

// The source's pictures the plan names at `at` (the source's own last one
// where nullopt), as the source's read gave them.
std::vector<PictureFingerprint> namedCandidates(std::optional<double> at, const PlannedStream& planned,
                                                const PictureFingerprints& source)
{
    std::vector<PictureFingerprint> candidates;
    if (!at) {
        // The file's own last picture has not been through the line's
        // filters.
        if (source.last && !planned.pictureChain)
            candidates.push_back(*source.last);
        return candidates;
    }
    const size_t index = askedIndex(*at, planned);
    if (index < source.near.size())
        candidates = source.near[index];
    return candidates;
}

// The source's pictures beyond those near `at`, where they were read.
std::vector<PictureFingerprint> farCandidates(double at, const PlannedStream& planned,
                                              const PictureFingerprints& source)
{
    const size_t index = askedIndex(at, planned);
    return index < source.far.size() ? source.far[index] : std::vector<PictureFingerprint>{};
}

// How far `got` lies from the nearest of the source's pictures the plan
// names at `at` (the source's own last one where nullopt); nullopt where
// the readings do not tell.
std::optional<double> namedPictureDistance(const std::optional<PictureFingerprint>& got, std::optional<double> at,
                                           const PlannedStream& planned, const PictureFingerprints& source)
{
    if (!got)
        return std::nullopt;
    const std::vector<PictureFingerprint> candidates = namedCandidates(at, planned, source);
    if (candidates.empty())
        return std::nullopt;
    double nearest = std::numeric_limits<double>::infinity();
    for (const PictureFingerprint& candidate : candidates)
        nearest = std::min(nearest, fingerprintDistance(*got, candidate));
    return nearest;
}

// Which of the source's pictures an end is, by the fine fingerprints,
// where the output's pictures are the source's cell for cell; nullopt
// where they are not, or where the readings hold no fine fingerprints.
// At a rate of its own the output shows at its tick a picture of the
// source within a tick and a half of it (the rate's rounding, and where
// the rate conversion drops or repeats pictures near the span's ends):
// any of those is the one named.
std::optional<EndMatch> fineEnd(const std::optional<PictureFingerprint>& got, std::optional<double> at,
                                const PlannedStream& planned, const PictureFingerprints& source)
{
    if (!planned.endsCellForCell || !got || !at)
        return std::nullopt;
    const std::vector<PictureFingerprint> candidates = namedCandidates(at, planned, source);
    if (candidates.empty() || got->fine.isEmpty())
        return std::nullopt;
    // A rate the output's sync makes alone (the source's own among them)
    // rounds each picture to the tick nearest its time from the seek, so a
    // source whose pictures lie half a tick off the seek's grid ends a
    // picture either way; the graph's own rate step picks each tick's
    // picture exactly.
    const bool ownRate =
        (planned.pictures == PlannedStream::Pictures::AtRate || planned.pictures == PlannedStream::Pictures::MadeAtRate)
        && planned.pictureRate > 0 && !planned.ticksPickExactly;
    return matchEnd(*got, candidates, *at, ownRate ? 1.5 / planned.pictureRate : 0.0,
                    farCandidates(*at, planned, source));
}

// Which of the source's pictures the last end is: the one named, or
// where the container may cut the last tick with its sound, the one of
// the tick before.
std::optional<EndMatch> lastEnd(const std::optional<PictureFingerprint>& got, const PlannedStream& planned,
                                const PictureFingerprints& source)
{
    std::optional<EndMatch> match = fineEnd(got, planned.lastFromSource, planned, source);
    if (planned.lastFromSourceIfCut && (!match || match->kind != EndMatch::Kind::Named)) {
        std::optional<EndMatch> cut = fineEnd(got, planned.lastFromSourceIfCut, planned, source);
        if (cut && cut->kind == EndMatch::Kind::Named)
            match = cut;
    }
    return match;
}

// Where a picture subtitle burnt in shows anything within a picture (and
// the output rate's own rounding) of an end the plan names at `at` (the
// source's own last picture where nullopt): that end of the output holds
// the subtitle's pictures, which the source's through the job's chain
// without them cannot be. nullopt where it shows nothing there, or where
// the end's time is not read (the end is not compared then either).
std::optional<SubtitleShowing> subtitleOverEnd(std::optional<double> at, const PlannedStream& planned,
                                               const PictureFingerprints& source)
{
    if (!planned.burntSubtitle || !source.subtitles || !source.subtitles->read)
        return std::nullopt;
    if (!at && source.last)
        at = source.last->seconds;
    if (!at)
        return std::nullopt;
    const double frame = planned.sourceRate > 0 ? 1.0 / planned.sourceRate : 0.04;
    const bool ownRate =
        (planned.pictures == PlannedStream::Pictures::AtRate || planned.pictures == PlannedStream::Pictures::MadeAtRate)
        && planned.pictureRate > 0 && !planned.ticksPickExactly;
    const double margin = frame + (ownRate ? 1.5 / planned.pictureRate : 0.0);
    for (const SubtitleShowing& shown : source.subtitles->shown) {
        if (shown.from <= *at + margin && (!shown.to || *shown.to >= *at - margin))
            return shown;
    }
    return std::nullopt;
}

// The burnt subtitle's showings were asked for and not read: no end can be
// compared.
bool burntSubtitleUnread(const PlannedStream& planned, const PictureFingerprints& source)
{
    return planned.burntSubtitle && (!source.subtitles || !source.subtitles->read);
}

// Whether an end that lies `distance` from its named pictures and
// `otherEnd` from the pictures named for the other end is the picture
// named. A lossy encode moves every picture's fingerprint, its first
// pictures most, where its rate control starts (a JPEG 2000 at a low rate
// smears a whole corner of its first picture): past the same-picture bound,
// an end is still the one named where it is no gross mismatch and lies
// clearly nearer its own pictures than the other end's. A span that starts
// or ends elsewhere holds pictures alike to neither, or to the other end's.
std::optional<bool> isNamedEnd(std::optional<double> distance, std::optional<double> otherEnd)
{
    if (!distance)
        return std::nullopt;
    if (*distance <= kSamePictureDistance)
        return true;
    constexpr double kGrossDistance = 3 * kSamePictureDistance;
    constexpr double kClearlyNearer = kSamePictureDistance / 2;
    return *distance <= kGrossDistance && otherEnd && *otherEnd >= *distance + kClearlyNearer;
}

// Why the picture is not the span the plan names: " does not start with
// the source's picture at 1.00 s"; nullopt where it is, or where the
// readings do not tell.
std::optional<QString> wrongPictureEnds(const PlannedStream& planned, const PlannedReadings& read)
{
    if (!planned.endsNamed || !read.outputEnds || !read.sourceNear || !read.sourceNear->opened)
        return std::nullopt;
    const std::optional<double> firstDistance =
        namedPictureDistance(read.outputEnds->first, planned.firstFromSource, planned, *read.sourceNear);
    const std::optional<double> lastDistance =
        namedPictureDistance(read.outputEnds->last, planned.lastFromSource, planned, *read.sourceNear);
    // Each end's distance from the pictures named for the other.
    const std::optional<double> firstFromLast =
        namedPictureDistance(read.outputEnds->first, planned.lastFromSource, planned, *read.sourceNear);
    const std::optional<double> lastFromFirst =
        namedPictureDistance(read.outputEnds->last, planned.firstFromSource, planned, *read.sourceNear);
    std::optional<bool> first = isNamedEnd(firstDistance, firstFromLast);
    std::optional<bool> last = isNamedEnd(lastDistance, lastFromFirst);
    // Where the fine fingerprints tell it, each end is the very picture
    // named or another; where they cannot tell it, the coarse comparison
    // stands.
    const auto exactly = [](const std::optional<EndMatch>& match, std::optional<bool>& end) {
        if (match && match->kind != EndMatch::Kind::Untold)
            end = match->kind == EndMatch::Kind::Named;
    };
    exactly(fineEnd(read.outputEnds->first, planned.firstFromSource, planned, *read.sourceNear), first);
    exactly(lastEnd(read.outputEnds->last, planned, *read.sourceNear), last);
    if (!planned.lastEndNamed)
        last.reset();
    // An end the burnt subtitle shows over is not the chain's picture.
    if (burntSubtitleUnread(planned, *read.sourceNear)
        || subtitleOverEnd(planned.firstFromSource, planned, *read.sourceNear))
        first.reset();
    if (burntSubtitleUnread(planned, *read.sourceNear)
        || subtitleOverEnd(planned.lastFromSource, planned, *read.sourceNear)
        || (planned.lastFromSourceIfCut && subtitleOverEnd(planned.lastFromSourceIfCut, planned, *read.sourceNear)))
        last.reset();
    if (first == false && last == false)
        return QStringLiteral(" holds other pictures than the span from %1 to %2")
            .arg(sourcePictureName(planned.firstFromSource), sourcePictureName(planned.lastFromSource));
    if (first == false)
        return QStringLiteral(" does not start with ") + sourcePictureName(planned.firstFromSource);
    if (last == false)
        return QStringLiteral(" does not end with ") + sourcePictureName(planned.lastFromSource);
    return std::nullopt;
}

} // namespace

std::optional<FingerprintAsk> sourceFingerprintAsk(const PlannedOutput& plan)
{
    const PlannedStream* picture = namedEndsPicture(plan);
    if (!picture)
        return std::nullopt;
    FingerprintAsk ask;
    for (const std::optional<double>& at : {picture->firstFromSource, picture->lastFromSource}) {
        if (at && (ask.seconds.empty() || ask.seconds.front() != *at))
            ask.seconds.push_back(*at);
    }
    // The source's own last picture stands for an end the plan names by no
    // time.
    ask.lastPicture = !picture->firstFromSource || !picture->lastFromSource;
    const double frame = picture->sourceRate > 0 ? 1.0 / picture->sourceRate : 0.04;
    // Six pictures either side, so that a span a few pictures off finds
    // the pictures it holds among them.
    ask.windowSeconds = std::max(6.5 * frame, double(std::max(1, picture->pictureStep) + 1) * frame);
    // At a rate of its own the output shows, at each of its ticks, one of
    // the source's pictures of the tick's picture time: a lower rate's may
    // lie one of its pictures and a source picture either side of the tick.
    // Where the line's filters make the output's pictures, the source's
    // go through them too; the source's own last picture then stands for
    // no end.
    if (picture->pictureChain) {
        ask.chain = picture->pictureChain;
        ask.chainSeek = picture->chainSeek;
    }
    ask.burntSubtitle = picture->burntSubtitle;
    if ((picture->pictures == PlannedStream::Pictures::AtRate
         || picture->pictures == PlannedStream::Pictures::MadeAtRate)
        && picture->pictureRate > 0)
        ask.windowSeconds = std::max(ask.windowSeconds, 1.0 / picture->pictureRate + 2 * frame);
    // A nearly still stretch (a slide, a small clock in its corner) tells
    // a span far off only by the picture it then starts with: those out to
    // two seconds and a half either side.
    ask.reachSeconds = std::max(ask.windowSeconds, kFarShiftReach);
    return ask;
}

QStringList pictureEndsNotes(const PlannedOutput& plan, const std::optional<PictureFingerprints>& outputEnds,
                             const std::optional<PictureFingerprints>& sourceNear)
{
    QStringList notes;
    const PlannedStream* picture = namedEndsPicture(plan);
    if (!picture) {
        for (const PlannedStream& s : plan.streams) {
            if (s.kind == Kind::Picture && !s.cover && !s.endsUnnamedWhy.isEmpty()) {
                notes << QStringLiteral("The output's first and last pictures are not compared with the source's: %1.")
                             .arg(s.endsUnnamedWhy);
                break;
            }
        }
        return notes;
    }
    if (!outputEnds || !sourceNear || !sourceNear->opened) {
        notes << QStringLiteral("The output's first and last pictures are not compared with the source's: %1.")
                     .arg(!outputEnds ? QStringLiteral("the output's pictures were not read")
                                      : QStringLiteral("the source's pictures were not read"));
        return notes;
    }
    if (!sourceNear->chainError.isEmpty())
        notes << QStringLiteral("The source's pictures could not go through the job's filters (%1): the output's ends "
                                "are not compared with them.")
                     .arg(sourceNear->chainError);
    if (burntSubtitleUnread(*picture, *sourceNear)) {
        const QString why = sourceNear->subtitles ? sourceNear->subtitles->error : QString();
        notes << QStringLiteral("The output's first and last pictures are not compared with the source's: where the "
                                "subtitle burnt in shows anything was not read%1.")
                     .arg(why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
        return notes;
    }
    const auto number = [](double v) { return QString::number(v, 'f', 1); };
    const auto note = [&](const char* which, const std::optional<PictureFingerprint>& got, std::optional<double> at) {
        const QString end = QLatin1String(which);
        std::optional<SubtitleShowing> over = subtitleOverEnd(at, *picture, *sourceNear);
        if (!over && end == QLatin1String("last") && picture->lastFromSourceIfCut)
            over = subtitleOverEnd(picture->lastFromSourceIfCut, *picture, *sourceNear);
        if (over) {
            notes << QStringLiteral("The output's %1 picture is not compared with the source's: a subtitle is shown "
                                    "over it (from %2 s %3).")
                         .arg(end, QString::number(over->from, 'f', 2),
                              over->to ? QStringLiteral("to %1 s").arg(QString::number(*over->to, 'f', 2))
                                       : QStringLiteral("on"));
            return;
        }
        if (!got) {
            notes
                << QStringLiteral("The output's %1 picture was not read: which picture it is cannot be told.").arg(end);
            return;
        }
        if (!picture->endsCellForCell) {
            const std::optional<double> d = namedPictureDistance(got, at, *picture, *sourceNear);
            notes << QStringLiteral("The output's %1 picture is compared with %2 by its coarse fingerprint only (the "
                                    "output's pictures are of another size): %3 from it.")
                         .arg(end, sourcePictureName(at), d ? number(*d) : QStringLiteral("not read"));
            return;
        }
        const std::optional<EndMatch> match = end == QLatin1String("last") ? lastEnd(got, *picture, *sourceNear)
                                                                           : fineEnd(got, at, *picture, *sourceNear);
        if (!match || !match->named) {
            notes << QStringLiteral("The output's %1 picture cannot be told: none of the source's pictures near %2 "
                                    "was read.")
                         .arg(end, sourcePictureName(at));
            return;
        }
        const QString apart = match->apart ? number(*match->apart) : QString();
        switch (match->kind) {
        case EndMatch::Kind::Named:
            notes << QStringLiteral("The output's %1 picture is the source's picture at %2 s: %3 from it, its "
                                    "nearest differing neighbour %4 from it.")
                         .arg(end, QString::number(*match->named, 'f', 2), number(match->distance), apart);
            break;
        case EndMatch::Kind::Other:
            notes << QStringLiteral("The output's %1 picture is not the source's picture at %2 s: %3 from it, "
                                    "where its nearest differing neighbour lies %4 from it; it lies nearest the "
                                    "source's picture at %5 s (%6).")
                         .arg(end, QString::number(*match->named, 'f', 2), number(match->distance), apart,
                              QString::number(match->nearest.value_or(*match->named), 'f', 2),
                              number(match->nearestDistance));
            break;
        case EndMatch::Kind::Untold:
            notes << (match->apart
                          ? QStringLiteral("Which picture the output's %1 picture is cannot be told: it lies %2 from "
                                           "the source's picture at %3 s, more than the encode can account for beside "
                                           "its neighbours %4 apart; it is compared by its coarse fingerprint.")
                                .arg(end, number(match->distance), QString::number(*match->named, 'f', 2), apart)
                          : QStringLiteral("Which picture the output's %1 picture is cannot be told: the source's "
                                           "pictures around %2 s are alike; it is compared by its coarse "
                                           "fingerprint.")
                                .arg(end, QString::number(*match->named, 'f', 2)));
            break;
        }
    };
    note("first", outputEnds->first, picture->firstFromSource);
    if (picture->lastEndNamed)
        note("last", outputEnds->last, picture->lastFromSource);
    else
        notes << QStringLiteral("The output's last picture is not compared: a copy ends with the packets before the "
                                "span's end, whichever pictures they show.");
    return notes;
}

QString unreadableOutputFault(const QString& file, const QString& why)
{
    return QStringLiteral("%1 cannot be read back to its end: %2").arg(QFileInfo(file).fileName(), why);
}

QString undecodedReason(const std::optional<DecodedFile>& decoded)
{
    if (!decoded)
        return QStringLiteral("the decode gave no answer");
    if (!decoded->opened)
        return decoded->openError.isEmpty() ? QStringLiteral("it does not open") : decoded->openError;
    for (const DecodedStream& s : decoded->streams) {
        if (!s.decoderError.isEmpty())
            return s.decoderError;
    }
    if (!decoded->reachedEnd)
        return QStringLiteral("its read stops part way");
    const bool soundOrPicture =
        std::any_of(decoded->streams.begin(), decoded->streams.end(),
                    [](const DecodedStream& s) { return !s.attached && s.kind != StreamKind::Other; });
    return soundOrPicture ? QStringLiteral("its decoders refuse what it holds")
                          : QStringLiteral("it holds no picture or sound");
}

QString outputFaultsReason(const QStringList& faults)
{
    QString reason = faults.join(QStringLiteral("; "));
    reason = sentenceStart(reason);
    return reason + QStringLiteral("; the output is kept");
}

PlannedVerdict judgePlannedOutput(const PlannedOutput& plan, const PlannedReadings& read)
{
    PlannedVerdict verdict;
    if (!plan.judged())
        return verdict;
    const QString name = QFileInfo(plan.file).fileName();
    if (!read.decoded || !read.decoded->opened) {
        verdict.faults << unreadableOutputFault(plan.file, undecodedReason(read.decoded));
        return verdict;
    }
    const DecodedFile& file = *read.decoded;
    // The planned streams of each kind are the file's streams of that kind
    // in their order, its covers left out; what is left of the file may be
    // what a muxer made of a missing one.
    std::vector<bool> taken(file.streams.size(), false);
    // Of a kind's streams, one of the planned codec first: a muxer may
    // have made a picture into a sound stream beside the sound.
    const auto nextOf = [&](StreamKind kind, const QString& codec) -> std::optional<size_t> {
        std::optional<size_t> first;
        for (size_t i = 0; i < file.streams.size(); ++i) {
            if (taken[i] || file.streams[i].attached || file.streams[i].kind != kind)
                continue;
            if (file.streams[i].codec == codec) {
                first = i;
                break;
            }
            if (!first)
                first = i;
        }
        if (first)
            taken[*first] = true;
        return first;
    };
    struct Matched {
        const PlannedStream* planned;
        QString name;
        std::optional<size_t> at;
    };
    std::vector<Matched> matched;
    for (const Kind kind : {Kind::Picture, Kind::Sound}) {
        const int ofKind = int(std::count_if(plan.streams.begin(), plan.streams.end(),
                                             [&](const PlannedStream& s) { return s.kind == kind; }));
        int nth = 0;
        for (const PlannedStream& planned : plan.streams) {
            if (planned.kind != kind)
                continue;
            matched.push_back({&planned, streamName(kind, nth++, ofKind), nextOf(kindOf(kind), planned.codec)});
        }
    }
    const std::vector<std::optional<size_t>> subtitles = takeSubtitleStreams(plan, file, taken);
    const auto leftOver = [&]() -> const DecodedStream* {
        const DecodedStream* other = nullptr;
        for (size_t i = 0; i < file.streams.size(); ++i) {
            const DecodedStream& s = file.streams[i];
            if (taken[i] || s.attached)
                continue;
            // Data before a stream of another kind.
            if (!other || (s.kind == StreamKind::Other && other->kind != StreamKind::Other))
                other = &s;
        }
        return other;
    };
    bool everyHeld = true;
    // The decoded length of the first picture, for a sound that stops at
    // its end.
    std::optional<double> pictureSeconds;
    const Matched* picture = nullptr;
    for (const Matched& m : matched) {
        if (m.planned->kind == Kind::Picture && !m.planned->cover && m.at && !picture) {
            pictureSeconds = decodedSeconds(file.streams[*m.at], plan, read, statedSeconds(read, *m.at));
            picture = &m;
        }
    }
    const double frameSeconds = read.pictureRate && *read.pictureRate > 0 ? 1.0 / *read.pictureRate : 0.04;
    for (const Matched& m : matched) {
        const PlannedStream& planned = *m.planned;
        const QString stream = m.name + QStringLiteral(" written as ") + planned.writtenAs;
        if (!m.at) {
            everyHeld = false;
            QString fault = stream + QStringLiteral(" is not in ") + name;
            if (const DecodedStream* other = leftOver())
                fault += QStringLiteral(": %1 kept it as %2").arg(plan.container, keptAs(*other));
            verdict.faults << fault;
            continue;
        }
        const DecodedStream& got = file.streams[*m.at];
        if (!planned.codec.isEmpty() && !got.codec.isEmpty() && got.codec != planned.codec) {
            everyHeld = false;
            verdict.faults << QStringLiteral("%1 is %2 in %3").arg(stream, got.codec, name);
            continue;
        }
        const bool nothing = planned.kind == Kind::Sound ? (got.samples.value_or(0) <= 0 || got.channels <= 0)
                                                         : (got.frames ? *got.frames <= 0 : got.packets <= 0);
        if (nothing) {
            everyHeld = false;
            verdict.faults << QStringLiteral("%1 decodes to no %2 in %3")
                                  .arg(stream,
                                       planned.kind == Kind::Sound ? QStringLiteral("sound")
                                                                   : QStringLiteral("picture"),
                                       name);
            continue;
        }
        // A copy whose seek cut into a sound frame opens with that frame's
        // end: its decoder refuses it and decodes the rest.
        const bool opensWithCutFrame = planned.kind == Kind::Sound && planned.copyOpensInsideFrame
            && got.corruptFrames == 0 && got.refusedPackets > 0 && got.refusedPackets == got.refusedBeforeFirstFrame;
        if (opensWithCutFrame) {
            verdict.notes << QStringLiteral("%1 in %2 opens with the end of a sound frame the trim's seek cut into "
                                            "(%3 packet%4 its decoder refuses, which players skip)")
                                 .arg(sentenceStart(stream), name, QString::number(got.refusedPackets),
                                      got.refusedPackets == 1 ? QString() : QStringLiteral("s"));
        } else if (got.decodeErrors() > 0) {
            everyHeld = false;
            verdict.faults << decodeErrorsFault(stream, got.decodeErrors(), name);
            continue;
        }
        // A copy holds the source's packets as they are, and these do not
        // play as the source does.
        if (planned.copied && !planned.copyPlaysOtherwise.isEmpty()) {
            everyHeld = false;
            verdict.faults << QStringLiteral("%1 in %2 does not play as its source: %3, which the copy keeps as it is")
                                  .arg(stream, name, planned.copyPlaysOtherwise);
            continue;
        }
        if (planned.channels > 0 && got.channels > 0 && got.channels != planned.channels) {
            everyHeld = false;
            verdict.faults << QStringLiteral("%1 decodes to %2 of its %3 channels in %4")
                                  .arg(stream)
                                  .arg(got.channels)
                                  .arg(planned.channels)
                                  .arg(name);
            continue;
        }
        if (const QString size = QStringLiteral("%1x%2").arg(got.width).arg(got.height);
            !planned.size.isEmpty() && got.width > 0 && got.height > 0 && size != planned.size) {
            everyHeld = false;
            verdict.faults
                << QStringLiteral("%1 is %2 in %3, not the %4 the item asks for").arg(stream, size, name, planned.size);
            continue;
        }
        // A sound whose samples hold more than its times span: its stamps
        // restart (or overlap), and a player plays only what they span.
        if (planned.kind == Kind::Sound && plan.soundTimeScale && plan.soundTimeScale == plan.soundSampleScale) {
            const std::optional<double> heard = got.soundSeconds();
            // A file that stamps no frame of it after the first (RealMedia's
            // sound) tells no span at all.
            const double spanned = got.firstSeconds && got.endSeconds ? *got.endSeconds - *got.firstSeconds : 0.0;
            if (heard && spanned > kRestartedSoundSeconds
                && *heard > spanned + std::max(kRestartedSoundSeconds, kToleratedShare * *heard)) {
                everyHeld = false;
                verdict.faults << QStringLiteral("%1 holds %2 s of sound in %3, but its stamps restart: it plays %4 s "
                                                 "of it")
                                      .arg(stream, seconds1(*heard), name, seconds1(spanned));
                continue;
            }
        }
        if (const std::optional<SoundPlace> place = planned.kind == Kind::Sound && picture
                ? soundPlaceOf(planned, got, *picture->planned, file.streams[*picture->at], plan, read)
                : std::nullopt;
            place && std::abs(place->found - place->asked) > kSamePlaceSeconds + frameSeconds
            && !pictureLeadInFilled(*place, *picture->planned, file.streams[*picture->at], plan, read,
                                    kSamePlaceSeconds + frameSeconds)) {
            everyHeld = false;
            const double moved = place->found - place->asked;
            QString fault = QStringLiteral("%1 starts %2 s %3 in %4")
                                .arg(stream, seconds1(std::abs(moved)),
                                     moved < 0 ? QStringLiteral("early") : QStringLiteral("late"), name);
            if (moved < 0 && std::abs(place->found) <= kSamePlaceSeconds + frameSeconds)
                fault += QStringLiteral(": %1 wrote it from the picture's start").arg(plan.container);
            else
                fault += QStringLiteral(", beside the picture");
            verdict.faults << fault;
            continue;
        }
        // A cover is one picture, however long the sound beside it.
        if (planned.cover)
            continue;
        const SourceSpan span = sourceSpanOf(planned, read);
        // What the encode read of a merge's streams stops with the
        // shortest of them.
        const std::optional<ContainerStream>& own = sourceStreamOf(read, planned.sourceStream);
        // In seconds; NaN where the encode does not tell.
        const double gave = planned.merged ? NAN : readOf(planned, read).value_or(NAN);
        if (planned.kind == Kind::Sound && own && own->counted && !std::isnan(gave) && !plan.trimLength
            && plan.trimStart <= 0 && fallsShort(gave, *own->counted)) {
            everyHeld = false;
            verdict.sourceFacts << QStringLiteral("audio %1 s of %2 s").arg(seconds1(gave), seconds1(*own->counted));
        }
        std::optional<double> expected = expectedSeconds(planned, plan, span);
        // A container that writes sound only beside the pictures ends each
        // sound with them.
        if (planned.kind == Kind::Sound && plan.soundEndsWithPicture && picture && expected) {
            const std::optional<double> pictureExpected =
                expectedSeconds(*picture->planned, plan, sourceSpanOf(*picture->planned, read));
            if (pictureExpected && *pictureExpected < *expected)
                expected = pictureExpected;
        }
        const std::optional<double> stated = statedSeconds(read, *m.at);
        const std::optional<double> decoded = decodedSeconds(got, plan, read, stated);
        // Longer than asked, as decoded or as its file states it: a last
        // picture stamped weeks after the others, a sound whose file
        // states hours. A source that met errors may state streams it does
        // not hold; its own verdict measures the output then.
        const double sourceFrame = planned.sourceRate > 0 ? 1.0 / planned.sourceRate : frameSeconds;
        if (const std::optional<double> most = longestSeconds(planned, plan, span, read, sourceFrame);
            most && !read.sourceFaulted) {
            // What the file states counts from the stream's first frame.
            const std::optional<double> statedLength =
                stated ? std::optional<double>(*stated - std::max(0.0, got.firstSeconds.value_or(0.0))) : std::nullopt;
            const std::optional<double> longest = decoded && statedLength ? std::max(*decoded, *statedLength)
                : decoded                                                 ? decoded
                                                                          : statedLength;
            if (longest && *longest > *most) {
                everyHeld = false;
                verdict.faults << QStringLiteral("%1 runs %2 s of the %3 s asked for in %4")
                                      .arg(stream, secondsText(*longest), secondsText(expected.value_or(*most)), name);
                continue;
            }
        }
        // Pictures dropped inside the span, its length whole (times that
        // step back, pictures a muxer could not place).
        if (const std::optional<PictureCount> count = expectedPictures(planned, plan, read, span)) {
            const qint64 held = got.frames.value_or(got.packets);
            if (held < count->expected - count->allowed) {
                everyHeld = false;
                if (!read.sourceFaulted)
                    verdict.faults << QStringLiteral("%1 holds %2 of %3 pictures in %4, its source whole")
                                          .arg(stream)
                                          .arg(held)
                                          .arg(count->expected)
                                          .arg(name);
                continue;
            }
        }
        // The span's own pictures, first and last.
        if (planned.kind == Kind::Picture) {
            if (const std::optional<QString> wrong = wrongPictureEnds(planned, read)) {
                everyHeld = false;
                verdict.faults << stream + *wrong + QStringLiteral(" in ") + name;
                continue;
            }
        }
        if (!expected || !decoded) {
            everyHeld = false;
            continue;
        }
        // One of every few pictures kept: the last ones the step leaves out
        // are no picture of the file's.
        const double stepSeconds = planned.kind == Kind::Picture && planned.pictureStep > 1
            ? double(planned.pictureStep - 1) * sourceFrame * plan.pictureTimeScale.value_or(1.0)
            : 0.0;
        if (!shortOfItsSpan(*decoded + std::max(stepSeconds, lastPictureShown(got, planned, read)), *expected, plan))
            continue;
        everyHeld = false;
        // The source gave less than its span: its own verdict tells. A
        // picture whose packets place its pictures is not measured by its
        // count at its rate (dropped pictures leave gaps, not a shorter
        // span).
        const bool spanOfPackets =
            planned.kind == Kind::Picture && planned.sourcePicturesFrom && planned.sourcePicturesTo;
        const double scale =
            (planned.kind == Kind::Picture ? plan.pictureTimeScale : plan.soundSampleScale).value_or(1.0);
        const double content = expectedSeconds(planned, plan, span, false).value_or(*expected);
        if (read.sourceFaulted || (!spanOfPackets && !std::isnan(gave) && fallsShort(gave * scale, content)))
            continue;
        QString fault = QStringLiteral("%1 is %2 s of the %3 s asked for in %4")
                            .arg(stream, seconds1(*decoded), seconds1(*expected), name);
        if (planned.kind == Kind::Sound && pictureSeconds && std::abs(*decoded - *pictureSeconds) <= kSameEndSeconds
            && *pictureSeconds < *expected)
            fault += QStringLiteral(": %1 stops the sound at the picture's end").arg(plan.container);
        else
            fault += QStringLiteral(", its source whole");
        verdict.faults << fault;
    }
    // Each subtitle: there, of its codec, decoding without errors, and with
    // an event where the encode wrote any.
    const int subtitleCount = int(subtitles.size());
    int nthSubtitle = 0;
    for (const PlannedStream& planned : plan.streams) {
        if (planned.kind != Kind::Subtitle)
            continue;
        const int nth = nthSubtitle++;
        const QString stream =
            streamName(Kind::Subtitle, nth, subtitleCount) + QStringLiteral(" written as ") + planned.writtenAs;
        const std::optional<size_t> at = subtitles[size_t(nth)];
        if (!at) {
            everyHeld = false;
            QString fault = stream + QStringLiteral(" is not in ") + name;
            if (const DecodedStream* other = leftOver())
                fault += QStringLiteral(": %1 kept it as %2").arg(plan.container, keptAs(*other));
            verdict.faults << fault;
            continue;
        }
        const DecodedStream& got = file.streams[*at];
        if (!planned.codec.isEmpty() && !got.codec.isEmpty() && got.codec != planned.codec) {
            everyHeld = false;
            verdict.faults << QStringLiteral("%1 is %2 in %3").arg(stream, got.codec, name);
            continue;
        }
        if (got.decodeErrors() > 0) {
            everyHeld = false;
            verdict.faults << decodeErrorsFault(stream, got.decodeErrors(), name);
            continue;
        }
        const qint64 events = got.frames.value_or(got.packets);
        const std::optional<qint64> written =
            size_t(nth) < read.subtitlePacketsWritten.size() ? read.subtitlePacketsWritten[size_t(nth)] : std::nullopt;
        if (events <= 0 && written.value_or(1) > 0) {
            everyHeld = false;
            verdict.faults << QStringLiteral("%1 decodes to no %2 subtitle in %3")
                                  .arg(stream,
                                       planned.pictureSubtitle ? QStringLiteral("picture") : QStringLiteral("text"),
                                       name);
        }
    }
    // A file its decoders could not read to its end, where no stream's
    // fault says why.
    if (verdict.faults.isEmpty() && (!file.decodedToItsEnd() || !file.reachedEnd))
        verdict.faults << unreadableOutputFault(plan.file, undecodedReason(read.decoded));
    // A source that met errors may state streams it does not hold: its
    // own verdict measures the output.
    verdict.everyStreamHeld = everyHeld && verdict.faults.isEmpty() && !read.sourceFaulted;
    return verdict;
}

} // namespace kestrova::engine
