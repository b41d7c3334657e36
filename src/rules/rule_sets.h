#pragma once

// The rules of every container and audio-only format, as the dispatchers
// find them.

#include "rules/rule_frames.h"

namespace kestrova {

extern const VideoRuleSet MOVVideoRules;
extern const AudioRuleSet MOVAudioRules;
extern const VideoRuleSet MP4VideoRules;
extern const AudioRuleSet MP4AudioRules;
extern const VideoRuleSet MKVVideoRules;
extern const AudioRuleSet MKVAudioRules;
extern const VideoRuleSet MPEGVideoRules;
extern const AudioRuleSet MPEGAudioRules;
extern const VideoRuleSet AVIVideoRules;
extern const AudioRuleSet AVIAudioRules;
extern const VideoRuleSet MPEGTSVideoRules;
extern const AudioRuleSet MPEGTSAudioRules;
extern const VideoRuleSet MPEGPSVideoRules;
extern const AudioRuleSet MPEGPSAudioRules;
extern const VideoRuleSet AVCHDVideoRules;
extern const AudioRuleSet AVCHDAudioRules;
extern const VideoRuleSet VOBVideoRules;
extern const AudioRuleSet VOBAudioRules;
extern const VideoRuleSet MXFVideoRules;
extern const AudioRuleSet MXFAudioRules;
extern const VideoRuleSet WEBMVideoRules;
extern const AudioRuleSet WEBMAudioRules;
extern const VideoRuleSet GXFVideoRules;
extern const AudioRuleSet GXFAudioRules;
extern const VideoRuleSet OGGVideoRules;
extern const AudioRuleSet OGGAudioRules;
extern const VideoRuleSet FLVVideoRules;
extern const AudioRuleSet FLVAudioRules;
extern const VideoRuleSet ThreeGPVideoRules;
extern const AudioRuleSet ThreeGPAudioRules;
extern const VideoRuleSet ASFVideoRules;
extern const AudioRuleSet ASFAudioRules;
extern const VideoRuleSet RealMediaVideoRules;
extern const AudioRuleSet RealMediaAudioRules;
extern const VideoRuleSet AVSVideoRules;
extern const AudioRuleSet AVSAudioRules;
extern const VideoRuleSet GIFVideoRules;
extern const VideoRuleSet WEBPVideoRules;

extern const AudioOnlyRuleSet MP3AudioOnlyRules;
extern const AudioOnlyRuleSet AACAudioOnlyRules;
extern const AudioOnlyRuleSet WAVAudioOnlyRules;
extern const AudioOnlyRuleSet OGGAudioOnlyRules;
extern const AudioOnlyRuleSet AC3AudioOnlyRules;
extern const AudioOnlyRuleSet ALACAudioOnlyRules;
extern const AudioOnlyRuleSet FLACAudioOnlyRules;
extern const AudioOnlyRuleSet WMA2AudioOnlyRules;
extern const AudioOnlyRuleSet CAFAudioOnlyRules;

} // namespace kestrova

namespace kestrova {

// A video container: its rules and the video codec the container
// dispatcher gives its video rules (empty: the item's own stored codec).
struct ContainerRules {
    std::string_view name;
    const VideoRuleSet* video;
    const AudioRuleSet* audio; // null: no audio rules (the image formats)
    std::string_view dispatchCodec;
    // The audio rules always get the container's default codec, also when
    // the item's own is asked for (the OGG video container).
    bool defaultAudioCodecOnly = false;
};

// In the order of the container dispatcher's tests.
std::span<const ContainerRules> videoContainers();
// The one of that name (whole text, letter case ignored); null when none.
const ContainerRules* findVideoContainer(const QString& name);

// The audio-only formats, in the order of their dispatcher's tests.
std::span<const AudioOnlyRuleSet* const> audioOnlyFormats();
const AudioOnlyRuleSet* findAudioOnlyFormat(const QString& name);

} // namespace kestrova
