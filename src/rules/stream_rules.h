#pragma once

// The rules of each container, by name. A container's video rules fit the
// video settings lists (and, with `refill`, the extension and video codec
// lists) to a video codec; its audio rules fit the audio lists to the video
// codec. Both act on the item the rules were given (rules/rule_frames.h:
// RuleItemScope) through the settings windows
// (rules/rules_host.h); the windows' handlers store their defaults into the
// item unless LoadingSettings is raised.
//
// The video rules return false, changing nothing, when that item has no
// video stream or no item was given.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

namespace kestrova {

bool ApplyMOVVideoRules(const QString& videoCodec, bool refill);
void ApplyMOVAudioRules(const QString& videoCodec);
bool ApplyMP4VideoRules(const QString& videoCodec, bool refill);
void ApplyMP4AudioRules(const QString& videoCodec);
bool ApplyMKVVideoRules(const QString& videoCodec, bool refill);
void ApplyMKVAudioRules(const QString& videoCodec);
bool ApplyMPEGVideoRules(const QString& videoCodec, bool refill);
void ApplyMPEGAudioRules(const QString& videoCodec);
bool ApplyAVIVideoRules(const QString& videoCodec, bool refill);
void ApplyAVIAudioRules(const QString& videoCodec);
bool ApplyMPEGTSVideoRules(const QString& videoCodec, bool refill);
void ApplyMPEGTSAudioRules(const QString& videoCodec);
bool ApplyMPEGPSVideoRules(const QString& videoCodec, bool refill);
void ApplyMPEGPSAudioRules(const QString& videoCodec);
bool ApplyAVCHDVideoRules(const QString& videoCodec, bool refill);
void ApplyAVCHDAudioRules(const QString& videoCodec);
bool ApplyVOBVideoRules(const QString& videoCodec, bool refill);
void ApplyVOBAudioRules(const QString& videoCodec);
bool ApplyMXFVideoRules(const QString& videoCodec, bool refill);
void ApplyMXFAudioRules(const QString& videoCodec);
bool ApplyWEBMVideoRules(const QString& videoCodec, bool refill);
void ApplyWEBMAudioRules(const QString& videoCodec);
bool ApplyGXFVideoRules(const QString& videoCodec, bool refill);
void ApplyGXFAudioRules(const QString& videoCodec);
bool ApplyOGGVideoRules(const QString& videoCodec, bool refill);
void ApplyOGGAudioRules(const QString& videoCodec);
bool ApplyFLVVideoRules(const QString& videoCodec, bool refill);
void ApplyFLVAudioRules(const QString& videoCodec);
bool Apply3GPVideoRules(const QString& videoCodec, bool refill);
void Apply3GPAudioRules(const QString& videoCodec);
bool ApplyASFVideoRules(const QString& videoCodec, bool refill);
void ApplyASFAudioRules(const QString& videoCodec);
bool ApplyRealMediaVideoRules(const QString& videoCodec, bool refill);
void ApplyRealMediaAudioRules(const QString& videoCodec);
bool ApplyAVSVideoRules(const QString& videoCodec, bool refill);
void ApplyAVSAudioRules(const QString& videoCodec);
bool ApplyGIFVideoRules(const QString& videoCodec, bool refill);
bool ApplyWEBPVideoRules(const QString& videoCodec, bool refill);

// What the video codec list's change handler runs for a codec picked for
// an item of `container`: for each container whose name `container` holds
// (letter case ignored), in the container dispatcher's order, its video
// rules (without refill), then its audio rules. So "MPEG TS" and "MPEG PS"
// run the MPEG rules first, then their own; the animated image formats and
// the audio-only formats run none. The rules read the picked codec in the
// codec list.
void applyVideoCodecRules(const QString& container, const QString& videoCodec);

// Renews only the audio lists of the rules' item for its container (the
// first audio stream was just added): the container's audio rules for its
// default video codec, or with restoreFromItem for the item's own; then
// the settings summary and the audio settings window are rebuilt.
void ApplyContainerAudioRules(const QString& container, bool restoreFromItem);

// The DNxHD bitrates of the selected size and frame rate (the resolution
// and frame-rate handlers run it for a DNxHD stream).
void ApplyDNxHDBitrateRules();
// The frame rates and pixel format of the selected DV size (the resolution
// handler runs it for a DV stream).
void ApplyDVFrameRateRules();

// The row of `rows` that holds the codec stored in audio stream
// `streamIndex` of the item (letter case ignored), else `defaultRow`;
// `defaultRow` also for no item or a stream index out of range.
qint64 FindStoredAudioCodecRow(const QStringList& rows, const BatchItemPtr& item, qint64 streamIndex,
                               qint64 defaultRow);

} // namespace kestrova
