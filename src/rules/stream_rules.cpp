/*
 * Gives each container a named entry point that hands its own rule set to one of two shared
 * routines, applyVideoRules or applyAudioRules. No rule logic lives here, so what a container
 * allows is changed in its rule set and how rules are applied in those routines. The file's last
 * function is separate: it finds the list row matching the codec stored in an item's audio stream,
 * so that a refilled list can select it again.
 */
#include "rules/stream_rules.h"

#include "batch/text_compare.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "rules/rule_sets.h"

namespace kestrova {

// True only for RuleOutcome::Applied; any other outcome becomes false, so a caller of these video
// functions cannot tell one such outcome from another. The same reduction is made for every
// container below.
bool ApplyMOVVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(MOVVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
// Unlike the video rules, the audio rules report nothing back, so a caller cannot learn from here
// whether the lists changed. The argument is the video codec, not an audio one.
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
bool ApplyMKVVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(MKVVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyMKVAudioRules(const QString& videoCodec)
{
    applyAudioRules(MKVAudioRules, videoCodec);
}
bool ApplyMPEGVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(MPEGVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyMPEGAudioRules(const QString& videoCodec)
{
    applyAudioRules(MPEGAudioRules, videoCodec);
}
bool ApplyAVIVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(AVIVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyAVIAudioRules(const QString& videoCodec)
{
    applyAudioRules(AVIAudioRules, videoCodec);
}
// A rule set of its own, not a variant of the MPEG one: a change to MPEGVideoRules does not reach
// this function by itself.
bool ApplyMPEGTSVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(MPEGTSVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyMPEGTSAudioRules(const QString& videoCodec)
{
    applyAudioRules(MPEGTSAudioRules, videoCodec);
}
bool ApplyMPEGPSVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(MPEGPSVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyMPEGPSAudioRules(const QString& videoCodec)
{
    applyAudioRules(MPEGPSAudioRules, videoCodec);
}
bool ApplyAVCHDVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(AVCHDVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyAVCHDAudioRules(const QString& videoCodec)
{
    applyAudioRules(AVCHDAudioRules, videoCodec);
}
bool ApplyVOBVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(VOBVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyVOBAudioRules(const QString& videoCodec)
{
    applyAudioRules(VOBAudioRules, videoCodec);
}
bool ApplyMXFVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(MXFVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyMXFAudioRules(const QString& videoCodec)
{
    applyAudioRules(MXFAudioRules, videoCodec);
}
bool ApplyWEBMVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(WEBMVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyWEBMAudioRules(const QString& videoCodec)
{
    applyAudioRules(WEBMAudioRules, videoCodec);
}
bool ApplyGXFVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(GXFVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyGXFAudioRules(const QString& videoCodec)
{
    applyAudioRules(GXFAudioRules, videoCodec);
}
bool ApplyOGGVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(OGGVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyOGGAudioRules(const QString& videoCodec)
{
    applyAudioRules(OGGAudioRules, videoCodec);
}
bool ApplyFLVVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(FLVVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyFLVAudioRules(const QString& videoCodec)
{
    applyAudioRules(FLVAudioRules, videoCodec);
}
// The rule sets are spelled ThreeGP because a C++ identifier cannot begin with a digit; only the
// function names can carry "3GP".
bool Apply3GPVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(ThreeGPVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void Apply3GPAudioRules(const QString& videoCodec)
{
    applyAudioRules(ThreeGPAudioRules, videoCodec);
}
bool ApplyASFVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(ASFVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyASFAudioRules(const QString& videoCodec)
{
    applyAudioRules(ASFAudioRules, videoCodec);
}
bool ApplyRealMediaVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(RealMediaVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyRealMediaAudioRules(const QString& videoCodec)
{
    applyAudioRules(RealMediaAudioRules, videoCodec);
}
bool ApplyAVSVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(AVSVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
void ApplyAVSAudioRules(const QString& videoCodec)
{
    applyAudioRules(AVSAudioRules, videoCodec);
}
// GIF and WEBP have video rules alone. Code that pairs video with audio rules must not expect an
// audio function for these two.
bool ApplyGIFVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(GIFVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}
bool ApplyWEBPVideoRules(const QString& videoCodec, bool refill)
{
    return applyVideoRules(WEBPVideoRules, videoCodec, refill) == RuleOutcome::Applied;
}

// Searches `rows` from the top and returns the first match, so of duplicate rows the upper one
// wins. With rows "aac" and "mp3" and a stored "MP3" the result is 1; a stored codec that is not
// listed gives defaultRow.
qint64 FindStoredAudioCodecRow(const QStringList& rows, const BatchItemPtr& item, qint64 streamIndex, qint64 defaultRow)
{
    if (!item)
        return defaultRow;
    const auto& streams = item->EncodeAudioStreamsObjects;
    // The range is checked before the element is read, and the element itself may be null, so the
    // order of these three tests matters.
    if (streamIndex < 0 || streamIndex >= qint64(streams.size()) || !streams[size_t(streamIndex)])
        return defaultRow;
    // A reference into the stream object, valid here because `item` keeps that object alive during
    // the search.
    const QString& codec = streams[size_t(streamIndex)]->codec;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (sameText(rows.at(row), codec))
            return row;
    }
    return defaultRow;
}

} // namespace kestrova
