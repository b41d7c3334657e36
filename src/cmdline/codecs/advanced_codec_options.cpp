// The advanced options that belong to one encoder family: the hardware
// encoders, ProRes, DNxHR, HAP and CineForm, animated GIF, VP8 and VP9, FFV1
// with the threading options, and AV1.

#include "cmdline/codecs/advanced_options.h"

#include "batch/text_compare.h"
#include "cmdline/codecs/advanced_rows.h"
#include "cmdline/common/text_rules.h"
#include "platform/command_text.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

using namespace cmdtext;
using namespace advanced;

namespace {

// The option text brings the spaces on both sides: " -loop " with 3 gives " -loop 3". Without the
// trailing space the number would run into the name.
void appendNumber(QString& piece, const char* option, qint64 value)
{
    piece += QLatin1String(option) + intText(value);
}

} // namespace

QString gifPaletteGraphOption()
{
    // The graph is quoted as one argument because it contains spaces; it reads the video of the
    // first input.
    return QLatin1String(" -filter_complex ")
        + platform::quoteArg(QLatin1String("[0:v] ") + QLatin1String(GifPaletteFilters));
}

// Each hardware family has its own switch and its own block, and the blocks do not exclude each
// other: if two switches were set, both would write their options.
void appendHardwareEncoderOptions(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    const bool h264 = codecIs(c, "H264");
    const bool h265 = codecIs(c, "H265");
    if (a.EncodeOption_HWEncodingQuickIntel) {
        // The stored preset runs the other way from the option: 0 writes 7 and 6 writes 1. A
        // stored 3, which would be 4, writes nothing.
        if (a.EncodeOption_QSVPreset != 3)
            appendNumber(p, " -preset ", 7 - bounded(a.EncodeOption_QSVPreset));
        // One profile field serves several codecs by ranges: 1 to 4 for H265, 5 to 7 for H264, and
        // 9 to 12 for VP8 and VP9 in appendVpxOptions(). A value outside the current codec's
        // range, left from another codec, writes nothing.
        const qint64 profile = a.EncodeOption_QSVProfile;
        if (h265 && profile >= 1 && profile < 5)
            appendNumber(p, " -profile ", profile);
        if (h264)
            append(p,
                   profile == 5       ? " -profile 66"
                       : profile == 6 ? " -profile 77"
                       : profile == 7 ? " -profile 100"
                                      : nullptr);
        // The stored depth is one less than the option: 0 writes 1 and 5 writes 6. A stored 3
        // writes nothing.
        if (a.EncodeOption_HWAsyncDepth != 3)
            appendNumber(p, " -async_depth ", bounded(a.EncodeOption_HWAsyncDepth) + 1);
    }
    if (a.EncodeOption_HWEncodingNVEnc) {
        if (a.EncodeOption_HWTier == 1)
            p += QLatin1String(" -tier high");
        // Preset and tune keep 0 for "not set", so the option numbers start at 1 and go out as
        // stored.
        if (a.EncodeOption_NVENCPreset >= 1)
            appendNumber(p, " -preset ", a.EncodeOption_NVENCPreset);
        if (a.EncodeOption_NVENCTune >= 1)
            appendNumber(p, " -tune ", a.EncodeOption_NVENCTune);
        // This field is shared as well: H264 takes it as stored from 1, while H265 starts at 4 and
        // is shifted down, so 4 writes 0 and 5 writes 1. For H265, 1 to 3 write nothing.
        const qint64 profile = a.EncodeOption_NVENCProfile;
        if (profile >= 1 && h264)
            appendNumber(p, " -profile ", profile);
        if (profile > 3 && h265)
            appendNumber(p, " -profile ", profile - 4);
    }
    // The tier field means a tier for H265 and a profile for H264, so the order of each list is
    // tied to the values already stored in records.
    if (a.EncodeOption_HWEncodingAMF) {
        if (h265)
            append(p, rowFromZero(a.EncodeOption_HWAMFTier, {" -profile_tier main", " -profile_tier high"}));
        if (h264)
            append(p,
                   rowFromZero(a.EncodeOption_HWAMFTier,
                               {" -profile main", " -profile high", " -profile constrained_baseline",
                                " -profile constrained_high"}));
        if (a.EncodeOption_HWAMFUsage >= 1)
            appendNumber(p, " -usage ", a.EncodeOption_HWAMFUsage);
    }
}

// Each codec's options stand behind its own codec test, so settings kept in the record for one
// codec do not reach the line of another.
void appendProfessionalCodecOptions(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    if (codecIs(c, "Prores")) {
        append(p,
               row(a.EncodeOption_ProresProfile,
                   {" -profile:v 0", " -profile:v 1", " -profile:v 2", " -profile:v 3", " -profile:v 4"}));
        append(p,
               row(a.EncodeOption_ProresQuantizer,
                   {" -quant_mat proxy", " -quant_mat lt", " -quant_mat standard", " -quant_mat hq",
                    " -quant_mat default"}));
        // A slice choice of 0 leaves the option out, and any higher one is written as the number
        // itself.
        if (a.EncodeOption_ProresSlice >= 1)
            appendNumber(p, " -mbs_per_slice ", a.EncodeOption_ProresSlice);
        append(
            p,
            row(a.EncodeOption_ProresBitsMacro,
                {" -bits_per_mb 1", " -bits_per_mb 2", " -bits_per_mb 4", " -bits_per_mb 8", " -bits_per_mb 16",
                 " -bits_per_mb 32", " -bits_per_mb 64", " -bits_per_mb 128", " -bits_per_mb 256", " -bits_per_mb 512",
                 " -bits_per_mb 1028", " -bits_per_mb 2056", " -bits_per_mb 4112", " -bits_per_mb 8192"}));
        // The vendor is typed by the user: one value, whatever it holds.
        if (a.EncodeOption_ProresVendor.size() >= 2)
            p += QLatin1String(" -vendor ") + argText(a.EncodeOption_ProresVendor);
        append(p, row(a.EncodeOption_ProressAlphaBits, {" -alpha_bits 4", " -alpha_bits 8", " -alpha_bits 16"}));
    }
    if (codecIs(c, "DNxHR"))
        append(p,
               rowFromZero(a.EncodeOption_DNXHRProfile,
                           {" -profile:v dnxhr_lb", " -profile:v dnxhr_sq", " -profile:v dnxhr_hq",
                            " -profile:v dnxhr_hqx", " -profile:v dnxhr_444"}));
    if (codecIs(c, "HAP")) {
        // The position in this list is the stored quality, so a new format belongs at its end.
        append(p, rowFromZero(a.EncodeOption_HAPQuality, {" -format hap", " -format hap_alpha", " -format hap_q"}));
        // One chunk or none writes nothing; the option starts at 2.
        if (a.EncodeOption_HAPChunks >= 2)
            appendNumber(p, " -chunks ", a.EncodeOption_HAPChunks);
        if (a.EncodeOption_HAPCompressor >= 1)
            p += QLatin1String(" -compressor none");
    }
    // Stored qualities are positions in this list too, so inserting a row in the middle would
    // change what existing records produce.
    if (codecIs(c, "CINEFORM HD"))
        append(p,
               rowFromZero(a.EncodeOption_CineformQuality,
                           {" -quality low", " -quality medium", " -quality high", " -quality film1", " -quality film2",
                            " -quality film3", " -quality film3+"}));
}

// Also tells the build how long the last picture is held, so the length of the output can take the
// final delay into account.
void appendGifOptions(AdvancedContext& c)
{
    if (!codecIs(c, "GIF"))
        return;
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    // Both flags are written whichever way the boxes stand, as one value: with the first on and
    // the second off it is "+offsetting-transdiff". The encoder's defaults therefore decide
    // neither.
    p += QLatin1String(" -gifflags ")
        + (a.EncodeOption_GIFpictureOffsetting ? QLatin1String(" +offsetting") : QLatin1String(" -offsetting"))
        + (a.EncodeOption_GIFtransparencyDetection ? QLatin1String("+transdiff") : QLatin1String("-transdiff"));
    if (a.EncodeOption_GIFAlpha)
        p += gifPaletteGraphOption();

    // Counts and delays must be numbers: any other text writes nothing.
    qint64 loops = 0;
    // A positive number is tried first, then the two named choices, where ffmpeg takes 0 as
    // endless and -1 as no repeat. A typed 0 or a negative number matches none of these and writes
    // nothing.
    if (plainInteger(a.EncodeOption_GIFLoops, &loops) && loops > 0)
        appendNumber(p, " -loop ", loops);
    else if (sameText(a.EncodeOption_GIFLoops, QStringLiteral("Indefinitely")))
        p += QLatin1String(" -loop 0");
    else if (sameText(a.EncodeOption_GIFLoops, QStringLiteral("No loop")))
        p += QLatin1String(" -loop -1");
    // The delay is milliseconds; the muxer counts the last frame's delay in
    // hundredths of a second, at most 65535 (a delay shorter than one
    // hundredth still waits one).
    double delay = 0;
    if (plainNumber(removeFirst(a.EncodeOption_GIFLoopDelay, QStringLiteral("ms")), &delay) && delay > 0) {
        // "250ms" gives 25, and the held time is then 0.25 seconds. "4ms" rounds to 0 and is
        // raised to 1, and a very long delay stops at 65535. The held time is taken from the
        // clamped number, so it agrees with the option written.
        const double hundredths = std::clamp(std::round(delay / 10.0), 1.0, 65535.0);
        p += QLatin1String(" -final_delay ") + numText(hundredths);
        // The pause stands in place of the last picture's own delay.
        c.build.LastPictureHeld = hundredths / 100.0;
    }
}

// Most choices keep one stored value that writes nothing, but that value is not the same
// throughout: 0 for many, 1 for the speed and 3 for the filter strength. Check the test before
// changing a stored default.
void appendVpxOptions(AdvancedContext& c)
{
    if (!codecIs(c, "VP8") && !codecIs(c, "VP9"))
        return;
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    if (a.EncodeOption_HWEncodingQuickIntel) {
        // The VP part of the shared profile field: 9 to 12 write 0 to 3. The codec test above
        // keeps H264 and H265 out, and the range keeps their values from being written here.
        const qint64 profile = a.EncodeOption_QSVProfile;
        if (profile >= 9 && profile <= 12)
            appendNumber(p, " -profile ", profile - 9);
    }
    append(p, row(a.EncodeOption_VP8Profile, {" -profile 1", " -profile 2", " -profile 3"}));
    // The limits depend on the encoder in the context, so the speed and the lag are clamped to
    // what encoderRanges() gives, not to fixed numbers.
    const EncoderRanges& ranges = encoderRanges(c);
    // A stored 1 writes nothing, while 0 is a real choice and is written, after clamping.
    if (a.EncodeOption_VP8CpuUsed != 1)
        appendNumber(p, " -cpu-used ", ranges.cpuUsed.clamp(a.EncodeOption_VP8CpuUsed));
    append(p, row(a.EncodeOption_VP8Quality, {" -quality best", " -quality good", " -quality realtime"}));
    append(p, row(a.EncodeOption_VP8DeadLine, {" -deadline best", " -deadline good", " -deadline realtime"}));
    if (a.EncodeOption_VP8Errorresilience2 == 1)
        p += QLatin1String(" -error-resilient partitions");
    append(p, row(a.EncodeOption_VP8ARNR, {" -arnr_type 1", " -arnr_type 2", " -arnr_type 3"}));
    // These sliders keep their value plus one, 0 meaning not set.
    if (a.EncodeOption_VP8maxintrarate >= 1)
        appendNumber(p, " -max-intra-rate ", a.EncodeOption_VP8maxintrarate - 1);
    // A stored 26 writes 25, and a stored 1 writes an explicit 0, which is not the same as leaving
    // the option out.
    if (a.EncodeOption_VP8UndershootPCT >= 1)
        appendNumber(p, " -undershoot-pct ", a.EncodeOption_VP8UndershootPCT - 1);
    if (a.EncodeOption_VP8OvershootPCT >= 1)
        appendNumber(p, " -overshoot-pct ", a.EncodeOption_VP8OvershootPCT - 1);
    // Written in both states, so the encoder's own default does not decide when the box is off.
    p += a.EncodeOption_VP8autoaltref ? QLatin1String(" -auto-alt-ref 1") : QLatin1String(" -auto-alt-ref 0");
    // The boxes ask for the features: they are switched on ("+"); a "-"
    // would clear them.
    QString flags;
    if (a.EncodeOption_VP8Resilience)
        flags += QLatin1String("+error_resilient");
    if (a.EncodeOption_VP8UseALTREF)
        flags += QLatin1String("+altref");
    // The option is left out when neither box is set, as without a value it would take the next
    // word of the line for one. Both boxes give "+error_resilient+altref".
    if (!flags.isEmpty())
        p += QLatin1String(" -vp8flags ") + flags;
    // 0 means not set and is tested before the clamp, so a lower limit above 0 cannot turn it into
    // an option.
    if (a.EncodeOption_VP8LagFrames >= 1)
        appendNumber(p, " -lag-in-frames ", ranges.lagFrames.clamp(a.EncodeOption_VP8LagFrames));
    if (a.EncodeOption_VP8NoiseSensitivity != 0)
        appendNumber(p, " -noise-sensitivity ", a.EncodeOption_VP8NoiseSensitivity);
    // Here 3 is the value that writes nothing, so a stored 0 is written as 0.
    if (a.EncodeOption_VP8strength != 3)
        appendNumber(p, " -arnr_strength ", a.EncodeOption_VP8strength);
    if (a.EncodeOption_VP8ALTREFNRMaxFrames != 0)
        appendNumber(p, " -arnr_max_frames ", a.EncodeOption_VP8ALTREFNRMaxFrames);
    if (a.EncodeOption_VP8AlphaMode)
        p += QLatin1String(" -metadata:s:v:0 alpha_mode='1'");
}

// Only the first block belongs to FFV1; the thread type and slices below have no codec test and
// apply to whatever codec the context holds.
void appendFfv1AndThreading(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    if (contains(c.video.codec, QStringLiteral("FFV1"))) {
        // Coder and context are written even at 0, since 0 is a choice of its own here and not a
        // sign for "not set".
        appendNumber(p, " -coder ", a.EncodeOption_FFVCoder);
        appendNumber(p, " -context ", a.EncodeOption_FFVContext);
        // The stored value is a position, not the level: the second row writes 3.
        append(p, rowFromZero(a.EncodeOption_FFVVersion, {" -level 1", " -level 3"}));
    }
    append(p, row(a.EncodeOption_ThreadType, {" -thread_type slice", " -thread_type frame"}));
    qint64 slices = 0;
    // "16 slices" loses its unit and writes 16; a text that is no number, or a number not above 0,
    // leaves the count to the encoder.
    if (plainInteger(removeFirst(a.EncodeOption_ThreadSlides, QStringLiteral(" slices")), &slices) && slices > 0)
        appendNumber(p, " -slices ", slices);
}

// The encoder choice selects one of two option sets, 0 for the libaom names and 1 for the SVT-AV1
// names. Any other value writes neither, so a new encoder needs a block of its own.
void appendAv1Options(AdvancedContext& c)
{
    if (!contains(c.video.codec, QStringLiteral("AV1")))
        return;
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    if (a.EncodeOption_HWEncodingQuickIntel)
        p += QLatin1String(" -profile 1");
    if (a.EncodeOption_AV1Encoder == 0) {
        const auto flag = [&p](bool set, const char* text) {
            if (set)
                p += QLatin1String(text);
        };
        flag(a.EncodeOptionAV1RowBasedMultiThreading, " -row-mt 1");
        // These three boxes write 0 when set, so they switch the feature off, while the partition
        // and prediction boxes further down write 1. An unset box writes nothing in either case.
        flag(a.EncodeOptionAV1CDEF, " -enable-cdef 0");
        flag(a.EncodeOptionAV1Intrabc, " -enable-intrabc 0");
        flag(a.EncodeOptionAV1Globalmotion, " -enable-global-motion 0");
        append(p, rowFromZero(a.EncodeOption_AV1Usage, {" -usage 0", " -usage 1"}));
        if (a.EncodeOptionAV1DenoiseLevel <= 99)
            p += QLatin1String(" -denoise-noise-level -") + numText(double(a.EncodeOptionAV1DenoiseLevel) / 100.0);
        // The rows are positions, not sizes: after the first, which is 0, each size doubles, so
        // position 3 writes 8 and position 5 writes 32.
        append(p,
               rowFromZero(a.EncodeOptionAV1DenoiseBlockSize,
                           {" -denoise-block-size 0", " -denoise-block-size 2", " -denoise-block-size 4",
                            " -denoise-block-size 8", " -denoise-block-size 16", " -denoise-block-size 32",
                            " -denoise-block-size 64", " -denoise-block-size 128"}));
        // Unlike the VP8 sliders, these percentages are stored as they are: 25 writes 25, and 0
        // means not set.
        if (a.EncodeOptionAV1Datarateundershoot >= 1)
            appendNumber(p, " -undershoot-pct ", a.EncodeOptionAV1Datarateundershoot);
        if (a.EncodeOptionAV1Datarateovershoot >= 1)
            appendNumber(p, " -overshoot-pct ", a.EncodeOptionAV1Datarateovershoot);
        if (a.EncodeOptionAV1minsection >= 1)
            appendNumber(p, " -minsection-pct ", a.EncodeOptionAV1minsection);
        if (a.EncodeOptionAV1maxsection >= 1)
            appendNumber(p, " -maxsection-pct ", a.EncodeOptionAV1maxsection);
        flag(a.EncodeOptionAV1FrameParallel, " -frame-parallel 0");
        // As for VP8 and VP9, 1 writes nothing and other values are clamped to the encoder's
        // range.
        if (a.EncodeOptionAV1cpuused != 1)
            appendNumber(p, " -cpu-used ", encoderRanges(c).cpuUsed.clamp(a.EncodeOptionAV1cpuused));
        // The test is for not equal to 0, so a negative value would be written too.
        if (a.EncodeOptionAV1Statithresh != 0)
            appendNumber(p, " -static-thresh ", a.EncodeOptionAV1Statithresh);
        if (a.EncodeOptionAV1Dropthreshold != 0)
            appendNumber(p, " -drop-threshold ", a.EncodeOptionAV1Dropthreshold);
        // The first row writes 0, so the stored choice is one above the option's number and leaves
        // room for "not set".
        append(p, row(a.EncodeOptionAV1Tune, {" -tune 0", " -tune 1"}));
        flag(a.EncodeOptionAV1Rectpartitions, " -enable-rect-partitions 1");
        flag(a.EncodeOptionAV11441partitions, " -enable-1to4-partitions 1");
        flag(a.EncodeOptionAV1ABshapepartitions, " -enable-ab-partitions 1");
        flag(a.EncodeOptionAV1Angledelta, " -enable-angle-delta 1");
        flag(a.EncodeOptionAV1Chromapredicted, " -enable-cfl-intra 1");
        flag(a.EncodeOptionAV1_Filterpredictor, " -enable-filter-intra 1");
        flag(a.EncodeOptionAV1Edgefilter, " -enable-intra-edge-filter 1");
        flag(a.EncodeOptionAV1Smoothprediction, " -enable-smooth-intra 1");
        flag(a.EncodeOptionAV1Paethpredictor, " -enable-paeth-intra 1");
        flag(a.EncodeOptionAV1Paletteprediction, " -enable-palette 1");
        flag(a.EncodeOptionAV164pttransform, " -enable-tx64 1");
    }
    if (a.EncodeOption_AV1Encoder == 1) {
        // The stored level counts from 0 and the option from 3: 0 writes 3 and 1 writes 4.
        appendNumber(p, " -hielevel ", bounded(a.EncodeOptionAV1HieLevel) + 3);
        // Depth, tier and tile numbers are written whatever they hold, 0 included; in this block
        // only the preset and the scene detection can be left out.
        appendNumber(p, " -la_depth ", a.EncodeOptionAV1LADepth);
        // A stored 10 writes nothing and leaves the preset to the encoder.
        if (a.EncodeOptionAV1Preset != 10)
            appendNumber(p, " -preset ", a.EncodeOptionAV1Preset);
        appendNumber(p, " -tier ", a.EncodeOptionAV1Tier);
        if (a.EncodeOptionAV1SCDetection)
            p += QLatin1String(" -sc_detection 1");
        appendNumber(p, " -tile_columns ", a.EncodeOptionAV1TileColumns);
        appendNumber(p, " -tile_rows ", a.EncodeOptionAV1TileRows);
    }
}

} // namespace kestrova
