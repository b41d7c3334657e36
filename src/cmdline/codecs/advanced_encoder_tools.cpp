// The generic encoder options of the advanced piece: field order and DCT,
// entropy coder, trellis, motion search and comparison functions, colour
// tags, quantiser curve, B-frames and references, codec flag lists and
// MPEG coding tools, scaler flags, prediction and macroblock decision,
// scene-change threshold and GOP.

#include "cmdline/codecs/advanced_options.h"

#include "batch/text_compare.h"
#include "cmdline/codecs/advanced_rows.h"
#include "cmdline/common/text_rules.h"
#include "records/batch_item.h"
#include "records/general_record.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

using namespace cmdtext;
using namespace advanced;

namespace {

// A list of flag switches, each with its own sign, joined without blanks.
class FlagList {
public:
    void add(bool set, const char* flag)
    {
        if (set)
            m_text += QLatin1String(flag);
    }
    void writeTo(QString& piece, const char* option) const
    {
        if (!m_text.isEmpty())
            piece += QLatin1String(option) + m_text;
    }

private:
    QString m_text;
};

} // namespace

void appendFieldOrderAndDct(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    append(c.piece, row(a.EncodeOption_FieldDominance, {" -top 1", " -top 0"}));
    append(c.piece, row(a.EncodeOption_DCTalgorithm, {" -dct auto", " -dct fastint", " -dct int", " -dct faan"}));
}

void appendCoderMotionAndComparison(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    if (!codecIs(c, "H265") && !hardwareEncoder(a)) {
        append(p,
               row(a.EncodeOption_CoderType,
                   {" -coder 0", " -coder vlc", " -coder ac", " -coder raw", " -coder rle", " -coder deflate"}));
        // ffmpeg 5.1's DNxHD encoder crashes with trellis quantisation on.
        const bool dnx =
            contains(c.video.codec, QStringLiteral("DNxHD")) || contains(c.video.codec, QStringLiteral("DNxHR"));
        if (!codecIs(c, "VP8") && !codecIs(c, "VP9") && !dnx)
            append(p, rowFromZero(a.EncodeOption_Trellis, {" -trellis 0", " -trellis 1", " -trellis 2"}));
        const GeneralObject& general = requireObject(c.item.general(), "no general record");
        if (!general.EncodeOption_TargetType.contains(QLatin1Char('-')))
            append(
                p,
                row(a.EncodeOption_MotionEstimation,
                    {" -me_method full", " -me_method esa", " -me_method tesa", " -me_method dia", " -me_method phods",
                     " -me_method x1", " -me_method hex", " -me_method umh", " -me_method iter", " -me_method zero"}));
    }
    static const char* const functions[] = {"sse",  "satd", "dct",  "psnr",   "bit", "rd",
                                            "vsad", "vsse", "nsse", "chroma", "zero"};
    const std::pair<const char*, qint64> options[] = {
        {" -cmp ", a.EncodeOption_CMP},           {" -subcmp ", a.EncodeOption_SubCMP},
        {" -precmp ", a.EncodeOption_PreCMP},     {" -mbcmp ", a.EncodeOption_MBcmp},
        {" -ildctcmp ", a.EncodeOption_ILDCTcmp},
    };
    for (const auto& [option, value] : options)
        if (value >= 1 && value <= 11)
            p += QLatin1String(option) + QLatin1String(functions[value - 1]);
}

void appendColourTags(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    append(p,
           row(a.EncodeOption_ColorPrimaries,
               {" -color_primaries bt709", " -color_primaries bt470m", " -color_primaries bt470bg",
                " -color_primaries smpte170m", " -color_primaries smpte240m", " -color_primaries film",
                " -color_primaries bt2020", " -color_primaries smpte428_1", " -color_primaries smpte431",
                " -color_primaries smpte432", " -color_primaries jedec-p22", " -color_primaries ebu3213"}));
    // The HDR preset keeps the transfer of an HLG source as it is.
    const bool keepHlg = contains(c.item.EncodePresetName, QStringLiteral("H265 Main Profile 10bit HDR"))
        && contains(c.item.VideoTransferCharacteristics, QStringLiteral("HLG"));
    if (!keepHlg)
        append(p,
               row(a.EncodeOption_ColorTransfert,
                   {" -color_trc bt709", " -color_trc bt1361", " -color_trc bt2020_10bit", " -color_trc bt2020_12bit",
                    " -color_trc gamma22", " -color_trc gamma28", " -color_trc smpte170m", " -color_trc smpte240m",
                    " -color_trc linear", " -color_trc log", " -color_trc log_sqrt", " -color_trc iec61966_2_4",
                    " -color_trc iec61966_2_1", " -color_trc smpte2084", " -color_trc smpte428_1",
                    " -color_trc arib-std-b67"}));
    // The rows of the matrix list, each as the matrix it names.
    append(p,
           row(a.EncodeOption_ColorSpace,
               {" -colorspace rgb", " -colorspace bt709", " -colorspace bt470bg", " -colorspace bt2020_ncl",
                " -colorspace bt2020_cl", " -colorspace smpte170m", " -colorspace smpte240m", " -colorspace smpte2085",
                " -colorspace ycocg", " -colorspace fcc"}));
    append(p, row(a.EncodeOption_ColorRange, {" -color_range mpeg", " -color_range jpeg"}));
}

void appendQuantiserCurve(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    if (a.EncodeOption_264Profile > 0)
        return;
    QString& p = c.piece;
    if (a.EncodeOption_KeepQuantizerBetween != 0.5)
        p += QLatin1String(" -qsquish ") + numText(a.EncodeOption_KeepQuantizerBetween);
    if (!codecIs(c, "H265")) {
        if (a.EncodeOption_MotionQuality >= 1)
            p += QLatin1String(" -subq ") + intText(a.EncodeOption_MotionQuality);
        if (a.EncodeOption_MERange >= 1)
            p += QLatin1String(" -me_range ") + intText(a.EncodeOption_MERange);
    }
    const double factor = double(a.EncodeOption_PIQFactor) / 100.0;
    if (factor != 0.8)
        p += QLatin1String(" -i_qfactor ") + numText(factor);
    const double offset = double(a.EncodeOption_PIQOffset) / 100.0;
    if (offset != 0)
        p += QLatin1String(" -i_qoffset ") + numText(offset);
}

void appendBFramesAndReferences(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    const bool withoutBFrames = codecIs(c, "H265") || codecIs(c, "SORENSON") || codecIs(c, "MSMPEG")
        || codecIs(c, "DNxHD") || codecIs(c, "DNxHR");
    if (a.EncodeOption_264Profile <= 0 && !withoutBFrames) {
        // Row 1 ("Auto Depending on the Encoder") is what no option gives;
        // " -bf -1" would fail every MPEG video encoder.
        if (a.EncodeOption_BFrames >= 2)
            p += QLatin1String(" -bf ") + intText(bounded(a.EncodeOption_BFrames) - 2);
        append(p, row(a.EncodeOption_Strategy, {" -b_strategy 0", " -b_strategy 1", " -b_strategy 2"}));
    }
    if (!codecIs(c, "H265") && a.EncodeOption_Refs >= 1 && a.EncodeOption_Refs != 4)
        p += QLatin1String(" -refs ") + intText(bounded(a.EncodeOption_Refs) - 1);
}

void appendCodecFlagLists(AdvancedContext& c)
{
    if (codecIs(c, "H265"))
        return;
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    const bool dnx =
        contains(c.video.codec, QStringLiteral("DNxHD")) || contains(c.video.codec, QStringLiteral("DNxHR"));

    // Every switch asks for its feature, so each is written with "+". The
    // switches that ffmpeg 5.1 keeps elsewhere are written there: unlimited
    // motion vectors as the H.263+ option, the rate-distortion choices of
    // CBP, QP and skipping among the MPEG video flags; global motion
    // compensation has no switch of its own any more and writes nothing.
    FlagList flags;
    flags.add(a.EncodeOption_4Vector, "+mv4");
    flags.add(a.EncodeOption_PelMotion, "+qpel");
    flags.add(a.EncodeOption_Loop, "+loop");
    flags.add(a.EncodeOption_Globalheader, "+global_header");
    flags.add(a.EncodeOption_ILDCT, "+ildct");
    flags.add(a.EncodeOption_BitExact, "+bitexact");
    flags.add(a.EncodeOption_IntraCoding, "+aic");
    flags.add(a.EncodeOption_InterlacedMotion, "+ilme");
    flags.add(a.EncodeOption_ClosedGOP, "+cgop");
    FlagList flags2;
    flags2.add(a.EncodeOption_AllowSpeedTricks, "+fast");
    flags2.add(a.EncodeOption_Skipbitstream, "+noout");
    flags2.add(a.EncodeOption_PlaceGlobalHeaders, "+local_header");
    FlagList mpv;
    mpv.add(a.EncodeOption_EnforceGOP, "+strict_gop");
    mpv.add(a.EncodeOption_AlwaysTryMB, "+mv0");
    mpv.add(a.EncodeOption_NAQ, "+naq");
    mpv.add(a.EncodeOption_RateCBP, "+cbp_rd");
    mpv.add(a.EncodeOption_RateQP, "+qp_rd");
    mpv.add(a.EncodeOption_OptimalMB, "+skip_rd");

    if (dnx) {
        // DNxHD and DNxHR take interlaced DCT and nothing else of the lists.
        if (a.EncodeOption_ILDCT)
            p += QLatin1String(" -flags +ildct");
    } else {
        flags.writeTo(p, " -flags ");
        if (a.EncodeOption_UnlVector)
            p += QLatin1String(" -umv 1");
        flags2.writeTo(p, " -flags2 ");
        mpv.writeTo(p, " -mpv_flags ");
    }
    if (a.EncodeOption_DataPart)
        p += QLatin1String(" -data_partitioning 1");
    if (a.EncodeOption_Altscantable)
        p += QLatin1String(" -alternate_scan 1");
    if (a.EncodeOption_UseMPEGQuantizer)
        p += QLatin1String(" -mpeg_quant 1");
    if (a.EncodeOption_Scanoffset)
        p += QLatin1String(" -scan_offset 1");
    if (a.EncodeOption_IntraVLC)
        p += QLatin1String(" -intra_vlc 1");
    // A precision the encoder does not code fails its opening: held to the
    // encoder's bits (the checks note it).
    const qint64 dc = a.EncodeOption_IntraDCprecision;
    if (dc >= 1)
        p += QLatin1String(" -dc ") + intText(writtenIntraDcPrecision(videoEncoderName(c.video, c.advanced), dc));
}

void appendScalerFlags(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    append(c.piece,
           rowFromZero(a.EncodeOption_Scaler,
                       {" -sws_flags fast_bilinear", " -sws_flags bilinear", " -sws_flags bicubic",
                        " -sws_flags experimental", " -sws_flags neighbor", " -sws_flags area", " -sws_flags bicublin",
                        " -sws_flags gauss", " -sws_flags sinc", " -sws_flags lanczos", " -sws_flags spline",
                        " -sws_flags accurate_rnd", " -sws_flags error_diffusion", " -sws_flags full_chroma_int",
                        " -sws_flags full_chroma_inp", " -sws_flags bitexact"}));
    append(c.piece, row(a.EncodeOption_ScalerDither, {" -sws_dither bayer", " -sws_dither ed"}));
}

void appendPredictionAndDecision(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    append(c.piece, row(a.EncodeOption_PredictionMethode, {" -pred left", " -pred plane", " -pred median"}));
    append(c.piece, row(a.EncodeOption_MBD, {" -mbd bits", " -mbd rd"}));
    // The light motion blur was a rate-control equation whose "blurCplx"
    // ffmpeg 5.1's own encoders no longer know (they fail the run): it
    // writes nothing.
}

void appendSceneChangeAndGop(AdvancedContext& c)
{
    if (codecIs(c, "DNxHR") || codecIs(c, "DNxHD") || codecIs(c, "H265"))
        return;
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    if (a.EncodeOption_SCThreshold >= 0)
        p += QLatin1String(" -sc_threshold ") + intText(a.EncodeOption_SCThreshold);
    else if (a.EncodeOption_ClosedGOP && encoderRanges(c).quantiser.high == 31)
        // The MPEG video encoders close their GOPs only without scene-change
        // detection, which this threshold switches off.
        p += QLatin1String(" -sc_threshold 1000000000");
    if (a.EncodeOption_GOPAutoSet) {
        const double output = number(c.video.fps);
        const QString& rateText = output == 0 || output == -1 ? c.item.VideoFPS : c.video.fps;
        const double rate = wholeRate(number(rateText));
        const qint64 gop = autoGopLength(rate, a.EncodeOption_AutoGOPMultiplier);
        p += QLatin1String(" -keyint_min ")
            + (a.EncodeOption_KeyintMin == 0 ? numText(rate) : intText(a.EncodeOption_KeyintMin));
        p += QLatin1String(" -g ") + intText(gop);
        return;
    }
    if (a.EncodeOption_KeyintMin >= 1)
        p += QLatin1String(" -keyint_min ") + intText(a.EncodeOption_KeyintMin);
    // A GOP size is a number of frames; any other text writes nothing.
    double size = 0;
    if (!sameText(a.EncodeOption_GOPSize, QStringLiteral("Auto")) && plainNumber(a.EncodeOption_GOPSize, &size))
        p += QLatin1String(" -g ") + numText(size);
}

} // namespace kestrova
