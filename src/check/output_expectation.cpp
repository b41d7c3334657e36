#include "check/output_expectation.h"

#include "check/planned_output_check.h"

#include "batch/time_helpers.h"
#include "platform/command_text.h"
#include "platform/null_device.h"
#include "records/batch_item.h"
#include "rules/listed_streams.h"

#include <QFileInfo>

#include <algorithm>

namespace kestrova::engine {

namespace {

// A video stream's "came out" against what it should last: its own length,
// and where the frames tell less (a gap the damage left, its timestamps
// running on), what they hold.
struct StreamOutcome {
    JudgedStream judged;
    bool framesTellLess = false;
};

QString seconds1(double seconds)
{
    return QString::number(std::max(0.0, seconds), 'f', 1);
}

// The seconds of picture the encode wrote into an output's stream: its
// frames (its packets where it was copied) at the output's rate.
std::optional<double> writtenPictureSeconds(const EncodeReport& report, int output, int stream)
{
    const std::optional<EncodeReport::ClosingCounts> wrote = report.writtenCounts(output, stream);
    const std::optional<double> rate = report.outputVideoRate(output);
    if (!wrote || !rate || !(*rate > 0))
        return std::nullopt;
    return double(wrote->frames.value_or(wrote->packets)) / *rate;
}

// "the sound decodes to 0.1 s of the 3.0 s ffmpeg wrote of it in out.webm";
// the second of a kind named by its number.
QString lostOnDecodeFault(const OutputReadings::Output& output, StreamKind kind, size_t at,
                          const std::vector<EncodeReport::Stream>& streams, double loss, std::optional<double> wrote)
{
    int nth = 0;
    int ofKind = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].kind != kind || streams[i].attached)
            continue;
        if (i < at)
            ++nth;
        ++ofKind;
    }
    QString stream = kind == StreamKind::Audio ? QStringLiteral("sound") : QStringLiteral("picture");
    stream = ofKind > 1 ? QStringLiteral("%1 %2").arg(stream).arg(nth + 1) : QStringLiteral("the ") + stream;
    const QString name = QFileInfo(output.file).fileName();
    if (!wrote)
        return QStringLiteral("%1 decodes to %2 s less than ffmpeg wrote of it in %3")
            .arg(stream, seconds1(loss), name);
    return QStringLiteral("%1 decodes to %2 s of the %3 s ffmpeg wrote of it in %4")
        .arg(stream, seconds1(*wrote - loss), seconds1(*wrote), name);
}

QString streamFact(const JudgedStream& stream)
{
    return QStringLiteral("%1 %2 s of %3%4 s")
        .arg(stream.kind == StreamKind::Audio ? QStringLiteral("audio") : QStringLiteral("video"),
             seconds1(stream.produced.value_or(0)),
             stream.expected.trimmed ? QStringLiteral("the trimmed ") : QString(), seconds1(stream.expected.seconds));
}

} // namespace

std::optional<QStringList> encodeLineArguments(const QString& line, const QProcessEnvironment& base,
                                               QProcessEnvironment* env, QString* error)
{
    const platform::CommandWithEnv command = platform::parseCommandWithEnv(line, base);
    if (!command.ok) {
        if (error)
            *error = command.error;
        return std::nullopt;
    }
    QStringList args = command.args;
    for (QString& arg : args) {
        if (arg.compare(QLatin1String("nul"), Qt::CaseInsensitive) == 0)
            arg = platform::nullDevice();
    }
    if (env)
        *env = command.env;
    return args;
}

OutputExpectation expectJobOutput(const BatchItem& item)
{
    if (!item.sourcePath)
        return {};
    OutputExpectation e;
    e.source = item.sourcePath->path();
    e.sourceSeconds = timeTextSeconds(item.PlayTime);
    e.sourceFrameRate = constantFrameRate(item);
    return e;
}

std::optional<double> constantFrameRate(const BatchItem& item)
{
    // A source whose pictures' times go above its rate has no one rate its
    // frames are counted by.
    if (item.sourceHighestFrameRate > 0)
        return std::nullopt;
    // Its facts as its import read them; an item that was not imported has
    // those of its video stream's listing line.
    const SourceFacts listed = item.source
        ? SourceFacts()
        : sourceFactsOfListing(QStringList{item.VideoStreams.section(QLatin1Char('\n'), 0, 0)});
    const SourceStream* picture = item.source ? item.source->picture() : listed.picture();
    if (!picture)
        return std::nullopt;
    // A stated rate apart from ffmpeg's guess of its base rate is an
    // average over times that vary.
    const double rate = picture->rate;
    const double base = picture->baseRate;
    if (!(rate > 0) || !(base > 0) || std::abs(rate - base) > 0.01 * base)
        return std::nullopt;
    return rate;
}

QString editedLineNote()
{
    return QStringLiteral("The command line was edited: the output is held to decode whole and to what ffmpeg met "
                          "reading the source, not to the lengths of the item's settings.");
}

QString endsPartWayFact()
{
    return QStringLiteral("the source ends part way through a packet");
}

QString channelsFact(int decoded, int written)
{
    return QStringLiteral("audio decodes to %1 of the %2 channels it was written with").arg(decoded).arg(written);
}

QString beyondHeaderFact(double beyond, double counted)
{
    return QStringLiteral("the source holds %1 s of sound beyond the %2 s its header gives")
        .arg(seconds1(beyond), seconds1(counted));
}

OutputVerdict judgeOutput(const OutputExpectation& expectation, const PlannedOutput& plan, const OutputReadings& read,
                          bool lengthsHeld)
{
    OutputVerdict verdict;
    const EncodeReport& report = read.report;
    const FileErrors sourceErrors = errorsBeyondItsShape(report, read.source);
    const int readErrors = sourceErrors.read;
    int decodeErrors = sourceErrors.decode;
    std::optional<double> beyondHeader;
    double countedBeforeBeyond = 0;
    if (read.source && read.source->size() == 1) {
        const ContainerStream& sound = read.source->front();
        if (sound.beyondHeader && sound.counted) {
            beyondHeader = sound.beyondHeader;
            countedBeforeBeyond = *sound.counted;
        }
    }
    QStringList lengthFacts;
    // What an output's decode lost of what its encode wrote, where the plan
    // does not tell its lengths.
    QStringList lostFaults;
    // What the outputs' decode found wrong beside their lengths.
    QStringList decodeFacts;
    QStringList everyStream;
    bool everyStreamKnown = false;
    const std::vector<std::optional<ContainerStream>> sourceStreams =
        reportedStreams(report.sourceStreams(), read.source);
    const auto sourceStream = [&](int stream) -> std::optional<ContainerStream> {
        return stream >= 0 && size_t(stream) < sourceStreams.size() ? sourceStreams[size_t(stream)] : std::nullopt;
    };
    // A transport stream's own length is what its streams cover, not
    // the span of its timestamps that the item shows.
    double wholeSource = expectation.sourceSeconds;
    if (read.source) {
        double covered = 0;
        for (const ContainerStream& stream : *read.source)
            covered = std::max(covered, stream.seconds.value_or(0));
        const bool transportStream =
            std::any_of(read.source->begin(), read.source->end(), [](const ContainerStream& s) { return s.id >= 0; });
        if (transportStream && covered > 0)
            wholeSource = covered;
    }
    // What the line leaves of a stream's own length, or of the whole
    // source's; a length ffmpeg only guessed is no measure.
    // Each stream through the filters of its own kind: a sound slowed by
    // its tempo filter beside no picture.
    const auto expected = [&](std::optional<double> length,
                              std::optional<StreamKind> kind = std::nullopt) -> std::optional<ExpectedLength> {
        if (!length && read.estimatedLength)
            return std::nullopt;
        return plannedLength(plan, length.value_or(wholeSource), kind);
    };
    const auto wholeOnly = [&]() -> std::vector<JudgedStream> {
        if (const std::optional<ExpectedLength> whole = expected(std::nullopt))
            return {JudgedStream{StreamKind::Video, *whole, false, std::nullopt}};
        return {};
    };
    // ffmpeg's last status time is where its last frame starts: the
    // frame's own length is still to come.
    const auto statusSeconds = [&](int output) -> std::optional<double> {
        if (read.estimatedLength)
            return std::nullopt;
        if (plan.copiesTimestamps || read.statusSeconds < 0)
            return read.probedSeconds;
        const std::optional<double> rate = report.outputVideoRate(output);
        return read.statusSeconds + (rate && *rate > 0 ? 1.0 / *rate : 0.0);
    };
    // Every output stream's length was measured against what it should be.
    bool lengthsMeasured = !read.outputs.empty();
    if (read.outputs.empty())
        lengthFacts << shortStreamFacts(wholeOnly(), statusSeconds(0));
    for (const OutputReadings::Output& output : read.outputs) {
        const std::vector<EncodeReport::Stream> streams = report.outputStreams(output.number);
        const std::vector<std::optional<ContainerStream>> written = reportedStreams(streams, output.streams);
        const std::vector<std::optional<DecodedStream>> decoded = reportedDecodedStreams(streams, output.decoded);
        // What the output's own length is where its streams state none.
        std::optional<double> whole;
        for (const std::optional<ContainerStream>& stream : written) {
            if (stream && stream->seconds && (!whole || *stream->seconds > *whole))
                whole = stream->seconds;
        }
        if (!whole && read.outputs.size() == 1)
            whole = statusSeconds(output.number);
        std::vector<JudgedStream> judged;
        // What each judged stream lost between the encode and the decode.
        std::vector<double> losses;
        // What each judged stream decoded to, where the decode tells: its
        // sound's samples, its picture's frames (or packets) at its rate.
        std::vector<std::optional<double>> decodedLengths;
        int videoStreams = 0;
        for (size_t t = 0; t < streams.size(); ++t) {
            const EncodeReport::Stream& stream = streams[t];
            if (stream.attached || stream.kind == StreamKind::Other)
                continue;
            const EncodeReport::Origin origin = report.originOf(output.number, int(t));
            // The source stream it comes from; a graph's output lasts as
            // long as its longest input of the same kind.
            std::optional<ContainerStream> from;
            if (origin.from == EncodeReport::Origin::From::Source) {
                from = sourceStream(origin.stream);
                if (!from)
                    from = ContainerStream{};
            } else if (origin.from == EncodeReport::Origin::From::SourceThroughGraph) {
                for (const int input : report.graphInputs()) {
                    const size_t i = size_t(input);
                    if (i >= report.sourceStreams().size() || report.sourceStreams()[i].kind != stream.kind)
                        continue;
                    const ContainerStream own = sourceStream(input).value_or(ContainerStream{});
                    if (!from)
                        from = own;
                    if (own.seconds && (!from->seconds || *own.seconds > *from->seconds))
                        from->seconds = own.seconds;
                    if (own.counted && (!from->counted || *own.counted > *from->counted))
                        from->counted = own.counted;
                }
                if (!from)
                    continue;
            } else {
                continue;
            }
            // Key frames only: the picture ends at the last of them.
            if (stream.kind == StreamKind::Video && plan.keyFramesOnly)
                continue;
            if (stream.kind == StreamKind::Video)
                ++videoStreams;
            // Sound is measured by what its samples hold where both files
            // count them: a time line may run over time no sample fills.
            // Where the output's file does not count its sound (Matroska,
            // Ogg), what the encoder was given does.
            const std::optional<ContainerStream>& out = written[t];
            const std::optional<DecodedStream>& got = decoded[t];
            const std::optional<double> encodedSound = report.encodedSoundSeconds(output.number, int(t));
            const std::optional<double> outCounted = out && out->counted ? out->counted : encodedSound;
            if (got && stream.kind == StreamKind::Audio && got->channels > 0 && stream.channels > 0
                && got->channels != stream.channels)
                decodeFacts << channelsFact(got->channels, stream.channels);
            // What the decode found missing of what the encode wrote: the
            // sound's samples, the picture's frames (its packets where it
            // was copied, or only counted).
            const double loss = got
                ? decodeLoss(*got, stream.kind,
                             encodedSound ? encodedSound
                                 : out    ? out->counted
                                          : std::nullopt,
                             report.writtenCounts(output.number, int(t)), report.outputVideoRate(output.number))
                : 0.0;
            // A line the plan does not describe is held to what its own
            // encode wrote: the decode gives all of it back.
            if (!plan.spanTold) {
                if (loss > 0)
                    lostFaults << lostOnDecodeFault(output, stream.kind, t, streams, loss,
                                                    stream.kind == StreamKind::Audio
                                                        ? (encodedSound ? encodedSound
                                                               : out    ? out->counted
                                                                        : std::nullopt)
                                                        : writtenPictureSeconds(report, output.number, int(t)));
                continue;
            }
            // Where the source counts its sound, what the output's sound
            // decodes to is measured against it: a time line may run over
            // time no sample fills.
            const std::optional<double> heard = got ? got->soundSeconds() : std::nullopt;
            std::optional<double> decodedLength = heard;
            if (const std::optional<double> rate = report.outputVideoRate(output.number);
                got && stream.kind == StreamKind::Video && rate && *rate > 0)
                decodedLength = double(got->frames.value_or(got->packets)) / *rate;
            if (stream.kind == StreamKind::Audio && from->counted && (heard || outCounted)) {
                if (const std::optional<ExpectedLength> e = expected(from->counted, stream.kind)) {
                    judged.push_back({stream.kind, *e, true, heard ? heard : outCounted});
                    // Judged by what it decodes to, not by what the encode wrote.
                    losses.push_back(0.0);
                    decodedLengths.push_back(decodedLength);
                }
                continue;
            }
            // A sound file has no time line: what it counts is its length.
            const auto length = [](const std::optional<ContainerStream>& s) -> std::optional<double> {
                return !s ? std::nullopt : s->seconds ? s->seconds : s->counted;
            };
            const std::optional<double> own = length(from);
            if (const std::optional<ExpectedLength> e = expected(own, stream.kind)) {
                judged.push_back({stream.kind, *e, own.has_value(), length(out)});
                losses.push_back(loss);
                decodedLengths.push_back(decodedLength);
            }
        }
        // A stream that lost part of itself lasts that much less than its
        // time line says.
        for (size_t j = 0; j < judged.size() && j < losses.size(); ++j) {
            if (losses[j] > 0 && judged[j].produced)
                judged[j].produced = std::max(0.0, *judged[j].produced - losses[j]);
        }
        if (streams.empty())
            judged = wholeOnly();
        // Each stream is measured by its own length, or else by what it
        // decoded to: a sound by its samples; a picture by its frames at
        // the output's rate, or the output's own length (its frames are
        // spaced apart where it is slowed).
        lengthsMeasured = lengthsMeasured && !judged.empty() && decodedLengths.size() == judged.size();
        for (size_t j = 0; lengthsMeasured && j < judged.size(); ++j) {
            if (judged[j].produced || (judged[j].kind == StreamKind::Video && whole))
                continue;
            lengthsMeasured = decodedLengths[j] && !fallsShort(*decodedLengths[j], judged[j].expected.seconds);
        }
        const QStringList shortFacts = shortStreamFacts(judged, whole);
        lengthFacts << shortFacts;
        // A loss the lengths did not show: the stream's own fact.
        for (size_t j = 0; shortFacts.isEmpty() && j < judged.size() && j < losses.size(); ++j) {
            if (losses[j] <= 0)
                continue;
            JudgedStream lost = judged[j];
            if (!lost.produced)
                lost.produced = std::max(0.0, whole.value_or(lost.expected.seconds) - losses[j]);
            if (fallsShort(*lost.produced, lost.expected.seconds))
                lengthFacts << streamFact(lost);
        }

        // What came out of each stream, for the message of a loss: the
        // picture's frames say how much of it there is where damage
        // left a gap that its timestamps run over.
        everyStreamKnown = !judged.empty() && std::all_of(judged.begin(), judged.end(), [](const auto& s) {
            return s.ownLength && s.produced.has_value();
        });
        for (JudgedStream& stream : judged) {
            const std::optional<EncodeReport::FrameCounts>& frames = report.frameCounts();
            if (stream.kind == StreamKind::Video && videoStreams == 1 && read.outputs.size() == 1 && frames
                && plan.framesCounted && expectation.sourceFrameRate && stream.produced) {
                const double decoded = double(frames->written) - double(frames->repeated) + double(frames->dropped);
                stream.produced = std::min(*stream.produced, decoded / *expectation.sourceFrameRate);
            }
            if (everyStreamKnown)
                everyStream << streamFact(stream);
        }
    }
    if (lengthsHeld)
        lengthFacts.clear();
    verdict.fellShort = !lengthFacts.isEmpty();
    // After a seek into the source, a decoder that finds no frame in the
    // first packets it is given (the seek landed inside one) has lost
    // nothing of what the line keeps where every output stream comes out
    // as long as it should, each measured; nor has one whose seek lands on
    // the key frame the span is decoded from.
    const bool landingForgiven =
        report.seekLandingErrors() > 0 && (expectation.seekLandsOnKeyFrame || (!verdict.fellShort && lengthsMeasured));
    if (landingForgiven)
        decodeErrors = std::max(0, decodeErrors - report.seekLandingErrors());
    const int errors = readErrors + decodeErrors;
    const bool damaged =
        verdict.fellShort || errors > 0 || read.sourceEndsPartWay || !decodeFacts.isEmpty() || beyondHeader;
    verdict.outputFaults = lostFaults;
    if (!damaged)
        return verdict;
    // Each error lost or spoilt part of the source: a read error skips what
    // the demuxer could not read, a decode error is a frame given up or
    // patched up (and the frames that follow it until the next key frame).
    // What came out of each stream, where part of it is lost or spoilt; a
    // source cut off part way through a packet is itself as long as what
    // came out of it.
    if (verdict.fellShort || errors > 0)
        verdict.facts = everyStreamKnown ? everyStream : lengthFacts;
    if (errors > 0) {
        // Where ffmpeg's reports do not place the first error, the source's
        // own data may tell where it breaks off.
        std::optional<double> at = landingForgiven ? report.firstErrorPastSeekSeconds() : report.firstErrorSeconds();
        if (!at && read.source) {
            for (const ContainerStream& stream : *read.source) {
                if (stream.brokenAt && (!at || *stream.brokenAt < *at))
                    at = stream.brokenAt;
            }
        }
        // Else the span between the status lines around it, where they tell one.
        const std::optional<EncodeReport::ErrorSpan> between =
            at ? std::nullopt : (landingForgiven ? report.firstErrorPastSeekSpan() : report.firstErrorSpan());
        verdict.facts << sourceErrorsFact(readErrors, decodeErrors, at, between);
    }
    verdict.facts << decodeFacts;
    if (read.sourceEndsPartWay) {
        verdict.facts << endsPartWayFact();
        verdict.fellShort = true;
    }
    // ffmpeg reads a WAV as far as its header counts: the sound past it is
    // in no output.
    if (beyondHeader)
        verdict.facts << beyondHeaderFact(*beyondHeader, countedBeforeBeyond);
    return verdict;
}

QString OutputVerdict::reason() const
{
    if (outputFaults.isEmpty())
        return damagedSourceReason(facts, fellShort);
    QString reason = outputFaultsReason(outputFaults);
    if (!facts.isEmpty()) {
        QString source = damagedSourceReason(facts, fellShort);
        source[0] = source[0].toLower();
        reason += QStringLiteral("; ") + source;
    }
    return reason;
}

namespace {

// What the check read, for the plan's output.
PlannedReadings plannedReadings(const OutputExpectation& expectation, const PlannedOutput& plan,
                                const OutputReadings& read, const OutputReadings::Output& output)
{
    const EncodeReport& report = read.report;
    PlannedReadings planned;
    planned.decoded = output.decoded;
    planned.written = output.streams;
    planned.source = reportedStreams(report.sourceStreams(), read.source);
    planned.sourceSeconds = expectation.sourceSeconds;
    const std::vector<EncodeReport::Stream>& streams = report.sourceStreams();
    for (size_t i = 0; i < streams.size(); ++i) {
        std::optional<double> seconds;
        std::optional<qint64> pictures;
        if (const std::optional<EncodeReport::ClosingCounts> counts = report.readCounts(report.sourceInput(), int(i))) {
            if (streams[i].kind == StreamKind::Video)
                pictures = counts->frames.value_or(counts->packets);
            // A sound of several rates lasts what its file counts of as
            // many samples.
            const std::optional<ContainerStream>& own = i < planned.source.size() ? planned.source[i] : std::nullopt;
            if (streams[i].kind == StreamKind::Audio && counts->samples && own && own->countedSamples && own->counted
                && *own->countedSamples > 0)
                seconds = double(*counts->samples) * *own->counted / double(*own->countedSamples);
            else if (streams[i].kind == StreamKind::Audio && counts->samples && streams[i].sampleRate > 0)
                seconds = double(*counts->samples) / streams[i].sampleRate;
            else if (streams[i].kind == StreamKind::Video && counts->frames && streams[i].frameRate
                     && *streams[i].frameRate > 0 && plan.framesCounted)
                seconds = double(*counts->frames) / *streams[i].frameRate;
        }
        planned.sourceRead.push_back(seconds);
        planned.sourcePictures.push_back(pictures);
    }
    planned.outputEnds = read.outputEnds;
    planned.sourceNear = read.sourceNear;
    planned.pictureRate = report.outputVideoRate(output.number);
    planned.framesCounted = plan.framesCounted;
    const std::vector<EncodeReport::Stream> written = report.outputStreams(output.number);
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i].kind != StreamKind::Other || written[i].attached)
            continue;
        const std::optional<EncodeReport::ClosingCounts> counts = report.writtenCounts(output.number, int(i));
        planned.subtitlePacketsWritten.push_back(counts ? std::optional<qint64>(counts->packets) : std::nullopt);
    }
    return planned;
}

} // namespace

OutputVerdict judgeJobOutput(const OutputExpectation& expectation, const PlannedOutput& plan,
                             const OutputReadings& read)
{
    OutputExpectation held = expectation;
    held.seekLandsOnKeyFrame = plan.decodedFromKeyFrame;
    // What the source gave, its lengths left to the plan's check.
    const OutputVerdict sourceOnly = judgeOutput(held, plan, read, true);
    const auto planOutput = std::find_if(read.outputs.begin(), read.outputs.end(),
                                         [&](const OutputReadings::Output& o) { return o.file == plan.file; });
    PlannedVerdict planned;
    if (plan.judged() && planOutput != read.outputs.end()) {
        PlannedReadings readings = plannedReadings(held, plan, read, *planOutput);
        readings.sourceFaulted = sourceOnly.damaged();
        planned = judgePlannedOutput(plan, readings);
    }
    OutputVerdict verdict =
        planned.everyStreamHeld || !planned.faults.isEmpty() ? sourceOnly : judgeOutput(held, plan, read);
    verdict.outputFaults = planned.faults + verdict.outputFaults;
    verdict.notes = planned.notes;
    if (verdict.facts.isEmpty() && !planned.sourceFacts.isEmpty()) {
        verdict.facts = planned.sourceFacts;
        verdict.fellShort = true;
    }
    // Every other output, and one no plan judges, is read back to its end.
    for (const OutputReadings::Output& output : read.outputs) {
        if (plan.judged() && planOutput != read.outputs.end() && &output == &*planOutput)
            continue;
        if (output.undecodable)
            verdict.outputFaults << unreadableOutputFault(output.file, undecodedReason(output.decoded));
    }
    return verdict;
}

} // namespace kestrova::engine
