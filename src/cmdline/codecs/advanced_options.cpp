/*
 * Builds the advanced part of an ffmpeg command line for one batch item, from popup rows, switches
 * and numbers stored in its advanced record. BuildAdvancedOptions sets up one AdvancedContext and
 * hands it to the option groups in a fixed order; they append text to its piece, or to the build's
 * input options. The x264, x265, quantiser and thread groups are defined here. Most settings are
 * written only when they differ from a stored default, so an untouched setting leaves the choice
 * to the encoder. For a copied video the quantiser group empties the piece, which makes the order
 * of the calls part of the result.
 */
#include "cmdline/codecs/advanced_options.h"

#include "batch/text_compare.h"
#include "cmdline/codecs/advanced_rows.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/stream_options.h"
#include "cmdline/common/text_rules.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"

#include <QThread>

#include <cmath>

namespace kestrova {

using namespace cmdtext;
using advanced::hardwareEncoder;

namespace {

// Rows count from 1, so row 3 of the H.264 profiles gives " -profile:v high". Row 0, a negative
// row and one past the end give an empty text, and appending that changes nothing; callers
// therefore need no range check of their own. Option rows carry their own leading space.
QString tableText(qint64 value, std::initializer_list<const char*> rows)
{
    if (value < 1 || value > qint64(rows.size()))
        return QString();
    return QLatin1String(rows.begin()[value - 1]);
}

} // namespace

QString BuildAdvancedOptions(CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    // Both early returns come before the advanced record is asked for, so an item without video,
    // or with raw video, gets its empty piece whether or not it has that record.
    if (item.EncodeVideoStreamsObjects.empty())
        return QString();
    // Only the first video record steers the groups; further ones are not looked at.
    const VideoObject& video = requireObject(item.EncodeVideoStreamsObjects.front(), "null video record");
    if (sameText(video.codec, QStringLiteral("rawvideo")))
        return QString();
    AdvancedContext c{build, item, requireObject(item.advanced(), "no advanced record"), video, QString(), {}};

    appendDecoderOptions(c);
    appendBitstreamFilters(c);
    appendDemuxerFlags(c);
    appendHardwareEncoderOptions(c);
    appendProfessionalCodecOptions(c);
    appendX264Options(c);
    appendX265Options(c);
    appendFieldOrderAndDct(c);
    appendCoderMotionAndComparison(c);
    appendColourTags(c);
    appendGifOptions(c);
    appendVpxOptions(c);
    appendQuantiserCurve(c);
    appendBFramesAndReferences(c);
    appendCodecFlagLists(c);
    appendScalerFlags(c);
    appendPredictionAndDecision(c);
    appendSceneChangeAndGop(c);
    // A dividing line for copied video: what the calls above put in the piece is dropped here,
    // while the calls below still add theirs. Moving a group across this call changes the command
    // line of a copied stream.
    appendQuantiserLimits(c);
    appendMpegTsMuxerOptions(c);
    appendSwitchesAndTimestamps(c);
    appendSegmenting(c);
    appendFfv1AndThreading(c);
    appendAv1Options(c);
    appendThreadCount(c);
    // The encoder options of the piece are the picture's; its muxer and
    // file options stay the file's.
    return boundToStreams(c.piece, u"v");
}

void appendX264Options(AdvancedContext& c)
{
    if (!sameText(c.video.codec, QStringLiteral("H264")))
        return;
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;

    p += tableText(a.EncodeOption_264Profile,
                   {" -profile:v baseline", " -profile:v main", " -profile:v high", " -profile:v high10",
                    " -profile:v high422", " -profile:v high444"});
    // One of the three hardware switches is enough to make this false. The preset names below are
    // x264's own, so they are kept from a hardware encoder.
    const bool software = !hardwareEncoder(a);
    if (software)
        p += tableText(a.EncodeOption_264Preset,
                       {" -preset ultrafast", " -preset superfast", " -preset veryfast", " -preset faster",
                        " -preset fast", " -preset medium", " -preset slow", " -preset slower", " -preset veryslow",
                        " -preset placebo"});
    p += tableText(a.EncodeOption_264Tune,
                   {" -tune film", " -tune animation", " -tune grain", " -tune psnr", " -tune ssim",
                    " -tune fastdecode", " -tune zerolatency"});
    if (number(a.EncodeOption_264Level) != 0) {
        // The level as a number token: "4.1" gives 41.
        const QString level = removeFirst(numText(number(a.EncodeOption_264Level)), QStringLiteral("."));
        // The typed text without its first dot is preferred as long as it is a plain name token.
        // Otherwise the digits of the parsed number are written, so stray characters in the field
        // do not reach the line.
        const QString typed = removeFirst(a.EncodeOption_264Level, QStringLiteral("."));
        p += QLatin1String(" -level ") + (isNameToken(typed) ? typed : level);
    }

    if (software) {
        // The row is one above the value: row 1 writes 0 and switches weighted prediction off,
        // while row 0 writes nothing and leaves it to the preset.
        p += tableText(a.EncodeOption_264WeightedP, {" -weightp 0", " -weightp 1", " -weightp 2"});
        // An empty partition text writes nothing: the option would take the
        // next option as its value.
        if (!a.EncodeOption_264Partitions.isEmpty()
            && !sameText(a.EncodeOption_264Partitions, QStringLiteral("Default"))
            && isNameToken(a.EncodeOption_264Partitions))
            p += QLatin1String(" -partitions ") + a.EncodeOption_264Partitions.toLower();
        p += tableText(a.EncodeOption_264AQMode, {" -aq-mode 1", " -aq-mode 2", " -aq-mode 3"});
        // Stored in hundredths: 80 is written as 0.8, and 100 stands for 1.0, which is not
        // written.
        if (a.EncodeOption_264AQStrength != 100)
            p += QLatin1String(" -aq-strength ") + numText(double(a.EncodeOption_264AQStrength) / 100.0);
        // Both offsets are stored 6 too high, so 6 means 0. The option takes them as a pair, so a
        // change to one writes both: alpha 5 with beta 6 gives "-1:0".
        if (a.EncodeOption_264DeblockAlpha != 6 || a.EncodeOption_264DeblockBeta != 6)
            p += QLatin1String(" -deblock ") + intText(clampedSub(a.EncodeOption_264DeblockAlpha, 6)) + QLatin1Char(':')
                + intText(clampedSub(a.EncodeOption_264DeblockBeta, 6));
        p += tableText(a.EncodeOption_264PyramidBframes, {" -b-pyramid 1", " -b-pyramid 2"});
        p += tableText(a.EncodeOption_264Nalhrd, {" -nal-hrd vbr", " -nal-hrd cbr"});
        // The switch works in reverse: set, it turns the macroblock tree off; unset, nothing is
        // written.
        if (a.EncodeOption_MacroblockTree)
            p += QLatin1String(" -mbtree 0");
        if (a.EncodeOption_264ForceBluray)
            p += QLatin1String(" -bluray-compat 1");
        if (a.EncodeOption_264PsyVisOptimazation)
            p += QLatin1String(" -psy 1");
        if (a.EncodeOption_264IntraRefresh)
            p += QLatin1String(" -intra-refresh 1");
        if (a.EncodeOption_264SSim)
            p += QLatin1String(" -ssim 1");
        if (a.EncodeOption_264MixedRefs)
            p += QLatin1String(" -mixed-refs 1");
        if (a.EncodeOption_264AcessUnitDelimiters)
            p += QLatin1String(" -aud 1");
        if (a.EncodeOption_264a53cc)
            p += QLatin1String(" -a53cc 1");
        // These three are written in both states, unlike the switches above, so an unset one turns
        // the feature off even where the preset would have it on.
        p += a.EncodeOption_264WeightedBframes ? QLatin1String(" -weightb 1") : QLatin1String(" -weightb 0");
        p += a.EncodeOption_264HighTransform ? QLatin1String(" -8x8dct 1") : QLatin1String(" -8x8dct 0");
        p += a.EncodeOption_264FastPskip ? QLatin1String(" -fast-pskip 1") : QLatin1String(" -fast-pskip 0");
        if (a.EncodeOption_DirectPrediction >= 1)
            p += QLatin1String(" -direct-pred ") + intText(a.EncodeOption_DirectPrediction);
        // The strength is stored in hundredths, the trellis value as it is. Either one off its
        // default writes both: 80 and 0.15 give "0.8:0.15". The exact comparison holds because 100
        // / 100.0 is exactly 1.0.
        const double strength = double(a.EncodeOption_PsyStrength) / 100.0;
        if (strength != 1.0 || a.EncodeOption_PsyTrellis > 0.0)
            p += QLatin1String(" -psy-rd ") + numText(strength) + QLatin1Char(':') + numText(a.EncodeOption_PsyTrellis);
        if (!a.EncodeOption_RCLookAhead.isEmpty() && !sameText(a.EncodeOption_RCLookAhead, QStringLiteral("Auto")))
            p += QLatin1String(" -rc-lookahead ") + numText(number(a.EncodeOption_RCLookAhead));
    }

    // Settings passed by x264's own parameter names are collected first and written as one option,
    // joined by colons: two of them give "force-cfr=1:no-dct-decimate=1".
    QStringList list;
    if (a.EncodeOption_264ForceInterlaced)
        list << QStringLiteral("interlaced=1");
    if (a.EncodeOption_264ForceNoInterlaced)
        list << QStringLiteral("no-interlaced=1");
    if (a.EncodeOption_264FakeInterlaced)
        list << QStringLiteral("fake-interlaced=1");
    if (a.EncodeOption_264ForceConstantFPS)
        list << QStringLiteral("force-cfr=1");
    if (a.EncodeOption_264nodctdecimate)
        list << QStringLiteral("no-dct-decimate=1");
    // 21 and 11 are x264's defaults. A change to either writes both, as one list item that already
    // holds the separating colon.
    if (a.EncodeOption_264DeadzoneInter != 21 || a.EncodeOption_264DeadzoneIntra != 11)
        list << QStringLiteral("deadzone-inter=") + intText(a.EncodeOption_264DeadzoneInter)
                + QStringLiteral(":deadzone-intra=") + intText(a.EncodeOption_264DeadzoneIntra);
    if (a.EncodeOption_Chromaoffset != 0)
        list << QStringLiteral("chroma_qp_offset=") + intText(a.EncodeOption_Chromaoffset);
    if (!list.isEmpty())
        p += QLatin1String(" -x264-params ") + list.join(QLatin1Char(':'));
}

// Some choices become ffmpeg options in the piece, the rest entries of x265Params. The list is
// cleared here, filled by this function and the four helpers, which only append, and written once
// at the end; an entry added after that would be lost.
void appendX265Options(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    if (!sameText(c.video.codec, QStringLiteral("H265")) || hardwareEncoder(a))
        return;
    c.x265Params.clear();
    // From row 2 on, writtenThreadCount gives a fixed number of threads. Without this entry x265
    // would still start a worker pool sized by the machine's cores.
    if (prefs().PrefCoreSelecting >= 2)
        c.x265Params << QStringLiteral("pools=none");
    c.piece += tableText(a.EncodeOption_265Profile,
                         {" -profile main", " -profile main-intra", " -profile mainstillpicture", " -profile main444-8",
                          " -profile main444-intra", " -profile main444-stillpicture", " -profile main10",
                          " -profile main10-intra", " -profile main422-10", " -profile main422-10-intra",
                          " -profile main444-10", " -profile main444-10-intra", " -profile main12",
                          " -profile main12-intra", " -profile main422-12", " -profile main422-12-intra",
                          " -profile main444-12", " -profile main444-12-intra"});
    c.piece +=
        tableText(a.EncodeOption_265Preset,
                  {" -preset ultrafast", " -preset superfast", " -preset veryfast", " -preset faster", " -preset fast",
                   " -preset medium", " -preset slow", " -preset slower", " -preset veryslow", " -preset placebo"});
    c.piece += tableText(a.EncodeOption_265Tune,
                         {" -tune psnr", " -tune ssim", " -tune grain", " -tune fastdecode", " -tune zerolatency"});
    // Levels are written without their dot: row 5 gives "level=31", which is level 3.1.
    const QString level = tableText(a.EncodeOption_265Level,
                                    {"level=1", "level=2", "level=21", "level=3", "level=31", "level=4", "level=41",
                                     "level=5", "level=51", "level=52", "level=6", "level=61", "level=62", "level=85"});
    // An empty text must stay out of the list: joined, it would leave an empty parameter between
    // two colons.
    if (!level.isEmpty())
        c.x265Params << level;
    const QString dolby = tableText(a.EncodeOption_265DolbyVisionProfile,
                                    {"dolby-vision-profile=50", "dolby-vision-profile=81", "dolby-vision-profile=82"});
    if (!dolby.isEmpty())
        c.x265Params << dolby;
    // The rows of the transfer characteristics popup name the codes of
    // H.265's transfer characteristics table, whose first rows are in
    // another order ("Auto" has no code and writes none).
    const QString atcsei = tableText(a.EncodeOption_265atcsei,
                                     {"atc-sei=2", "", "atc-sei=1", "atc-sei=6", "atc-sei=4", "atc-sei=5", "atc-sei=7",
                                      "atc-sei=8", "atc-sei=9", "atc-sei=10", "atc-sei=11", "atc-sei=12", "atc-sei=13",
                                      "atc-sei=14", "atc-sei=15", "atc-sei=16", "atc-sei=17", "atc-sei=18"});
    // Row 2 is an empty text in the table, so this test drops it just as it drops row 0. Row 1
    // gives code 2 and row 3 gives code 1.
    if (!atcsei.isEmpty())
        c.x265Params << atcsei;
    // The file path is one value of the parameter list: escaped so that its
    // colons and quotes cannot start another parameter.
    if (a.EncodeOption_265ToneMappingFile)
        c.x265Params << QStringLiteral("dhdr10-info=")
                + escapeOptionValue(a.EncodeOption_265ToneMappingFile->nativePath());

    appendX265BlockEntries(c);
    appendX265ReferenceEntries(c);
    appendX265LastEntries(c);
    appendX265HdrEntries(c);
    // Lossless coding is always the last entry.
    if (a.EncodeOption_265lossless)
        c.x265Params << QStringLiteral("lossless=1");
    // With no entries the option is left out, since it would take the next option as its value.
    // argText gets the joined list whole, so it stays one argument.
    if (!c.x265Params.isEmpty())
        c.piece += QLatin1String(" -x265-params ") + argText(c.x265Params.join(QLatin1Char(':')));
}

void appendQuantiserLimits(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    const bool vob = sameText(c.item.EncodeContainer, QStringLiteral("VOB"));
    const QString& codec = c.video.codec;
    // These codecs and the VOB container get no quantiser limits; for the others the limits are
    // written even when the user changed nothing.
    if (!sameText(codec, QStringLiteral("DNxHD")) && !sameText(codec, QStringLiteral("DNxHR"))
        && !sameText(codec, QStringLiteral("FFV1")) && !vob) {
        const QuantiserLimits limits = writtenQuantiserLimits(a, advanced::encoderRanges(c));
        c.piece +=
            QLatin1String(" -qmin ") + intText(limits.minimum) + QLatin1String(" -qmax ") + intText(limits.maximum);
        // The rate control settings count only in this mode, and 3.0 and 0.5 are ffmpeg's defaults
        // for the first two.
        if (c.build.VideoQualityMode) {
            if (a.EncodeOption_QDiff != 3.0)
                c.piece += QLatin1String(" -qdiff ") + numText(a.EncodeOption_QDiff);
            if (a.EncodeOption_Qcompress != 0.5)
                c.piece += QLatin1String(" -qcomp ") + numText(a.EncodeOption_Qcompress);
            if (a.EncodeOption_QBlur > 0)
                c.piece += QLatin1String(" -qblur ") + numText(a.EncodeOption_QBlur);
        }
        // Row 0 means no constant quantiser; row n asks for n - 1, so row 6 asks for 5, held to
        // the range of the encoder in use.
        if (a.EncodeOption_QConstant >= 1)
            c.piece += QLatin1String(" -qscale ")
                + intText(advanced::encoderRanges(c).quality.clamp(a.EncodeOption_QConstant - 1));
    }
    // VOB skipped the block above but still takes a constant quantiser. The two conditions exclude
    // each other, so the option is written at most once.
    if (vob && a.EncodeOption_QConstant >= 1)
        c.piece += QLatin1String(" -qscale ")
            + intText(advanced::encoderRanges(c).quality.clamp(a.EncodeOption_QConstant - 1));
    // Has to stay the last step, so that the limits just written go too. It empties the piece
    // alone; decoder options already in the build's InputOptionsPiece remain.
    if (c.build.VideoPassthru)
        c.piece.clear();
}

int writtenThreadCount(const QString& codec)
{
    if (contains(codec, QStringLiteral("WMV")) || contains(codec, QStringLiteral("MJPEG"))
        || contains(codec, QStringLiteral("RV20")))
        return 0;
    const qint64 row = prefs().PrefCoreSelecting;
    if (row < 1)
        return 0;
    // Row 1 asks for as many threads as the machine runs well, with 24 as the fallback for a count
    // below 1.
    if (row == 1) {
        const int count = QThread::idealThreadCount();
        return count >= 1 ? count : 24;
    }
    // Later rows name a fixed count, one below the row: row 2 gives 1 thread, row 5 gives 4.
    return int(row - 1);
}

void appendThreadCount(AdvancedContext& c)
{
    // Zero writes no option. As this runs after the passthru reset, a copied video still gets its
    // thread count.
    if (const int count = writtenThreadCount(c.video.codec); count > 0)
        c.piece += QLatin1String(" -threads ") + intText(count);
}

} // namespace kestrova
