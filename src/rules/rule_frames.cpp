/*
 * Runs a container's or format's step tables on the item that a RuleItemScope has given. The scope
 * must be open before an apply function is called, since without an item they return NoRecord.
 * Steps act on the host's target, so setTarget comes before them, and a failure skips the later
 * steps without taking back earlier ones here.
 */
#include "rules/rule_frames.h"

#include "batch/batch_list.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "batch/state_reset.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/rule_controls.h"

namespace kestrova {

namespace {

bool hasAudio(const BatchItemPtr& item)
{
    return item && !item->EncodeAudioStreamsObjects.empty();
}

} // namespace

namespace {

// The item an entry point of the rules was given, for the length of its call.
BatchItemPtr& givenRuleItem()
{
    static BatchItemPtr given;
    return given;
}

const ModuleStateReset resetGivenRuleItem([] { givenRuleItem() = nullptr; });

} // namespace

// Asks the batch list at every call, so an item removed while steps run reads as null from then
// on.
BatchItemPtr ruleItem()
{
    const BatchItemPtr& given = givenRuleItem();
    return given && BatchItems.contains(given) ? given : nullptr;
}

// The old item is saved before the body overwrites it, so nested scopes unwind in order.
RuleItemScope::RuleItemScope(const BatchItemPtr& item) : m_previous(givenRuleItem())
{
    givenRuleItem() = item;
}

RuleItemScope::~RuleItemScope()
{
    givenRuleItem() = m_previous;
}

RuleOutcome applyVideoRules(const VideoRuleSet& rules, const QString& videoCodec, bool refill)
{
    RulesHost& host = rulesHost();
    const RuleCall call(host, ruleText(rules.rule), {videoCodec, boolText(refill)});
    const BatchItemPtr item = ruleItem();
    if (!item || item->EncodeVideoStreamsObjects.empty())
        return RuleOutcome::NoRecord;
    if (!host.setTarget(item, editingSelection().SelectedAudioStreamIndex))
        return RuleOutcome::Failed;
    if (refill) {
        const RuleStep lists[] = {
            fill(ctl::Convert_FileExtension, rules.extensions),
            fill(ctl::Convert_VideoCodec, rules.codecs),
        };
        if (!runSteps(lists))
            return RuleOutcome::Failed;
    }
    // For RealMedia's "PassThru" this finds nothing: a refill has still renewed the lists, and the
    // outcome is Applied.
    const CodecBranch* branch = findBranch(rules.branches, videoCodec);
    if (branch && !runSteps(branch->steps))
        return RuleOutcome::Failed;
    return RuleOutcome::Applied;
}

RuleOutcome applyAudioRules(const AudioRuleSet& rules, const QString& videoCodec)
{
    RulesHost& host = rulesHost();
    const RuleCall call(host, ruleText(rules.rule), {videoCodec});
    const BatchItemPtr item = ruleItem();
    if (!item)
        return RuleOutcome::NoRecord;
    // Without an audio stream the lists are fitted all the same, with the
    // handlers storing nothing.
    if (!hasAudio(item))
        LoadingSettings = true;
    const CodecBranch* branch = findBranch(rules.branches, videoCodec);
    // A codec that the container does not offer keeps a null branch and runs no steps, yet counts
    // as Applied.
    if (!branch && rules.video && rules.video->codecs.indexOf(videoCodec) >= 0)
        branch = findBranch(rules.branches, ruleText(rules.defaultCodec));
    // No early return from here on: a failure must still reach the clearing of LoadingSettings, or
    // it would stay raised.
    bool done = host.setTarget(item, editingSelection().SelectedAudioStreamIndex);
    if (done && branch)
        done = runSteps(branch->steps);
    // Set False, not put back: the item still has no stream to store into,
    // and the loader that follows raises the flag again for its own work.
    if (!hasAudio(ruleItem()))
        LoadingSettings = false;
    return done ? RuleOutcome::Applied : RuleOutcome::Failed;
}

RuleOutcome applyAudioOnlyRules(const AudioOnlyRuleSet& rules)
{
    RulesHost& host = rulesHost();
    const RuleCall call(host, ruleText(rules.rule), {});
    const BatchItemPtr item = ruleItem();
    if (!hasAudio(item))
        return RuleOutcome::NoRecord;
    if (!host.setTarget(item, editingSelection().SelectedAudioStreamIndex))
        return RuleOutcome::Failed;
    const RuleStep lists[] = {fill(ctl::Convert_FileExtension, rules.extensions)};
    // The extension list comes first; if it fails, the format's steps are not run.
    if (!runSteps(lists) || !runSteps(rules.steps))
        return RuleOutcome::Failed;
    return RuleOutcome::Applied;
}

} // namespace kestrova
