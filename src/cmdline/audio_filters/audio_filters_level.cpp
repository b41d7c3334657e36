// Tempo, earwax, loudness, fades, volume, crossfeed, dynamic normalizer,
// reverse, declick and exciter.

#include "batch/time_helpers.h"
#include "cmdline/audio_filters/audio_filter_kinds.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/time_cutter.h"
#include "engine/markers.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

#include <algorithm>
#include <cmath>

namespace kestrova::audiokinds {

using namespace cmdtext;
using filtertext::divided;
using filtertext::hundredths;

void tempo(AudioFilterContext& c, const FilterObject& f)
{
    // A tempo of none or below (which ffmpeg refuses) tells no speed.
    NodeEffect effect;
    effect.timeScale = f.Atempo > 0 ? std::optional<double>(1.0 / (double(f.Atempo) / 100)) : std::nullopt;
    effect.sampleScale = effect.timeScale;
    c.append(QLatin1String("atempo=") + hundredths(f.Atempo), effect);
    if (f.Atempo > 0)
        c.tempo *= double(f.Atempo) / 100;
}

namespace {

// A filter of stereo sound only: ffmpeg mixes what it is given down to two
// channels ahead of it, and two leave it.
NodeEffect stereoOnly()
{
    NodeEffect effect;
    effect.channels = 2;
    return effect;
}

} // namespace

void earwax(AudioFilterContext& c, const FilterObject& f)
{
    if (!f.Earwax)
        return;
    c.append(QStringLiteral("earwax"), stereoOnly());
    // It works at 44100 Hz only, to which ffmpeg resamples what it is
    // given: the sound goes on at the source's rate, which the row names.
    if (const auto rate = qint64(leadingNumber(c.item.AudioSampleRate)); rate > 0 && rate != 44100)
        c.append(QLatin1String("aresample=") + intText(rate));
}

void ebuR128(AudioFilterContext& c, const FilterObject&)
{
    // The engine measures the source and puts the gain in the marker's place.
    c.append(QString::fromUtf16(engine::MarkerLUFS));
}

void fade(AudioFilterContext& c, const FilterObject& f)
{
    if (f.AudioFadeIn > 0)
        c.append(QLatin1String("afade=in:st=0:d=") + numText(f.AudioFadeIn));
    if (f.AudioFadeOut > 0) {
        // A fade longer than the output starts at its beginning.
        const double start = std::max(0.0, outputSecondsForFades(c.item) - f.AudioFadeOut);
        c.append(QLatin1String("afade=out:st=") + numText(start) + QLatin1String(":d=") + numText(f.AudioFadeOut));
    }
}

void volume(AudioFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("volume=") + intText(f.Volume) + QLatin1String("dB")
             + (f.VolumeClipping ? QString() : QStringLiteral(":replaygain_noclip=0")));
}

void bs2b(AudioFilterContext& c, const FilterObject& f)
{
    switch (f.bs2bProfile) {
    case 0:
        c.append(QStringLiteral("bs2b=profile=default"), stereoOnly());
        break;
    case 1:
        c.append(QStringLiteral("bs2b=profile=cmoy"), stereoOnly());
        break;
    case 2:
        c.append(QStringLiteral("bs2b=profile=jmeier"), stereoOnly());
        break;
    case 3:
        c.append(QLatin1String("bs2b=profile=default:fcut=") + intText(f.bs2bFcut) + QLatin1String(":feed=")
                     + intText(f.bs2bFeed),
                 stereoOnly());
        break;
    default:
        break;
    }
}

void dynaudnorm(AudioFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("dynaudnorm=f=") + intText(f.DynaudnormF) + QLatin1String(":g=") + intText(f.DynaudnormG)
             + QLatin1String(":p=") + hundredths(f.DynaudnormP) + QLatin1String(":m=") + intText(f.DynaudnormM)
             + (f.DynaudnormR >= 1 ? QLatin1String(":r=") + hundredths(f.DynaudnormR) : QString())
             + (f.DynaudnormN ? QString() : QStringLiteral(":n=0"))
             + (f.DynaudnormB ? QStringLiteral(":b=1") : QString()) + QLatin1String(":s=") + intText(f.DynaudnormS));
}

void reverse(AudioFilterContext& c, const FilterObject& f)
{
    NodeEffect effect;
    effect.reverses = true;
    effect.takesWholeStream = true;
    if (f.AudioReverse)
        c.append(QStringLiteral("areverse"), effect);
}

void loudnorm(AudioFilterContext& c, const FilterObject& f)
{
    // Dual pass: the engine measures the source and continues the options
    // in the marker's place.
    c.append(QLatin1String("loudnorm=I=-") + divided(f.LoudNormI, 10) + QLatin1String(":TP=-")
             + divided(f.LoudNormTP, 10) + QLatin1String(":LRA=") + divided(f.LoudNormLRA, 10)
             + (f.LoudNormLinear ? QString() : QStringLiteral(":linear=0"))
             + (f.LoudNormDualMono ? QStringLiteral(":dual_mono=1") : QString())
             + (f.LoudNormMode == 1 ? QString::fromUtf16(engine::MarkerLoudnorm) : QString()));
    c.afterLoudnorm = true;
    // loudnorm gives its sound at 192 kHz: it is taken back to the source's
    // rate, which the output keeps unless a rate of its own is written.
    const QString rateText = c.item.AudioSampleRate.trimmed();
    qsizetype digits = 0;
    while (digits < rateText.size() && rateText.at(digits).isDigit())
        ++digits;
    const qint64 sourceRate = rateText.left(digits).toLongLong();
    if (sourceRate > 0)
        c.append(QLatin1String("aresample=") + QString::number(sourceRate));
}

void declick(AudioFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("adeclick=window=") + intText(f.ADeclickWindow) + QLatin1String(":overlap=")
             + intText(f.ADeclickOverlap) + QLatin1String(":arorder=") + intText(f.ADeclickArorder)
             + QLatin1String(":threshold=") + intText(f.ADeclickThreshold) + QLatin1String(":burst=")
             + intText(f.ADeclickBurst));
}

void exciter(AudioFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("aexciter=level_in=") + intText(f.aExciterLevelin) + QLatin1String(":level_out=")
             + intText(f.aExciterLevelOut) + QLatin1String(":amount=") + intText(f.aExciterAmount)
             + QLatin1String(":drive=") + divided(f.aExciterDrive, 10) + QLatin1String(":blend=")
             + intText(f.aExciterBlend) + QLatin1String(":freq=") + intText(f.aExciterFreq * 10)
             + QLatin1String(":ceil=") + intText(f.aExciterCeil * 10));
}

} // namespace kestrova::audiokinds
