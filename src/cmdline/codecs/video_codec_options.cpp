#include "cmdline/codecs/video_codec_options.h"

#include "batch/picture_turn.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/option_forms.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/stream_options.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filters.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/bitrate_estimate.h"
#include "rules/picture_size.h"
#include "rules/rate_bound.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrova {

using namespace cmdtext;

namespace {

bool isOneOf(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (sameText(text, QLatin1String(name)))
            return true;
    return false;
}

bool isAuto(const QString& text)
{
    return text.isEmpty() || sameText(text, QStringLiteral("auto"));
}

// Of that family, the encoders that pad a picture smaller than the least
// rate with stuffing: MPEG-1, MPEG-2 and MPEG-4. The others pad none, and
// stop where the least rate asks more of a picture than their packet holds
// ("stuffing too large": 2048 kbit/s at 10 pictures a second on 176x144).
bool padsToTheLeastRate(const QString& encoder)
{
    return !holdsAPictureInItsBuffer(encoder) || isOneOf(encoder, {"mpeg1video", "mpeg2video", "mpeg4"});
}

// The highest rate GIF times, in pictures a second: a delay of two
// hundredths of a second.
constexpr double kHighestGifRate = 50;

// The row's note of a GIF's rate written as the highest it times.
QString gifRateNote(double rate)
{
    return QStringLiteral("Frame rate %1 fps: GIF times pictures in hundredths of a second, and players take a delay "
                          "under two as ten; written at 50 fps")
        .arg(numText(std::round(rate * 1000) / 1000));
}

QString fpsTextForEstimate(const VideoObject& video, const BatchItem& item)
{
    return sameText(video.fps, QStringLiteral("Original")) ? item.VideoFPS : video.fps;
}

// A number the user or a preset typed, as kbit/s number text; empty when it
// is no number.
QString kbitText(const QString& text)
{
    const QString token = rateToken(text, QString());
    return token.isEmpty() ? QString() : numText(number(text));
}

bool isRatio(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d+(\\.\\d+)?:\\d+(\\.\\d+)?$"));
    return form.match(text).hasMatch();
}

// The ratio of a size as "W:H" when both sides are positive.
QString sizeRatio(double width, double height)
{
    if (!(width > 0) || !(height > 0))
        return QString();
    return numText(width) + QLatin1Char(':') + numText(height);
}

// The source's sample aspect ratio is known and not square.
bool anamorphicSource(const BatchItem& item)
{
    static const QRegularExpression sar(QStringLiteral("SAR\\s+(\\d+):(\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = sar.match(outputPictureSarDar(item));
    if (!match.hasMatch())
        return false;
    const qint64 num = match.captured(1).toLongLong();
    const qint64 den = match.captured(2).toLongLong();
    return num > 0 && den > 0 && num != den;
}

// A display aspect ratio written as "16:9", "720:576" or "1.85" as a
// number; 0 for any other text.
double ratioValue(const QString& ratio)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)(?::(\\d+(?:\\.\\d+)?))?\\s*$"));
    const auto match = form.match(ratio);
    if (!match.hasMatch())
        return 0;
    const double first = match.captured(1).toDouble();
    if (match.captured(2).isEmpty())
        return first;
    const double second = match.captured(2).toDouble();
    return second > 0 ? first / second : 0;
}

// The shape the source's pictures are shown in, as the output gets them
// (turned by the source's rotation): the display aspect the probe gives,
// else the ratio of its sides; 0 when neither is known.
double sourceDisplayAspect(const BatchItem& item)
{
    const double dar = ratioValue(GetDARFromStreamInfo(outputPictureSarDar(item)));
    if (dar > 0)
        return dar;
    const PictureSize source = sourcePictureSize(item);
    return source.whole() ? source.width / source.height : 0;
}

// DV holds a 4:3 or a 16:9 picture in one frame size. A wide source (nearer
// 16:9 than 4:3) is written as 16:9 DV, whatever 4:3 a preset holds; a
// source of neither shape (a film's 2.39:1, a phone's portrait) is fitted
// into the frame and padded. A 16:9 the user chose stays, as does a ratio
// that DV does not hold.
struct DvFrame {
    const char* ratioText;
    double ratio;
    bool padded;
};

std::optional<DvFrame> dvFrame(const VideoObject& first, const BatchItem& item)
{
    if (!sameText(first.codec, QStringLiteral("DVVideo")))
        return std::nullopt;
    const qint64 choice = first.aspectratio;
    if (choice != 0 && choice != 1 && choice != 10 && choice != 11)
        return std::nullopt;
    const double source = sourceDisplayAspect(item);
    if (!(source > 0))
        return std::nullopt;
    constexpr double wide = 16.0 / 9.0;
    constexpr double narrow = 4.0 / 3.0;
    const bool wideFrame = choice == 10 || source >= std::sqrt(wide * narrow);
    const double ratio = wideFrame ? wide : narrow;
    return DvFrame{wideFrame ? "16:9" : "4:3", ratio, std::fabs(source / ratio - 1) > 0.02};
}

class VideoPass {
public:
    VideoPass(CommandLineBuild& build, const VideoObject& video, const VideoObject& first, QString& piece)
        : m_build(build), m_item(build.item), m_video(video), m_first(first), m_piece(piece)
    {}

    void run()
    {
        QString encoder = m_video.codec;
        if (isPassThru(encoder)) {
            encoder = QStringLiteral("copy");
            m_build.VideoPassthru = true;
        }
        m_item.StatusVideoText = encoder;
        const bool copy = encoder == QLatin1String("copy");

        // The target goes ahead of the audio and video options of the line,
        // so that the codecs and values chosen override what the target
        // would choose (after the audio options it would replace them).
        const QString target = requireObject(m_item.general(), "no general record").EncodeOption_TargetType;
        m_build.TargetPiece.clear();
        if (target.contains(QLatin1Char('-'))) {
            m_build.TargetPiece = QLatin1String(" -target ")
                + argText(optionform::checked(target.toLower(), optionform::Form::Target, "-target", "Target Type"));
            noteTargetOverScale(target);
        }

        bool mapped = true;
        if (!copy)
            encoder = encoderName(encoder, &mapped);
        m_piece += QLatin1String(" -c:v ") + (mapped ? encoder.toLower() : argText(encoder.toLower()));
        // The encoder's name, without the options some names come with.
        m_build.VideoEncoder = encoder.toLower().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);

        if (!copy) {
            m_build.VideoQualityMode = false;
            rateControl();
            frameRate();
            bufferOfOnePicture();
            bitrateWithinPacketBuffer();
            outputSize();
        }
        aspect();
        finalOptions(copy);
    }

private:
    const AdvancedObject& advanced() const { return requireObject(m_item.advanced(), "no advanced record"); }

    QString encoderName(const QString& codec, bool* mapped)
    {
        *mapped = true;
        if (sameText(codec, QStringLiteral("XVID")))
            return ffmpegCapabilities().FFmpegHasLibxvid ? QStringLiteral("libxvid") : QStringLiteral("mpeg4");
        if (sameText(codec, QStringLiteral("DX50")))
            return QStringLiteral("mpeg4");
        if (sameText(codec, QStringLiteral("H264"))) {
            const AdvancedObject& a = advanced();
            QString name = QStringLiteral("libx264");
            if (a.EncodeOption_HWEncodingNVEnc)
                name = QStringLiteral("h264_nvenc -b_ref_mode 0");
            if (a.EncodeOption_HWEncodingQuickIntel)
                name = QStringLiteral("h264_qsv");
            if (a.EncodeOption_HWEncodingAMF)
                name = QStringLiteral("h264_amf");
            return name;
        }
        if (sameText(codec, QStringLiteral("H264RGB")))
            return QStringLiteral("libx264rgb");
        if (sameText(codec, QStringLiteral("H265"))) {
            const AdvancedObject& a = advanced();
            QString name = QStringLiteral("libx265");
            if (a.EncodeOption_HWEncodingNVEnc)
                name = QStringLiteral("hevc_nvenc -b_ref_mode 0");
            if (a.EncodeOption_HWEncodingAMF)
                name = QStringLiteral("hevc_amf");
            if (a.EncodeOption_HWEncodingQuickIntel)
                name = QStringLiteral("hevc_qsv -load_plugin hevc_hw");
            return name;
        }
        if (sameText(codec, QStringLiteral("MPEG2VIDEO")))
            return advanced().EncodeOption_HWEncodingQuickIntel ? QStringLiteral("mpeg2_qsv")
                                                                : QStringLiteral("mpeg2video");
        static const std::pair<const char*, const char*> plain[] = {
            {"THEORA", "libtheora"}, {"JPEG2000", "jpeg2000"},    {"QUICKTIME RLE", "qtrle"},
            {"VP8", "libvpx"},       {"WEBP", "libwebp"},         {"AVS", "libxavs"},
            {"Sorenson", "flv"},     {"Screen Video", "flashsv"}, {"Screen Video 2", "flashsv2"},
            {"HAP", "hap"},          {"DNxHR", "dnxhd"},          {"CINEFORM HD", "cfhd"},
            {"JPEG-LS", "jpegls"},
        };
        for (const auto& [name, encoder] : plain)
            if (sameText(codec, QLatin1String(name)))
                return QLatin1String(encoder);
        if (sameText(codec, QStringLiteral("VP9")))
            return advanced().EncodeOption_HWEncodingQuickIntel ? QStringLiteral("vp9_qsv")
                                                                : QStringLiteral("libvpx-vp9");
        if (sameText(codec, QStringLiteral("AMV"))) {
            m_piece += QLatin1String(" -strict -1");
            return codec;
        }
        if (sameText(codec, QStringLiteral("AVUI"))) {
            m_piece += QLatin1String(" -strict -2");
            return codec;
        }
        if (sameText(codec, QStringLiteral("Prores"))) {
            switch (advanced().EncodeOption_ProresEncoder) {
            case 0:
                return QStringLiteral("prores");
            case 1:
                return QStringLiteral("prores_ks");
            case 2:
                return QStringLiteral("prores_aw");
            default:
                return codec;
            }
        }
        if (sameText(codec, QStringLiteral("AV1"))) {
            const AdvancedObject& a = advanced();
            QString name = codec;
            if (a.EncodeOption_AV1Encoder == 0)
                name = QStringLiteral("libaom-av1 -strict -2 -b:v 0");
            else if (a.EncodeOption_AV1Encoder == 1)
                name = QStringLiteral("libsvtav1");
            if (a.EncodeOption_HWEncodingQuickIntel)
                name = QStringLiteral("av1_qsv");
            if (a.EncodeOption_HWEncodingNVEnc)
                name = QStringLiteral("av1_nvenc");
            if (a.EncodeOption_HWEncodingAMF)
                name = QStringLiteral("av1_amf");
            return name;
        }
        // A name outside the table is written as one token.
        *mapped = isNameToken(codec);
        return codec;
    }

    // A disc target writes pictures of its own size (or of the size the
    // line gives), whatever a Scale filter made of them: the row says so.
    void noteTargetOverScale(const QString& target)
    {
        const std::optional<PictureSize> own = targetPictureSize(target);
        if (!own || isPassThru(m_video.codec))
            return;
        const PictureSize written = writtenPictureSize(m_video, m_item).value_or(*own);
        for (const auto& filter : m_item.EncodeFilterObjects) {
            if (!filter || !sameText(filter->filterType, QStringLiteral("Scale")))
                continue;
            const QString scaled = filter->ScaleWidth > 0 && filter->ScaleHeight > 0
                ? QLatin1Char(' ') + intText(filter->ScaleWidth) + QLatin1Char('x') + intText(filter->ScaleHeight)
                : QString();
            m_build.WrittenOtherwiseNotes << QStringLiteral("Scale%1: the %2 target writes %3 pictures")
                                                 .arg(scaled, target.toUpper(), written.text());
            return;
        }
    }

    // The estimate for a picture of a few pixels comes to less than a
    // kbit/s, which x264 reads as no bitrate at all ("bitrate not
    // specified") and libvpx codes into a Matroska file that reads back
    // damaged: the line writes one.
    static QString atLeastOneKbit(const QString& bitrate)
    {
        const double asked = number(bitrate);
        return asked > 0 && asked < 1 ? QStringLiteral("1") : bitrate;
    }

    void rateControl()
    {
        if (videoCodesAtQuality(m_video, videoEncoderName(m_video, advanced())))
            m_build.VideoQualityMode = true;
        if (advanced().EncodeOption_CreateDash)
            return;
        if (m_build.VideoQualityMode)
            qualityBranch(videoCodecTakesQuality(m_video.codec));
        else
            bitrateBranch();
    }

    void bitrateBranch()
    {
        QString bitrate = kbitText(m_video.bitrateManual);
        if (m_video.bitratePreset >= 2) {
            bitrate = numText(EstimateVideoBitrate(estimatedPictureText(m_video, m_item),
                                                   fpsTextForEstimate(m_video, m_item), m_video.bitratePreset, m_item));
        }
        if (m_video.bitratePreset == 1) {
            const double source = number(m_item.VideoBitrate);
            bitrate = source > 0 ? numText(source) : numText(number(m_item.TotalBitRate) - number(m_item.AudioBitrate));
        }
        bitrate = atLeastOneKbit(bitrate);
        // The bitrate the line works out, as asked (the typed one is held
        // to the bound before Start).
        double asked = m_video.bitratePreset >= 1 ? number(bitrate) : 0;
        QString from = QStringLiteral("Bitrate Preset");
        const GeneralObject& general = requireObject(m_item.general(), "no general record");
        if (!general.EncodeOption_TargetFileSize.isEmpty()) {
            qint64 audio = 0;
            if (!m_item.EncodeAudioStreamsObjects.empty())
                audio = qint64(std::trunc(number(m_item.AudioBitrate)));
            const double minutes = timeTextSeconds(m_item.PlayTime) / 60.0;
            bitrate = intText(CalculateTargetSizeBitrate(m_item, minutes, audio));
            asked = targetSizeKbps(m_item, minutes, audio);
            from = QStringLiteral("Target size %1 MB").arg(general.EncodeOption_TargetFileSize.trimmed());
        }
        // A rate worked out past what the encoder codes is written as its
        // most, which the row tells.
        const QString encoder = videoEncoderName(m_video, advanced());
        const double most = mostVideoEncoderRateKbps(encoder);
        const bool pastBound = asked > most;
        if (pastBound)
            bitrate = intText(qint64(most));

        const bool vob = contains(m_item.EncodeContainer, QStringLiteral("VOB"));
        const bool proresOrDv =
            contains(m_first.codec, QStringLiteral("PRORES")) || contains(m_first.codec, QStringLiteral("DVVIDEO"));
        // A later pass reads the rate the first one planned for: without a
        // bitrate the encoder falls back to its own constant quality, which
        // two or three passes refuse after the first has run.
        const bool ownRates = proresOrDv || contains(m_first.codec, QStringLiteral("DNxHD"))
            || contains(m_first.codec, QStringLiteral("DNxHR"));
        if (general.EncodeOption_XPassEncoding >= 1 && !ownRates && !(number(bitrate) > 0))
            throw CommandLineBuildError(
                QStringLiteral("%1-pass encoding needs a video bitrate: choose a \"Bitrate Preset\" or type a "
                               "\"Bitrate\" in the video settings, or a target file size.")
                    .arg(general.EncodeOption_XPassEncoding + 1));
        if (vob) {
            if (m_video.bitratePreset < 2) {
                if (number(bitrate) > 7500)
                    bitrate = QStringLiteral("7500");
                if (!bitrate.isEmpty())
                    m_piece += QLatin1String(" -b:v ") + bitrate + QLatin1Char('k');
            }
        } else if (!proresOrDv && !bitrate.isEmpty()) {
            m_piece += QLatin1String(" -b:v ") + bitrate + QLatin1Char('k');
            if (pastBound)
                m_build.WrittenOtherwiseNotes << QStringLiteral("%1: it asks %2 kb/s, written as %3, the most %4")
                                                     .arg(from, groupedKbps(asked), groupedKbps(most),
                                                          most < kMostRateKbps ? encoder + QStringLiteral(" codes")
                                                                               : QStringLiteral("ffmpeg takes"));
        }
        m_item.StatusVideoText += QLatin1String("  ") + bitrate + QLatin1String("kb/s");

        const bool rateLimits = !contains(m_first.codec, QStringLiteral("DNxHD"))
            && !contains(m_first.codec, QStringLiteral("DNxHR")) && !contains(m_first.codec, QStringLiteral("DVVIDEO"))
            && !contains(m_first.codec, QStringLiteral("PRORES"));
        if (!rateLimits)
            return;
        const double b = number(bitrate);
        if (m_video.CBRMode) {
            if (bitrate.isEmpty())
                return;
            if (encoder == QLatin1String("libsvtav1")) {
                // SVT-AV1 keeps a constant rate in its own rate control, which
                // its low-delay structure alone has; a maximum rate equal to
                // the bitrate it refuses.
                m_piece += QLatin1String(" -bufsize ") + numText(b * 0.25) + QLatin1Char('k');
                m_piece += QLatin1String(" -svtav1-params rc=2:pred-struct=1");
                return;
            }
            if (padsToTheLeastRate(encoder))
                m_piece += QLatin1String(" -minrate ") + bitrate + QLatin1Char('k');
            else
                m_build.WrittenOtherwiseNotes
                    << QStringLiteral("Force Constant Bitrate: %1 pads no picture up to the bitrate, so %2 kb/s is "
                                      "written as the most it codes")
                           .arg(encoder, bitrate);
            m_piece += QLatin1String(" -maxrate ") + bitrate + QLatin1Char('k');
            autoBuffer(b, 0.25);
            return;
        }
        limit(" -maxrate ", m_video.Maxrate, bitrate, b);
        limit(" -bufsize ", m_video.bufsize, bitrate, b);
    }

    // " -maxrate " or " -bufsize ": twice the bitrate when automatic, the
    // typed rate otherwise.
    void limit(const char* option, const QString& setting, const QString& bitrate, double b)
    {
        if (isAuto(setting)) {
            if (bitrate.isEmpty())
                return;
            if (QLatin1String(option) == QLatin1String(" -bufsize ")) {
                autoBuffer(b, 2);
                return;
            }
            // Within what the encoder takes. SVT-AV1 takes a limit only
            // above the bitrate: at its most bitrate it is given none.
            const QString encoder = videoEncoderName(m_video, advanced());
            const double most = mostVideoEncoderRateKbps(encoder);
            if (b < most || encoder != QLatin1String("libsvtav1"))
                m_piece += QLatin1String(option) + numText(std::min(b * 2, most)) + QLatin1Char('k');
            return;
        }
        const QString rate = rateToken(setting);
        if (!rate.isEmpty())
            m_piece += QLatin1String(option) + rate;
    }

    // The rate buffer the line chooses: `share` of the bitrate `b`; kept
    // where it is, so that the rate written after it may widen it.
    void autoBuffer(double b, double share)
    {
        m_piece += QLatin1String(" -bufsize ");
        m_autoBufferAt = m_piece.size();
        m_autoBufferBits = b;
        m_piece += numText(std::min(b * share, mostAutoBuffer())) + QLatin1Char('k');
    }

    // The largest rate buffer the line chooses: under RealMedia one that
    // keeps each picture within its packet (widened to one picture's share
    // below, where the picture is small enough to fit whatever its share).
    double mostAutoBuffer() const
    {
        return sameText(m_item.EncodeContainer, QStringLiteral("RealMedia")) ? kRealMediaBufferKbits : kMostRateKbps;
    }

    // At a slow rate (a picture every ten seconds, written or the source's,
    // which the encoder is opened at where the frames keep their times) one
    // picture's share of the bitrate passes the buffer chosen: an encoder
    // that holds a picture in its buffer then refuses to open, so the buffer
    // chosen is one picture's. A buffer the user typed stays as typed.
    void bufferOfOnePicture()
    {
        const double rate = m_build.WrittenFrameRate > 0 ? m_build.WrittenFrameRate : number(m_item.VideoFPS);
        if (m_autoBufferAt < 0 || rate <= 0 || !holdsAPictureInItsBuffer(videoEncoderName(m_video, advanced())))
            return;
        const double picture = std::ceil(m_autoBufferBits / rate);
        const qsizetype end = m_piece.indexOf(QLatin1Char('k'), m_autoBufferAt);
        if (end < 0 || number(m_piece.mid(m_autoBufferAt, end - m_autoBufferAt)) >= picture)
            return;
        m_piece.replace(m_autoBufferAt, end - m_autoBufferAt, numText(std::min(picture, kMostRateKbps)));
    }

    void qualityBranch(bool constantQuality)
    {
        const AdvancedObject& a = advanced();
        bool vp8BitrateWritten = false;
        if (constantQuality && m_video.CRF >= 0) {
            const QString n = intText(heldCrf());
            if (a.EncodeOption_HWEncodingNVEnc) {
                m_piece += QLatin1String(" -qp ") + n;
            } else if (a.EncodeOption_HWEncodingAMF) {
                if (sameText(m_video.codec, QStringLiteral("H264")))
                    m_piece += QLatin1String(" -rc cqp -qp_i ") + n + QLatin1String(" -qp_p ") + n
                        + QLatin1String(" -qp_b ") + n;
                if (sameText(m_video.codec, QStringLiteral("H265")) || sameText(m_video.codec, QStringLiteral("AV1")))
                    m_piece += QLatin1String(" -rc cqp -qp_i ") + n + QLatin1String(" -qp_p ") + n;
            } else {
                vp8BitrateWritten = softwareQuality(n);
            }
            // The constant-quality tail. A VP8 bitrate asked for above stays:
            // a zero bitrate after it would cancel it. libvpx takes a typed
            // maximum rate in constant quality as the bitrate of its
            // constrained quality, and a buffer size only beside a bitrate.
            const QString maxrate = isAuto(m_video.Maxrate) ? QString() : rateToken(m_video.Maxrate);
            const bool vpx =
                sameText(m_video.codec, QStringLiteral("VP8")) || sameText(m_video.codec, QStringLiteral("VP9"));
            const bool zeroBitrate = vpx && !vp8BitrateWritten && maxrate.isEmpty();
            if (vpx && !vp8BitrateWritten)
                m_piece += QLatin1String(" -b:v ") + (maxrate.isEmpty() ? QStringLiteral("0k") : maxrate);
            if (!maxrate.isEmpty())
                m_piece += QLatin1String(" -maxrate ") + maxrate;
            if (!isAuto(m_video.bufsize) && !zeroBitrate) {
                const QString rate = rateToken(m_video.bufsize);
                if (!rate.isEmpty())
                    m_piece += QLatin1String(" -bufsize ") + rate;
            }
            m_item.StatusVideoText +=
                (a.EncodeOption_HWEncodingNVEnc ? QLatin1String(" CQP ") : QLatin1String(" CRF ")) + n;
        }
        if (m_video.QVideo >= 0) {
            m_build.VideoQualityMode = true;
            m_piece += QLatin1String(" -q:v ") + intText(ranges().quality.clamp(m_video.QVideo));
            packetBufferAtQuality();
        }
    }

    // At a quantiser of their own RealVideo's encoders code a large or
    // grainy picture past RealMedia's packet: given a rate buffer of one
    // packet they code a picture that passes it again at a larger
    // quantiser. The buffer is refilled whole for each picture (a rate
    // limit at the most ffmpeg takes), so the quality chosen stays where
    // the pictures fit.
    void packetBufferAtQuality()
    {
        if (!sameText(m_item.EncodeContainer, QStringLiteral("RealMedia")))
            return;
        m_piece += QLatin1String(" -maxrate ") + numText(kMostRateKbps) + QLatin1String("k -bufsize ")
            + numText(kRealMediaBufferKbits) + QLatin1Char('k');
        m_packetBufferAtQuality = true;
    }

    // The encoders open only where a picture's share of their bitrate fits
    // in the buffer, at a quantiser too, where they are given their own
    // 200 kbit/s: below 0.42 pictures a second the packet's buffer is too
    // small for it ("VBV buffer too small for bitrate"), so the line gives
    // them one picture's share of the buffer as their bitrate, which they
    // code nothing by.
    void bitrateWithinPacketBuffer()
    {
        constexpr double kEncodersOwnKbps = 200;
        const double rate = m_build.WrittenFrameRate > 0 ? m_build.WrittenFrameRate : number(m_item.VideoFPS);
        if (!m_packetBufferAtQuality || rate <= 0 || kRealMediaBufferKbits * rate >= kEncodersOwnKbps)
            return;
        m_piece += QLatin1String(" -b:v ") + numText(std::max(1.0, std::floor(kRealMediaBufferKbits * rate)))
            + QLatin1Char('k');
    }

    const EncoderRanges& ranges() const { return rangesOfEncoder(videoEncoderName(m_video, advanced())); }

    // The constant quality held to the encoder's scale (and, for the
    // encoders that ask it, between the quantiser limits written).
    qint64 heldCrf() const
    {
        const EncoderRanges& r = ranges();
        qint64 crf = r.crf.clamp(m_video.CRF);
        if (r.crfWithinQuantisers) {
            const QuantiserLimits limits = writtenQuantiserLimits(advanced(), r);
            crf = std::clamp(crf, limits.minimum, limits.maximum);
        }
        return crf;
    }

    // The software quality option; true when a VP8 bitrate was written.
    bool softwareQuality(const QString& n)
    {
        if (isOneOf(m_first.codec, {"MPEG4", "MPEG2VIDEO"})) {
            m_piece += QLatin1String(" -q:v ") + n;
            return false;
        }
        if (advanced().EncodeOption_HWEncodingQuickIntel) {
            m_piece += QLatin1String(" -global_quality ") + n;
            return false;
        }
        m_piece += QLatin1String(" -crf ") + n;
        if (!sameText(m_first.codec, QStringLiteral("VP8")))
            return false;
        QString bitrate = kbitText(m_video.bitrateManual);
        if (m_video.bitratePreset >= 2)
            bitrate = numText(EstimateVideoBitrate(estimatedPictureText(m_video, m_item),
                                                   fpsTextForEstimate(m_video, m_item), m_video.bitratePreset, m_item));
        bitrate = atLeastOneKbit(bitrate);
        if (bitrate.isEmpty() || !(number(bitrate) > 0))
            return false;
        m_piece += QLatin1String(" -b:v ") + bitrate + QLatin1Char('k');
        return true;
    }

    // Where the frames keep their own times, the encoder counts time in
    // ticks at which no two frames of the source meet. By default it takes
    // the ticks of the stream's base rate (24 for a clip that starts at 24
    // fps and goes on at 30), and every frame that falls on the tick of the
    // one before it is dropped. The source's own ticks keep every frame at
    // its time, unless the encoder plans a bitrate taking one tick for one
    // frame (videoEncoderFrameLength): in the source's ticks it would take
    // every frame for a thousandth of a second long and write a fraction of
    // the bitrate, and a later pass would give up. That encoder counts in
    // ticks of the source's highest rate instead, where every frame still
    // has a tick of its own, the one nearest its time. The same holds for
    // duplicated frames (`constantSync`): in the source's ticks ffmpeg would
    // fill every tick with a copy.
    void writeFrameTicks(bool constantSync)
    {
        const QString encoder = videoEncoderName(m_video, advanced());
        const FrameLengthFrom length = plansBitrate() ? videoEncoderFrameLength(encoder) : FrameLengthFrom::FrameRate;
        if (constantSync || length == FrameLengthFrom::OneTick) {
            writeHighestRateTicks();
            return;
        }
        // A source whose ticks are its frames (AVI, DV, Y4M, picture
        // sequences) keeps the default, which a filter that doubles the
        // rate needs.
        double perSecond = sourceTicksPerSecond(m_item);
        if (perSecond < 100)
            return;
        QString timeBase = QStringLiteral("-1");
        if (const double given = encoderTicksPerSecond(encoder, perSecond); given != perSecond) {
            timeBase = QLatin1String("1/") + numText(given);
            perSecond = given;
        }
        writeTimeBase(timeBase);
        // libvpx and libaom take a frame for as many ticks as they are told.
        const double rate = number(m_item.VideoFPS);
        if (length == FrameLengthFrom::TicksPerFrame && rate > 0)
            m_piece +=
                QLatin1String(" -ticks_per_frame ") + intText(std::max<qint64>(1, std::llround(perSecond / rate)));
    }

    // Ticks of the source's highest rate where it varies; nothing where it
    // is constant, whose rate is ffmpeg's default tick.
    void writeHighestRateTicks()
    {
        const double highest = m_item.sourceHighestFrameRate;
        if (!(highest > 0))
            return;
        const QString rate = frameRateText(highest);
        const qsizetype slash = rate.indexOf(QLatin1Char('/'));
        writeTimeBase(slash < 0 ? QLatin1String("1/") + rate
                                : rate.mid(slash + 1) + QLatin1Char('/') + rate.left(slash));
    }

    void writeTimeBase(const QString& timeBase)
    {
        m_piece += QLatin1String(" -enc_time_base ") + timeBase;
        // The source's own ticks, written for any record, are what the
        // line's later steps look for.
        if (m_build.VideoTimeBase != QLatin1String("-1"))
            m_build.VideoTimeBase = timeBase;
    }

    void frameRate()
    {
        // "Variable Frame Rate" passes every frame on at its own time; a
        // rate of the row's own is written as in a constant rate.
        const bool ownRate = number(m_video.fps) > 0;
        // GIF times its pictures in hundredths of a second and players take
        // a delay under two hundredths as ten: above 50 fps it plays slow.
        // A song's cover is one picture: it has no rate to play at.
        const bool gif = videoEncoderName(m_video, advanced()) == QLatin1String("gif") && !coverIsThePicture(m_item);
        const auto aboveGifRates = [this](double rate) {
            return std::max(rate, m_item.sourceHighestFrameRate) > kHighestGifRate;
        };
        const bool slowGif = gif && !ownRate && aboveGifRates(number(m_item.VideoFPS));
        if (m_video.FPSMode == 1 && keepsFrameTimes() && !ownRate && !slowGif)
            writeFrameTicks(false);
        if (m_video.FPSMode == 0 || ownRate || slowGif) {
            double v = number(m_video.fps);
            QString suffix = QStringLiteral("FPS");
            bool write = v >= 0;
            if (v == 0) {
                // "Original": the frames keep their own times (a phone's clip
                // changes its rate as the light does), unless the output holds
                // one constant rate only; that is the rate the probe gives
                // (the source's average where the file tells one). A merge
                // joins files of several rates at the first one's, and DASH
                // cuts its segments at one rate. A sync method the user chose
                // stays.
                v = number(m_item.VideoFPS);
                suffix = QStringLiteral("fps");
                if (keepsFrameTimes() && !(gif && aboveGifRates(v))) {
                    if (m_video.VSync == 0)
                        m_piece += QLatin1String(" -vsync vfr");
                    writeFrameTicks(m_video.VSync == 2);
                    if (v > 0)
                        m_item.StatusVideoText += QLatin1String("  ") + numText(v) + suffix;
                    write = false;
                } else if (m_item.sourceHighestFrameRate > v
                           && !sameText(m_build.request.mode, QLatin1String(ModeComplexFilterMerge))) {
                    // One constant rate of a source whose rate varies: its
                    // highest, which keeps every frame (the slower parts'
                    // frames repeated); at a lower one the frames between
                    // are dropped.
                    v = m_item.sourceHighestFrameRate;
                }
            }
            // No rate at all (a source whose rate was never found) writes no
            // option rather than " -r 0".
            if (write && gif && v > kHighestGifRate) {
                m_build.WrittenOtherwiseNotes << gifRateNote(v);
                v = kHighestGifRate;
            }
            if (write && v > 0) {
                QString rate = frameRateText(v);
                // The encoder's own rate where it codes only some.
                if (const QString taken = encoderFrameRate(videoEncoderName(m_video, advanced()), rate);
                    taken != rate) {
                    rate = taken;
                    if (const std::optional<RateParts> parts = rateParts(rate))
                        v = std::round(parts->perSecond() * 1000) / 1000;
                }
                // A rate written is one constant rate, frames repeated or
                // dropped to it: a muxer that takes variable rates (Matroska,
                // WebM, MPEG-TS, FLV) would otherwise keep the source's frames
                // at their times under the new rate, and a first pass into
                // the null output (which takes no times) would count other
                // frames than the last, whose statistics then fail it. A sync
                // method the user chose stays.
                QString ratePart = QLatin1String(" -r ") + rate;
                if (m_video.VSync == 0)
                    ratePart += QLatin1String(" -vsync cfr");
                m_piece += ratePart;
                m_build.VideoRateWritten = rate;
                m_build.WrittenFrameRate = v;
                // A rate of the row's own is made by the filters: at each of
                // its ticks the source's last picture at or before it. The
                // output's sync alone would pass the source's first pictures
                // on one a tick until it fell a whole tick behind, and a sync
                // that passes the frames on as they come (the variable mode,
                // "Each Frame", "Passed Frames") makes none at the rate. The
                // " -r" stays: the output stream is told its rate, and its
                // sync finds a picture at every tick.
                const bool passesFrames = m_video.FPSMode == 1 || m_video.VSync == 1 || m_video.VSync == 3;
                if (suffix == QLatin1String("FPS")
                    && !sameText(m_build.request.mode, QLatin1String(ModeImagesToMovie))) {
                    m_build.FrameRateFilter = frameRateFilterText(rate);
                } else if (passesFrames) {
                    m_build.WrittenFrameRate = 0; // the frames pass on at their own times
                }
                // The source's own rate: a filter that sets the rate takes it over.
                if (suffix == QLatin1String("fps"))
                    m_build.VideoSourceRatePart = ratePart;
                m_item.StatusVideoText += QLatin1String("  ") + numText(v) + suffix;
            }
        }
        if (m_video.ForceFrameRate)
            m_piece += QLatin1String(" -force_fps");
    }

    // Whether a bitrate drives the encoder's planning: a later pass reads
    // the plan of the first, or a bitrate is written for an encoder that
    // follows one.
    bool plansBitrate() const
    {
        if (!videoEncoderTakesBitrate(videoEncoderName(m_video, advanced())))
            return false;
        if (requireObject(m_item.general(), "no general record").EncodeOption_XPassEncoding >= 1)
            return true;
        // The last bitrate written is the one the encoder takes.
        static const QRegularExpression bitrate(QStringLiteral(" -b:v (\\S+)"));
        QString last;
        for (auto it = bitrate.globalMatch(m_piece); it.hasNext();)
            last = it.next().captured(1);
        return number(removeFirst(last, QStringLiteral("k"))) > 0;
    }

    // Whether the output may time its frames one by one: not where it holds
    // one constant rate only, not in a merge, which joins files of several
    // rates at the first one's, nor in DASH, which cuts its segments at one
    // rate.
    bool keepsFrameTimes() const
    {
        return !outputNeedsConstantFrameRate(m_item)
            && !sameText(m_build.request.mode, QLatin1String(ModeComplexFilterMerge))
            && !sameText(m_build.request.mode, QLatin1String(ModeDASH));
    }

    void outputSize()
    {
        if (advanced().EncodeOption_CreateDash)
            return;
        QString mend;
        const std::optional<PictureSize> size = writtenPictureSize(m_video, m_item, &mend);
        if (!size)
            return;
        if (!mend.isEmpty())
            m_build.WrittenOtherwiseNotes << mend;
        m_build.VideoSizeNote = mend;
        const QString text = size->text();
        m_piece += QLatin1String(" -s ") + text;
        m_build.VideoSizePart = QLatin1String(" -s ") + text;
        m_build.VideoSize = size;
        m_build.VideoSizeStands = true;
        m_item.StatusVideoText += QLatin1String("  ") + text;
        if (const auto dv = dvFrame(m_first, m_item); dv && dv->padded)
            m_build.PictureFitFilter = fitIntoFrameFilter(qint64(size->width), qint64(size->height), dv->ratio);
    }

    // The ratio "Auto" writes: the size the first record gives the picture,
    // or the source's display aspect when its pixels are not square.
    QString autoRatio() const
    {
        if (anamorphicSource(m_item)) {
            QString dar = GetDARFromStreamInfo(outputPictureSarDar(m_item));
            if (isRatio(dar))
                return dar;
        }
        const PictureSize source = sourcePictureSize(m_item);
        if (m_first.resolutionX.isEmpty())
            return sizeRatio(source.width, source.height);
        // The size the record writes, "Do not scale up" included.
        const PictureSize size = writtenPictureSize(m_first, m_item).value_or(PictureSize{});
        const QString ratio = sizeRatio(size.width, size.height);
        return ratio.isEmpty() ? sizeRatio(source.width, source.height) : ratio;
    }

    void aspect()
    {
        m_build.AspectRatioText.clear();
        static const char* const fixed[] = {"1:1",  "3:2",  "2.20", "1.37", "2.35",
                                            "2.40", "1.78", "1.85", "16:9", "4:3"};
        const qint64 choice = m_first.aspectratio;
        QString ratio;
        bool keepText = false;
        if (const auto dv = dvFrame(m_first, m_item)) {
            ratio = QLatin1String(dv->ratioText);
        } else if (choice == 0) {
            ratio = autoRatio();
            keepText = true;
        } else if (choice == 1) {
            ratio = GetDARFromStreamInfo(outputPictureSarDar(m_item));
            if (!isRatio(ratio)) {
                const PictureSize source = sourcePictureSize(m_item);
                ratio = sizeRatio(source.width, source.height);
            }
            keepText = true;
        } else if (choice >= 2 && choice <= 11) {
            ratio = QLatin1String(fixed[choice - 2]);
        }
        if (ratio.isEmpty())
            return;
        // A copy's ratio is that of the pictures as they are stored: the
        // source's turn is the display matrix's (kept with it in QuickTime's
        // files, lost elsewhere, as the row says), not the pictures'. The
        // turned ratio would squeeze them.
        if (const int turn = outputQuarterTurn(m_item); m_build.VideoPassthru && (choice == 0 || choice == 1)
            && (turn == 90 || turn == 270) && ratio.count(QLatin1Char(':')) == 1)
            ratio = ratio.section(QLatin1Char(':'), 1, 1) + QLatin1Char(':') + ratio.section(QLatin1Char(':'), 0, 0);
        m_piece += QLatin1String(" -aspect ") + ratio;
        m_build.VideoAspectPart = QLatin1String(" -aspect ") + ratio;
        if (keepText)
            m_build.AspectRatioText = ratio;
    }

    void finalOptions(bool copy)
    {
        if (!copy) {
            const QString& format = m_video.PixelFormat;
            if (!sameText(format, QStringLiteral("Default")) && !format.isEmpty() && !advanced().EncodeOption_GIFAlpha
                && isNameToken(format)) {
                m_piece += QLatin1String(" -pix_fmt ") + format.toLower();
                m_item.StatusVideoText += QLatin1String("  ") + format.toLower();
            }
            if (m_video.FPSMode == 1 || m_video.VSync == 1)
                m_piece += QLatin1String(" -vsync 0");
            else if (m_video.VSync == 2)
                m_piece += QLatin1String(" -vsync 1");
            else if (m_video.VSync == 3)
                m_piece += QLatin1String(" -vsync 2");
        }
        if (contains(m_item.EncodeContainer, QStringLiteral("OGG")))
            m_piece += QLatin1String(" -f ogg");
        switch (m_video.VideoRotation) {
        case 1:
            m_piece += QLatin1String(" -metadata:s:v:0 rotate=0");
            break;
        case 2:
            m_piece += QLatin1String(" -metadata:s:v:0 rotate=90");
            break;
        case 3:
            m_piece += QLatin1String(" -metadata:s:v:0 rotate=180");
            break;
        case 4:
            m_piece += QLatin1String(" -metadata:s:v:0 rotate=270");
            break;
        default:
            break;
        }
    }

    CommandLineBuild& m_build;
    BatchItem& m_item;
    const VideoObject& m_video;
    const VideoObject& m_first;
    QString& m_piece;
    // Where the value of the buffer the line chose begins in the piece
    // (-1: none chosen), and the bitrate it was chosen for.
    qsizetype m_autoBufferAt = -1;
    bool m_packetBufferAtQuality = false;
    double m_autoBufferBits = 0;
};

} // namespace

double sourceTicksPerSecond(const BatchItem& item)
{
    static const QRegularExpression ticks(QStringLiteral("\\b(\\d+(?:\\.\\d+)?)(k?) tbn\\b"));
    const auto match = ticks.match(lineAt(item.VideoStreams, 1));
    if (!match.hasMatch())
        return 0;
    return match.captured(1).toDouble() * (match.captured(2).isEmpty() ? 1 : 1000);
}

bool outputNeedsConstantFrameRate(const BatchItem& item)
{
    const auto video = item.video();
    if (!video)
        return false;
    // Encoders whose streams carry one rate for every picture, and formats
    // that time their pictures by a fixed rate (or not at all).
    if (isOneOf(video->codec, {"MPEG1VIDEO", "MPEG2VIDEO", "DVVideo", "THEORA", "RV10", "RV20", "AVS"}))
        return true;
    // AVI's index holds frames at one rate: a frame between its ticks is lost
    // and a gap is filled with empty frames.
    return isOneOf(item.EncodeContainer, {"MPEG", "MPEG PS", "VOB", "MXF", "GXF", "OGG", "RealMedia", "AVS", "AVI"});
}

double targetSizeKbps(const BatchItem& item, double minutes, qint64 audioBitrate)
{
    const GeneralObject& general = requireObject(item.general(), "no general record");
    if (audioBitrate > 1000)
        audioBitrate = 200;
    if (!(minutes > 0))
        return 0;
    const double size = number(general.EncodeOption_TargetFileSize);
    const double kilobytes = std::trunc(size * 1024);
    return std::trunc(kilobytes / minutes / 60 * 8) - double(audioBitrate);
}

qint64 CalculateTargetSizeBitrate(const BatchItem& item, double minutes, qint64 audioBitrate)
{
    // Held in doubles until it is bounded: a size of many digits over a
    // few hundredths of a second passes any integer.
    const double video = targetSizeKbps(item, minutes, audioBitrate);
    if (!(video > 5))
        return 5;
    return qint64(std::min(video, kMostRateKbps));
}

QString plannedVideoSizeText(const BatchItem& item)
{
    const auto video = item.video();
    if (!video
        || (!sameText(video->resolution, QStringLiteral("Custom")) && !(number(video->resolutionX) > 0)
            && !(number(video->resolutionY) > 0)))
        return QString();
    const std::optional<PictureSize> size = writtenPictureSize(*video, item);
    return size ? size->text() : QString();
}

QString fitIntoFrameFilter(qint64 width, qint64 height, double ratio)
{
    if (width <= 0 || height <= 0 || !(ratio > 0))
        return {};
    // The frame's pixels are shown `sar` times as wide as high; a picture
    // wider than the frame takes its width, any other its height.
    const double sar = ratio * double(height) / double(width);
    const QString r = QString::number(ratio, 'g', 10);
    const QString s = QString::number(sar, 'g', 10);
    const QString w = intText(width);
    const QString h = intText(height);
    return QLatin1String("scale=w=if(gte(dar\\,") + r + QLatin1String(")\\,") + w + QLatin1String("\\,2*trunc(") + h
        + QLatin1String("*dar/") + s + QLatin1String("/2+0.5)):h=if(gte(dar\\,") + r + QLatin1String(")\\,2*trunc(") + w
        + QLatin1Char('*') + s + QLatin1String("/dar/2+0.5)\\,") + h + QLatin1String("),setsar=") + s
        + QLatin1String(":max=1000,pad=") + w + QLatin1Char(':') + h + QLatin1String(":(ow-iw)/2:(oh-ih)/2");
}

QString mergePartFitFilter(const CommandLineBuild& build, const BatchItem& part)
{
    static const QRegularExpression shown(QStringLiteral("(\\d+)x(\\d+)"));
    qint64 width = 0;
    qint64 height = 0;
    if (build.VideoSize) {
        width = qint64(build.VideoSize->width);
        height = qint64(build.VideoSize->height);
    } else {
        const QRegularExpressionMatch match = shown.match(outputPictureResolution(build.item).toLower());
        if (!match.hasMatch())
            return {};
        width = match.captured(1).toLongLong();
        height = match.captured(2).toLongLong();
    }
    if (width <= 0 || height <= 0)
        return {};
    double ratio = ratioValue(build.VideoAspectPart.trimmed().mid(QStringLiteral("-aspect").size()));
    if (!(ratio > 0))
        ratio = double(width) / double(height);
    // A part of the frame's shape is scaled to the frame's size as it stands.
    const double shape = sourceDisplayAspect(part);
    if (shape > 0 && std::fabs(shape / ratio - 1) <= 0.01)
        return {};
    return fitIntoFrameFilter(width, height, ratio);
}

QString dvFrameText(const BatchItem& item)
{
    const auto video = item.video();
    if (!video || item.EncodeVideoStreamsObjects.empty())
        return {};
    const auto dv = dvFrame(*video, item);
    if (!dv)
        return {};
    return QLatin1String(dv->ratioText) + (dv->padded ? QLatin1String(" padded") : QLatin1String(""));
}

QString GetDARFromStreamInfo(const QString& info)
{
    const qsizetype at = info.indexOf(QLatin1String("DAR"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    return info.mid(at + 4, 13).trimmed();
}

QString BuildVideoCodecOptions(CommandLineBuild& build)
{
    BatchItem& item = build.item;
    item.StatusVideoText.clear();
    build.VideoEncoder.clear();
    build.VideoSize.reset();
    build.VideoSizeStands = false;
    build.VideoRateWritten.clear();
    build.VideoTimeBase.clear();
    // An audio-only output keeps the source's cover where its container can
    // hold one; the stream mapping maps it.
    if (keepsCoverPicture(item)) {
        build.VideoEncoder = QStringLiteral("copy");
        return QStringLiteral(" -c:v copy -disposition:v:0 attached_pic");
    }
    if (item.EncodeVideoStreamsObjects.empty() || item.VideoStreams.isEmpty())
        return QStringLiteral(" -vn");
    QString piece;
    const VideoObject& first = requireObject(item.EncodeVideoStreamsObjects.front(), "null video record");
    for (const auto& recordPtr : item.EncodeVideoStreamsObjects) {
        const VideoObject& video = requireObject(recordPtr, "null video record");
        VideoPass(build, video, first, piece).run();
    }
    // Every option of the piece is the picture's: none reaches the sound.
    return boundToStreams(piece, u"v");
}

} // namespace kestrova
