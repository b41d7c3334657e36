/*
 * Answers, from an item's records, container and source extension, how its sound is to be put on
 * the clock. padsSoundLeadIn builds on keepsNoSoundStart and adds the condition that the first
 * sound is encoded; the other answers stand on their own, and the item is only read.
 */
#include "cmdline/common/sound_offset.h"

#include "batch/text_compare.h"
#include "cmdline/common/text_rules.h"
#include "records/audio_record.h"
#include "records/batch_item.h"

#include <algorithm>

namespace kestrova {

bool padsSoundLeadIn(const BatchItem& item)
{
    if (item.EncodeAudioStreamsObjects.empty())
        return false;
    // The first record alone decides. A copied stream cannot be padded, since ffmpeg's filters
    // work on decoded samples.
    const auto& first = item.EncodeAudioStreamsObjects.front();
    if (!first || isPassThru(first->codec))
        return false;
    return keepsNoSoundStart(item);
}

bool keepsNoSoundStart(const BatchItem& item)
{
    // The dv muxer is chosen by the extension.
    return sameText(item.EncodeFileExtension, QStringLiteral(".dv"))
        || sameText(item.EncodeContainer, QStringLiteral("AVI"))
        || sameText(item.EncodeContainer, QStringLiteral("RealMedia"))
        || sameText(item.EncodeContainer, QStringLiteral("MXF"))
        || sameText(item.EncodeContainer, QStringLiteral("GXF"));
}

bool stampsSoundInBlocks(const BatchItem& item)
{
    if (!item.sourcePath)
        return false;
    const QString extension = item.sourcePath->extension();
    return sameText(extension, QStringLiteral("rm")) || sameText(extension, QStringLiteral("rmvb"))
        || sameText(extension, QStringLiteral("ra"));
}

QString soundStampedBySamplesFilter()
{
    // N is the number of samples before the frame, so at 48000 Hz with frames of 1024 samples the
    // second frame falls 1024/48000 s after the first, whatever its own stamp said.
    return QStringLiteral("asetpts=N/SR/TB+STARTPTS");
}

double soundSyncSamples(const BatchItem& item)
{
    switch (item.EncodeAudioSyncType) {
    case 1:
        return 1;
    case 3: {
        if (item.EncodeAudioStreamsObjects.empty() || !item.EncodeAudioStreamsObjects.front())
            return 0;
        const QString& chosen = item.EncodeAudioStreamsObjects.front()->sampelrate;
        // A chosen rate that reads as 0 falls back to the source's rate.
        const QString rate = cmdtext::number(chosen) != 0 ? chosen : item.AudioSampleRate;
        return std::max(0.0, cmdtext::number(cmdtext::removeFirst(rate, QStringLiteral("Hz"))));
    }
    default:
        return 0;
    }
}

} // namespace kestrova
