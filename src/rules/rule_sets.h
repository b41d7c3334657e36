#pragma once

// The rules of every container and audio-only format, as the dispatchers
// find them.

#include "rules/rule_frames.h"

namespace kestrova {

extern const VideoRuleSet MOVVideoRules;
extern const AudioRuleSet MOVAudioRules;
extern const VideoRuleSet MP4VideoRules;
extern const AudioRuleSet MP4AudioRules;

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
