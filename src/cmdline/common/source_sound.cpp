#include "cmdline/common/source_sound.h"

#include "media/source_facts_read.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "rules/audio_codec_limits.h"

#include <algorithm>

namespace kestrova {

namespace {

std::optional<SourceStream> soundNumbered(const SourceFacts& facts, qint64 number)
{
    const std::vector<const SourceStream*> sounds = facts.ofKind(SourceStream::Kind::Sound);
    if (number < 0 || number >= qint64(sounds.size()))
        return std::nullopt;
    return *sounds[size_t(number)];
}

} // namespace

std::optional<SourceStream> outsideSound(const AudioObject& record)
{
    if (!record.ExternalFile)
        return std::nullopt;
    return soundNumbered(*externalFactsOf(record), record.streamID);
}

std::optional<SourceStream> recordSourceSound(const BatchItem& item, const AudioObject& record)
{
    if (record.ExternalFile)
        return outsideSound(record);
    return soundNumbered(*sourceFactsOf(item), record.streamID);
}

std::pair<int, int> soundShape(const std::optional<SourceStream>& sound)
{
    if (!sound || (sound->layout.isEmpty() && !(sound->rate > 0)))
        return {0, 0};
    return {std::max(0, audioLayoutChannels(sound->layout)), int(sound->rate)};
}

} // namespace kestrova
