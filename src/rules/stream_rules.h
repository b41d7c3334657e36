#pragma once

// Entry points of the stream rules that the main window's add bar and the
// stream settings windows use. The rules of the containers are not written
// yet: for now these record the call, and an item keeps the codecs it has.
// The DV frame-rate rule and the DNxHD rule's first step are here already;
// they set the video settings window's controls through the rules host.

#include <QString>

#include <span>
#include <vector>

namespace kestrova {

// Applies the audio rules of `container` to the audio settings of the
// selected item (with its stored video codec when restoreFromItem is true).
void ApplyContainerAudioRules(const QString& container, bool restoreFromItem);

// A container's video rule: refills the codec-dependent lists of the video
// window for `codec` (and, with refill, the codec and extension lists);
// true when applied. Its audio rule refills the audio window's lists for
// the video codec.
bool ApplyMOVVideoRules(const QString& codec, bool refill);
bool ApplyMP4VideoRules(const QString& codec, bool refill);
bool ApplyMKVVideoRules(const QString& codec, bool refill);
bool ApplyMPEGVideoRules(const QString& codec, bool refill);
bool ApplyAVIVideoRules(const QString& codec, bool refill);
bool ApplyMPEGTSVideoRules(const QString& codec, bool refill);
bool ApplyMPEGPSVideoRules(const QString& codec, bool refill);
bool ApplyAVCHDVideoRules(const QString& codec, bool refill);
bool ApplyVOBVideoRules(const QString& codec, bool refill);
bool ApplyMXFVideoRules(const QString& codec, bool refill);
bool ApplyWEBMVideoRules(const QString& codec, bool refill);
bool ApplyGXFVideoRules(const QString& codec, bool refill);
bool ApplyOGGVideoRules(const QString& codec, bool refill);
bool ApplyFLVVideoRules(const QString& codec, bool refill);
bool Apply3GPVideoRules(const QString& codec, bool refill);
bool ApplyASFVideoRules(const QString& codec, bool refill);
bool ApplyRealMediaVideoRules(const QString& codec, bool refill);
bool ApplyAVSVideoRules(const QString& codec, bool refill);
void ApplyMOVAudioRules(const QString& videoCodec);
void ApplyMP4AudioRules(const QString& videoCodec);
void ApplyMKVAudioRules(const QString& videoCodec);
void ApplyMPEGAudioRules(const QString& videoCodec);
void ApplyAVIAudioRules(const QString& videoCodec);
void ApplyMPEGTSAudioRules(const QString& videoCodec);
void ApplyMPEGPSAudioRules(const QString& videoCodec);
void ApplyAVCHDAudioRules(const QString& videoCodec);
void ApplyVOBAudioRules(const QString& videoCodec);
void ApplyMXFAudioRules(const QString& videoCodec);
void ApplyWEBMAudioRules(const QString& videoCodec);
void ApplyGXFAudioRules(const QString& videoCodec);
void ApplyOGGAudioRules(const QString& videoCodec);
void ApplyFLVAudioRules(const QString& videoCodec);
void Apply3GPAudioRules(const QString& videoCodec);
void ApplyASFAudioRules(const QString& videoCodec);
void ApplyRealMediaAudioRules(const QString& videoCodec);
void ApplyAVSAudioRules(const QString& videoCodec);

// The rules a video codec change runs again, by container name, in the
// order the names are compared (whole names, letter case ignored: "MPEG TS"
// runs its own rules, not those of "MPEG"). The animated and audio-only
// outputs have none.
struct ContainerCodecRules {
    const char* container;
    bool (*video)(const QString& codec, bool refill);
    void (*audio)(const QString& videoCodec);
};
std::span<const ContainerCodecRules> CodecChangeRules();
// The entry of a container, or null.
const ContainerCodecRules* FindCodecChangeRules(const QString& container);

// DNxHD takes fixed bitrates only: both quality sliders off and the bitrate
// preset on "Manual" (the bitrates for the chosen size and frame rate are
// still to come). Also while LoadingSettings is raised.
void ApplyDNxHDBitrateRules();
// DV's frame rates by the chosen size: "720x576 (PAL)" gives the one row
// "25fps PAL" (selected) and pixel format row 3 ("YUV420p"); "720x480
// (NTSC)" gives "23.976fps NTSC" and "29.97fps NTSC" (the second selected)
// and row 2 ("YUV411p"); any other size changes nothing.
void ApplyDVFrameRateRules();

// The calls made so far (tests read and clear them).
struct StreamRulesCall {
    QString rule;     // the entry point's name
    QString argument; // the container or the codec
    bool flag = false;
};
std::vector<StreamRulesCall>& streamRulesCalls();

} // namespace kestrova
