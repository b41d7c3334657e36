// Channel delays, audio timestamps, resampling and channel mapping.

#include "cmdline/audio_filters/audio_filter_kinds.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "records/filter_record.h"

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

void setPts(AudioFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("asetpts=") + filtertext::expressionValue(f.aSetPTSValue));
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
    enum Position { FL, FC, FR, ML, MC, MR, BL, BR };
    struct Layout {
        const char* name;
        std::initializer_list<Position> positions;
    };
    static const Layout layouts[] = {
        {":mono", {FC}},
        {":stereo", {FL, FR}},
        {":2.1", {FL, FC, FR}},
        {":3.0", {FL, FC, FR}},
        {":3.0(back)", {FL, FR, MC}},
        {":4.0", {FL, FC, FR, MC}},
        {":quad", {FL, FR, ML, MR}},
        {":quad(side)", {FL, FR, ML, MR}},
        {":3.1", {FL, FC, FR, MC}},
        {":5.0", {FL, FC, FR, ML, MR}},
        {":5.0(side)", {FL, FC, FR, ML, MR}},
        {":4.1", {FL, FC, FR, MC, BL}},
        {":5.1", {FL, FC, FR, ML, MC, MR}},
        {":5.1(side)", {FL, FC, FR, ML, MC, MR}},
        {":6.0", {FL, FC, FR, ML, MC, MR}},
        {":6.0(front)", {FL, FC, FR, ML, MC, MR}},
        {":6.1", {FL, FC, FR, ML, MC, MR, BL}},
        {":6.1(front)", {FL, FC, FR, ML, MR, BL, BR}},
        {":7.0", {FL, FC, FR, ML, MR, BL, BR}},
        {":7.0(front)", {FL, FC, FR, ML, MR, BL, BR}},
        {":7.1", {FL, FC, FR, ML, MC, MR, BL, BR}},
        {":7.1(wide)", {FL, FC, FR, ML, MC, MR, BL, BR}},
        {":7.1(wide-side)", {FL, FC, FR, ML, MC, MR, BL, BR}},
        // ffmpeg's "downmix" layout (DL+DR) is one no encoder takes: the
        // two channels are written as stereo.
        {":stereo", {FL, FR}},
    };
    if (f.ChannelMappingLayout < 0 || f.ChannelMappingLayout >= qint64(std::size(layouts)))
        return;
    const qint64 sources[] = {f.ChannelMappingFL, f.ChannelMappingFC, f.ChannelMappingFR, f.ChannelMappingML,
                              f.ChannelMappingMC, f.ChannelMappingMR, f.ChannelMappingBL, f.ChannelMappingBR};
    const Layout& layout = layouts[f.ChannelMappingLayout];
    QStringList map;
    for (const Position position : layout.positions)
        map << intText(sources[position]);
    c.append(QLatin1String("channelmap=") + map.join(QLatin1Char('|')) + QLatin1String(layout.name));
}

} // namespace kestrova::audiokinds
