#include "rules/picture_size.h"

#include "batch/picture_turn.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/stream_table.h"
#include "rules/video_encoder.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <span>

namespace kestrova {

namespace {

// Halve, round the half (halves away from zero), double.
double makeEven(double value)
{
    return std::round(value / 2.0) * 2.0;
}

// The typed sides of a record, a missing one (0) following the source's
// proportions; both made even.
PictureSize typedSize(double width, double height, const PictureSize& source)
{
    PictureSize out;
    if (width == 0 && height != 0) {
        out.height = makeEven(height);
        out.width = source.height > 0 ? makeEven(out.height * source.width / source.height) : 0;
    } else if (width != 0 && height == 0) {
        out.width = makeEven(width);
        out.height = source.width > 0 ? makeEven(out.width * source.height / source.width) : 0;
    } else {
        out.width = makeEven(width);
        out.height = makeEven(height);
    }
    return out;
}

// The source fitted inside the box: never larger than the source, its
// shape kept, even sides.
PictureSize fittedIntoBox(const PictureSize& box, const PictureSize& source)
{
    if (!source.whole() || !box.whole())
        return box;
    const double scale = std::min({1.0, box.width / source.width, box.height / source.height});
    return {makeEven(std::floor(source.width * scale)), makeEven(std::floor(source.height * scale))};
}

} // namespace

QString PictureSize::text() const
{
    return QString::number(width, 'f', 0) + QLatin1Char('x') + QString::number(height, 'f', 0);
}

PictureSize sourcePictureSize(const BatchItem& item)
{
    const QString resolution = outputPictureResolution(item);
    const qsizetype x = resolution.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (x < 0)
        return {leadingNumber(resolution), 0};
    return {std::trunc(leadingNumber(resolution.left(x))), std::trunc(leadingNumber(resolution.mid(x + 1)))};
}

std::optional<PictureSize> writtenPictureSize(const VideoObject& video, const BatchItem& item, QString* mend)
{
    if (mend)
        mend->clear();
    if (sameText(video.resolution, QStringLiteral("Ignore")))
        return std::nullopt;
    const PictureSize source = sourcePictureSize(item);
    const double width = leadingNumber(video.resolutionX);
    const double height = leadingNumber(video.resolutionY);
    PictureSize size;
    if (sameText(video.resolution, QStringLiteral("Custom"))) {
        size = typedSize(width, height, source);
    } else if (width <= 0 && height <= 0) {
        // "Original", or a row whose fields hold no size.
        size = source;
    } else {
        size = typedSize(std::max(0.0, width), std::max(0.0, height), source);
        if (video.DoNotScaleUpResolution)
            size = fittedIntoBox(size, source);
    }
    if (!size.whole())
        return std::nullopt;
    // The sides the encoder codes in the format the line writes: each the
    // nearest multiple of its step, halves up (an odd side of an encoder
    // of even sides one more).
    const auto first = item.video();
    const VideoObject& coded = first ? *first : video;
    const auto advanced = item.advanced();
    const QString encoder = videoEncoderName(coded, advanced ? *advanced : AdvancedObject{});
    if (encoder.isEmpty())
        return size;
    const SizeRule rule = encoderSizeRule(encoder, writtenPixelFormat(coded, item));
    const PictureSize asked = size;
    const auto stepped = [](double side, int step) {
        const double whole = std::trunc(side);
        return step <= 1 ? whole : std::max(double(step), std::floor(whole / step + 0.5) * step);
    };
    size = {stepped(size.width, rule.widthStep), stepped(size.height, rule.heightStep)};
    if (mend && (size.width != asked.width || size.height != asked.height))
        *mend = QStringLiteral("Video Size %1: %2 codes %3 pictures (%4)")
                    .arg(asked.text(), encoder, size.text(), withoutMeasuredSize(rule.reason));
    return size;
}

QString withoutMeasuredSize(const QString& reason)
{
    static const QRegularExpression measured(QStringLiteral(R"((\s+-\s+w:\d+ h:\d+ x:\d+ y:\d+)?\s*\(\d+x\d+\)$)"));
    return QString(reason).remove(measured);
}

bool ffmpegMakesFrameOf(const PictureSize& size)
{
    // av_image_check_size(): (w + 128) * (h + 128) < INT_MAX / 8.
    constexpr double kFrameLimit = 268435455.0;
    return (size.width + 128) * (size.height + 128) < kFrameLimit;
}

namespace {

// Found on Debian's ffmpeg 5.1 by coding one picture at each encoder's
// largest sides and narrowing the other to the first refused. The room
// each asks for is the one its refusals name, at two shapes or more (a
// bound of macroblocks moves with the columns of macroblocks, one of pixels
// with the pixels); the edge was coded on its inner side.
constexpr PictureAreaBound kPictureAreaBounds[] = {
    // MPEG-2: 16383x10816 is coded, 16383x10817 and 16352x10848 are not.
    {QLatin1String("mpeg2video"), {}, {}, true, 3100, 10000},
    // ProRes (one encoder under both names): 16384x8176 and 16000x8384 are
    // coded, 16384x8177 and 16000x8385 are not.
    {QLatin1String("prores"), {}, {}, true, 4096, 33268},
    {QLatin1String("prores_aw"), {}, {}, true, 4096, 33268},
    // Xvid: 16384x11184 and 16336x11216 are coded, 16384x11185, 16370x11185
    // and 16336x11217 are not (refused as it opens).
    {QLatin1String("libxvid"), {}, {}, true, 3000, 16384},
    // HuffYUV: 16383x10923 is coded, 16384x10923 and 16383x10924 are not.
    {QLatin1String("huffyuv"), {}, {}, false, 12, 16384},
    // JPEG 2000: 16384x14564 and 16383x14565 are refused, in 4:2:0 and RGB
    // alike (the inner side, some 238 million pixels, takes minutes).
    {QLatin1String("jpeg2000"), {}, {}, false, 9, 16384},
    // The two below refuse to open, naming no room; the room of HuffYUV's
    // and of 3 KB a macroblock are the ones their edges bear out.
    // JPEG-LS of three components (RGB, which ffmpeg gives it of a picture
    // in colour): 16383x10923 and 16384x10922 are coded, 16340x10952 and
    // 16384x10923 are not (grey of 8 and 16 bits codes 16384x16128).
    {QLatin1String("jpegls"), {}, QLatin1String("gray gray16le"), false, 12, 16384},
    // Motion JPEG in 4:4:4: 16384x10912, 12000x14912 and 16352x10944 are
    // coded, 16384x10913, 12000x14913 and 16144x11088 are not (4:2:0 and
    // 4:2:2 code 16384x16128).
    {QLatin1String("mjpeg"), QLatin1String("yuvj444p yuv444p"), {}, true, 3072, 0},
    // CineForm HD: 16384x10896 is coded, 16384x10912 is not; the room it
    // names at 16384x16128, 16384x12000, 12000x16000 and 16384x10912 is 12
    // bytes a pixel and 180 a column.
    {QLatin1String("cfhd"), {}, {}, false, 12, 6400, 180},
};

// The largest room ffmpeg gives one coded picture: INT_MAX less its padding.
constexpr qint64 kLargestPacketRoom = 2147483583;

} // namespace

qint64 PictureAreaBound::mostUnits(double width) const
{
    return (kLargestPacketRoom - fixed - perColumn * qint64(width)) / perUnit;
}

qint64 PictureAreaBound::unitsOf(const PictureSize& size) const
{
    const auto width = qint64(size.width);
    const auto height = qint64(size.height);
    if (!macroblocks)
        return width * height;
    return ((width + 15) / 16) * ((height + 15) / 16);
}

QString PictureAreaBound::unitsText(qint64 units) const
{
    return QLocale(QLocale::English).toString(units)
        + (macroblocks ? QStringLiteral(" macroblocks of 16x16") : QStringLiteral(" pixels"));
}

std::optional<PictureAreaBound> pictureAreaBound(const QString& encoder, const QString& pixelFormat)
{
    for (const PictureAreaBound& bound : kPictureAreaBounds) {
        if (encoder.compare(bound.encoder, Qt::CaseInsensitive) != 0)
            continue;
        const auto named = [&](QLatin1String formats) {
            return QString(formats).split(QLatin1Char(' ')).contains(pixelFormat.trimmed(), Qt::CaseInsensitive);
        };
        if ((bound.formats.isEmpty() || named(bound.formats)) && (bound.others.isEmpty() || !named(bound.others)))
            return bound;
    }
    return std::nullopt;
}

QString estimatedPictureText(const VideoObject& video, const BatchItem& item)
{
    if (const std::optional<PictureSize> size = writtenPictureSize(video, item))
        return size->text();
    return outputPictureResolution(item);
}

std::optional<PictureSize> targetPictureSize(const QString& target)
{
    struct Target {
        const char* kind;
        PictureSize pal;
        PictureSize ntsc;
    };
    static const Target targets[] = {
        {"-DVD", {720, 576}, {720, 480}},  {"-VCD", {352, 288}, {352, 240}}, {"-SVCD", {480, 576}, {480, 480}},
        {"-DV50", {720, 576}, {720, 480}}, {"-DV", {720, 576}, {720, 480}},
    };
    const QString text = target.trimmed();
    for (const Target& t : targets) {
        if (!text.endsWith(QLatin1String(t.kind), Qt::CaseInsensitive))
            continue;
        if (text.startsWith(QLatin1String("PAL"), Qt::CaseInsensitive))
            return t.pal;
        if (isNtscTarget(text))
            return t.ntsc;
    }
    return std::nullopt;
}

bool isNtscTarget(const QString& target)
{
    return target.trimmed().startsWith(QLatin1String("NTSC"), Qt::CaseInsensitive)
        || target.trimmed().startsWith(QLatin1String("FILM"), Qt::CaseInsensitive);
}

QString standardSizeRow(const PictureSize& size, bool ntsc)
{
    struct Pair {
        PictureSize from;
        const char* row;
    };
    static const Pair toNtsc[] = {
        {{720, 576}, "720x480 (NTSC)"}, {{768, 576}, "720x480 (NTSC)"}, {{352, 288}, "352x240 (QNTSC)"}};
    static const Pair toPal[] = {{{720, 480}, "720x576 (PAL)"}, {{352, 240}, "352x288 (QPAL)"}};
    for (const Pair& pair : ntsc ? std::span<const Pair>(toNtsc) : std::span<const Pair>(toPal))
        if (pair.from.width == size.width && pair.from.height == size.height)
            return QLatin1String(pair.row);
    return QString();
}

bool isHeightOnlySizeRow(const QString& row)
{
    const QString text = row.trimmed();
    if (text.isEmpty() || !text.at(0).isDigit())
        return false;
    const qsizetype label = text.indexOf(QLatin1Char('('));
    return !(label < 0 ? text : text.left(label)).contains(QLatin1Char('x'), Qt::CaseInsensitive);
}

} // namespace kestrova
