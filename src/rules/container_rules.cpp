#include "rules/container_rules.h"

#include "batch/batch_list.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/rule_controls.h"
#include "rules/rule_sets.h"
#include "rules/rule_steps.h"
#include "rules/stream_rules.h"

namespace kestrova {

namespace {

// Brings the settings windows back in line with the selected item after
// its lists were refilled: the summary list, then every loader with
// LoadingSettings raised.
bool reloadSettingsWindows(RulesHost& host)
{
    const qint64 index = BatchItems.indexOf(ruleItem());
    if (!host.reload(ReloadStep::BuildSettingsList, index))
        return false;
    LoadingSettings = true;
    bool done = true;
    for (ReloadStep step :
         {ReloadStep::LoadGeneralOptions, ReloadStep::LoadAdvancedSettings, ReloadStep::LoadMetadataSettings,
          ReloadStep::LoadVideoSettings, ReloadStep::LoadAudioSettings, ReloadStep::LoadSoftSubtitleSettings,
          ReloadStep::LoadHardburnSubtitleSettings, ReloadStep::LoadFilterSettings,
          ReloadStep::LoadChapterMetadataFile}) {
        done = host.reload(step, index);
        if (!done)
            break;
    }
    // The loaders end with the flag lowered (the general and advanced ones
    // always run); lowered here as well, so that it holds without windows
    // and after a loader that could not run.
    LoadingSettings = false;
    return done;
}

// The video codec a container's audio rules fit the audio lists to: the
// item's own when `own` and it has a video stream, else the container's
// default one. An item of sound alone gets the lists the container offers
// beside its default video, so that its audio window offers the codec,
// rate and channels its row names.
QString audioRulesCodec(const ContainerRules& rules, const BatchItem& item, bool own)
{
    const auto video = item.video();
    return own && video && !rules.defaultAudioCodecOnly ? video->codec : ruleText(rules.audio->defaultCodec);
}

// The container's file extensions for an item of sound alone, whose video
// rules (which fill them beside the video lists) do not run; none picked:
// the reload shows the item's own.
bool offerExtensions(const ContainerRules& rules, const BatchItemPtr& item)
{
    if (!rulesHost().setTarget(item, editingSelection().SelectedAudioStreamIndex))
        return false;
    const RuleStep lists[] = {fill(ctl::Convert_FileExtension, rules.video->extensions)};
    return runSteps(lists);
}

bool applyAudioOnlyFormat(const QString& format)
{
    const RuleCall call(rulesHost(), QStringLiteral("ApplyAudioOnlyFormatRules"), {format});
    if (const AudioOnlyRuleSet* rules = findAudioOnlyFormat(format)) {
        if (applyAudioOnlyRules(*rules) == RuleOutcome::Failed)
            return false;
    }
    return reloadSettingsWindows(rulesHost());
}

} // namespace

bool ApplyContainerRules(const QString& container, bool restoreStoredCodecs)
{
    RulesHost& host = rulesHost();
    const RuleCall call(host, QStringLiteral("ApplyContainerRules"), {container, boolText(restoreStoredCodecs)});
    const BatchItemPtr item = ruleItem();
    if (!item)
        return false;
    const auto video = item->video();
    // "OGG" names the audio-only format and the video container: an item
    // with a video stream gets the container.
    const bool oggVideo = sameText(container, QStringLiteral("OGG")) && video;
    bool applied = false;
    if (!oggVideo && findAudioOnlyFormat(container)) {
        if (!item->EncodeAudioStreamsObjects.empty()) {
            if (!applyAudioOnlyFormat(container))
                return false;
            applied = true;
        }
    } else if (const ContainerRules* rules = findVideoContainer(container);
               rules && (video || (rules->audio && !item->EncodeAudioStreamsObjects.empty()))) {
        if (video) {
            const QString videoCodec = rules->dispatchCodec.empty() ? video->codec : ruleText(rules->dispatchCodec);
            if (applyVideoRules(*rules->video, videoCodec, true) == RuleOutcome::Failed)
                return false;
        } else if (!offerExtensions(*rules, item)) {
            return false;
        }
        if (rules->audio
            && applyAudioRules(*rules->audio, audioRulesCodec(*rules, *item, restoreStoredCodecs))
                == RuleOutcome::Failed)
            return false;
        applied = true;
    }
    return reloadSettingsWindows(host) && applied;
}

void ApplyAudioOnlyFormatRules(const QString& format)
{
    applyAudioOnlyFormat(format);
}

bool ApplyContainerRules(const BatchItemPtr& item, const QString& container, bool restoreStoredCodecs)
{
    const RuleItemScope given(item);
    return ApplyContainerRules(container, restoreStoredCodecs);
}

void ApplyAudioOnlyFormatRules(const BatchItemPtr& item, const QString& format)
{
    const RuleItemScope given(item);
    applyAudioOnlyFormat(format);
}

void ApplyMP3AudioOnlyRules()
{
    applyAudioOnlyRules(MP3AudioOnlyRules);
}
void ApplyAACAudioOnlyRules()
{
    applyAudioOnlyRules(AACAudioOnlyRules);
}
void ApplyAC3AudioOnlyRules()
{
    applyAudioOnlyRules(AC3AudioOnlyRules);
}
void ApplyWAVAudioOnlyRules()
{
    applyAudioOnlyRules(WAVAudioOnlyRules);
}
void ApplyOGGAudioOnlyRules()
{
    applyAudioOnlyRules(OGGAudioOnlyRules);
}
void ApplyFLACAudioOnlyRules()
{
    applyAudioOnlyRules(FLACAudioOnlyRules);
}
void ApplyALACAudioOnlyRules()
{
    applyAudioOnlyRules(ALACAudioOnlyRules);
}
void ApplyCAFAudioOnlyRules()
{
    applyAudioOnlyRules(CAFAudioOnlyRules);
}
void ApplyWMA2AudioOnlyRules()
{
    applyAudioOnlyRules(WMA2AudioOnlyRules);
}

void ApplyContainerAudioRules(const QString& container, bool restoreFromItem)
{
    RulesHost& host = rulesHost();
    const RuleCall call(host, QStringLiteral("ApplyContainerAudioRules"), {container, boolText(restoreFromItem)});
    const BatchItemPtr item = ruleItem();
    if (!item)
        return;
    const ContainerRules* rules = findVideoContainer(container);
    if (rules && rules->audio && (item->video() || !item->EncodeAudioStreamsObjects.empty())) {
        if (applyAudioRules(*rules->audio, audioRulesCodec(*rules, *item, restoreFromItem)) == RuleOutcome::Failed)
            return;
    }
    const qint64 index = BatchItems.indexOf(item);
    if (!host.reload(ReloadStep::BuildSettingsList, index))
        return;
    LoadingSettings = true;
    host.reload(ReloadStep::LoadAudioSettings, index);
    // The audio loader ends with it lowered; so it is without windows.
    LoadingSettings = false;
}

void applyVideoCodecRules(const QString& container, const QString& videoCodec)
{
    // Each container whose name the item's container holds, in order, so an
    // "MPEG TS" or "MPEG PS" item runs the MPEG rules before its own: the
    // MPEG audio rules' codec is then stored, and the item's own audio rules
    // keep it where their list offers it. The codec list shows the picked
    // codec throughout, and the rules of all the containers are one run.
    RulesHost& host = rulesHost();
    host.picked(ctl::Convert_VideoCodec, videoCodec);
    const RuleRun run(host);
    for (const ContainerRules& rules : videoContainers()) {
        if (!rules.audio || !container.contains(ruleText(rules.name), Qt::CaseInsensitive))
            continue;
        if (applyVideoRules(*rules.video, videoCodec, false) == RuleOutcome::Failed
            || applyAudioRules(*rules.audio, videoCodec) == RuleOutcome::Failed)
            return;
    }
}

} // namespace kestrova
