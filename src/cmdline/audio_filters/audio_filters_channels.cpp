// Channel delays, audio timestamps, resampling and channel mapping.

#include "check/output_length.h"
#include "cmdline/audio_filters/audio_filter_kinds.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "records/filter_record.h"
#include "rules/audio_channels.h"

#include <QRegularExpression>

namespace kestrova::audiokinds {

using namespace cmdtext;
using filtertext::row;

void delay(AudioFilterContext& c, const FilterObject& f)
{
    const char* kind = "Audio Delay";
    auto checked = [kind](const QString& text, const char* field) {
        return text.trimmed().isEmpty() ? QString() : filtertext::checkedDelay(text, kind, field);
    };
    // The first channel is written even when empty; an empty later one is
    // left out, so the delays after it move up by one channel.
    QString list = checked(f.ADelayCh1, "ADelayCh1");
    const std::pair<const QString*, const char*> later[] = {{&f.ADelayCh2, "ADelayCh2"}, {&f.ADelayCh3, "ADelayCh3"},
                                                            {&f.ADelayCh4, "ADelayCh4"}, {&f.ADelayCh5, "ADelayCh5"},
                                                            {&f.ADelayCh6, "ADelayCh6"}, {&f.ADelayCh7, "ADelayCh7"}};
    for (const auto& [text, field] : later) {
        const QString value = checked(*text, field);
        if (!value.isEmpty())
            list += QLatin1Char('|') + value;
    }
    if (f.ADelayAll)
        list += QLatin1String(":all=1");
    c.append(QLatin1String("adelay=") + list);
}

namespace {

// The expression reads N, which for a sound is the count of the samples
// before each frame, not of the frames.
bool stampsByCount(const QString& expression)
{
    static const QRegularExpression count(QStringLiteral("(^|[^A-Za-z0-9_])N($|[^A-Za-z0-9_])"));
    return count.match(expression).hasMatch();
}

} // namespace

void setPts(AudioFilterContext& c, const FilterObject& f)
{
    const QString expression = filtertext::expressionValue(f.aSetPTSValue);
    // The samples' times move; every sample is kept.
    NodeEffect effect;
    effect.timeScale = engine::ptsExpressionScale(expression, engine::StreamKind::Audio);
    QString text = QLatin1String("asetpts=") + expression;
    // A count of samples read as a count of pictures ("N/(25*TB)", a fixed
    // rate of 25 a second) gives a sound of 6 s the times of hours, its
    // frames seconds apart, and the file states them. A fixed rate of a
    // sound is its own: its samples are stamped by their count at the
    // sample rate after the expression, one after the other from 0, and the
    // sound lasts what its samples do.
    if (!effect.timeScale && stampsByCount(expression)) {
        text += QLatin1String(",asetpts=N/SR/TB");
        effect.timeScale = 1.0;
    }
    c.append(text, effect);
}

void resample(AudioFilterContext& c, const FilterObject& f)
{
    static const char* const dither[] = {"aresample=dither_method=0",
                                         "aresample=dither_method=rectangular",
                                         "aresample=dither_method=triangular",
                                         "aresample=dither_method=triangular_hp",
                                         "aresample=dither_method=lipshitz",
                                         "aresample=dither_method=shibata",
                                         "aresample=dither_method=low_shibata",
                                         "aresample=dither_method=high_shibata",
                                         "aresample=dither_method=f_weighted",
                                         "aresample=dither_method=modified_e_weighted",
                                         "aresample=dither_method=improved_e_weighted"};
    static const char* const filterType[] = {"", ":filter_type=cubic", ":filter_type=blackman_nuttall",
                                             ":filter_type=kaiser"};
    static const char* const sampleBits[] = {"",
                                             ":output_sample_bits=8",
                                             ":output_sample_bits=16",
                                             ":output_sample_bits=24",
                                             ":output_sample_bits=32",
                                             ":output_sample_bits=64"};
    // A method the list does not hold keeps the filter's name: the default.
    QString text = row(dither, f.AResampleDitherMethod);
    if (text.isEmpty())
        text = QLatin1String(dither[0]);
    if (f.AResampleDitherScale != 100)
        text += QLatin1String(":dither_scale=") + filtertext::hundredths(f.AResampleDitherScale);
    if (f.AResampleFilterScale != 32)
        text += QLatin1String(":filter_size=") + intText(f.AResampleFilterScale);
    text += row(filterType, f.AResampleFilterType) + row(sampleBits, f.AResampleDitherSamples);
    if (f.AResamplePhaseShift != 10)
        text += QLatin1String(":phase_shift=") + intText(f.AResamplePhaseShift);
    if (f.AResampleCutoff != 97)
        text += QLatin1String(":cutoff=") + filtertext::hundredths(f.AResampleCutoff);
    const double async = number(f.AResampleAsync);
    if (async > 0)
        text += QLatin1String(":async=") + numText(async);
    if (f.AResampleLinInterpolation)
        text += QLatin1String(":linear_interp=1");
    if (f.AResamplerRematrixMaxval)
        text += QLatin1String(":rematrix_maxval=1");
    c.append(text);
}

void channelMap(AudioFilterContext& c, const FilterObject& f)
{
    const std::span<const ChannelMappingLayout> layouts = channelMappingLayouts();
    if (f.ChannelMappingLayout < 0 || f.ChannelMappingLayout >= qint64(layouts.size()))
        return;
    const qint64 sources[] = {f.ChannelMappingFL, f.ChannelMappingFC, f.ChannelMappingFR, f.ChannelMappingML,
                              f.ChannelMappingMC, f.ChannelMappingMR, f.ChannelMappingBL, f.ChannelMappingBR};
    const ChannelMappingLayout& layout = layouts[size_t(f.ChannelMappingLayout)];
    QStringList map;
    for (const int position : layout.positions)
        map << intText(sources[position]);
    NodeEffect effect;
    effect.channels = int(layout.positions.size());
    c.append(QLatin1String("channelmap=") + map.join(QLatin1Char('|')) + QLatin1Char(':') + QLatin1String(layout.name),
             effect);
}

} // namespace kestrova::audiokinds
