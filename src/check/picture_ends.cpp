#include "check/picture_ends.h"

#include "platform/native_names.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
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
    return PictureFingerprint{object.value(QLatin1String("at")).toDouble(), luma};
}

} // namespace

QByteArray fingerprintRequest(quint64 serial, const QString& file, const FingerprintAsk& ask, int threads)
{
    // The decoder opens the file by these bytes.
    const QByteArray name = platform::nativeName(file);
    if (name.isEmpty() || name.contains('\0') || ask.seconds.size() > 16)
        return {};
    QByteArray mode = (ask.lastPicture ? "f" : "n")
        + QByteArray::number(qint64(std::llround(std::max(0.0, ask.windowSeconds) * 1e6))) + ':';
    for (size_t i = 0; i < ask.seconds.size(); ++i) {
        if (i > 0)
            mode += ',';
        mode += QByteArray::number(qint64(std::llround(std::max(0.0, ask.seconds[i]) * 1e6)));
    }
    if (threads > 1)
        mode += '/' + QByteArray::number(std::min(threads, 64));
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
    found.first = fingerprintOf(answer.value(QLatin1String("first")));
    found.last = fingerprintOf(answer.value(QLatin1String("last")));
    for (const QJsonValue group : answer.value(QLatin1String("near")).toArray()) {
        std::vector<PictureFingerprint> pictures;
        for (const QJsonValue value : group.toArray()) {
            if (const std::optional<PictureFingerprint> f = fingerprintOf(value))
                pictures.push_back(*f);
        }
        found.near.push_back(std::move(pictures));
    }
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

} // namespace kestrova::engine
