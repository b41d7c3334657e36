// Timestamps, cuts, frame rates, frame steps, reversal and decimation.

#include "check/output_length.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/time_cutter.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

#include <algorithm>
#include <cmath>

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::row;

// Turns timing settings into ffmpeg filters and records what they do to the stream's length,
// direction and frame rate. The filter functions append their text to the context's chain and
// describe the change through a NodeEffect, rateMadeAt() or rateTakeOver(), so text and record
// must change together. timeCutter() appends nothing: it writes the seek and duration pieces of
// the command line and the item's trimming fields. Rates and steps that cannot be used go to
// refuse() ahead of the append.
void setPts(VideoFilterContext& c, const FilterObject& f)
{
    if (f.SetPTSValue.isEmpty())
        return;
    const QString expression = filtertext::expressionValue(f.SetPTSValue);
    NodeEffect effect;
    // The scale is read from the very expression that is written. "2*PTS" doubles each timestamp,
    // so a length reckoned without the scale would be half the real one.
    effect.timeScale = engine::ptsExpressionScale(expression, engine::StreamKind::Video);
    c.append(QLatin1String("setpts=") + expression, effect);
}

void timeCutter(VideoFilterContext& c, const FilterObject& f)
{
    const TimeCut cut = timeCutFor(f, c.item);
    // Both are cleared even when this cut has no start, so that a seek set before does not outlive
    // it.
    c.build.SeekPiece.clear();
    c.build.SpanStart.reset();
    if (!cut.seekText.isEmpty()) {
        // The text for the command line and the number in SpanStart describe the same point and
        // are set together; SpanStart stays empty when no "-ss" is written.
        c.build.SeekPiece = QLatin1String(" -ss ") + cut.seekText;
        c.build.SpanStart = cut.start;
        c.item.EncodeTrimmingStart = cut.trimmingStart;
    }
    if (cut.cutsEnd) {
        // "-t" takes a length and not an end point: a cut from second 10 to second 25 needs 15
        // here.
        c.build.DurationPiece = QLatin1String(" -t ") + numText(cut.duration);
        c.build.SpanLength = cut.duration;
        c.item.EncodeTrimmingLength = cut.trimmingLength;
    }
}

void framerate(VideoFilterContext& c, const FilterObject& f)
{
    // Written as a negated "greater than" so that NaN is refused along with zero and negative
    // rates.
    if (!(number(f.FramerateFPS) > 0))
        filtertext::refuse("Frame Rate (by Interpolating)",
                           QStringLiteral("its FramerateFPS value \"%1\" is not a frame rate.").arg(f.FramerateFPS));
    c.append(QLatin1String("framerate=fps=") + numText(number(f.FramerateFPS)) + QLatin1String(":interp_start=")
             + intText(f.FramerateInterpStart) + QLatin1String(":interp_end=") + intText(f.FramerateInterpEnd)
             + QLatin1String(":scene=") + intText(f.FramerateScene));
    c.rateMadeAt(number(f.FramerateFPS));
}

void minterpolate(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const interpolation[] = {":mi_mode=dup", ":mi_mode=blend", ":mi_mode=mci"};
    static const char* const compensation[] = {":mc_mode=obmc", ":mc_mode=aobmc"};
    static const char* const estimation[] = {":me_mode=bidir", ":me_mode=bilat"};
    static const char* const algorithms[] = {":me=esa", ":me=tss",   ":me=tdls", ":me=ntss", ":me=fss",
                                             ":me=ds",  ":me=hexbs", ":me=epzs", ":me=umh"};
    static const char* const blocks[] = {":mb_size=4", ":mb_size=8", ":mb_size=16"};
    static const char* const searches[] = {":search_param=4",   ":search_param=8",  ":search_param=16",
                                           ":search_param=32",  ":search_param=64", ":search_param=128",
                                           ":search_param=256", ":search_param=512"};
    static const char* const sceneDetection[] = {":scd=none", ":scd=fdiff"};
    if (!(number(f.minterpolateFPS) > 0))
        filtertext::refuse(
            "Frame Rate Motion Interpolation",
            QStringLiteral("its minterpolateFPS value \"%1\" is not a frame rate.").arg(f.minterpolateFPS));
    QString text = QLatin1String("minterpolate=fps=") + numText(number(f.minterpolateFPS))
        + row(interpolation, f.minterpolatemimode);
    // Only mode 2 (mci) estimates motion, so the block, search and compensation options are
    // written for it alone. Scene detection below applies to each mode.
    if (f.minterpolatemimode == 2)
        text += row(compensation, f.minterpolatemcmode) + row(estimation, f.minterpolatememode)
            + row(algorithms, f.minterpolatememe) + row(blocks, f.minterpolatembsize)
            + row(searches, f.minterpolatesearchparam) + (f.minterpolatevsmbc ? QStringLiteral(":vsbmc=1") : QString());
    text +=
        row(sceneDetection, f.minterpolatescd) + QLatin1String(":scd_threshold=") + intText(f.minterpolatescdthreshold);
    c.append(text);
    // It makes the pictures up to the source's last but one, whatever its
    // mode: it waits for the picture after each it ends on.
    c.rateMadeAt(number(f.minterpolateFPS), 2);
}

void framestep(VideoFilterContext& c, const FilterObject& f)
{
    const QString text = f.FramestepStep.trimmed();
    double step = number(text);
    // A rate ("12fps", the rows of older settings): the step that keeps the
    // rate nearest to it from the source's.
    if (text.contains(QLatin1String("fps"), Qt::CaseInsensitive)) {
        // With a 25 fps source, "12fps" gives 25 / 12 = 2.08, rounded to step 2, which leaves 12.5
        // fps. A wanted 60 fps gives 0.42, rounds to 0 and is raised to 1, so all frames are kept.
        // If either rate is unknown the step becomes 0 and is refused below.
        const double source = number(c.item.VideoFPS);
        step = step > 0 && source > 0 ? std::max(1.0, std::round(source / step)) : 0;
    }
    // Refuses zero, negative numbers, NaN and fractions such as 2.5. The upper limit also keeps
    // the conversions to qint64 and int below within their range.
    if (!(step >= 1) || step != std::trunc(step) || step > 100000)
        filtertext::refuse("Framestep",
                           QStringLiteral("its FramestepStep value \"%1\" is not a whole step of 1 or "
                                          "more (one frame kept in every N).")
                               .arg(f.FramestepStep));
    c.append(QLatin1String("framestep=") + intText(qint64(step)));
    c.rateTakeOver(int(step));
}

void reverse(VideoFilterContext& c, const FilterObject& f)
{
    // The reverse filter can give out its first picture only after it has read the last one, and
    // it holds them all until then; the two flags record the changed direction and this wait.
    NodeEffect effect;
    effect.reverses = true;
    effect.takesWholeStream = true;
    if (f.VideoReverse)
        c.append(QStringLiteral("reverse"), effect);
}

void mpdecimate(VideoFilterContext& c, const FilterObject& f)
{
    // The setpts behind the comma belongs to the same text and closes the gaps left by dropped
    // pictures. If pictures 0, 3 and 4 are kept at 25 fps, they are stamped 0, 0.04 and 0.08
    // seconds; without it they keep their old times.
    c.append(QLatin1String("mpdecimate=max=") + intText(f.mpdecimateMax) + QLatin1String(":hi=")
             + intText(f.mpdecimateHi) + QLatin1String(":lo=") + intText(f.mpdecimateLo) + QLatin1String(":frac=")
             + filtertext::hundredths(f.mpdecimateFrac)
             + (f.mpdecimatePTS ? QStringLiteral(",setpts=N/FRAME_RATE/TB") : QString()));
    // The pictures kept stamped by their count: a length of their own.
    if (f.mpdecimatePTS)
        c.recordEffect().timeScale = std::nullopt;
    c.rateTakeOver();
}

void decimate(VideoFilterContext& c, const FilterObject& f)
{
    // With a cycle of 5, four of five pictures remain, so 29.97 fps becomes 23.976. The rate
    // recorded below uses the same 4 out of 5.
    c.append(QLatin1String("decimate=cycle=") + intText(f.decimatecycle) + QLatin1String(":dupthresh=")
             + filtertext::hundredths(f.decimatedupthresh) + QLatin1String(":scthresh=") + intText(f.decimatescthresh)
             + (f.decimatechroma ? QStringLiteral(":chroma=1") : QString()));
    // One picture of every cycle is dropped, the others keep their place
    // in its time.
    if (f.decimatecycle >= 2 && f.decimatecycle <= 25)
        c.rateTakeOver(int(f.decimatecycle), int(f.decimatecycle - 1));
    else
        c.rateTakeOver();
}

} // namespace kestrova::videokinds
