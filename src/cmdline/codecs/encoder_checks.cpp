#include "cmdline/codecs/encoder_checks.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/codecs/advanced_options.h"
#include "cmdline/codecs/choice_problems.h"
#include "cmdline/codecs/encoded_picture.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/text_rules.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/bitrate_estimate.h"
#include "rules/picture_size.h"
#include "rules/rate_bound.h"

#include <QSize>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace kestrova {

using cmdtext::number;

namespace {

// The item being checked and its problems (main thread).
const BatchItem* checkedItem = nullptr;
std::vector<ChoiceProblem>* collected = nullptr;

// A choice the check names by its setting only: the label and the text of
// the refusal. Where the builder can mend the choice, the label's row in
// the mend table (choice_problems.cpp) gives its field and what is written
// instead.
void refuse(const QString& encoder, const QString& choice, const char* field, const char* reason = nullptr)
{
    QString refused = QStringLiteral("%1 does not take %2").arg(encoder, choice);
    if (reason)
        refused += QLatin1String(": ") + QLatin1String(reason);
    QString message = QStringLiteral("The %1 encoder does not take %2 (%3 in the advanced settings)")
                          .arg(encoder, choice, QLatin1String(field));
    if (reason)
        message += QLatin1String(": ") + QLatin1String(reason);
    if (collected)
        collected->push_back(
            problemOfLabel(*checkedItem, field, refused, message + QLatin1String(". Choose another setting.")));
}

// A choice of one field: what is refused, the refusal, and what the
// builder writes instead (none: the start is refused).
void problem(ChoiceField field, const QString& refused, const QString& message,
             std::optional<QVariant> mend = std::nullopt, const QString& mendText = {})
{
    if (collected)
        collected->push_back({field, refused, message, std::move(mend), mendText});
}

QString quoted(const char* text)
{
    return QLatin1Char('"') + QLatin1String(text) + QLatin1Char('"');
}

bool isOneOf(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (sameText(text, QLatin1String(name)))
            return true;
    return false;
}

void checkX264(const QString& encoder, const AdvancedObject& a)
{
    // Rows of the generic lists that libx264 has no value for.
    static const char* const coders[] = {"Raw", "Run_lenght", "Deflate-based"};
    if (a.EncodeOption_CoderType >= 4 && a.EncodeOption_CoderType <= 6)
        refuse(encoder, QStringLiteral("the entropy coder ") + quoted(coders[a.EncodeOption_CoderType - 4]),
               "Coder type");
    static const std::pair<qint64, const char*> methods[] = {
        {1, "Full motion estimation"}, {5, "PHODS motion estimation"}, {6, "X1 motion estimation"},
        {9, "ITER motion estimation"}, {10, "ZERO motion estimation"},
    };
    for (const auto& [value, name] : methods)
        if (a.EncodeOption_MotionEstimation == value)
            refuse(encoder, quoted(name), "Motion estimation");
}

// The chroma and bit depth of a pixel format name: what profile checks ask.
struct PixelShape {
    int chroma = 420; // 420, 422 or 444
    int depth = 8;
};

PixelShape shapeOf(const QString& format)
{
    const QString f = format.toLower();
    PixelShape shape;
    if (f.contains(QLatin1String("444")) || f.startsWith(QLatin1String("gbr")) || f.startsWith(QLatin1String("rgb"))
        || f.startsWith(QLatin1String("bgr")))
        shape.chroma = 444;
    else if (f.contains(QLatin1String("422")) || f.startsWith(QLatin1String("nv16"))
             || f.startsWith(QLatin1String("nv20")))
        shape.chroma = 422;
    for (const int depth : {9, 10, 12, 14, 16})
        if (f.contains(QLatin1Char('p') + QString::number(depth)) || f.contains(QLatin1String("nv20"))
            || f.contains(QLatin1String("gray") + QString::number(depth)))
            shape.depth = std::max(shape.depth, f.contains(QLatin1String("nv20")) ? 10 : depth);
    return shape;
}

// A pixel format chosen ("Default" leaves the source's).
bool chosenFormat(const QString& format)
{
    return !format.isEmpty() && !sameText(format, QStringLiteral("Default"));
}

void checkX264Profile(const QString& encoder, const AdvancedObject& a, const QString& format)
{
    static const char* const names[] = {"Baseline", "Main", "High", "High10", "High422", "High444"};
    const qint64 profile = a.EncodeOption_264Profile;
    if (profile < 1 || profile > 6 || !chosenFormat(format))
        return;
    // The chroma and depth each profile codes.
    static const PixelShape most[] = {{420, 8}, {420, 8}, {420, 8}, {420, 10}, {422, 10}, {444, 10}};
    const PixelShape shape = shapeOf(format);
    if (shape.chroma > most[profile - 1].chroma || shape.depth > most[profile - 1].depth)
        refuse(encoder,
               QStringLiteral("the profile %1 with the pixel format %2").arg(QLatin1String(names[profile - 1]), format),
               "x264 Profile");
}

// The pixel format the source's video stream was probed with ("yuv420p" of
// "Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 160x120");
// empty when the probe names none.
QString sourcePixelFormat(const BatchItem& item)
{
    const qsizetype video = item.VideoStreams.indexOf(QLatin1String("Video: "));
    if (video < 0)
        return QString();
    int depth = 0;
    qsizetype field = -1;
    for (qsizetype i = video; i < item.VideoStreams.size() && field < 0; ++i) {
        const QChar c = item.VideoStreams.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            field = i + 1;
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            break;
    }
    if (field < 0)
        return QString();
    QString name;
    for (qsizetype i = field; i < item.VideoStreams.size(); ++i) {
        const QChar c = item.VideoStreams.at(i);
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            name += c;
        else if (!name.isEmpty() || c != QLatin1Char(' '))
            break;
    }
    return name;
}

// The picture the encoder is given: the size written, else the source's.
QSize outputSize(const BatchItem& item, const VideoObject& video)
{
    const PictureSize size = writtenPictureSize(video, item).value_or(sourcePictureSize(item));
    return {int(size.width), int(size.height)};
}

// The output's frame rate: the chosen one, else the source's; 0 unknown.
double outputRate(const BatchItem& item, const VideoObject& video)
{
    const double chosen = number(video.fps);
    return chosen > 0 ? chosen : std::max(0.0, number(item.VideoFPS));
}

// The HEVC levels of the level list (its rows 1 to 13) with the largest
// picture and the most luma samples a second each takes; x265 refuses a
// picture or rate beyond them. Level 8.5 (row 14) has no limits.
void checkX265Level(const QString& encoder, const BatchItem& item, const VideoObject& video, qint64 row)
{
    struct Level {
        const char* name;
        double pictureSamples;
        double samplesPerSecond;
    };
    static const Level levels[] = {
        {"1", 36864, 552960},
        {"2", 122880, 3686400},
        {"2.1", 245760, 7372800},
        {"3", 552960, 16588800},
        {"3.1", 983040, 33177600},
        {"4", 2228224, 66846720},
        {"4.1", 2228224, 133693440},
        {"5", 8912896, 267386880},
        {"5.1", 8912896, 534773760},
        {"5.2", 8912896, 1069547520},
        {"6", 35651584, 1069547520},
        {"6.1", 35651584, 2139095040},
        {"6.2", 35651584, 4278190080.0},
    };
    if (row < 1 || row > qint64(std::size(levels)))
        return;
    const QSize size = outputSize(item, video);
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const double samples = double(size.width()) * double(size.height());
    const double rate = outputRate(item, video);
    const auto fits = [&](const Level& level) {
        // Neither side longer than the square root of eight pictures.
        const double side = std::sqrt(level.pictureSamples * 8);
        return samples <= level.pictureSamples && size.width() <= side && size.height() <= side
            && samples * rate <= level.samplesPerSecond;
    };
    const Level& chosen = levels[row - 1];
    if (fits(chosen))
        return;
    QString reason = QStringLiteral("it takes up to %1 luma samples a picture and %2 a second")
                         .arg(qint64(chosen.pictureSamples))
                         .arg(qint64(chosen.samplesPerSecond));
    // Written as the first level the picture fits, else 8.5 (row 14),
    // which has no limits.
    qint64 fitting = qint64(std::size(levels)) + 1;
    for (size_t i = 0; i < std::size(levels); ++i)
        if (fits(levels[i])) {
            reason += QStringLiteral("; the picture needs level %1").arg(QLatin1String(levels[i].name));
            fitting = qint64(i) + 1;
            break;
        }
    const QString choice = QStringLiteral("level %1 for %2x%3 at %4 fps")
                               .arg(QLatin1String(chosen.name))
                               .arg(size.width())
                               .arg(size.height())
                               .arg(rate);
    problem(ChoiceField{ChoiceRecord::Advanced, "EncodeOption_265Level"},
            QStringLiteral("%1 does not take %2: %3").arg(encoder, choice, reason),
            QStringLiteral("The %1 encoder does not take %2 (x265 Level in the advanced settings): %3. Choose another "
                           "setting.")
                .arg(encoder, choice, reason),
            QVariant::fromValue(qint64(fitting)));
}

void checkX265(const QString& encoder, const BatchItem& item, const VideoObject& video, const AdvancedObject& a)
{
    if (a.EncodeOption_265MinCUSize == 1)
        refuse(encoder, QStringLiteral("a minimum CU size of 64"), "x265 Min CU size", "it takes 8, 16 or 32");
    if (a.EncodeOption_265RDO == 0)
        refuse(encoder, QStringLiteral("RDO level 0"), "x265 RDO", "it takes levels 1 to 6");
    checkX265Level(encoder, item, video, a.EncodeOption_265Level);

    // UHD Blu-ray and the Dolby Vision profiles code 10-bit 4:2:0 pictures
    // (Main10) only.
    const QString format = chosenFormat(video.PixelFormat) ? video.PixelFormat : sourcePixelFormat(item);
    const PixelShape shape = shapeOf(format);
    const bool main10 = !format.isEmpty() && shape.depth == 10 && shape.chroma == 420;
    if (a.EncodeOption_265UHDBD && !format.isEmpty() && !main10)
        refuse(encoder, QStringLiteral("UHD Blu-ray compatibility with the pixel format %1").arg(format), "x265 UHD-BD",
               "it takes 10-bit 4:2:0 pictures (YUV420p10le)");
    static const char* const dolbyNames[] = {"5.0", "8.1", "8.2"};
    const qint64 dolby = a.EncodeOption_265DolbyVisionProfile;
    if (dolby < 1 || dolby > 3)
        return;
    const QString profile = QStringLiteral("Dolby Vision profile %1").arg(QLatin1String(dolbyNames[dolby - 1]));
    // Rows 7 and 8 of the profile list are Main10 and Main10-Intra.
    const qint64 x265Profile = a.EncodeOption_265Profile;
    if (x265Profile >= 1 && x265Profile != 7 && x265Profile != 8)
        refuse(encoder, profile + QStringLiteral(" with another profile than Main10"), "x265 Dolby Vision profile",
               "its profiles 5.0, 8.1 and 8.2 code Main10");
    if (!format.isEmpty() && !main10)
        refuse(encoder, profile + QStringLiteral(" with the pixel format %1").arg(format), "x265 Dolby Vision profile",
               "its profiles 5.0, 8.1 and 8.2 code 10-bit 4:2:0 pictures (YUV420p10le)");
    if (dolby == 2 && !a.EncodeOption_265MasterDisplay)
        refuse(encoder, profile + QStringLiteral(" without mastering display data"),
               "x265 Dolby Vision profile and Mastering Display", "profile 8.1 carries the mastering display");
    // The profiles need a rate buffer (VBV): a bitrate writes one, constant
    // quality only with a typed maximum rate and buffer size.
    const bool quality = video.CRF != -1 || video.QVideo != -1;
    if (quality && !(number(video.Maxrate) > 0 && number(video.bufsize) > 0))
        refuse(encoder, profile + QStringLiteral(" with constant quality and no rate buffer"),
               "x265 Dolby Vision profile", "it needs a bitrate, or a maximum rate and buffer size");
}

void checkMpegVideo(const QString& encoder, const AdvancedObject& a)
{
    if (isOneOf(encoder, {"mpeg1video", "mpeg2video"})) {
        if (a.EncodeOption_4Vector)
            refuse(encoder, QStringLiteral("four motion vectors per macroblock"), "4MV", "MPEG-4 has them");
        if (a.EncodeOption_PelMotion)
            refuse(encoder, QStringLiteral("quarter-pixel motion"), "Quarter pel", "MPEG-4 has it");
    }
    if (a.EncodeOption_RateCBP && a.EncodeOption_Trellis != 1 && a.EncodeOption_Trellis != 2)
        refuse(encoder, QStringLiteral("rate-distortion CBP without trellis quantisation"), "RD-cbp and Trellis");
    if (a.EncodeOption_RateQP && a.EncodeOption_MBD != 2)
        refuse(encoder, QStringLiteral("rate-distortion QP without the rate-distortion macroblock decision"),
               "RD-qp and Macroblock decision");
    if (a.EncodeOption_ClosedGOP && a.EncodeOption_SCThreshold >= 0)
        refuse(encoder, QStringLiteral("a closed GOP with scene-change detection"),
               "Closed GOP and Scene change threshold");
}

// DNxHD codes a few bitrates per picture size, scan and depth (ffmpeg
// 5.1's table, in Mbit/s); any other rate it refuses.
void checkDnxhdBitrate(const BatchItem& item, const VideoObject& video, const AdvancedObject& a)
{
    struct Cell {
        int width;
        int height;
        bool interlaced;
        bool tenBits;
        std::initializer_list<int> rates;
    };
    static const Cell cells[] = {
        {1920, 1080, false, false, {36, 45, 75, 90, 115, 120, 145, 175, 185, 220, 240, 290, 365, 440}},
        {1920, 1080, true, false, {120, 145, 185, 220}},
        {1440, 1080, false, false, {63, 84, 100, 110}},
        {1440, 1080, true, false, {80, 90, 100, 110, 120, 145}},
        {1280, 720, false, false, {60, 75, 90, 110, 120, 145, 180, 220}},
        {960, 720, false, false, {42, 60, 75, 115}},
        {1920, 1080, false, true, {175, 185, 365, 440}},
        {1920, 1080, true, true, {185, 220}},
        {1280, 720, false, true, {90, 180, 220}},
    };
    bool ok = false;
    const double kbits = video.bitrateManual.trimmed().toDouble(&ok);
    if (!ok || video.bitratePreset >= 1)
        return;
    const QSize size = outputSize(item, video);
    const int width = size.width();
    const int height = size.height();
    const bool tenBits = shapeOf(video.PixelFormat).depth > 8;
    for (const Cell& cell : cells) {
        if (cell.width != width || cell.height != height || cell.interlaced != a.EncodeOption_ILDCT
            || cell.tenBits != tenBits)
            continue;
        QStringList rates;
        int nearest = *cell.rates.begin();
        for (const int rate : cell.rates) {
            if (qint64(kbits) == qint64(rate) * 1000)
                return;
            rates << QString::number(rate * 1000);
            if (std::abs(rate * 1000 - kbits) < std::abs(nearest * 1000 - kbits))
                nearest = rate;
        }
        const QString size =
            QStringLiteral("%1x%2%3").arg(width).arg(height).arg(QLatin1String(cell.interlaced ? "i" : "p"));
        problem({ChoiceRecord::Video, "bitrateManual"},
                QStringLiteral("DNxHD codes %1 at %2 kbit/s").arg(size, rates.join(QStringLiteral(", "))),
                QStringLiteral("The dnxhd encoder does not take %1 kbit/s for %2 (Bitrate in "
                               "the video settings); it takes %3. Choose one of them.")
                    .arg(video.bitrateManual.trimmed(), size, rates.join(QStringLiteral(", "))),
                QString::number(nearest * 1000), QString::number(nearest * 1000));
        return;
    }
}

// The frame rate the video encoder is given, which its rate control plans
// the bitrate over: the row's own rate (held to the rates the encoder
// codes), else the source's, at its highest where the rate varies: a
// constant-rate output repeats frames to that rate, and an encoder that
// counts one frame a tick counts in its ticks where the frames keep their
// times. The probe's rate (the header's, 24 for a clip that starts at 24 fps
// and goes on at 30) is the row's, not the encoder's.
double encoderGivenFrameRate(const BatchItem& item, const VideoObject& video, const QString& encoder)
{
    const auto ratio = [](const QString& rate) {
        const double divisor = number(rate.section(QLatin1Char('/'), 1, 1));
        return number(rate.section(QLatin1Char('/'), 0, 0)) / (divisor > 0 ? divisor : 1.0);
    };
    const double chosen = number(video.fps);
    if (video.FPSMode == 0 && chosen > 0)
        return ratio(encoderFrameRate(encoder, QString::number(chosen, 'g', 10)));
    const double source = std::max({0.0, number(item.VideoFPS), item.sourceHighestFrameRate});
    return source > 0 ? ratio(encoderFrameRate(encoder, QString::number(source, 'g', 10))) : 0.0;
}

// Whether the record (with the item's target size) gives the line a
// bitrate of the user's: a typed one, a preset's, the source's or the
// target size's.
bool ownBitrate(const BatchItem& item, const VideoObject& video)
{
    return video.bitratePreset >= 1 || number(video.bitrateManual) > 0 || setsTargetSize(item);
}

// The row of the bitrate presets that passes over a quality value take, as
// the pass choice of the general settings sets it: "Medium Quality", the
// estimate from the output's size and rate.
constexpr qint64 kPassesEstimate = 4;

// The video bitrate in kbit/s the passes plan (at `preset` when the record
// gives none of its own); 0 when it is not known.
double passesBitrate(const BatchItem& item, const VideoObject& video, qint64 preset)
{
    if (setsTargetSize(item)) {
        qint64 audio = 0;
        if (!item.EncodeAudioStreamsObjects.empty())
            audio = qint64(std::trunc(number(item.AudioBitrate)));
        return double(CalculateTargetSizeBitrate(item, timeTextSeconds(item.PlayTime) / 60.0, audio));
    }
    if (preset >= 1) {
        const QString rate = sameText(video.fps, QStringLiteral("Original")) ? item.VideoFPS : video.fps;
        return number(
            presetBitrateText(preset, estimatedPictureText(video, item), rate, item, video.codec).value_or(QString()));
    }
    return number(video.bitrateManual);
}

// The field that gives the line its video bitrate: the target size, the
// Bitrate Preset or the typed bitrate.
ChoiceField bitrateField(const BatchItem& item, const VideoObject& video)
{
    if (setsTargetSize(item))
        return {ChoiceRecord::General, "EncodeOption_TargetFileSize"};
    return video.bitratePreset >= 1 ? ChoiceField{ChoiceRecord::Video, "bitratePreset"}
                                    : ChoiceField{ChoiceRecord::Video, "bitrateManual"};
}

// A RealMedia picture's share of the bitrate past the rate buffer of one
// packet (rate_bound.h), or a typed buffer past it, lets a picture larger
// than the few pixels that always fit past the packet: a typed bitrate is
// written as the most the packet holds at the rate, a typed buffer as the
// packet's; a preset's or a target size's bitrate refuses the start.
void checkRealMediaPackets(const BatchItem& item, const VideoObject& video, const QString& encoder)
{
    if (!sameText(item.EncodeContainer, QStringLiteral("RealMedia")))
        return;
    const std::optional<EncodedPicture> picture = encodedPicture(item);
    const QString packet = QStringLiteral("RealMedia carries a picture in a packet of at most 64 kB");
    // Past the largest picture RealVideo codes within the packet whatever
    // it shows, at any rate and quality.
    if (picture && picture->size.width * picture->size.height > double(kRealMediaLargestPicturePixels)) {
        const QString reason = QStringLiteral("%1: RealVideo codes a grainy %2 picture in more at its largest "
                                              "quantiser, and takes pictures of at most 1280x720 (921,600 pixels)")
                                   .arg(packet, picture->size.text());
        const QString from = picture->from == PictureSizeFrom::Filters ? QStringLiteral(" (the video filters)")
            : picture->from == PictureSizeFrom::Source                 ? QStringLiteral(" (the source's size)")
                                                                       : QStringLiteral(" (video settings)");
        problem({ChoiceRecord::Video, "resolution"}, reason,
                QStringLiteral("Video Size %1%2: %3. Choose a smaller size.").arg(picture->size.text(), from, reason));
        return;
    }
    if (videoCodesAtQuality(video, encoder) || !picture
        || picture->size.width * picture->size.height <= double(kRealMediaAnyPicturePixels))
        return;
    const double rate = encoderGivenFrameRate(item, video, encoder);
    const double kbps = passesBitrate(item, video, video.bitratePreset);
    if (rate > 0 && kbps / rate > kRealMediaBufferKbits) {
        const QString most = cmdtext::numText(std::floor(kRealMediaBufferKbits * rate));
        const QString reason = QStringLiteral("%1: at %2 pictures a second it takes at most %3 kb/s")
                                   .arg(packet, cmdtext::numText(std::round(rate * 1000) / 1000), most);
        const QString message =
            QStringLiteral("Bitrate %1 kb/s (video settings): %2. Choose a lower bitrate or a higher frame rate.")
                .arg(cmdtext::numText(std::round(kbps)), reason);
        const ChoiceField field = bitrateField(item, video);
        if (field.is(ChoiceRecord::Video, "bitrateManual"))
            problem(field, reason, message, QVariant(most), most);
        else
            problem(field, reason, message);
    }
    if (typedRateKbps(video.bufsize).value_or(0) > kRealMediaBufferKbits) {
        const QString most = cmdtext::numText(kRealMediaBufferKbits);
        const QString reason =
            QStringLiteral("%1: a rate buffer of more than %2 kbit lets a picture past it").arg(packet, most);
        problem({ChoiceRecord::Video, "bufsize"}, reason,
                QStringLiteral("Buffer Size \"%1\" (video settings): %2. Choose a smaller buffer or none.")
                    .arg(video.bufsize.trimmed(), reason),
                QVariant(most), most);
    }
}

// A constant bitrate that ffmpeg's MPEG family pads each picture up to,
// within the picture's packet (encoder_ranges.h).
void checkPaddedPictures(const BatchItem& item, const VideoObject& video, const QString& encoder)
{
    if (!video.CBRMode || !isOneOf(encoder, {"mpeg1video", "mpeg2video", "mpeg4"})
        || videoCodesAtQuality(video, encoder) || item.VideoStreams.trimmed().isEmpty())
        return;
    const std::optional<EncodedPicture> picture = encodedPicture(item);
    const double rate = encoderGivenFrameRate(item, video, encoder);
    if (!picture || !picture->size.whole() || !(rate > 0))
        return;
    const double kbps = passesBitrate(item, video, video.bitratePreset);
    const double most = std::floor(
        mostPaddedRateKbps(picture->size.width, picture->size.height, rate, writtenThreadCount(video.codec)));
    if (!(kbps > most))
        return;
    const QString reason =
        QStringLiteral("%1 pads each %2 picture up to a constant bitrate within its packet: at %3 pictures a second "
                       "to at most %4 kb/s")
            .arg(encoder, picture->size.text(), cmdtext::numText(std::round(rate * 1000) / 1000), groupedKbps(most));
    const QString message =
        QStringLiteral("Bitrate %1 kb/s (video settings): %2. Choose a lower bitrate, or no Force Constant Bitrate.")
            .arg(groupedKbps(std::round(kbps)), reason);
    problem(bitrateField(item, video), reason, message);
}

// A typed Maximum Rate beside the bitrate the line works out (a bitrate
// preset's or a target size's) where the encoder opens with no such limit:
// the typed bitrate's own check is the rate fields' (rate_choice_problems).
void checkWorkedOutRateLimit(const BatchItem& item, const VideoObject& video, const QString& encoder)
{
    const auto advanced = item.advanced();
    const bool target = setsTargetSize(item);
    if ((video.bitratePreset == 0 && !target) || video.CBRMode || videoCodesAtQuality(video, encoder)
        || item.VideoStreams.trimmed().isEmpty() || (advanced && advanced->EncodeOption_CreateDash))
        return;
    const std::optional<double> limit = typedRateKbps(video.Maxrate);
    if (!limit || !ffmpegTakesRate(*limit))
        return;
    // As the line writes it: at least 1 kbit/s, at most what the encoder
    // codes; a DVD's at most 7,500, and none of a quality row.
    const bool vob = item.EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive);
    if (vob && video.bitratePreset >= 2)
        return;
    double kbps = passesBitrate(item, video, video.bitratePreset);
    if (!(kbps > 0))
        return;
    kbps = std::clamp(kbps, 1.0, mostVideoEncoderRateKbps(encoder));
    if (vob)
        kbps = std::min(kbps, 7500.0);
    if (encoderTakesRateLimit(encoder, *limit, kbps))
        return;
    const QString reason = rateLimitRefusal(
        encoder, std::round(kbps), target ? QStringLiteral("the target size") : QStringLiteral("the Bitrate Preset"));
    problem({ChoiceRecord::Video, "Maxrate", 0}, reason,
            QStringLiteral("Maximum Rate \"%1\" (video settings): %2. Choose a higher rate, or Auto.")
                .arg(video.Maxrate.trimmed(), reason));
}

// The encoders whose later passes ffmpeg's own rate control plans: it needs
// the bits of every picture at the largest quantiser (31), and aborts below
// them ("bitrate too low", and ffmpeg 5.1 then ends on a heap fault). Beside
// the frame header, a picture takes there a share of a bit a pixel that
// depends on what it shows. Measured with ffmpeg 5.1 on test charts, moving
// pictures and fractals (noise takes more still): MJPEG codes every picture
// whole, about half a bit a pixel (and its tables and markers, about 4800
// bits); the MPEG encoders and their kin code the pictures between their key
// frames as changes, about a tenth of a bit.
struct PassBitrateFloor {
    double headerBits;
    double bitsPerPixel;
};

std::optional<PassBitrateFloor> passBitrateFloor(const QString& encoder)
{
    if (encoder == QLatin1String("mjpeg"))
        return PassBitrateFloor{4800, 0.6};
    if (isOneOf(encoder,
                {"mpeg1video", "mpeg2video", "mpeg4", "msmpeg4", "msmpeg4v2", "wmv1", "wmv2", "h263", "h263p", "flv",
                 "rv10", "rv20"}))
        return PassBitrateFloor{0, 0.15};
    return std::nullopt;
}

// Whether the encoder plans anything over two or three passes: the
// encoders that code every picture at a quality, profile or size of their
// own (AMV, HAP, ProRes, DNxHD, DV, ...) and the lossless ones keep no
// statistics (AMV keeps them, and its rate control then aborts below the
// rate it codes at), but for FFV1 and HuffYUV, which tune their coding to
// the first pass's.
bool plansOverPasses(const QString& encoder)
{
    if (isOneOf(encoder, {"ffv1", "huffyuv", "ffvhuff"}))
        return true;
    return videoEncoderTakesBitrate(encoder);
}

// Two and three passes: what the encoder plans over them, the bitrate they
// plan, and a quality value beside them.
void checkPasses(const BatchItem& item, const VideoObject& video, const QString& encoder, qint64 passes)
{
    if (passes < 1 || encoder.isEmpty())
        return;
    const QString name = encoderDisplayName(video.codec, encoder);
    if (!plansOverPasses(encoder)) {
        problem({ChoiceRecord::General, "EncodeOption_XPassEncoding"},
                QStringLiteral("%1 codes every picture at a quality of its own and plans nothing over two or three "
                               "passes; written in one pass")
                    .arg(name),
                QStringLiteral("The %1 encoder plans nothing over two or three passes (Passes in the general "
                               "settings). Choose one pass.")
                    .arg(encoder),
                qint64(0));
        return;
    }
    // A constant quality or a quantiser beside the passes is left out: the
    // passes plan a bitrate, which ffmpeg's encoders refuse beside a
    // quality (x264: "CRF/CQP is incompatible with 2pass"; its own rate
    // control aborts below the bits a quantiser takes). Without a bitrate
    // of the user's they take the estimate the pass choice sets.
    const bool quality = videoCodesAtQuality(video, encoder);
    const bool estimate = quality && !ownBitrate(item, video);
    const double kbits = passesBitrate(item, video, estimate ? kPassesEstimate : video.bitratePreset);
    if (const std::optional<PassBitrateFloor> floor = passBitrateFloor(encoder)) {
        const QSize size = outputSize(item, video);
        const double rate = encoderGivenFrameRate(item, video, encoder);
        if (size.width() > 0 && size.height() > 0 && rate > 0 && kbits > 0) {
            const double least =
                (floor->headerBits + floor->bitsPerPixel * size.width() * size.height()) * rate / 1000.0;
            if (kbits < least) {
                const QString leastText = QString::number(qint64(std::ceil(least)));
                const QString rateText = QString::number(rate, 'g', 6);
                problem({ChoiceRecord::General, "EncodeOption_XPassEncoding"},
                        QStringLiteral("two- and three-pass %1 needs at least %2 kbit/s at %3x%4 and %5 fps; written "
                                       "in one pass")
                            .arg(encoder, leastText)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(rateText),
                        QStringLiteral("The %1 encoder does not reach %2 kbit/s in two or three passes at %3x%4 and "
                                       "%5 fps (it needs at least %6 kbit/s; Passes in the general settings). Choose "
                                       "one pass or a higher bitrate.")
                            .arg(encoder, QString::number(kbits, 'g', 10))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(rateText, leastText),
                        qint64(0));
                return;
            }
        }
    }
    if (!quality)
        return;
    if (video.CRF >= 0 && videoCodecTakesQuality(video.codec))
        problem({ChoiceRecord::Video, "CRF"},
                QStringLiteral("two and three passes plan a bitrate: the constant rate factor %1 is left out")
                    .arg(video.CRF),
                QStringLiteral("Two and three passes plan a bitrate, not the constant rate factor %1 (video "
                               "settings). Choose one pass or disable the constant rate factor.")
                    .arg(video.CRF),
                qint64(-1), QStringLiteral("Disabled"));
    if (video.QVideo >= 0)
        problem({ChoiceRecord::Video, "QVideo"},
                QStringLiteral("two and three passes plan a bitrate: the quantiser %1 is left out").arg(video.QVideo),
                QStringLiteral("Two and three passes plan a bitrate, not the quantiser %1 (video settings). Choose "
                               "one pass or disable the quantiser.")
                    .arg(video.QVideo),
                qint64(-1), QStringLiteral("Disabled"));
    if (estimate)
        problem({ChoiceRecord::Video, "bitratePreset"},
                QStringLiteral("two and three passes plan a bitrate: written at the medium estimate, %1 kbit/s")
                    .arg(QString::number(kbits, 'g', 10)),
                QStringLiteral("Two and three passes need a video bitrate (video settings). Choose a bitrate."),
                kPassesEstimate, QStringLiteral("Medium Quality"));
}

// A disc target of one standard writes its own size, but a size the line
// gives overrides it: a size of the other standard (PAL's 720x576 beside
// "NTSC-DVD", as a rate picked after the size leaves it) is written as the
// standard's own.
void checkTargetSize(const BatchItem& item, const VideoObject& video)
{
    const auto general = item.general();
    if (!general || !targetPictureSize(general->EncodeOption_TargetType))
        return;
    const QString& target = general->EncodeOption_TargetType;
    const std::optional<PictureSize> size = writtenPictureSize(video, item);
    const QString row = size ? standardSizeRow(*size, isNtscTarget(target)) : QString();
    if (row.isEmpty())
        return;
    const QString reason =
        QStringLiteral("%1 is a size of the other standard than the %2 target's").arg(size->text(), target.toUpper());
    problem({ChoiceRecord::Video, "resolution"}, reason,
            QStringLiteral("Video Size %1 (video settings): %2. Choose the standard's size.").arg(size->text(), reason),
            row, row);
}

void collectVideoChoices(const BatchItem& item)
{
    const auto video = item.video();
    const auto advanced = item.advanced();
    if (!video || !advanced || isPassThru(video->codec))
        return;
    checkTargetSize(item, *video);
    const AdvancedObject& a = *advanced;
    const QString encoder = videoEncoderName(*video, a);
    if (isOneOf(encoder, {"libx264", "libx264rgb"}))
        checkX264(encoder, a);
    if (encoder == QLatin1String("libx264"))
        checkX264Profile(encoder, a, video->PixelFormat);
    // libx264rgb codes its RGB pictures in High 4:4:4 Predictive, and the
    // line names no profile for it (ffmpeg refuses the others).
    static const char* const x264Profiles[] = {"Baseline", "Main", "High", "High10", "High422"};
    if (encoder == QLatin1String("libx264rgb") && a.EncodeOption_264Profile >= 1 && a.EncodeOption_264Profile <= 5) {
        const QString name = QLatin1String(x264Profiles[a.EncodeOption_264Profile - 1]);
        problem({ChoiceRecord::Advanced, "EncodeOption_264Profile"},
                QStringLiteral("libx264rgb does not take the profile %1: it codes RGB pictures in High 4:4:4 "
                               "Predictive only")
                    .arg(name),
                QStringLiteral("The libx264rgb encoder does not take the profile %1 (x264 Profile in the advanced "
                               "settings): it codes RGB pictures in High 4:4:4 Predictive only. Choose High444.")
                    .arg(name),
                qint64(6));
    }
    // ProRes 4444 codes 4:4:4 pictures: on 4:2:2 pixels ffmpeg flags the
    // file 4444 and keeps 4:2:2 chroma.
    if (sameText(video->codec, QStringLiteral("Prores")) && a.EncodeOption_ProresProfile == 5
        && chosenFormat(video->PixelFormat) && shapeOf(video->PixelFormat).chroma != 444)
        refuse(encoder, QStringLiteral("the 4444 profile with the pixel format %1").arg(video->PixelFormat),
               "ProRes Profile", "it takes a 4:4:4 format");
    // The alpha mark of VP8 and VP9 describes an alpha plane the pixels
    // must carry.
    if (isOneOf(encoder, {"libvpx", "libvpx-vp9"}) && a.EncodeOption_VP8AlphaMode
        && !video->PixelFormat.startsWith(QLatin1String("yuva"), Qt::CaseInsensitive))
        refuse(encoder, QStringLiteral("the alpha mode without a pixel format with alpha (YUVA420p)"), "Alpha mode");
    if (encoder == QLatin1String("libx265"))
        checkX265(encoder, item, *video, a);
    if (rangesOfEncoder(encoder).quantiser.high == 31 && encoder != QLatin1String("libxvid"))
        checkMpegVideo(encoder, a);
    // The MPEG encoders code a few intra DC precisions: another is written
    // as the nearest they take.
    const qint64 dc = a.EncodeOption_IntraDCprecision;
    if (const qint64 written = writtenIntraDcPrecision(encoder, dc); dc >= 1 && written != dc)
        problem(
            {ChoiceRecord::Advanced, "EncodeOption_IntraDCprecision"},
            QStringLiteral("%1 does not take an intra DC precision of %2: it codes %3 bits")
                .arg(encoder)
                .arg(dc)
                .arg(rangesOfEncoder(encoder).intraDcBits.high == 11 ? QStringLiteral("8 to 11") : QStringLiteral("8")),
            QStringLiteral("The %1 encoder does not take an intra DC precision of %2 (Intra DC precision in the "
                           "advanced settings). Choose another precision.")
                .arg(encoder)
                .arg(dc),
            qint64(written));
    if (sameText(video->codec, QStringLiteral("DNxHD")))
        checkDnxhdBitrate(item, *video, a);
    // VP9's profiles each code one kind of picture: 0 8-bit 4:2:0, 1 8-bit
    // 4:2:2, 4:4:0 or 4:4:4, 2 deeper 4:2:0, 3 deeper 4:2:2 to 4:4:4.
    if (encoder == QLatin1String("libvpx-vp9") && a.EncodeOption_VP8Profile >= 1 && a.EncodeOption_VP8Profile <= 3
        && chosenFormat(video->PixelFormat)) {
        const QString f = video->PixelFormat.toLower();
        const bool deep = shapeOf(f).depth > 8;
        const bool subsampled = f.startsWith(QLatin1String("yuv420")) || f.startsWith(QLatin1String("yuva420"));
        const qint64 profile = a.EncodeOption_VP8Profile;
        const bool fits = profile == 1 ? !deep && !subsampled : profile == 2 ? deep && subsampled : deep && !subsampled;
        if (!fits)
            refuse(encoder,
                   QStringLiteral("the profile %1 with the pixel format %2").arg(profile).arg(video->PixelFormat),
                   "VP8/VP9 Profile");
    }
    // DNxHR's profiles take one format each: LB, SQ and HQ 8-bit 4:2:2, HQX
    // 10-bit 4:2:2, 444 10-bit 4:4:4.
    bool profileFormat = false; // the format is mended for the DNxHR profile
    if (sameText(video->codec, QStringLiteral("DNxHR")) && chosenFormat(video->PixelFormat)
        && a.EncodeOption_DNXHRProfile >= 0 && a.EncodeOption_DNXHRProfile <= 4) {
        static const char* const names[] = {"LB", "SQ", "HQ", "HQX", "444"};
        static const QStringList takes[] = {
            {"yuv422p"}, {"yuv422p"}, {"yuv422p"}, {"yuv422p10le"}, {"yuv444p10le", "gbrp10le"}};
        const qint64 profile = a.EncodeOption_DNXHRProfile;
        profileFormat = !takes[profile].contains(video->PixelFormat.toLower());
        if (profileFormat)
            refuse(encoder,
                   QStringLiteral("the DNxHR %1 profile with the pixel format %2")
                       .arg(QLatin1String(names[profile]), video->PixelFormat),
                   "DNxHR Profile",
                   qPrintable(QStringLiteral("it takes ") + takes[profile].join(QStringLiteral(", "))));
    }
    // A pixel format the encoder does not take ffmpeg replaces without a
    // word by one it does: the builder writes the nearest it takes (for
    // DNxHR, the one of its profile, as mended above).
    if (chosenFormat(video->PixelFormat) && !a.EncodeOption_GIFAlpha && !profileFormat) {
        const QStringList formats = encoderPixelFormatsOfThisFFmpeg(encoder);
        if (!formats.isEmpty() && !formats.contains(video->PixelFormat.toLower())) {
            const QString nearest = nearestPixelFormat(video->PixelFormat, formats);
            problem({ChoiceRecord::Video, "PixelFormat"},
                    QStringLiteral("%1 does not take %2")
                        .arg(encoderDisplayName(video->codec, encoder), video->PixelFormat),
                    QStringLiteral("The %1 encoder does not take the pixel format %2 (Pixel format in the video "
                                   "settings); it takes %3. Choose one of them.")
                        .arg(encoder, video->PixelFormat, formats.join(QStringLiteral(", "))),
                    nearest, nearest);
        }
    }
    const auto general = item.general();
    const qint64 passes = general ? general->EncodeOption_XPassEncoding : 0;
    // DASH writes its own lines, in one pass.
    if (!a.EncodeOption_CreateDash)
        checkPasses(item, *video, encoder, passes);
    checkRealMediaPackets(item, *video, encoder);
    checkWorkedOutRateLimit(item, *video, encoder);
    checkPaddedPictures(item, *video, encoder);
    // Theora has two passes.
    if (encoder == QLatin1String("libtheora") && passes == 2)
        problem({ChoiceRecord::General, "EncodeOption_XPassEncoding"},
                QStringLiteral("libtheora takes one or two passes, not three"),
                QStringLiteral("The libtheora encoder takes one or two passes, not three (Passes "
                               "in the general settings). Choose another pass setting."),
                qint64(1));
    // FFV1 keeps the statistics of its passes in the range coder's states,
    // which its Golomb-Rice coding has not and its version 1 does not store.
    if (encoder == QLatin1String("ffv1") && passes >= 1) {
        if (a.EncodeOption_FFVCoder == 0)
            problem({ChoiceRecord::Advanced, "EncodeOption_FFVCoder"},
                    QStringLiteral("two- and three-pass ffv1 codes with the range coder"),
                    QStringLiteral("The ffv1 encoder codes two or three passes only with the range coder (FFV Coder "
                                   "in the advanced settings, Passes in the general settings). Choose \"Range "
                                   "Coder\" or one pass."),
                    qint64(1), QStringLiteral("Range Coder"));
        if (a.EncodeOption_FFVVersion == 0)
            problem({ChoiceRecord::Advanced, "EncodeOption_FFVVersion"},
                    QStringLiteral("two- and three-pass ffv1 is written as version 3"),
                    QStringLiteral("The ffv1 encoder writes two or three passes only as version 3 (FFV Version in "
                                   "the advanced settings, Passes in the general settings). Choose \"Version 3\" "
                                   "or one pass."),
                    qint64(1), QStringLiteral("Version 3"));
    }
    // VP9 marks a picture coded as RGB only in its 4:4:4 profiles of GBR
    // pixels; on YUV pixels the mark makes a file no decoder reads.
    if (encoder == QLatin1String("libvpx-vp9") && a.EncodeOption_ColorSpace == 1
        && !video->PixelFormat.startsWith(QLatin1String("gbr"), Qt::CaseInsensitive))
        refuse(encoder, QStringLiteral("the RGB matrix on YUV pixels"), "Colour space");
    // The RGB (identity) matrix needs 4:4:4 pictures, which SVT-AV1 does not
    // code.
    if (encoder == QLatin1String("libsvtav1") && a.EncodeOption_ColorSpace == 1)
        refuse(encoder, QStringLiteral("the RGB matrix"), "Colour space",
               "the identity matrix needs 4:4:4 pictures and it codes 4:2:0 only");
    // Skipping every frame leaves the decoder nothing to give the encoder.
    if (a.EncodeOption_DecodeFrameFilter == 5)
        problem({ChoiceRecord::Advanced, "EncodeOption_DecodeFrameFilter"},
                QStringLiteral("Skip Frame \"All\" skips every frame of the source: nothing is left to encode"),
                QStringLiteral("Skip Frame \"All\" (Decoding in the advanced settings) skips every frame of the "
                               "source: nothing is left to encode. Choose another row."));
}

} // namespace

std::vector<ChoiceProblem> encoderChoiceProblems(const BatchItem& item)
{
    std::vector<ChoiceProblem> problems;
    const auto previous = std::exchange(collected, &problems);
    const auto previousItem = std::exchange(checkedItem, &item);
    collectVideoChoices(item);
    collectAudioChoiceProblems(item, problems);
    collectRateChoiceProblems(item, problems);
    collectStreamChoiceProblems(item, problems);
    collectSubtitleChoiceProblems(item, problems);
    collected = previous;
    checkedItem = previousItem;
    return problems;
}

void checkEncoderChoices(const BatchItem& item)
{
    for (const ChoiceProblem& p : encoderChoiceProblems(item))
        if (!p.mend)
            throw CommandLineBuildError(p.message);
}

} // namespace kestrova
