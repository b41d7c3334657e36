#include "rules/stream_rules.h"

#include "batch/module_state.h"
#include "batch/text_compare.h"
#include "rules/rule_sets.h"

namespace kestrova {

bool ApplyMOVVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(MOVVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyMOVAudioRules(const QString& videoCodec)
{
    applyAudioRules(MOVAudioRules, videoCodec);
}
bool ApplyMP4VideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(MP4VideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyMP4AudioRules(const QString& videoCodec)
{
    applyAudioRules(MP4AudioRules, videoCodec);
}

Integer FindStoredAudioCodecRow(const QStringList& rows, Integer itemIndex, Integer streamIndex, Integer defaultRow)
{
    if (!BatchItems.isValidIndex(itemIndex))
        return defaultRow;
    const auto& streams = BatchItems.at(itemIndex)->EncodeAudioStreamsObjects;
    if (streamIndex < 0 || streamIndex >= Integer(streams.size()) || !streams[size_t(streamIndex)])
        return defaultRow;
    const QString& codec = streams[size_t(streamIndex)]->codec;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (sameText(rows.at(row), codec))
            return row;
    }
    return defaultRow;
}

} // namespace kestrova
