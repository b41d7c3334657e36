#include "check/picture_ends.h"

#include "platform/native_names.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace kestrova::engine {

namespace {

std::optional<PictureFingerprint> fingerprintOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QByteArray luma = QByteArray::fromHex(object.value(QLatin1String("luma")).toString().toLatin1());
    if (!object.value(QLatin1String("at")).isDouble() || luma.size() != 256)
        return std::nullopt;
    QByteArray fine = QByteArray::fromHex(object.value(QLatin1String("fine")).toString().toLatin1());
    if (fine.size() != kFineFingerprintSize)
        fine.clear();
    return PictureFingerprint{object.value(QLatin1String("at")).toDouble(), luma, fine};
}

// The "subtitles" of an answer: nullopt where it holds none.
std::optional<SubtitleShowings> showingsOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SubtitleShowings showings;
    showings.read = object.value(QLatin1String("read")).toBool();
    showings.error = object.value(QLatin1String("error")).toString();
    for (const QJsonValue span : object.value(QLatin1String("shown")).toArray()) {
        const QJsonArray ends = span.toArray();
        // A span of no start tells nothing: the showings are not read.
        if (ends.size() != 2 || !ends.at(0).isDouble() || !(ends.at(1).isDouble() || ends.at(1).isNull())) {
            showings.read = false;
            showings.error = QStringLiteral("the decoder's answer holds a span of no time");
            showings.shown.clear();
            break;
        }
        showings.shown.push_back(
            {ends.at(0).toDouble(), ends.at(1).isNull() ? std::nullopt : std::optional<double>(ends.at(1).toDouble())});
    }
    return showings;
}

} // namespace

QByteArray fingerprintRequest(quint64 serial, const QString& file, const FingerprintAsk& ask, int threads)
{
    // The decoder opens the file by these bytes.
    const QByteArray name = platform::nativeName(file);
    if (name.isEmpty() || name.contains('\0') || ask.seconds.size() > 16)
        return {};
    QByteArray mode = (ask.lastPicture ? "f" : "n")
        + QByteArray::number(qint64(std::llround(std::max(0.0, ask.windowSeconds) * 1e6)));
    if (ask.reachSeconds > ask.windowSeconds)
        mode += '+' + QByteArray::number(qint64(std::llround(ask.reachSeconds * 1e6)));
    mode += ':';
    for (size_t i = 0; i < ask.seconds.size(); ++i) {
        if (i > 0)
            mode += ',';
        mode += QByteArray::number(qint64(std::llround(std::max(0.0, ask.seconds[i]) * 1e6)));
    }
    if (threads > 1)
        mode += '/' + QByteArray::number(std::min(threads, 64));
    if (ask.burntSubtitle) {
        if (*ask.burntSubtitle < 0 || *ask.burntSubtitle > 9999)
            return {};
        mode += '@' + QByteArray::number(*ask.burntSubtitle);
    }
    if (ask.chain) {
        const QByteArray chain = platform::nativeName(*ask.chain);
        if (chain.contains('\0'))
            return {};
        mode += '~' + QByteArray::number(qint64(std::llround(ask.chainSeek * 1e6))) + '~' + chain.toHex();
    }
    return QByteArray::number(serial) + ' ' + mode + ' ' + name + '\0';
}

std::optional<PictureFingerprints> readFingerprintAnswer(QByteArrayView line, quint64 serial)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    const QJsonValue number = answer.value(QLatin1String("serial"));
    if (!number.isDouble() || quint64(number.toDouble()) != serial
        || !answer.value(QLatin1String("fingerprints")).toBool() || !answer.value(QLatin1String("near")).isArray())
        return std::nullopt;
    PictureFingerprints found;
    found.opened = answer.value(QLatin1String("opened")).toBool();
    found.identity = answer.value(QLatin1String("identity")).toString();
    found.chainError = answer.value(QLatin1String("chainError")).toString();
    found.first = fingerprintOf(answer.value(QLatin1String("first")));
    found.last = fingerprintOf(answer.value(QLatin1String("last")));
    const auto groups = [](const QJsonValue& list) {
        std::vector<std::vector<PictureFingerprint>> read;
        for (const QJsonValue group : list.toArray()) {
            std::vector<PictureFingerprint> pictures;
            for (const QJsonValue value : group.toArray()) {
                if (const std::optional<PictureFingerprint> f = fingerprintOf(value))
                    pictures.push_back(*f);
            }
            read.push_back(std::move(pictures));
        }
        return read;
    };
    found.near = groups(answer.value(QLatin1String("near")));
    found.far = groups(answer.value(QLatin1String("far")));
    found.far.resize(found.near.size());
    found.subtitles = showingsOf(answer.value(QLatin1String("subtitles")));
    return found;
}

PictureFingerprints readPictureEndsAnswer(const QJsonObject& ends)
{
    PictureFingerprints found;
    found.first = fingerprintOf(ends.value(QLatin1String("first")));
    found.last = fingerprintOf(ends.value(QLatin1String("last")));
    return found;
}

double fingerprintDistance(const PictureFingerprint& a, const PictureFingerprint& b)
{
    if (a.luma.isEmpty() || a.luma.size() != b.luma.size())
        return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (qsizetype i = 0; i < a.luma.size(); ++i)
        sum += std::abs(int(quint8(a.luma[i])) - int(quint8(b.luma[i])));
    return sum / double(a.luma.size());
}

double fineDistance(const PictureFingerprint& a, const PictureFingerprint& b)
{
    if (a.fine.size() != kFineFingerprintSize || b.fine.size() != kFineFingerprintSize)
        return std::numeric_limits<double>::infinity();
    // The 16 largest differences, kept in a small heap.
    constexpr size_t kept = 16;
    std::array<int, kept> largest{};
    for (qsizetype i = 0; i < a.fine.size(); ++i) {
        const int d = std::abs(int(quint8(a.fine[i])) - int(quint8(b.fine[i])));
        if (d > largest.front()) {
            std::pop_heap(largest.begin(), largest.end(), std::greater<>());
            largest.back() = d;
            std::push_heap(largest.begin(), largest.end(), std::greater<>());
        }
    }
    double sum = 0;
    for (const int d : largest)
        sum += d;
    return sum / double(kept);
}

namespace {

// How many times nearer a picture further out the end must lie than any
// picture near the time, for it to be that picture: nearer it by more than
// its own distance from it, the most the encode can have changed it.
constexpr double kFarMatchMargin = 2.0;

// How the end compares with the pictures near the time, the picture at
// `named` taken as the one named.
EndMatch matchAgainst(const PictureFingerprint& end, const std::vector<PictureFingerprint>& near, size_t named,
                      const std::vector<bool>& alsoNamed)
{
    EndMatch match;
    const PictureFingerprint& picture = near[named];
    match.named = picture.seconds;
    match.distance = fineDistance(end, picture);
    match.nearest = picture.seconds;
    match.nearestDistance = match.distance;
    bool clearlyNamed = true;
    bool clearlyOther = false;
    for (size_t i = 0; i < near.size(); ++i) {
        const double fromEnd = fineDistance(end, near[i]);
        if (fromEnd < match.nearestDistance) {
            match.nearest = near[i].seconds;
            match.nearestDistance = fromEnd;
        }
        if (alsoNamed[i])
            continue;
        const double apart = fineDistance(picture, near[i]);
        if (!(apart > kAlikeFineDistance) || std::isinf(apart))
            continue;
        match.apart = std::min(match.apart.value_or(apart), apart);
        // Clearly the one or the other: nearer it than half the way
        // between them, and nearer it than the other.
        if (!(match.distance <= apart / 2 && match.distance < fromEnd))
            clearlyNamed = false;
        if (fromEnd <= apart / 2 && fromEnd < match.distance)
            clearlyOther = true;
    }
    // As far from it as its neighbours lie, or farther, but nearer it than
    // any of them: another picture beyond them, or the same one moved as
    // far by the encode (a small picture's fine grid holds its pixels' own
    // noise, a low rate smears a part of it): not told here.
    const bool told = match.apart && !std::isinf(match.distance);
    if (told && clearlyOther)
        match.kind = EndMatch::Kind::Other;
    else if (told && clearlyNamed)
        match.kind = EndMatch::Kind::Named;
    else
        match.kind = EndMatch::Kind::Untold;
    return match;
}

} // namespace

EndMatch matchEnd(const PictureFingerprint& end, const std::vector<PictureFingerprint>& near, double at,
                  double tolerance, const std::vector<PictureFingerprint>& far)
{
    std::vector<PictureFingerprint> pictures;
    for (const PictureFingerprint& p : near) {
        if (p.fine.size() == kFineFingerprintSize)
            pictures.push_back(p);
    }
    if (pictures.empty() || end.fine.size() != kFineFingerprintSize)
        return {};
    // The pictures named: the one shown nearest the time, and those as near
    // within a quarter of a picture's length (a time between two), or
    // within the tolerance.
    double nearestTime = std::numeric_limits<double>::infinity();
    for (const PictureFingerprint& p : pictures)
        nearestTime = std::min(nearestTime, std::abs(p.seconds - at));
    double spacing = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < pictures.size(); ++i) {
        const double gap = std::abs(pictures[i].seconds - pictures[i - 1].seconds);
        if (gap > 1e-6)
            spacing = std::min(spacing, gap);
    }
    const double quarter = std::isinf(spacing) ? 0.0 : spacing / 4;
    std::vector<bool> named(pictures.size(), false);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const double off = std::abs(pictures[i].seconds - at);
        named[i] = off <= nearestTime + quarter + 1e-6 || off <= tolerance + 1e-6;
    }
    // The best the end makes of them: one it is, else one it cannot be
    // told from, else another picture.
    std::optional<EndMatch> best;
    const auto rank = [](EndMatch::Kind kind) {
        return kind == EndMatch::Kind::Named ? 2 : kind == EndMatch::Kind::Untold ? 1 : 0;
    };
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!named[i])
            continue;
        EndMatch match = matchAgainst(end, pictures, i, named);
        if (!best || rank(match.kind) > rank(best->kind)
            || (rank(match.kind) == rank(best->kind) && match.distance < best->distance))
            best = match;
    }
    if (!best || best->kind != EndMatch::Kind::Untold || !best->named)
        return best.value_or(EndMatch{});
    // Not told among the pictures near the time: a picture further out
    // that the end matches clearly, and by far more than the encode's own
    // change, is the one it is.
    const auto namedPicture = std::find_if(pictures.begin(), pictures.end(),
                                           [&](const PictureFingerprint& p) { return p.seconds == *best->named; });
    const PictureFingerprint* beyond = nullptr;
    double fromEnd = std::numeric_limits<double>::infinity();
    double apart = 0;
    for (const PictureFingerprint& p : far) {
        const double d = fineDistance(end, p);
        const double fromNamed = fineDistance(*namedPicture, p);
        if (std::isinf(d) || !(fromNamed > kAlikeFineDistance) || !(d < fromEnd))
            continue;
        beyond = &p;
        fromEnd = d;
        apart = fromNamed;
    }
    if (beyond && fromEnd <= apart / 2 && fromEnd * kFarMatchMargin < best->nearestDistance) {
        best->kind = EndMatch::Kind::Other;
        best->nearest = beyond->seconds;
        best->nearestDistance = fromEnd;
        best->apart = best->apart ? std::min(*best->apart, apart) : apart;
    }
    return *best;
}

} // namespace kestrova::engine
