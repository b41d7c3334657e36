/*
 * Answers which rows the settings windows offer by reading the rule tables, without running the
 * rules on a window. A container name leads to its rule sets, a codec name to a branch, and the
 * branch's steps are searched for those that fill the wanted control. One lookup keeps just the
 * last list a branch puts in; the other gathers the rows of all containers and audio-only formats.
 * Nothing is stored between calls, and a failed lookup gives an empty list.
 */
#include "rules/offered_choices.h"

#include "rules/rule_controls.h"
#include "rules/rule_sets.h"

#include <string_view>

namespace kestrova {

namespace {

bool sameControl(const RuleControl& a, const RuleControl& b)
{
    // Names are compared as text, since equal names need not share one address. The window counts
    // too: controls in two windows may bear the same name.
    return a.window == b.window && std::string_view(a.name) == std::string_view(b.name);
}

// The rows the steps put into `control` (their last list for it).
QStringList rowsFilledInto(Steps steps, const RuleControl& control)
{
    QStringList rows;
    for (const RuleStep& step : steps) {
        // Both kinds of step carry a list of rows. Assigning, not appending, lets a later step
        // override an earlier one, as it would in the window.
        if ((step.kind == StepKind::Rows || step.kind == StepKind::StoredCodec) && sameControl(step.control, control))
            rows = step.rows.toStringList();
    }
    return rows;
}

void addRowsOf(Steps steps, const RuleControl& control, QStringList& rows)
{
    for (const RuleStep& step : steps) {
        if ((step.kind == StepKind::Rows || step.kind == StepKind::StoredCodec) && sameControl(step.control, control)) {
            for (const QString& row : step.rows.toStringList()) {
                // Keeps the first occurrence, so the rows stay in the order in which the tables
                // are walked. The comparison is case-sensitive: rows that differ only in case both
                // stay.
                if (!rows.contains(row))
                    rows << row;
            }
        }
    }
}

} // namespace

QStringList offeredVideoCodecs(const QString& container)
{
    const ContainerRules* rules = findVideoContainer(container);
    // An unknown container and one without video rules both give an empty list, so a caller can't
    // tell them apart.
    return rules && rules->video ? rules->video->codecs.toStringList() : QStringList();
}

QStringList offeredAudioCodecs(const QString& container, const QString& videoCodec, bool audioOnly)
{
    if (audioOnly) {
        // Audio-only formats are looked up by name in a table of their own and have one set of
        // steps, so the video codec plays no part.
        const AudioOnlyRuleSet* format = findAudioOnlyFormat(container);
        return format ? rowsFilledInto(format->steps, ctl::Convert_AudioCodec) : QStringList();
    }
    const ContainerRules* rules = findVideoContainer(container);
    if (!rules || !rules->audio)
        return {};
    // As the container's rules choose the audio branch for the codec.
    const AudioRuleSet& audio = *rules->audio;
    // With defaultAudioCodecOnly set, the video codec passed in is ignored even when it is given.
    const QString codec =
        videoCodec.isEmpty() || rules->defaultAudioCodecOnly ? ruleText(audio.defaultCodec) : videoCodec;
    const CodecBranch* branch = findBranch(audio.branches, codec);
    // Only a codec the container offers may fall back to the default branch: JPEG2000 in MXF gets
    // the MPEG2VIDEO list. A codec foreign to the container keeps the null branch and gives an
    // empty list.
    if (!branch && audio.video && audio.video->codecs.indexOf(codec) >= 0)
        branch = findBranch(audio.branches, ruleText(audio.defaultCodec));
    return branch ? rowsFilledInto(branch->steps, ctl::Convert_AudioCodec) : QStringList();
}

QStringList everyOfferedRow(const RuleControl& control)
{
    QStringList rows;
    for (const ContainerRules& container : videoContainers()) {
        // A container may lack either rule set, so each pointer is tested on its own.
        if (container.video) {
            for (const CodecBranch& branch : container.video->branches)
                addRowsOf(branch.steps, control, rows);
        }
        if (container.audio) {
            for (const CodecBranch& branch : container.audio->branches)
                addRowsOf(branch.steps, control, rows);
        }
    }
    for (const AudioOnlyRuleSet* format : audioOnlyFormats())
        addRowsOf(format->steps, control, rows);
    return rows;
}

} // namespace kestrova
