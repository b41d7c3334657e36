/*
 * Exchanges requests and answers with the check's decoder and turns what it found into lengths,
 * losses and notes. decodeRequest writes the request bytes, readDecodeAnswer turns the answer line
 * with the same serial into a DecodedFile, and the other functions judge that result.
 * reportedDecodedStreams pairs its streams with those of ffmpeg's report, so that decodeLoss can
 * set what one stream decoded to against what was written of it. decodedAnotherFile compares
 * identities, because the decode says something of the written file only when both are the same.
 * No state is kept between calls; the serial alone ties an answer to its request.
 */
#include "check/output_decode.h"

#include "check/output_length.h"
#include "platform/native_names.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrova::engine {

std::optional<double> DecodedStream::soundSeconds() const
{
    // A rate missing from the answer is read as 0, so it must be ruled out before the division.
    // 441000 samples at 44100 a second last 10 s.
    if (kind != StreamKind::Audio || !samples || sampleRate <= 0)
        return std::nullopt;
    return double(*samples) / double(sampleRate);
}

// The loss is all or nothing: where fallsShort does not hold, the result is 0, and where it does,
// the whole difference counts. A side that is not known also gives 0, so a caller that subtracts
// the result keeps the stated length as it stands.
double decodeLoss(const DecodedStream& got, StreamKind kind, std::optional<double> wroteSound,
                  const std::optional<EncodeReport::ClosingCounts>& wrotePicture, std::optional<double> rate)
{
    if (kind == StreamKind::Audio) {
        const std::optional<double> heard = got.soundSeconds();
        return heard && wroteSound && fallsShort(*heard, *wroteSound) ? *wroteSound - *heard : 0.0;
    }
    if (kind != StreamKind::Video || !wrotePicture || !rate || *rate <= 0)
        return 0.0;
    // Both sides must be counted in the same unit. Frames are compared only when both have them,
    // otherwise packets with packets. If 150 frames were written and 100 decoded at 25 a second,
    // 6.0 s stand against 4.0 s, and a shortfall is 2.0 s.
    const bool byFrames = wrotePicture->frames && got.frames;
    const double wroteSeconds = double(byFrames ? *wrotePicture->frames : wrotePicture->packets) / *rate;
    const double gotSeconds = double(byFrames ? *got.frames : got.packets) / *rate;
    return fallsShort(gotSeconds, wroteSeconds) ? wroteSeconds - gotSeconds : 0.0;
}

bool DecodedFile::decodedToItsEnd() const
{
    if (!opened)
        return false;
    bool pictureOrSound = false;
    qint64 frames = 0;
    qint64 refused = 0;
    for (const DecodedStream& s : streams) {
        // Subtitles, data and attachments neither qualify a file nor spoil it, even when they
        // carry a decoder error.
        if (s.kind == StreamKind::Other)
            continue;
        pictureOrSound = true;
        if (!s.decoderError.isEmpty())
            return false;
        // A stream whose packets were only counted adds to neither sum. With nothing decoded the
        // test below reads 0 >= 0 and passes. 100 frames with 200 refused packets pass too (600 >=
        // 600), while 201 refused fail (602 >= 603).
        if (s.frames) {
            frames += *s.frames;
            refused += s.refusedPackets;
        }
    }
    // ffmpeg gives up on a decode whose errors pass two thirds of its tries.
    return pictureOrSound && 2 * (frames + refused) >= 3 * refused;
}

QByteArray decodeRequest(quint64 serial, const QString& file, bool picture, int threads, bool ends)
{
    // The decoder opens the file by these bytes.
    const QByteArray name = platform::nativeName(file);
    // A NUL byte ends a request: no file's name holds one.
    if (name.isEmpty() || name.contains('\0'))
        return {};
    // Without the picture the mode is a plain "c", and both `ends` and `threads` are ignored.
    QByteArray mode = picture ? (ends ? "P" : "p") : "c";
    // The thread count follows the mode letter directly and is capped at 64; for one thread it is
    // left off. Four threads with the fingerprints give "P4".
    if (picture && threads > 1)
        mode += QByteArray::number(std::min(threads, 64));
    // The name comes last, so spaces in it need no quoting. The NUL is appended as a char, since
    // as a string literal it would add nothing.
    return QByteArray::number(serial) + ' ' + mode + ' ' + name + '\0';
}

// Strict about the serial, "opened", "streams" and each stream's type, any of which can turn down
// the whole line. Other fields that are absent fall back to zero, an empty text, false or nullopt.
std::optional<DecodedFile> readDecodeAnswer(QByteArrayView line, quint64 serial)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    const QJsonValue number = answer.value(QLatin1String("serial"));
    // The number passes through a double, which holds whole numbers exactly up to 2^53; serials
    // have to stay within that to match.
    if (!number.isDouble() || quint64(number.toDouble()) != serial || !answer.value(QLatin1String("opened")).isBool()
        || !answer.value(QLatin1String("streams")).isArray())
        return std::nullopt;
    const auto count = [](const QJsonObject& object, const char* key) {
        return qint64(object.value(QLatin1String(key)).toDouble());
    };
    // Unlike a count, a missing time must stay apart from 0, which is a valid time for a first
    // frame.
    const auto seconds = [](const QJsonObject& object, const char* key) -> std::optional<double> {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
    };
    DecodedFile file;
    file.opened = answer.value(QLatin1String("opened")).toBool();
    file.openError = answer.value(QLatin1String("error")).toString();
    file.identity = answer.value(QLatin1String("identity")).toString();
    file.readErrors = int(count(answer, "readErrors"));
    file.reachedEnd = answer.value(QLatin1String("reachedEnd")).toBool();
    static const std::pair<const char*, std::pair<StreamKind, OtherKind>> kinds[] = {
        {"video", {StreamKind::Video, OtherKind::None}},
        {"audio", {StreamKind::Audio, OtherKind::None}},
        {"subtitle", {StreamKind::Other, OtherKind::Subtitle}},
        {"data", {StreamKind::Other, OtherKind::Data}},
        {"attachment", {StreamKind::Other, OtherKind::Attachment}},
        {"unknown", {StreamKind::Other, OtherKind::Unknown}},
    };
    // The order of the answer is kept, because reportedDecodedStreams pairs streams by their
    // position within a kind.
    for (const QJsonValue value : answer.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QLatin1String("type")).toString();
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const auto& k) { return type == QLatin1String(k.first); });
        // One type outside the table refuses the whole answer; dropping just that stream would
        // leave a file that looks complete.
        if (kind == std::end(kinds))
            return std::nullopt;
        DecodedStream s;
        s.kind = kind->second.first;
        s.otherKind = kind->second.second;
        s.attached = stream.value(QLatin1String("attached")).toBool();
        s.codec = stream.value(QLatin1String("codec")).toString();
        s.sampleRate = int(count(stream, "sampleRate"));
        s.channels = int(count(stream, "channels"));
        s.layout = stream.value(QLatin1String("layout")).toString();
        s.width = int(count(stream, "width"));
        s.height = int(count(stream, "height"));
        s.pixelFormat = stream.value(QLatin1String("pixelFormat")).toString();
        s.packets = count(stream, "packets");
        // Frames and samples are set only for a decoded stream. A decoded stream that gave nothing
        // holds 0, while nullopt sends decodeLoss and decodedNote to the packets.
        if (stream.value(QLatin1String("decoded")).toBool()) {
            s.frames = count(stream, "frames");
            if (s.kind == StreamKind::Audio)
                s.samples = count(stream, "samples");
        }
        s.firstSeconds = seconds(stream, "first");
        s.endSeconds = seconds(stream, "end");
        s.refusedPackets = count(stream, "refused");
        s.corruptFrames = count(stream, "corrupt");
        // Held to the refused total, as these packets are a part of it.
        s.refusedBeforeFirstFrame = std::min(s.refusedPackets, count(stream, "refusedFirst"));
        s.decoderError = stream.value(QLatin1String("decoderError")).toString();
        file.streams.push_back(s);
    }
    if (const QJsonValue ends = answer.value(QLatin1String("ends")); ends.isObject()) {
        file.ends = readPictureEndsAnswer(ends.toObject());
        // The fingerprints take their opened state and identity from the answer around them.
        file.ends->opened = file.opened;
        file.ends->identity = file.identity;
    }
    return file;
}

QString decodedNote(const QString& file, const DecodedFile& decoded)
{
    QStringList parts;
    for (const DecodedStream& s : decoded.streams) {
        if (s.attached)
            continue;
        if (s.kind == StreamKind::Video) {
            parts << (s.frames ? QStringLiteral("video %1 frames").arg(*s.frames)
                               : QStringLiteral("video %1 packets").arg(s.packets));
        } else if (s.kind == StreamKind::Audio) {
            const std::optional<double> seconds = s.soundSeconds();
            QString part = seconds ? QStringLiteral("audio %1 s").arg(QString::number(*seconds, 'f', 2))
                                   : QStringLiteral("audio %1 packets").arg(s.packets);
            if (s.channels > 0)
                part +=
                    s.channels == 1 ? QStringLiteral(", 1 channel") : QStringLiteral(", %1 channels").arg(s.channels);
            parts << part;
        }
    }
    // Both texts go into one arg call, so a "%2" within the file's name is not taken for a
    // placeholder.
    return QStringLiteral("Decoded %1: %2.")
        .arg(QFileInfo(file).fileName(),
             parts.isEmpty() ? QStringLiteral("no picture or sound") : parts.join(QStringLiteral("; ")));
}

std::optional<QString> decodedAnotherFile(const QString& file, const platform::FileIdentity& written,
                                          const DecodedFile& decoded)
{
    const QString name = QFileInfo(file).fileName();
    // Tested before the comparison below, where an empty identity would pass for another file and
    // the reason it did not open would be lost.
    if (decoded.identity.isEmpty())
        return QStringLiteral("\"%1\" was not decoded: %2")
            .arg(name, decoded.openError.isEmpty() ? QStringLiteral("no regular file was there") : decoded.openError);
    if (decoded.identity != written.text())
        return QStringLiteral("\"%1\" is not the file ffmpeg wrote: the decoder found another file, or the file "
                              "changed, since ffmpeg closed it")
            .arg(name);
    return std::nullopt;
}

std::vector<std::optional<DecodedStream>> reportedDecodedStreams(const std::vector<EncodeReport::Stream>& streams,
                                                                 const std::optional<DecodedFile>& decoded)
{
    // One entry for each reported stream, at the same index, so callers can look both up together.
    // Entries for attached streams and for kinds other than picture and sound stay nullopt.
    std::vector<std::optional<DecodedStream>> found(streams.size());
    if (!decoded || !decoded->decodedToItsEnd())
        return found;
    // The n-th picture (or sound) of the report is the file's n-th: a muxer
    // may lay the kinds out in another order (FLV opens with its sound),
    // never the streams of one kind.
    const auto ofKind = [](const auto& list, StreamKind kind) {
        std::vector<size_t> at;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].attached && list[i].kind == kind)
                at.push_back(i);
        }
        return at;
    };
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
        const std::vector<size_t> reported = ofKind(streams, kind);
        const std::vector<size_t> contained = ofKind(decoded->streams, kind);
        // A differing count in one kind makes the pairing doubtful, so an empty result is returned
        // even if the pictures were already paired. With equal counts, a report of video then
        // audio and a file of audio then video give entry 0 the file's stream 1 and entry 1 its
        // stream 0.
        if (reported.size() != contained.size())
            return std::vector<std::optional<DecodedStream>>(streams.size());
        for (size_t i = 0; i < reported.size(); ++i)
            found[reported[i]] = decoded->streams[contained[i]];
    }
    return found;
}

} // namespace kestrova::engine
