#include "cmdline/common/trimmed_span.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/common/audio_merge.h"
#include "cmdline/common/key_frame_lookup.h"
#include "cmdline/common/sound_offset.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/time_cutter.h"
#include "platform/command_text.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/chapters_record.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kestrova {

using namespace cmdtext;

namespace {

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A time as the trim writes it, and the seconds it stands for.
struct TimeText {
    QString text;
    double seconds = 0;
};

// A stored time as a time token: kept when it is hours, minutes and seconds
// in digits, otherwise rebuilt from the whole seconds it reads as.
TimeText timeToken(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+):(\\d{1,2}):(\\d{1,2})$"));
    if (const QRegularExpressionMatch m = form.match(text); m.hasMatch())
        return {text, m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble()};
    const double whole = std::max(0.0, double(timeTextWholeSeconds(text)));
    return {SecondsToTimeText(whole), whole};
}

// ".48" for frame 12 at 25 fps; ".00" when there is no fraction to write.
TimeText frameFraction(const QString& frameField, double frameRate)
{
    const auto none = [] { return TimeText{QStringLiteral(".00"), 0}; };
    const double n = number(frameField);
    if (!(n > 0))
        return none();
    const double q = RoundToDecimals((1.0 / frameRate) * std::trunc(n), 1000);
    const QString text = numText(q);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return none();
    QString fraction = text.mid(dot);
    const double value = number(fraction);
    if (value < 0 || value > 1000)
        return none();
    return {fraction, value};
}

// The seconds of a time and its fraction, as ffmpeg reads them joined.
double joinedSeconds(const TimeText& time, const TimeText& fraction)
{
    return RoundToDecimals(time.seconds + fraction.seconds, 1000);
}

// The seconds SecondsToTimeText writes of `seconds`.
double wholeSeconds(double seconds)
{
    return seconds > 0 ? std::trunc(seconds) : 0.0;
}

QString seconds(double value)
{
    return numText(RoundToDecimals(value, 1000));
}

// To the microsecond: a file's start time (a transport stream's 1.4 s
// after its clock's, or 0.021333) stamps its pictures finer than a
// millisecond.
QString exactSeconds(double value)
{
    return numText(RoundToDecimals(value, 1000000));
}

// An Audio Merge of outside files: its sound lasts as long as they do,
// never ending with the source.
bool mergesOutsideFiles(const BatchItem& item)
{
    const std::vector<const FilterObject*> merges = writingMerges(item);
    return std::any_of(merges.begin(), merges.end(), [](const FilterObject* merge) { return mergesFiles(*merge); });
}

} // namespace

QString SecondsToTimeText(double seconds)
{
    if (!(seconds > 0))
        seconds = 0;
    const auto hours = qint64(std::trunc(seconds / 3600));
    const double rest = seconds - double(hours) * 3600;
    const auto minutes = qint64(std::trunc(rest / 60));
    const auto whole = qint64(std::trunc(rest - double(minutes) * 60));
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(whole);
}

TrimmingTexts trimmingTexts(const BatchItem& item)
{
    TrimmingTexts texts;
    const auto chapters = item.chapters();
    if (chapters && chapters->ChaptersEncodeSelectedChapter) {
        const QString line = lineAt(item.ChaptersStreams, chapters->ChaptersSelected + 1);
        const qsizetype comma1 = line.indexOf(QLatin1Char(','));
        const QString startPart = comma1 < 0 ? line : line.left(comma1);
        QString endPart;
        if (comma1 >= 0) {
            const qsizetype comma2 = line.indexOf(QLatin1Char(','), comma1 + 1);
            endPart = comma2 < 0 ? line.mid(comma1 + 1) : line.mid(comma1 + 1, comma2 - comma1 - 1);
        }
        const qsizetype s = startPart.indexOf(QLatin1String("start"), 0, Qt::CaseInsensitive);
        const QString startText = s < 0 ? startPart.mid(4) : startPart.mid(s + 5);
        const qsizetype e = endPart.indexOf(QLatin1String("end"), 0, Qt::CaseInsensitive);
        const QString endText = e < 0 ? endPart.mid(2) : endPart.mid(e + 3);
        const double start = number(startText);
        const double end = number(endText);
        texts.trims = true;
        texts.fromChapter = true;
        texts.chapterStart = SecondsToTimeText(start);
        texts.chapterLength = SecondsToTimeText(end - start);
        texts.seekPiece = QLatin1String(" -ss ") + SecondsToTimeText(start);
        texts.durationPiece = QLatin1String(" -t ") + SecondsToTimeText(end - start);
        texts.start = wholeSeconds(start);
        texts.length = wholeSeconds(end - start);
        return texts;
    }
    if (item.EncodeTrimming) {
        double frameRate = number(item.VideoFPS);
        if (frameRate < 1)
            frameRate = 1000;
        texts.trims = true;
        const TimeText start = timeToken(item.EncodeTrimmingStart);
        const TimeText startFraction = frameFraction(item.EncodeTrimmingStartFrame, frameRate);
        texts.seekPiece = QLatin1String(" -ss ") + start.text + startFraction.text;
        texts.start = joinedSeconds(start, startFraction);
        // A stop at the end of the source (within a frame of it) cuts
        // nothing; the times are compared as numbers, the stop with its
        // frames. Outside files merged into the sound run on past the
        // source's end, so their span is cut there too.
        const double stop = timeTextSeconds(item.EncodeTrimmingStop)
            + std::trunc(std::max(0.0, number(item.EncodeTrimmingStopFrame))) / frameRate;
        const double playTime = timeTextSeconds(item.PlayTime);
        if (!(playTime > 0) || std::abs(stop - playTime) >= 1.0 / frameRate + 0.0005 || mergesOutsideFiles(item)) {
            const TimeText length = timeToken(item.EncodeTrimmingLength);
            const TimeText lengthFraction = frameFraction(item.EncodeTrimmingStopFrame, frameRate);
            texts.durationPiece = QLatin1String(" -t ") + length.text + lengthFraction.text;
            texts.length = joinedSeconds(length, lengthFraction);
        }
    }
    return texts;
}

namespace {

bool extensionIsOneOf(const BatchItem& item, const QStringList& extensions)
{
    return item.sourcePath && std::any_of(extensions.begin(), extensions.end(), [&](const QString& e) {
               return sameText(item.sourcePath->extension(), e);
           });
}

} // namespace

bool isProgramStream(const BatchItem& item)
{
    static const QStringList programStreams{QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("vob"),
                                            QStringLiteral("mod"), QStringLiteral("tod"),  QStringLiteral("m2p"),
                                            QStringLiteral("ps"),  QStringLiteral("vro")};
    return extensionIsOneOf(item, programStreams);
}

bool readsProgramStreamWithoutItsDecodingTimes(const BatchItem& item)
{
    const auto video = item.video();
    return isProgramStream(item) && video && !isPassThru(video->codec) && !item.EncodeVideoStreamsObjects.empty()
        && keyFrameSeekStart(item);
}

bool seeksOnlyToPackets(const BatchItem& item)
{
    static const QStringList transportStreams{QStringLiteral("ts"),  QStringLiteral("mts"), QStringLiteral("m2ts"),
                                              QStringLiteral("m2t"), QStringLiteral("tp"),  QStringLiteral("trp")};
    return extensionIsOneOf(item, transportStreams) || isProgramStream(item);
}

WrittenSpan writtenSpan(const BatchItem& item)
{
    const TrimmingTexts texts = trimmingTexts(item);
    WrittenSpan span{texts.start, texts.length};
    if (!texts.trims) {
        for (const auto& record : item.EncodeFilterObjects) {
            const FilterObject& filter = requireObject(record, "null filter record");
            if (!sameText(filter.filterType, QStringLiteral("Time Cutter")))
                continue;
            const TimeCut cut = timeCutFor(filter, item);
            span.start = cut.seekText.isEmpty() ? std::nullopt : std::optional<double>(cut.start);
            if (cut.cutsEnd)
                span.length = cut.duration;
        }
    }
    return span;
}

std::optional<double> keyFrameSeekStart(const BatchItem& item)
{
    if (!seeksOnlyToPackets(item))
        return copiedTrimStart(item);
    const std::optional<double> start = writtenSpan(item).start;
    if (!start || !(*start > 0))
        return std::nullopt;
    if (!isProgramStream(item) || copiedTrimStart(item))
        return start;
    return std::max(0.0, *start - kProgramStreamSoundSettles);
}

std::optional<double> copiedTrimStart(const BatchItem& item)
{
    const auto video = item.video();
    if (!item.sourcePath || !video || !isPassThru(video->codec) || item.EncodeVideoStreamsObjects.empty())
        return std::nullopt;
    // A transport or program stream is seeked to where its key frame is
    // decoded, the lead before the span kept in every container: a cut at
    // the span's start would leave the copy without its key frame.
    if (seeksOnlyToPackets(item)) {
        const std::optional<double> start = writtenSpan(item).start;
        return start && *start > 0 ? start : std::nullopt;
    }
    const TrimmingTexts trim = trimmingTexts(item);
    if (!trim.trims || !trim.start || !(*trim.start > 0))
        return std::nullopt;
    // The edit list's cut counts from 0: a line that keeps the source's
    // timestamps starts the copy at its key frame in these too.
    static const char* const editLists[] = {"MP4", "MOV", "3GP", "M4V"};
    if (!itemKeepsSourceTimestamps(item)
        && std::any_of(std::begin(editLists), std::end(editLists),
                       [&](const char* name) { return sameText(item.EncodeContainer, QLatin1String(name)); }))
        return std::nullopt;
    return trim.start;
}

std::optional<double> copiedTrimEnd(const BatchItem& item)
{
    const auto video = item.video();
    if (!item.sourcePath || !video || !isPassThru(video->codec) || item.EncodeVideoStreamsObjects.empty())
        return std::nullopt;
    WrittenSpan span;
    try {
        span = writtenSpan(item);
    } catch (const std::exception&) {
        // The build refuses the Time Cutter with its reason.
        return std::nullopt;
    }
    if (!span.length)
        return std::nullopt;
    return RoundToDecimals(std::max(0.0, span.start.value_or(0.0)) + *span.length, 1000000);
}

std::optional<double> copiedKeyFrameAt(const BatchItem& item)
{
    const std::optional<double> start = copiedTrimStart(item);
    if (!start)
        return std::nullopt;
    const std::optional<KeyFrameSeek> key = knownKeyFrameBefore(item, *start).value_or(std::nullopt);
    if (!key || !(key->shownAt < *start))
        return std::nullopt;
    return std::max(0.0, key->shownAt);
}

bool keepsSourceTimestamps(const CommandLineBuild& build)
{
    return build.CopiesTimestamps || ownOptionsCopyTimestamps(build.item);
}

bool ownOptionsCopyTimestamps(const BatchItem& item)
{
    const auto general = item.general();
    const auto asked = [](const QString& options) {
        return platform::splitCommandLine(options).contains(QLatin1String("-copyts"));
    };
    return general
        && (asked(general->EncodeOption_Customdecodeoptions) || asked(general->EncodeOption_CustomEncodeoptions));
}

bool dropsCopiedTimestamps(const BatchItem& item)
{
    const auto advanced = item.advanced();
    return advanced && advanced->EncodeOption_CopyTimestamp && keepsNoSoundStart(item);
}

bool itemKeepsSourceTimestamps(const BatchItem& item)
{
    const auto advanced = item.advanced();
    return (advanced && advanced->EncodeOption_CopyTimestamp && !dropsCopiedTimestamps(item))
        || ownOptionsCopyTimestamps(item);
}

std::optional<SpanLead> spanLead(const CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    if (!build.request.mode.isEmpty() || !seeksOnlyToPackets(item))
        return std::nullopt;
    const WrittenSpan span = writtenSpan(item);
    const std::optional<double> start = span.start;
    if (!start || !(*start > 0))
        return std::nullopt;
    SpanLead lead;
    lead.start = *start;
    lead.length = span.length;
    // The key frame the span's first pictures are decoded from, where the
    // source's packets were read for it; else a lead long enough to hold
    // one in most recordings.
    const bool keptTimes = keepsSourceTimestamps(build);
    const std::optional<double> keyBefore = keyFrameSeekStart(item);
    if (const std::optional<KeyFrameSeek> key =
            knownKeyFrameBefore(item, keyBefore.value_or(*start)).value_or(std::nullopt)) {
        lead.inputSeek = key->decodedAt;
        // To the microsecond, as the key frame's time is: a lead cut to the
        // millisecond moves each picture by as much, and a picture that
        // close after a typed rate's tick would be shown at it.
        lead.lead = RoundToDecimals(*start - lead.inputSeek, 1000000);
        lead.fromKeyFrame = true;
        if (keptTimes)
            lead.keptStart = RoundToDecimals(key->fileStart + *start, 1000000);
        return lead;
    }
    if (keptTimes)
        lead.keptStart = *start;
    const double rate = number(item.VideoFPS);
    const double ahead = std::max(60.0, rate > 0 ? 500.0 / rate : 0.0);
    lead.inputSeek = std::max(0.0, std::floor((*start - ahead) * 1000) / 1000);
    lead.lead = RoundToDecimals(*start - lead.inputSeek, 1000);
    return lead;
}

GraphNode spanHeadNode(const SpanLead& lead, bool sound)
{
    GraphNode node;
    node.role = GraphNode::Role::SpanCut;
    if (lead.keptStart) {
        node.text =
            (sound ? QLatin1String("atrim=start=") : QLatin1String("trim=start=")) + exactSeconds(*lead.keptStart);
        if (lead.length)
            node.text += QLatin1String(":end=") + exactSeconds(*lead.keptStart + *lead.length);
        node.effect.cutsTo = lead.length;
        return node;
    }
    node.text = (sound ? QLatin1String("atrim=start=") : QLatin1String("trim=start=")) + exactSeconds(lead.lead);
    if (lead.length)
        node.text += QLatin1String(":end=") + exactSeconds(lead.lead + *lead.length);
    node.text += (sound ? QLatin1String(",asetpts=PTS-") : QLatin1String(",setpts=PTS-")) + exactSeconds(lead.lead)
        + QLatin1String("/TB");
    node.effect.timeShift = -lead.lead;
    node.effect.cutsTo = lead.length;
    return node;
}

GraphNode spanTailNode(const SpanLead& lead, bool sound)
{
    GraphNode node;
    node.text = (sound ? QLatin1String("asetpts=PTS+") : QLatin1String("setpts=PTS+")) + exactSeconds(lead.lead)
        + QLatin1String("/TB");
    node.effect.timeShift = lead.lead;
    return node;
}

bool spanTailWritten(const SpanLead& lead)
{
    return !lead.keptStart;
}

GraphNode spanEndNode(double length, bool sound)
{
    GraphNode node;
    node.role = GraphNode::Role::SpanCut;
    node.text = (sound ? QLatin1String("atrim=duration=") : QLatin1String("trim=duration=")) + seconds(length);
    node.effect.cutsTo = length;
    return node;
}

} // namespace kestrova
