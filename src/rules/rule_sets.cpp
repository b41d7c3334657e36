#include "rules/rule_sets.h"

#include "batch/text_compare.h"

namespace kestrova {

namespace {

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const ContainerRules Containers[] = {
    {"MOV", &MOVVideoRules, &MOVAudioRules, {}},
    {"MP4", &MP4VideoRules, &MP4AudioRules, "H264"},
};

const AudioOnlyRuleSet* const AudioOnlyFormats[] = {nullptr};

} // namespace

std::span<const ContainerRules> videoContainers()
{
    return Containers;
}

const ContainerRules* findVideoContainer(const QString& name)
{
    for (const ContainerRules& c : Containers) {
        if (sameText(qs(c.name), name))
            return &c;
    }
    return nullptr;
}

std::span<const AudioOnlyRuleSet* const> audioOnlyFormats()
{
    return {AudioOnlyFormats, 0};
}

const AudioOnlyRuleSet* findAudioOnlyFormat(const QString& name)
{
    for (const AudioOnlyRuleSet* f : audioOnlyFormats()) {
        if (sameText(qs(f->format), name))
            return f;
    }
    return nullptr;
}

} // namespace kestrova
