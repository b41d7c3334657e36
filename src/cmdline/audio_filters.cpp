/*
 * Turns a batch item's filter records into the audio filter piece of an ffmpeg command line.
 * BuildAudioFilterChain looks up a step by each record's kind name and runs it on one shared
 * context, so filters apply in record order. The context gathers a chain and a graph text, of
 * which one at most is written.
 */
#include "cmdline/audio_filters.h"

#include "batch/module_state.h"
#include "batch/text_compare.h"
#include "cmdline/text_rules.h"
#include "platform/command_text.h"

namespace kestrova {

void AudioFilterContext::append(const QString& expression)
{
    // The comma goes only between filters: "earwax", then "areverse", gives "earwax,areverse".
    if (!chain.isEmpty())
        chain += QLatin1Char(',');
    chain += expression;
}

namespace {

struct KindEntry {
    const char* name;
    AudioFilterKindStep step; // nullptr: Not built yet
};

// The audio filter kinds in the order they are tested. Not built yet: the
// kinds without a step, which add nothing.
const KindEntry kinds[] = {
    {"Audio Tempo", nullptr},
    {"Earwax", nullptr},
    {"EBU R128", nullptr},
    {"Audio Fade-In Fade-Out", nullptr},
    {"Adjust Volume", nullptr},
    {"Bauer stereo to binaural", nullptr},
    {"Dynamic Normalizer", nullptr},
    {"Audio Reverse", nullptr},
    {"Audio Delay", nullptr},
    {"Set Audio PTS", nullptr},
    {"Loudness Normalization", nullptr},
    {"Declick", nullptr},
    {"Exciter", nullptr},
    {"Resample", nullptr},
    {"Channel Mapping", nullptr},
    {"Audio Merge", nullptr},
};

} // namespace

// An unknown name and a kind without a step both give nullptr, so callers test the result before
// calling it.
AudioFilterKindStep AudioFilterKindFor(const QString& filterType)
{
    for (const KindEntry& kind : kinds)
        if (sameText(filterType, QLatin1String(kind.name)))
            return kind.step;
    return nullptr;
}

QString BuildAudioFilterChain(qint64 index)
{
    AudioFilterContext context{index, requireObject(BatchItems.at(index), "null batch item"), QString(), QString()};
    // The list is read afresh on every pass.
    for (size_t i = 0; i < context.item.EncodeFilterObjects.size(); ++i) {
        const FilterObject& filter = requireObject(context.item.EncodeFilterObjects[i], "null filter record");
        if (const AudioFilterKindStep step = AudioFilterKindFor(filter.filterType))
            step(context, filter);
    }
    // The graph wins and the chain is dropped: ffmpeg refuses both options for one stream.
    if (!context.filterComplex.isEmpty())
        return QLatin1String(" -filter_complex ") + platform::quoteArg(context.filterComplex);
    if (!context.chain.isEmpty())
        return QLatin1String(" -af ") + cmdtext::argText(context.chain);
    // With nothing gathered, no option is written.
    return QString();
}

} // namespace kestrova
