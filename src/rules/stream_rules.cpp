#include "rules/stream_rules.h"

#include "batch/text_compare.h"
#include "rules/rules_host.h"

#include <vector>

namespace kestrova {

std::vector<StreamRulesCall>& streamRulesCalls()
{
    static std::vector<StreamRulesCall> calls;
    return calls;
}

namespace {

void note(const char* rule, const QString& argument, bool flag = false)
{
    streamRulesCalls().push_back({QString::fromLatin1(rule), argument, flag});
}

} // namespace

void ApplyContainerAudioRules(const QString& container, bool restoreFromItem)
{
    note("ApplyContainerAudioRules", container, restoreFromItem);
}

#define KESTROVA_CONTAINER_RULES(Name)                        \
    bool Apply##Name##VideoRules(const QString& codec, bool refill) \
    {                                                         \
        note("Apply" #Name "VideoRules", codec, refill);      \
        return false;                                         \
    }                                                         \
    void Apply##Name##AudioRules(const QString& videoCodec)   \
    {                                                         \
        note("Apply" #Name "AudioRules", videoCodec);         \
    }

KESTROVA_CONTAINER_RULES(MOV)
KESTROVA_CONTAINER_RULES(MP4)
KESTROVA_CONTAINER_RULES(MKV)
KESTROVA_CONTAINER_RULES(MPEG)
KESTROVA_CONTAINER_RULES(AVI)
KESTROVA_CONTAINER_RULES(MPEGTS)
KESTROVA_CONTAINER_RULES(MPEGPS)
KESTROVA_CONTAINER_RULES(AVCHD)
KESTROVA_CONTAINER_RULES(VOB)
KESTROVA_CONTAINER_RULES(MXF)
KESTROVA_CONTAINER_RULES(WEBM)
KESTROVA_CONTAINER_RULES(GXF)
KESTROVA_CONTAINER_RULES(OGG)
KESTROVA_CONTAINER_RULES(FLV)
KESTROVA_CONTAINER_RULES(3GP)
KESTROVA_CONTAINER_RULES(ASF)
KESTROVA_CONTAINER_RULES(RealMedia)
KESTROVA_CONTAINER_RULES(AVS)

#undef KESTROVA_CONTAINER_RULES

namespace {

const ContainerCodecRules kCodecChangeRules[] = {
    {"MOV", ApplyMOVVideoRules, ApplyMOVAudioRules},
    {"MP4", ApplyMP4VideoRules, ApplyMP4AudioRules},
    {"MKV", ApplyMKVVideoRules, ApplyMKVAudioRules},
    {"MPEG", ApplyMPEGVideoRules, ApplyMPEGAudioRules},
    {"AVI", ApplyAVIVideoRules, ApplyAVIAudioRules},
    {"MPEG TS", ApplyMPEGTSVideoRules, ApplyMPEGTSAudioRules},
    {"MPEG PS", ApplyMPEGPSVideoRules, ApplyMPEGPSAudioRules},
    {"AVCHD", ApplyAVCHDVideoRules, ApplyAVCHDAudioRules},
    {"VOB", ApplyVOBVideoRules, ApplyVOBAudioRules},
    {"MXF", ApplyMXFVideoRules, ApplyMXFAudioRules},
    {"WEBM", ApplyWEBMVideoRules, ApplyWEBMAudioRules},
    {"GXF", ApplyGXFVideoRules, ApplyGXFAudioRules},
    {"OGG", ApplyOGGVideoRules, ApplyOGGAudioRules},
    {"FLV", ApplyFLVVideoRules, ApplyFLVAudioRules},
    {"3GP", Apply3GPVideoRules, Apply3GPAudioRules},
    {"ASF", ApplyASFVideoRules, ApplyASFAudioRules},
    {"RealMedia", ApplyRealMediaVideoRules, ApplyRealMediaAudioRules},
    {"AVS", ApplyAVSVideoRules, ApplyAVSAudioRules},
};

const QString kVideoWindow = QStringLiteral("WindowVideoSettings.");

QString videoControl(const char* name)
{
    return kVideoWindow + QLatin1String(name);
}

} // namespace

std::span<const ContainerCodecRules> CodecChangeRules()
{
    return kCodecChangeRules;
}

const ContainerCodecRules* FindCodecChangeRules(const QString& container)
{
    for (const ContainerCodecRules& rules : kCodecChangeRules) {
        if (sameText(container, QLatin1String(rules.container)))
            return &rules;
    }
    return nullptr;
}

void ApplyDNxHDBitrateRules()
{
    note("ApplyDNxHDBitrateRules", QString());
    RulesHost& host = rulesHost();
    host.setValue(videoControl("VideoCRF"), -1);
    host.setValue(videoControl("VideoQVideo"), -1);
    host.setValue(videoControl("VideoBitRatePreset"), 0);
}

void ApplyDVFrameRateRules()
{
    note("ApplyDVFrameRateRules", QString());
    RulesHost& host = rulesHost();
    const QString size = host.selectedText(videoControl("VideoResolution"));
    if (size == QLatin1String("720x576 (PAL)")) {
        host.setRows(videoControl("VideoFPS"), {QStringLiteral("25fps PAL")});
        host.setValue(videoControl("VideoFPS"), 0);
        host.setValue(videoControl("Convert_VideoPixFormat"), 3);
    } else if (size == QLatin1String("720x480 (NTSC)")) {
        host.setRows(videoControl("VideoFPS"), {QStringLiteral("23.976fps NTSC"), QStringLiteral("29.97fps NTSC")});
        host.setValue(videoControl("VideoFPS"), 1);
        host.setValue(videoControl("Convert_VideoPixFormat"), 2);
    }
}

} // namespace kestrova
