/*
 * Builds ffmpeg argument lists and reads the text of those runs to work out frame rates, picture
 * times and sound rates; nothing here starts a process. A packet listing goes through
 * streamZeroTimes, then packetTimes sorts it and drops repeats, and highestRate or averageRate
 * measures it and hands the result to commonRate. Times the caller already has in seconds join the
 * same path through packetTimesOf. timesStepBack and editListCuts read the listing themselves,
 * because sorting would lose the order or the flags they judge by. No call leaves state for the
 * next one beyond the compiled patterns.
 */
#include "media/frame_rate_scan.h"
#include "ffmpeg/ffmpeg_args.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova {

bool mayVaryFrameRate(const QString& probeText, const QString& videoStreamLine)
{
    if (!statesAverageFrameRate(videoStreamLine))
        return true;
    // Matroska and FLV state a rate and a length of their own: neither
    // tells where their pictures lie (an FLV's length is its sound's).
    static const QRegularExpression stated(QStringLiteral("^Input #0, (matroska|flv)"),
                                           QRegularExpression::MultilineOption);
    if (stated.match(probeText).hasMatch())
        return true;
    // The k belongs to the base rate only: "1k tbr" is read as 1000. The two rates must stand side
    // by side, as in "26.89 fps, 120 tbr".
    static const QRegularExpression rates(QStringLiteral("\\b(\\d+(?:\\.\\d+)?) fps, (\\d+(?:\\.\\d+)?)(k?) tbr\\b"));
    const QRegularExpressionMatch m = rates.match(videoStreamLine);
    // An average with no readable base rate beside it counts as constant.
    if (!m.hasMatch())
        return false;
    const double average = m.captured(1).toDouble();
    const double base = m.captured(2).toDouble() * (m.captured(3).isEmpty() ? 1 : 1000);
    // The margin is one percent of the larger rate: 29.97 against 30 differs by 0.03, under 0.3,
    // and counts as constant, while 26.89 against 120 does not.
    return std::abs(average - base) > 0.01 * std::max(average, base);
}

QStringList frameRateScanArguments(const QString& path)
{
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                       QStringLiteral("error")}
    + ffmpeg::inputArguments(path)
        + QStringList{QStringLiteral("-map"), QStringLiteral("0:v:0"),    QStringLiteral("-c"), QStringLiteral("copy"),
                      QStringLiteral("-f"),   QStringLiteral("framecrc"), QStringLiteral("-")};
}

namespace {

constexpr double kCommonRates[] = {24000.0 / 1001, 24.0, 25.0, 30000.0 / 1001, 30.0,  48.0, 50.0,
                                   60000.0 / 1001, 60.0, 90.0, 100.0,          120.0, 240.0};

// The presentation times of the first stream's packets, in the order the
// lines give them: "0,  dts,  pts,  duration,  size, checksum".
std::vector<qint64> streamZeroTimes(const QString& framecrcOutput)
{
    std::vector<qint64> times;
    for (const QStringView line : QStringView(framecrcOutput).split(u'\n')) {
        // The comma keeps other streams out, and header lines begin with '#'.
        if (!line.startsWith(u"0,"))
            continue;
        const QList<QStringView> fields = line.split(u',');
        if (fields.size() < 5)
            continue;
        bool ok = false;
        const qint64 pts = fields.at(2).trimmed().toLongLong(&ok);
        if (ok)
            times.push_back(pts);
    }
    return times;
}

// The tick of the first video stream's packets and their presentation
// times, in order, each once.
struct PacketTimes {
    double tick = 0;
    std::vector<qint64> times;
};

std::optional<PacketTimes> packetTimes(const QString& framecrcOutput)
{
    // "#tb 0: 1/1000", then "0,  dts,  pts,  duration,  size, checksum".
    static const QRegularExpression timeBase(QStringLiteral("^#tb 0: (\\d+)/(\\d+)"),
                                             QRegularExpression::MultilineOption);
    const QRegularExpressionMatch tb = timeBase.match(framecrcOutput);
    // Both halves must be above zero: the second is divided by, and a tick of 0 would make every
    // span 0 seconds long.
    if (!tb.hasMatch() || tb.captured(1).toDouble() <= 0 || tb.captured(2).toDouble() <= 0)
        return std::nullopt;
    PacketTimes packets;
    packets.tick = tb.captured(1).toDouble() / tb.captured(2).toDouble();
    std::vector<qint64>& times = packets.times;
    times = streamZeroTimes(framecrcOutput);
    // Packets are listed in decoding order, so their presentation times can be out of turn.
    // std::unique removes neighbours only and needs this sort first.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return packets;
}

// Over a few frames, so that times rounded to the container's ticks (33 and
// 34 ms for 30 fps) give the rate they round.
constexpr size_t kSpan = 12;

// A rate measured over `window` seconds of times in ticks of `tick`: the
// common rates the ticks cannot tell from it, the highest of them, which
// drops no frame; else the nearest one near enough; else the rate itself.
double commonRate(double measured, double tick, double window)
{
    // How far the rate moves when the window is off by one tick. Twelve frames in 0.4 s at 1 ms
    // ticks measure 30, uncertain by 30 * 0.001 / 0.4 = 0.075, so 29.97 and 30 both fit and 30 is
    // chosen.
    const double uncertain = measured * tick / window;
    double chosen = 0;
    double nearest = 0;
    for (const double common : kCommonRates) {
        const double off = std::abs(measured - common);
        if (off <= uncertain + 1e-9)
            chosen = std::max(chosen, common);
        // Counts only when no rate lies within the ticks' uncertainty. With fine ticks, a measured
        // 29.9 is within half a percent of both 29.97 and 30, and the closer 29.97 wins.
        if (off <= 0.005 * common && (nearest == 0 || off < std::abs(measured - nearest)))
            nearest = common;
    }
    if (chosen > 0)
        return chosen;
    if (nearest > 0)
        return nearest;
    return std::round(measured * 1000) / 1000;
}

} // namespace

bool timesStepBack(const QString& framecrcOutput)
{
    // The pictures come out of the decoder in the order of their times
    // within the few it holds back to put them in order (the frames a
    // picture refers to ahead of it).
    constexpr size_t kHeldBack = 4;
    std::vector<qint64> held;
    std::optional<qint64> shown;
    // Takes the smallest held time out and tells whether it fails to pass the latest one shown; an
    // equal time counts as a step back. `held` must not be empty, since the iterator is read at
    // once.
    const auto showEarliest = [&] {
        const auto earliest = std::min_element(held.begin(), held.end());
        const qint64 at = *earliest;
        held.erase(earliest);
        const bool back = shown && at <= *shown;
        shown = shown ? std::max(*shown, at) : at;
        return back;
    };
    for (const qint64 pts : streamZeroTimes(framecrcOutput)) {
        held.push_back(pts);
        // Nothing is shown until a fifth time is held. With 0 to 9 followed by 5, the times 6 to 9
        // are held and 5 was the last one shown, so the second 5 comes out as a step back.
        if (held.size() > kHeldBack && showEarliest())
            return true;
    }
    // The last held times are still to be compared; a short listing is judged here alone.
    while (!held.empty()) {
        if (showEarliest())
            return true;
    }
    return false;
}

namespace {

// The times in their ticks.
std::optional<PacketTimes> packetTimesOf(const std::vector<double>& times, double tick)
{
    // Written as a negation so that a NaN tick is refused too.
    if (!(tick > 0))
        return std::nullopt;
    PacketTimes packets;
    packets.tick = tick;
    packets.times.reserve(times.size());
    // Rounding brings a quotient that falls just beside a whole number back to its tick. Nothing
    // is sorted or made unique here, so the times must come in that way.
    for (const double at : times)
        packets.times.push_back(qint64(std::llround(at / tick)));
    return packets;
}

std::optional<double> highestRate(const std::optional<PacketTimes>& packets)
{
    // Twelve intervals need thirteen times; with fewer the loop would have no window to measure.
    if (!packets || packets->times.size() <= kSpan)
        return std::nullopt;
    const std::vector<qint64>& times = packets->times;
    double highest = 0;
    double window = 0;
    for (size_t i = 0; i + kSpan < times.size(); ++i) {
        // In doubles: times read as numbers near qint64's ends are apart by
        // more than it holds.
        const double seconds = (double(times[i + kSpan]) - double(times[i])) * packets->tick;
        // Slides one picture at a time and keeps the shortest window above zero, whose length
        // commonRate needs to judge the ticks' uncertainty.
        if (seconds > 0 && double(kSpan) / seconds > highest) {
            highest = double(kSpan) / seconds;
            window = seconds;
        }
    }
    // A rate above 1000 is given up as unknown, not capped.
    if (!(highest > 0) || highest > 1000)
        return std::nullopt;
    return commonRate(highest, packets->tick, window);
}

std::optional<double> averageRate(const std::optional<PacketTimes>& packets)
{
    if (!packets || packets->times.size() <= kSpan)
        return std::nullopt;
    const std::vector<qint64>& times = packets->times;
    // The whole length is the window, so the ticks blur far less than in highestRate: 301 times
    // over 10 s have 300 intervals, giving 30, uncertain by only 0.003 at 1 ms ticks, which keeps
    // 29.97 apart.
    const double seconds = (double(times.back()) - double(times.front())) * packets->tick;
    if (!(seconds > 0) || double(times.size() - 1) / seconds > 1000)
        return std::nullopt;
    const double average = double(times.size() - 1) / seconds;
    return commonRate(average, packets->tick, seconds);
}

} // namespace

std::optional<double> highestFrameRate(const QString& framecrcOutput)
{
    return highestRate(packetTimes(framecrcOutput));
}

std::optional<double> averageFrameRate(const QString& framecrcOutput)
{
    return averageRate(packetTimes(framecrcOutput));
}

std::optional<double> highestFrameRate(const std::vector<double>& times, double tick)
{
    return highestRate(packetTimesOf(times, tick));
}

std::optional<double> averageFrameRate(const std::vector<double>& times, double tick)
{
    return averageRate(packetTimesOf(times, tick));
}

std::optional<PictureTimesSpan> pictureTimesSpan(const QString& framecrcOutput)
{
    const std::optional<PacketTimes> packets = packetTimes(framecrcOutput);
    // A listing can have a time base and no packets; front() and back() need at least one time.
    if (!packets || packets->times.empty())
        return std::nullopt;
    return PictureTimesSpan{double(packets->times.front()) * packets->tick,
                            double(packets->times.back()) * packets->tick};
}

std::vector<double> pictureTimes(const QString& framecrcOutput)
{
    std::vector<double> seconds;
    if (const std::optional<PacketTimes> packets = packetTimes(framecrcOutput)) {
        seconds.reserve(packets->times.size());
        for (const qint64 t : packets->times)
            seconds.push_back(double(t) * packets->tick);
    }
    return seconds;
}

bool editListCuts(const QString& framecrcOutput)
{
    // AV_PKT_FLAG_DISCARD.
    constexpr uint kDiscard = 0x4;
    std::optional<qint64> firstShown;
    std::optional<qint64> lastDropped;
    for (const QStringView line : QStringView(framecrcOutput).split(u'\n')) {
        // "0,  dts,  pts,  duration,  size, checksum[, F=0x…]"
        const QList<QStringView> fields = line.split(u',');
        // The flags are a seventh field that may be absent, so six are enough.
        if (fields.size() < 6 || fields[0].trimmed() != u"0")
            continue;
        bool timed = false;
        const qint64 pts = fields[2].trimmed().toLongLong(&timed);
        if (!timed)
            continue;
        bool flagged = false;
        // mid(4) steps over "F=0x". Flags that are absent or unreadable leave the packet counted
        // as shown; F=0x5 has the discard bit, F=0x1 does not.
        const uint flags = fields.size() > 6 && fields[6].trimmed().startsWith(u"F=0x")
            ? fields[6].trimmed().mid(4).toUInt(&flagged, 16)
            : 0;
        if (flagged && (flags & kDiscard) != 0)
            lastDropped = std::max(lastDropped.value_or(pts), pts);
        else
            firstShown = std::min(firstShown.value_or(pts), pts);
    }
    // Compares the latest dropped time with the earliest shown one, whatever the packets' order.
    // Drops at 0 and 1 before a first shown 2 are a trimmed start and give false; a further drop
    // at 50 gives true.
    return firstShown && lastDropped && *lastDropped > *firstShown;
}

bool mayChangeSoundRate(const QString& probeText)
{
    static const QRegularExpression bare(QStringLiteral("^Input #0, (aac|mp3),"), QRegularExpression::MultilineOption);
    return bare.match(probeText).hasMatch();
}

QStringList soundRateScanArguments(const QString& path)
{
    // decodedSoundRates and decodedSoundSeconds both read this run's log, so its level and the
    // output's place as #0:0 must keep matching their patterns.
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
                       QStringLiteral("-v"), QStringLiteral("verbose")}
    + ffmpeg::inputArguments(path)
        + QStringList{QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-f"), QStringLiteral("null"),
                      QStringLiteral("-")};
}

std::vector<int> decodedSoundRates(const QString& verboseReport)
{
    static const QRegularExpression graph(
        QStringLiteral("^\\[graph_\\d+_in_\\d+_\\d+ @ [^\\]]*\\] tb:\\S+ samplefmt:\\S+ samplerate:(\\d+) "),
        QRegularExpression::MultilineOption);
    std::vector<int> rates;
    for (QRegularExpressionMatchIterator it = graph.globalMatch(verboseReport); it.hasNext();) {
        const int rate = it.next().captured(1).toInt();
        // Only a repeat of the rate just before is dropped: 44100, 44100, 48000, 44100 gives
        // 44100, 48000, 44100, so a return to an earlier rate is kept.
        if (rate > 0 && (rates.empty() || rates.back() != rate))
            rates.push_back(rate);
    }
    if (rates.size() < 2)
        rates.clear();
    return rates;
}

std::optional<double> decodedSoundSeconds(const QString& verboseReport, int rate)
{
    static const QRegularExpression written(
        QStringLiteral("^\\s*Output stream #0:0 \\(audio\\): \\d+ frames encoded \\((\\d+) samples\\)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = written.match(verboseReport);
    // The rate is the divisor below, so zero or less gives no length. With 264704 samples at 44100
    // Hz the result is about 6.002 s.
    if (!m.hasMatch() || rate <= 0)
        return std::nullopt;
    return m.captured(1).toDouble() / rate;
}

bool statesAverageFrameRate(const QString& videoStreamLine)
{
    // Takes a k before "fps", which the pattern in mayVaryFrameRate does not: "1k fps" passes as
    // stated there, then finds no pair of rates and counts as constant.
    static const QRegularExpression average(QStringLiteral("\\b\\d+(?:\\.\\d+)?k? fps\\b"));
    return average.match(videoStreamLine).hasMatch();
}

} // namespace kestrova
