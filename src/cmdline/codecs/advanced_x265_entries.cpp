// The entries of the x265 parameter list after its first ones: block sizes,
// motion search and quantiser; references, frame types and mode decision;
// loop filters and the keyframe interval; HDR signalling and the static HDR
// metadata.

#include "cmdline/codecs/advanced_options.h"

#include "batch/text_compare.h"
#include "cmdline/codecs/advanced_rows.h"
#include "cmdline/common/text_rules.h"
#include "records/batch_item.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

using namespace cmdtext;
using namespace advanced;

namespace {

class Entries {
public:
    explicit Entries(AdvancedContext& c) : m_list(c.x265Params) {}

    void add(const QString& entry) { m_list << entry; }
    void add(const char* entry)
    {
        if (entry)
            m_list << QLatin1String(entry);
    }
    void flag(bool set, const char* entry)
    {
        if (set)
            add(entry);
    }
    void number(const char* name, qint64 value) { m_list << QLatin1String(name) + intText(value); }
    void number(const char* name, double value) { m_list << QLatin1String(name) + numText(value); }

private:
    QStringList& m_list;
};

// A fraction or luminance in the units of the mastering display parameter,
// rounded to the nearest whole unit (0.292 x 50000 is 14599.999... in
// binary and must give 14600).
QString displayUnits(double value, double factor)
{
    const double product = value * factor;
    if (!std::isfinite(product))
        return QStringLiteral("0");
    return intText(std::llround(std::clamp(product, -1.0e15, 1.0e15)));
}

} // namespace

void appendX265BlockEntries(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    Entries e(c);
    e.flag(a.EncodeOption_265WaveFrontParallel, "no-wpp=1");
    e.add(row(a.EncodeOption_265CUSize, {"ctu=64", "ctu=32", "ctu=16"}));
    e.add(row(a.EncodeOption_265MinCUSize, {"min-cu-size=64", "min-cu-size=32", "min-cu-size=16", "min-cu-size=8"}));
    if (a.EncodeOption_265intradepth >= 1)
        e.number("tu-intra-depth=", a.EncodeOption_265intradepth);
    if (a.EncodeOption_265interdepth >= 1)
        e.number("tu-inter-depth=", a.EncodeOption_265interdepth);
    e.add(rowFromZero(a.EncodeOption_265ME, {"me=dia", "me=hex", "me=umh", "me=star", "me=full"}));
    // x265 takes a curve compression of 0.5 to 1 only.
    if (a.EncodeOption_Qcompress != 0.6)
        e.number("qcomp=", std::clamp(a.EncodeOption_Qcompress, 0.5, 1.0));
    if (a.EncodeOption_265AQMode != 2)
        e.number("aq-mode=", a.EncodeOption_265AQMode);
    if (a.EncodeOption_265AQStrength != 100)
        e.number("aq-strength=", double(a.EncodeOption_265AQStrength) / 100.0);
    e.flag(a.EncodeOption_265cutree, "no-cutree=1");
    if (a.EncodeOption_265SUBME != 2)
        e.number("subme=", a.EncodeOption_265SUBME);
    if (a.EncodeOption_265EMRange != 57)
        e.number("merange=", a.EncodeOption_265EMRange);
    if (a.EncodeOption_SCThreshold >= 0)
        e.number("scenecut=", a.EncodeOption_SCThreshold);
    if (a.EncodeOption_265maxmerge != 1)
        e.number("max-merge=", bounded(a.EncodeOption_265maxmerge) + 1);
    e.flag(a.EncodeOption_265MotionPartitions, "rect=1");
    e.flag(a.EncodeOption_265AsymmetricMotionPartitions, "amp=1");
    e.flag(a.EncodeOption_265earlyskip, "early-skip=1");
    e.flag(a.EncodeOption_265pmode, "pmode=1");
}

void appendX265ReferenceEntries(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    Entries e(c);
    if (a.EncodeOption_265maxref != 2)
        e.number("ref=", encoderRanges(c).references.clamp(bounded(a.EncodeOption_265maxref) + 1));
    e.flag(a.EncodeOption_265noweightp, "no-weightp=1");
    e.flag(a.EncodeOption_265noweightb, "weightb=1");
    if (a.EncodeOption_265rdpenalty >= 1)
        e.number("rdpenalty=", a.EncodeOption_265rdpenalty);
    e.flag(a.EncodeOption_265tskip, "tskip=1");
    e.flag(a.EncodeOption_265tskipfast, "tskip-fast=1");
    e.flag(a.EncodeOption_265noconstrainedintra, "constrained-intra=1");
    e.flag(a.EncodeOption_265nostrongintrasmoothing, "no-strong-intra-smoothing=1");
    // A lookahead is a number of frames; any other text writes nothing.
    qint64 lookahead = 0;
    const bool typedLookahead = !sameText(a.EncodeOption_RCLookAhead, QStringLiteral("Auto"))
        && plainInteger(a.EncodeOption_RCLookAhead, &lookahead);
    if (typedLookahead)
        lookahead = std::clamp<qint64>(lookahead, 0, 250);
    // Row 1 ("Auto Depending on the Encoder") leaves the count to x265,
    // which refuses a negative one. x265 looks further ahead than its
    // longest run of B-frames: the count stays below the lookahead (the
    // one written, or the preset's own); zero latency has no lookahead and
    // no B-frames, and takes no count.
    const bool zeroLatency = a.EncodeOption_265Tune == 5;
    if (a.EncodeOption_BFrames >= 2 && !zeroLatency) {
        static const qint64 presetLookahead[] = {20, 5, 10, 15, 15, 15, 20, 25, 40, 40, 60};
        const qint64 preset = a.EncodeOption_265Preset;
        const qint64 depth = typedLookahead ? lookahead : presetLookahead[preset >= 1 && preset <= 10 ? preset : 0];
        const qint64 count = std::min(encoderRanges(c).bFrames.clamp(bounded(a.EncodeOption_BFrames) - 2),
                                      std::max<qint64>(depth - 1, 0));
        e.number("bframes=", count);
    }
    e.flag(a.EncodeOption_ClosedGOP, "no-open-gop=1");
    if (typedLookahead)
        e.number("rc-lookahead=", lookahead);
    e.flag(a.EncodeOption_265bpyramid, "no-b-pyramid=1");
    e.flag(a.EncodeOption_265fastintra, "fast-intra=1");
    e.flag(a.EncodeOption_265bintra, "b-intra=1");
    e.flag(a.EncodeOption_265culossless, "cu-lossless=1");
    e.flag(a.EncodeOption_265psnr, "psnr=1");
    if (a.EncodeOption_265BframePlacement != 2)
        e.number("b-adapt=", a.EncodeOption_265BframePlacement);
    if (a.EncodeOption_265Interlaced >= 1)
        e.number("interlace=", a.EncodeOption_265Interlaced);
    if (a.EncodeOption_265RDO != 3)
        e.number("rd=", a.EncodeOption_265RDO);
    e.flag(a.EncodeOption_265rdrefine, "rd-refine=1");
    if (a.EncodeOption_265NRIntra >= 1)
        e.number("nr-intra=", a.EncodeOption_265NRIntra);
    e.add(row(a.EncodeOption_265MaxTUSize, {"max-tu-size=16", "max-tu-size=8", "max-tu-size=4"}));
    e.flag(a.EncodeOption_265NoTemporalMVP, "no-temporal-mvp=1");
    e.add(rowFromZero(a.EncodeOption_265LimitRefs, {"limit-refs=0", "limit-refs=1", "limit-refs=2"}));
    if (a.EncodeOption_265psyrd != 200)
        e.number("psy-rd=", double(a.EncodeOption_265psyrd) / 100.0);
}

void appendX265LastEntries(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    Entries e(c);
    if (a.EncodeOption_265DeblocktC != 6 || a.EncodeOption_265DeblockBeta != 6)
        e.add(QLatin1String("deblock=") + intText(bounded(a.EncodeOption_265DeblocktC) - 6) + QLatin1Char(',')
              + intText(bounded(a.EncodeOption_265DeblockBeta) - 6));
    e.flag(a.EncodeOption_265NoSignhide, "no-signhide=1");
    e.flag(a.EncodeOption_265NoSao, "no-sao=1");
    e.flag(a.EncodeOption_265saonondeblock, "sao-non-deblock=1");
    if (a.EncodeOption_265rdoqlevel == 1)
        e.add("no-rdoq-level=1");
    else if (a.EncodeOption_265rdoqlevel >= 2)
        e.number("rdoq-level=", bounded(a.EncodeOption_265rdoqlevel) - 2);
    e.flag(a.EncodeOption_265repeatheaders, "repeat-headers=1");

    // x265 fails (it crashes) on a minimum interval above the maximum: the
    // minimum is held to the interval written, or to x265's own 250.
    const auto heldMinimum = [](qint64 minimum, qint64 interval) {
        return interval >= 1 ? std::min(minimum, interval) : minimum;
    };
    if (a.EncodeOption_GOPAutoSet) {
        const double output = number(c.video.fps);
        const double rate = wholeRate(output != 0 ? output : number(c.item.VideoFPS));
        const qint64 interval = autoGopLength(rate, a.EncodeOption_AutoGOPMultiplier);
        const qint64 minimum = a.EncodeOption_KeyintMin != 0 ? a.EncodeOption_KeyintMin : qint64(rate);
        e.add(QLatin1String("min-keyint=") + intText(heldMinimum(minimum, interval)) + QLatin1String(":keyint=")
              + intText(interval));
    } else {
        // A GOP size is a number of frames; any other text writes nothing.
        double size = 0;
        const bool sized =
            !sameText(a.EncodeOption_GOPSize, QStringLiteral("Auto")) && plainNumber(a.EncodeOption_GOPSize, &size);
        if (a.EncodeOption_KeyintMin >= 1)
            e.number("min-keyint=",
                     heldMinimum(a.EncodeOption_KeyintMin, sized ? qint64(std::clamp(size, 0.0, 1.0e9)) : 250));
        if (sized)
            e.number("keyint=", size);
    }
}

void appendX265HdrEntries(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    Entries e(c);
    e.flag(a.EncodeOption_265UHDBD, "uhd-bd=1");
    e.flag(a.EncodeOption_265nohightier, "no-high-tier=1");
    e.flag(a.EncodeOption_265ForceHDR, "hdr=1");
    e.flag(a.EncodeOption_265LumaHDR, "hdr-opt=1");
    e.flag(a.EncodeOption_265SEILimitsFrames, "dhdr10-opt=1");
    // x265 reads these values bare: between double quotes it drops them
    // without a word.
    if (a.EncodeOption_265MasterDisplay) {
        const auto chroma = [](double v) { return displayUnits(v, 50000.0); };
        const auto luma = [](double v) { return displayUnits(v, 10000.0); };
        e.add(QLatin1String("master-display=G(") + chroma(a.EncodeOption_265MasterGX) + QLatin1Char(',')
              + chroma(a.EncodeOption_265MasterGY) + QLatin1String(")B(") + chroma(a.EncodeOption_265MasterBX)
              + QLatin1Char(',') + chroma(a.EncodeOption_265MasterBY) + QLatin1String(")R(")
              + chroma(a.EncodeOption_265MasterRX) + QLatin1Char(',') + chroma(a.EncodeOption_265MasterRY)
              + QLatin1String(")WP(") + chroma(a.EncodeOption_265MasterWPX) + QLatin1Char(',')
              + chroma(a.EncodeOption_265MasterWPY) + QLatin1String(")L(") + luma(a.EncodeOption_265MasterLMax)
              + QLatin1Char(',') + luma(a.EncodeOption_265MasterLMin) + QLatin1Char(')'));
    }
    if (a.EncodeOption_265MaxCLL)
        e.add(QLatin1String("max-cll=") + intText(a.EncodeOption_265MaxCLLValue) + QLatin1Char(',')
              + intText(a.EncodeOption_265MaxFALLValue));
}

} // namespace kestrova
