/*
 * Turns the step tables into calls on the installed rules host. findBranch picks a codec's steps
 * and runSteps makes them in table order, each as one to three host calls; a call that returns
 * false ends the run, and what the earlier steps did stays done. A StoredCodec step also reads the
 * rules' item and the selected audio stream, so its result depends on both.
 */
#include "rules/rule_steps.h"

#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "batch/item_target.h"
#include "batch/text_compare.h"
#include "rules/rule_frames.h"
#include "rules/stream_rules.h"

namespace kestrova {

QString ruleText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QStringList RowList::toStringList() const
{
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << ruleText(texts[i]);
    return out;
}

int RowList::indexOf(const QString& text) const
{
    for (int i = 0; i < count; ++i) {
        if (sameText(ruleText(texts[i]), text))
            return i;
    }
    return -1;
}

const CodecBranch* findBranch(Branches branches, const QString& codec)
{
    for (const CodecBranch& branch : branches) {
        if (sameText(ruleText(branch.codec), codec))
            return &branch;
    }
    return nullptr;
}

int storedAudioCodecRow(RowList rows, int defaultRow)
{
    // The result is an index into rows, so it fits a list only when that list was filled with
    // these same rows.
    return int(FindStoredAudioCodecRow(rows.toStringList(), ruleItem(), editingSelection().SelectedAudioStreamIndex,
                                       defaultRow));
}

namespace {

bool runStep(RulesHost& host, const RuleStep& step)
{
    const RuleControl& c = step.control;
    switch (step.kind) {
    case StepKind::Rows:
        if (!host.deleteAllRows(c))
            return false;
        // removeRows gives count 0 and number -1, so such a step ends with the list empty and
        // makes neither of the two later calls.
        if (step.rows.count > 0 && !host.addRows(c, step.rows.toStringList()))
            return false;
        return step.number < 0 || host.selectRow(c, step.number);
    case StepKind::Select:
        return host.selectRow(c, step.number);
    case StepKind::Value:
        return host.setValue(c, step.number);
    case StepKind::Text:
        return host.setText(c, ruleText(step.text));
    case StepKind::Check:
        return host.setCheck(c, step.number != 0);
    case StepKind::Enable:
        return host.setEnabled(c, step.number != 0);
    case StepKind::StoredCodec:
        if (!host.deleteAllRows(c) || !host.addRows(c, step.rows.toStringList()))
            return false;
        // Looked up after the rows are in: filling the list stores nothing.
        return host.selectStoredCodecRow(c, storedAudioCodecRow(step.rows, step.number), step.number);
    }
    // Each kind returns inside the switch, so only a value outside the enum gets here, and it
    // counts as a failure.
    return false;
}

} // namespace

bool runSteps(Steps steps)
{
    RulesHost& host = rulesHost();
    for (const RuleStep& step : steps) {
        if (!runStep(host, step))
            return false;
    }
    return true;
}

} // namespace kestrova
