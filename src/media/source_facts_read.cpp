#include "media/source_facts_read.h"

#include "ffmpeg/ffmpeg_args.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace kestrova {

namespace {

// ffmpeg lays a picture on after the one before where its time lies this
// far ahead of it.
constexpr double kJumpSeconds = 10.0;

// A picture as the listing gives it: its own time, the decoding time of
// its packet, and whether it is a key frame.
struct ListedPicture {
    double at = 0;
    std::optional<double> decoded;
    bool key = false;
};

// The times of pictures listed in decoding order in the order they are
// shown (a decoder holds a few back to put them in order), at the times the
// decoder gives them: each one's own, or the decoding time beside it where
// the pictures' own times step back more often than the decoding times (a
// camera that stamps a second's pictures alike plays them at their
// decoding times). `keys` gets the times of the key frames.
std::vector<double> inTurn(const std::vector<ListedPicture>& decodingOrder, std::vector<double>* keys)
{
    constexpr size_t kHeldBack = 4;
    std::vector<double> shown;
    std::vector<ListedPicture> held;
    size_t next = 0;
    int faultyOwn = 0;
    int faultyDecoded = 0;
    std::optional<double> lastOwn;
    std::optional<double> lastDecoded;
    const auto showEarliest = [&] {
        const auto earliest = std::min_element(
            held.begin(), held.end(), [](const ListedPicture& a, const ListedPicture& b) { return a.at < b.at; });
        // The decoding time beside the n-th picture shown is the n-th
        // packet's.
        const std::optional<double> beside = decodingOrder[next++].decoded;
        if (beside) {
            faultyDecoded += lastDecoded && *beside <= *lastDecoded;
            lastDecoded = beside;
        } else {
            lastDecoded = earliest->at;
        }
        faultyOwn += lastOwn && earliest->at <= *lastOwn;
        lastOwn = earliest->at;
        shown.push_back(beside && faultyOwn > faultyDecoded ? *beside : earliest->at);
        if (earliest->key && keys)
            keys->push_back(shown.back());
        held.erase(earliest);
    };
    for (const ListedPicture& picture : decodingOrder) {
        held.push_back(picture);
        if (held.size() > kHeldBack)
            showEarliest();
    }
    while (!held.empty())
        showEarliest();
    return shown;
}

// Pictures shown at `shown` as they play, each laid on after the one
// before where its time steps back or jumps ahead (`frame` after it).
std::vector<double> laidOn(const std::vector<double>& shown, double frame)
{
    std::vector<double> played;
    played.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const double step = i == 0 ? 0.0 : shown[i] - shown[i - 1];
        played.push_back(i == 0 ? shown[0] : played.back() + (step <= 0 || step > kJumpSeconds ? frame : step));
    }
    return played;
}

std::vector<double> secondsOf(const QJsonArray& micro)
{
    std::vector<double> seconds;
    seconds.reserve(size_t(micro.size()));
    for (const auto& value : micro)
        seconds.push_back(value.toDouble() / 1e6);
    return seconds;
}

} // namespace

bool takePacketTimes(SourceFacts& facts, const QString& answer, bool* jumps)
{
    const QJsonObject read = QJsonDocument::fromJson(answer.trimmed().toUtf8()).object();
    if (jumps)
        *jumps = read.value(QStringLiteral("jumps")).toBool();
    if (!read.value(QStringLiteral("opened")).toBool())
        return false;
    facts.packetsOf = read.value(QStringLiteral("identity")).toString();
    if (read.value(QStringLiteral("jumps")).toBool())
        return true;
    const QJsonArray streams = read.value(QStringLiteral("streams")).toArray();
    for (SourceStream& stream : facts.streams) {
        if (stream.index < 0 || stream.index >= streams.size())
            continue;
        const QJsonObject found = streams.at(stream.index).toObject();
        const QString kind = found.value(QStringLiteral("kind")).toString();
        if (stream.isPicture() && kind == QLatin1String("picture")) {
            stream.pictureTimes = secondsOf(found.value(QStringLiteral("times")).toArray());
            stream.keyTimes = secondsOf(found.value(QStringLiteral("keys")).toArray());
            stream.allKeys = found.value(QStringLiteral("allKeys")).toBool();
            stream.stepsBack = found.value(QStringLiteral("stepsBack")).toBool();
            stream.editListCuts = found.value(QStringLiteral("editCuts")).toBool();
            stream.pictureTick = found.value(QStringLiteral("tick")).toDouble();
        } else if (stream.isSound() && kind == QLatin1String("sound")) {
            if (found.contains(QStringLiteral("from")) && found.contains(QStringLiteral("to"))) {
                stream.soundFrom = found.value(QStringLiteral("from")).toDouble() / 1e6;
                stream.soundTo = found.value(QStringLiteral("to")).toDouble() / 1e6;
            }
            stream.soundHeld = found.value(QStringLiteral("held")).toDouble() / 1e6;
        }
    }
    facts.packetsRead = true;
    return true;
}

QStringList packetListingArguments(const QString& path)
{
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                       QStringLiteral("error")}
    + ffmpeg::inputArguments(path)
        + QStringList{QStringLiteral("-map"), QStringLiteral("0:v:0?"),   QStringLiteral("-map"),
                      QStringLiteral("0:a?"), QStringLiteral("-c"),       QStringLiteral("copy"),
                      QStringLiteral("-f"),   QStringLiteral("framecrc"), QStringLiteral("-")};
}

bool takePacketListing(SourceFacts& facts, const QString& framecrcOutput)
{
    // The listing's streams: the first picture, then every sound in order.
    std::vector<SourceStream*> listed;
    if (SourceStream* picture = const_cast<SourceStream*>(facts.picture()))
        listed.push_back(picture);
    for (SourceStream& stream : facts.streams) {
        if (stream.isSound())
            listed.push_back(&stream);
    }
    // "#tb 0: 1/1000", then "0,  dts,  pts,  duration,  size, checksum[, F=0x0]".
    std::vector<double> ticks(listed.size(), 0.0);
    std::vector<std::vector<ListedPicture>> pictures(listed.size());
    std::vector<double> held(listed.size(), 0.0);
    std::vector<std::vector<double>> ends(listed.size());
    bool any = false;
    for (const QStringView line : QStringView(framecrcOutput).split(u'\n')) {
        if (line.startsWith(u"#tb ")) {
            const qsizetype colon = line.indexOf(u':');
            const qsizetype slash = line.indexOf(u'/');
            if (colon < 0 || slash < colon)
                continue;
            const int n = line.mid(4, colon - 4).trimmed().toInt();
            const double num = line.mid(colon + 1, slash - colon - 1).trimmed().toDouble();
            const double den = line.mid(slash + 1).trimmed().toDouble();
            if (n >= 0 && size_t(n) < ticks.size() && num > 0 && den > 0)
                ticks[size_t(n)] = num / den;
            continue;
        }
        if (line.startsWith(u'#'))
            continue;
        const QList<QStringView> fields = line.split(u',');
        if (fields.size() < 5)
            continue;
        bool ok = false;
        const int n = fields.at(0).trimmed().toInt(&ok);
        if (!ok || n < 0 || size_t(n) >= listed.size() || !(ticks[size_t(n)] > 0))
            continue;
        const qint64 pts = fields.at(2).trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        bool dtsTold = false;
        const qint64 dts = fields.at(1).trimmed().toLongLong(&dtsTold);
        const double tick = ticks[size_t(n)];
        const double duration = double(std::max<qint64>(0, fields.at(3).trimmed().toLongLong())) * tick;
        const double at = double(pts) * tick;
        any = true;
        if (listed[size_t(n)]->isPicture()) {
            const bool flagged = fields.size() > 6 && fields.at(6).trimmed().startsWith(u"F=");
            const bool key = !flagged || (fields.at(6).trimmed().mid(2).toUInt(nullptr, 16) & 1) != 0;
            pictures[size_t(n)].push_back(
                {at, dtsTold ? std::optional<double>(double(dts) * tick) : std::nullopt, key});
        } else {
            SourceStream& sound = *listed[size_t(n)];
            sound.soundFrom = std::min(sound.soundFrom.value_or(at), at);
            sound.soundTo = std::max(sound.soundTo.value_or(at + duration), at + duration);
            held[size_t(n)] += duration;
        }
    }
    if (!any)
        return false;
    for (size_t n = 0; n < listed.size(); ++n) {
        SourceStream& stream = *listed[n];
        if (stream.isSound()) {
            stream.soundHeld = held[n];
            continue;
        }
        std::vector<double> keys;
        std::vector<double> shown = inTurn(pictures[n], &keys);
        // ffmpeg closes a jump of its decoding times; a picture shown
        // ahead of it, or a clock that jumps where they are shown, is
        // laid on after the picture before, as the line lays it.
        const bool jumps = std::adjacent_find(shown.begin(), shown.end(),
                                              [](double a, double b) { return b <= a || b - a > kJumpSeconds; })
            != shown.end();
        if (jumps) {
            shown = laidOn(shown, stream.rate > 0 ? 1.0 / stream.rate : 0.04);
            keys.clear();
        }
        std::sort(keys.begin(), keys.end());
        stream.allKeys = !jumps && !shown.empty() && keys.size() >= shown.size();
        stream.keyTimes = stream.allKeys ? std::vector<double>() : keys;
        stream.pictureTick = ticks[n];
        stream.pictureTimes = std::move(shown);
    }
    facts.packetsRead = true;
    return true;
}

} // namespace kestrova
