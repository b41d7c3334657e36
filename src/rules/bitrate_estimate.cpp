/*
 * Turns a picture size, frame rate, quality level and codec name into a bitrate, and a preset row
 * into the text for the manual bitrate. The overload taking an item only looks up its codec and
 * hands on to the one taking a codec name, which presetBitrateText calls too for rows above 1. Row
 * 1 skips the estimate and reads the item's own rates. Text without a leading number counts as 0,
 * so a bad size or rate gives an estimate of 0, not an error.
 */
#include "rules/bitrate_estimate.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "records/batch_item.h"
#include "records/video_record.h"

namespace kestrova {

namespace {

qint64 wholeNumberAtStart(const QString& text)
{
    // leadingNumber reads the decimal number at the start, 0 when none.
    const double n = leadingNumber(text);
    // Written as a negated range so that NaN, which fails both comparisons, also gives 0. The
    // bounds keep the cast below within qint64; the cast drops the fraction, so "29.97" counts as
    // 29.
    if (!(n > -1e9 && n < 1e9))
        return 0;
    return qint64(n);
}

double baseFactor(qint64 level)
{
    switch (level) {
    case 2:
        return 0.04;
    case 3:
        return 0.08;
    case 4:
        return 0.16;
    case 5:
        return 0.32;
    case 6:
        return 0.48;
    case 7:
        return 1.0;
    default:
        return 0.0;
    }
}

// `current` comes back only for levels outside 2 to 7, where baseFactor has already given 0, so
// such levels stay at 0 for these codecs too.
double codecTable(qint64 level, double current)
{
    switch (level) {
    case 2:
        return 0.08;
    case 3:
        return 0.14;
    case 4:
        return 0.26;
    case 5:
        return 0.32;
    case 6:
        return 0.42;
    case 7:
        return 1.0;
    default:
        return current;
    }
}

} // namespace

double EstimateVideoBitrate(const QString& size, const QString& frameRate, qint64 level, const BatchItem& item)
{
    return EstimateVideoBitrate(size, frameRate, level, requireObject(item.video(), "video record").codec);
}

double EstimateVideoBitrate(const QString& size, const QString& frameRate, qint64 level, const QString& codec)
{
    // Without an "x" the height is 0, and so is the whole estimate.
    const qsizetype x = size.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    const qint64 width = wholeNumberAtStart(x < 0 ? size : size.left(x));
    const qint64 height = x < 0 ? 0 : wholeNumberAtStart(size.mid(x + 1));
    const qint64 rate = wholeNumberAtStart(frameRate);

    double factor = baseFactor(level);
    // At level 4, H264 gives 0.6 * 0.26 = 0.156; "1920x1080" at 25 frames is then 51840000 * 0.156
    // / 1000 = 8087.04.
    if (codec.contains(QLatin1String("H264"), Qt::CaseInsensitive))
        factor = 0.6 * codecTable(level, factor);
    if (codec.contains(QLatin1String("H265"), Qt::CaseInsensitive))
        factor = 0.55 * codecTable(level, factor);
    if (codec.contains(QLatin1String("VP8"), Qt::CaseInsensitive))
        factor = 0.6 * codecTable(level, factor);
    // In doubles: the product of three numbers of nine digits passes qint64.
    return double(width) * double(height) * double(rate) * factor / 1000.0;
}

bool takesOwnBitrateList(const QString& videoCodec)
{
    return sameText(videoCodec, QStringLiteral("DNxHD")) || sameText(videoCodec, QStringLiteral("DNxHR"))
        || sameText(videoCodec, QStringLiteral("DVVIDEO"));
}

std::optional<QString> presetBitrateText(qint64 preset, const QString& size, const QString& frameRate,
                                         const BatchItem& item, const QString& codec)
{
    const auto text = [](double value) { return QString::number(value, 'g', 15); };
    // The preset row doubles as the quality level, so a row above 7 gives "0".
    if (preset > 1)
        return text(EstimateVideoBitrate(size, frameRate, preset, codec));
    if (preset == 1) {
        // The overall rate less the audio's: never below 0, which ffmpeg
        // refuses as a bitrate ("-128" for a source that only tells its
        // audio rate).
        const double own = leadingNumber(item.VideoBitrate);
        const double rest = leadingNumber(item.TotalBitRate) - leadingNumber(item.AudioBitrate);
        return text(own > 0 ? own : qMax(0.0, rest));
    }
    return std::nullopt;
}

} // namespace kestrova
