/*
 * Ties each container name to its video and audio rules in one fixed table and lists the
 * audio-only formats in a second one. Both lookups walk their table from the front and return the
 * first entry whose name matches, so the order also decides between equal names. What they return
 * points at constants of static lifetime: a caller may keep the pointer and must not free it.
 */
#include "rules/rule_sets.h"

#include "batch/text_compare.h"

namespace kestrova {

namespace {

// In the container dispatcher's order. An empty codec: the video rules get
// the item's own.
const ContainerRules Containers[] = {
    {"MOV", &MOVVideoRules, &MOVAudioRules, {}},
    {"MP4", &MP4VideoRules, &MP4AudioRules, "H264"},
    {"MKV", &MKVVideoRules, &MKVAudioRules, "H264"},
    {"MPEG", &MPEGVideoRules, &MPEGAudioRules, "MPEG2VIDEO"},
    {"AVI", &AVIVideoRules, &AVIAudioRules, {}},
    {"MPEG TS", &MPEGTSVideoRules, &MPEGTSAudioRules, "MPEG2VIDEO"},
    {"MPEG PS", &MPEGPSVideoRules, &MPEGPSAudioRules, "MPEG2VIDEO"},
    {"AVCHD", &AVCHDVideoRules, &AVCHDAudioRules, "MPEG2VIDEO"},
    {"VOB", &VOBVideoRules, &VOBAudioRules, "MPEG2VIDEO"},
    {"MXF", &MXFVideoRules, &MXFAudioRules, {}},
    {"WEBM", &WEBMVideoRules, &WEBMAudioRules, "VP8"},
    {"WEBP", &WEBPVideoRules, nullptr, "WEBP"},
    {"GXF", &GXFVideoRules, &GXFAudioRules, "MPEG2VIDEO"},
    {"OGG", &OGGVideoRules, &OGGAudioRules, "THEORA", true},
    {"FLV", &FLVVideoRules, &FLVAudioRules, "SORENSON"},
    {"3GP", &ThreeGPVideoRules, &ThreeGPAudioRules, "H264"},
    {"ASF", &ASFVideoRules, &ASFAudioRules, "WMV2"},
    {"RealMedia", &RealMediaVideoRules, &RealMediaAudioRules, "RV20"},
    {"AVS", &AVSVideoRules, &AVSAudioRules, "AVS"},
    {"GIF", &GIFVideoRules, nullptr, "GIF"},
};

const AudioOnlyRuleSet* const AudioOnlyFormats[] = {
    &MP3AudioOnlyRules,  &AACAudioOnlyRules,  &WAVAudioOnlyRules,  &OGGAudioOnlyRules, &AC3AudioOnlyRules,
    &ALACAudioOnlyRules, &FLACAudioOnlyRules, &WMA2AudioOnlyRules, &CAFAudioOnlyRules,
};

} // namespace

std::span<const ContainerRules> videoContainers()
{
    return Containers;
}

const ContainerRules* findVideoContainer(const QString& name)
{
    // Whole names are compared, so the MPEG row does not catch a longer name: "mpeg ts" passes
    // MPEG and AVI and ends at the MPEG TS row.
    for (const ContainerRules& c : Containers) {
        if (sameText(ruleText(c.name), name))
            return &c;
    }
    return nullptr;
}

std::span<const AudioOnlyRuleSet* const> audioOnlyFormats()
{
    return AudioOnlyFormats;
}

const AudioOnlyRuleSet* findAudioOnlyFormat(const QString& name)
{
    // The name lies in the rule set itself here, not in a table row as for the containers.
    for (const AudioOnlyRuleSet* f : audioOnlyFormats()) {
        if (sameText(ruleText(f->format), name))
            return f;
    }
    return nullptr;
}

} // namespace kestrova
