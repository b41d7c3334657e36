#include "cmdline/audio_filters/audio_filters.h"

#include "cmdline/audio_filters/audio_filter_kinds.h"
#include "cmdline/common/filter_kinds.h"
#include "cmdline/common/text_rules.h"
#include "platform/command_text.h"

namespace kestrova {

void AudioFilterContext::append(const QString& expression)
{
    if (!expression.isEmpty())
        appendFilterExpression(chain, expression);
}

namespace {

using namespace audiokinds;

// The audio filter kinds in the order they are tested.
const FilterKindEntry<AudioFilterKindStep> kinds[] = {
    {"Audio Tempo", tempo},
    {"Earwax", earwax},
    {"EBU R128", ebuR128},
    {"Audio Fade-In Fade-Out", fade},
    {"Adjust Volume", volume},
    {"Bauer stereo to binaural", bs2b},
    {"Dynamic Normalizer", dynaudnorm},
    {"Audio Reverse", reverse},
    {"Audio Delay", delay},
    {"Set Audio PTS", setPts},
    {"Loudness Normalization", loudnorm},
    {"Declick", declick},
    {"Exciter", exciter},
    {"Resample", resample},
    {"Channel Mapping", channelMap},
    {"Audio Merge", merge},
};

} // namespace

AudioFilterKindStep AudioFilterKindFor(const QString& filterType)
{
    return filterKindStep(kinds, filterType);
}

QString BuildAudioFilterChain(CommandLineBuild& build)
{
    AudioFilterContext context{build, build.item, QString(), QString()};
    // The list is read afresh on every pass.
    for (size_t i = 0; i < context.item.EncodeFilterObjects.size(); ++i) {
        const FilterObject& filter = requireObject(context.item.EncodeFilterObjects[i], "null filter record");
        if (const AudioFilterKindStep step = AudioFilterKindFor(filter.filterType))
            step(context, filter);
    }
    if (!context.filterComplex.isEmpty())
        return QLatin1String(" -filter_complex ") + platform::quoteArg(context.filterComplex);
    if (!context.chain.isEmpty())
        return QLatin1String(" -af ") + cmdtext::argText(context.chain);
    return QString();
}

} // namespace kestrova
