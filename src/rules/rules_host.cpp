/*
 * Turns each step the format rules take into a trace entry, can render the entries as readable
 * lines, and decides which host receives the rules' calls. A recorded step is appended first and
 * then passed to the inner host, whose result goes back to the rule. With no inner host the step
 * succeeds, and row and selection steps also update a small per-control state that later reads
 * answer from. The installed host is one global pointer, with a shared recorder standing in while
 * it is null.
 */
#include "rules/rules_host.h"

#include "batch/batch_list.h"

namespace kestrova {

namespace {

// Not owned and not locked. It is followed on each rulesHost() call, so a host must be uninstalled
// before it is destroyed.
RulesHost* g_host = nullptr;

// The result serves both as the trace text and as the lookup key in shown(), so two controls with
// the same window and name share one state.
QString controlName(const RuleControl& control)
{
    return ruleWindowName(control.window) + QLatin1Char('.') + QString::fromLatin1(control.name);
}

QString yesNo(qint64 value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString ruleWindowName(RuleWindow window)
{
    switch (window) {
    case RuleWindow::Settings:
        return QStringLiteral("WindowSettings");
    case RuleWindow::Video:
        return QStringLiteral("WindowVideoSettings");
    case RuleWindow::Audio:
        return QStringLiteral("WindowAudioSettings");
    case RuleWindow::Advanced:
        return QStringLiteral("WindowAdvancedSettings");
    case RuleWindow::X264Panel:
        return QStringLiteral("X264Panel");
    case RuleWindow::X265Panel:
        return QStringLiteral("X265Panel");
    case RuleWindow::AV1Panel:
        return QStringLiteral("AV1Panel");
    }
    // Reached for a value outside the enumerators, which gives an empty name. The switch has no
    // default, so a compiler can warn when a new window is not handled.
    return {};
}

// RuleTraceEntry::line() compares recorded names with these strings to choose a format, so both
// sides must go through this function.
QString reloadStepName(ReloadStep step)
{
    switch (step) {
    case ReloadStep::BuildSettingsList:
        return QStringLiteral("BuildSettingsList");
    case ReloadStep::LoadGeneralOptions:
        return QStringLiteral("LoadGeneralOptions");
    case ReloadStep::LoadAdvancedSettings:
        return QStringLiteral("LoadAdvancedSettings");
    case ReloadStep::LoadMetadataSettings:
        return QStringLiteral("LoadMetadataSettings");
    case ReloadStep::LoadVideoSettings:
        return QStringLiteral("LoadVideoSettings");
    case ReloadStep::LoadAudioSettings:
        return QStringLiteral("LoadAudioSettings");
    case ReloadStep::LoadSoftSubtitleSettings:
        return QStringLiteral("LoadSoftSubtitleSettings");
    case ReloadStep::LoadHardburnSubtitleSettings:
        return QStringLiteral("LoadHardburnSubtitleSettings");
    case ReloadStep::LoadFilterSettings:
        return QStringLiteral("LoadFilterSettings");
    case ReloadStep::LoadChapterMetadataFile:
        return QStringLiteral("LoadChapterMetadataFile");
    }
    return {};
}

// Which fields are meaningful depends on the kind; the others keep their defaults and are not
// printed.
QString RuleTraceEntry::line() const
{
    using K = Kind;
    switch (kind) {
    case K::Call:
        return name + QLatin1Char('(') + rows.join(QStringLiteral(", ")) + QLatin1Char(')');
    case K::Target:
        return QStringLiteral("target(%1, %2)").arg(number).arg(other);
    case K::DeleteAllRows:
        return name + QStringLiteral(" delete all rows");
    case K::AddRows:
        return name + QStringLiteral(" add ") + rows.join(QStringLiteral(" | "));
    case K::SelectRow:
        return name + QStringLiteral(" row ") + QString::number(number);
    case K::StoredCodecRow:
        // arg() applies to the literal alone, before the name is joined on, so a percent sign in a
        // name could not be taken for a placeholder.
        return name + QStringLiteral(" stored codec row %1 (default %2)").arg(number).arg(other);
    case K::SetText:
        return name + QStringLiteral(" text \"") + text + QLatin1Char('"');
    case K::SetValue:
        return name + QStringLiteral(" = ") + QString::number(number);
    case K::SetCheck:
        return name + QStringLiteral(" checked ") + yesNo(number);
    case K::SetEnabled:
        return name + QStringLiteral(" enabled ") + yesNo(number);
    case K::Reload:
        if (name == reloadStepName(ReloadStep::BuildSettingsList))
            return name;
        if (name == reloadStepName(ReloadStep::LoadGeneralOptions)
            || name == reloadStepName(ReloadStep::LoadAdvancedSettings)
            || name == reloadStepName(ReloadStep::LoadMetadataSettings)
            || name == reloadStepName(ReloadStep::LoadVideoSettings)
            || name == reloadStepName(ReloadStep::LoadChapterMetadataFile))
            return QStringLiteral("%1(%2)").arg(name).arg(number);
        // The remaining steps load a record within the item, and the 0 is fixed text, not read
        // from the entry: item 2 gives "LoadAudioSettings(2, 0)". A newly added step lands here
        // unless it is listed above.
        return QStringLiteral("%1(%2, 0)").arg(name).arg(number);
    }
    return {};
}

QStringList RecordingRulesHost::lines() const
{
    QStringList out;
    out.reserve(qsizetype(m_trace.size()));
    for (const RuleTraceEntry& entry : m_trace)
        out << entry.line();
    return out;
}

// Forgets the control states along with the trace, so references from shown() or trace elements
// die here. The inner host is not touched.
void RecordingRulesHost::clear()
{
    m_trace.clear();
    m_shown.clear();
}

// Finds the state by a linear search and creates an empty one on first use. The returned reference
// lasts until another control is added, since the vector may then move its elements.
RecordingRulesHost::Shown& RecordingRulesHost::shown(const RuleControl& control)
{
    const QString name = controlName(control);
    for (auto& [key, value] : m_shown) {
        if (key == name)
            return value;
    }
    m_shown.emplace_back(name, Shown{});
    return m_shown.back().second;
}

// The reference is valid until the next append, so callers fill in the remaining fields before
// they forward the step.
RuleTraceEntry& RecordingRulesHost::record(RuleTraceEntry::Kind kind, const RuleControl& control)
{
    RuleTraceEntry entry;
    entry.kind = kind;
    entry.name = controlName(control);
    append(std::move(entry));
    return m_trace.back();
}

bool RecordingRulesHost::setTarget(const BatchItemPtr& item, qint64 audioStreamIndex)
{
    RuleTraceEntry entry;
    entry.kind = RuleTraceEntry::Kind::Target;
    // The trace keeps the item's position, not its handle, so recording does not prolong the
    // item's life.
    entry.number = BatchItems.indexOf(item);
    entry.other = audioStreamIndex;
    append(std::move(entry));
    return m_inner ? m_inner->setTarget(item, audioStreamIndex) : true;
}

bool RecordingRulesHost::deleteAllRows(const RuleControl& control)
{
    record(RuleTraceEntry::Kind::DeleteAllRows, control);
    if (m_inner)
        return m_inner->deleteAllRows(control);
    // Drops the selection together with the rows; otherwise an old index would point into the rows
    // added next.
    shown(control) = Shown{};
    return true;
}

bool RecordingRulesHost::addRows(const RuleControl& control, const QStringList& rows)
{
    record(RuleTraceEntry::Kind::AddRows, control).rows = rows;
    if (m_inner)
        return m_inner->addRows(control, rows);
    // Adds to what is there and leaves the selection alone: two calls with 2 and 3 rows leave 5.
    shown(control).rows << rows;
    return true;
}

bool RecordingRulesHost::selectRow(const RuleControl& control, qint64 row)
{
    record(RuleTraceEntry::Kind::SelectRow, control).number = row;
    if (m_inner)
        return m_inner->selectRow(control, row);
    Shown& s = shown(control);
    // A row outside the list selects nothing: with 3 rows, 2 is kept while 3 becomes -1. The trace
    // still holds the number that was asked for.
    s.selected = row >= 0 && row < s.rows.size() ? row : -1;
    return true;
}

bool RecordingRulesHost::selectStoredCodecRow(const RuleControl& control, qint64 row, qint64 defaultRow)
{
    RuleTraceEntry& entry = record(RuleTraceEntry::Kind::StoredCodecRow, control);
    entry.number = row;
    entry.other = defaultRow;
    if (m_inner)
        return m_inner->selectStoredCodecRow(control, row, defaultRow);
    Shown& s = shown(control);
    s.selected = row >= 0 && row < s.rows.size() ? row : -1;
    return true;
}

bool RecordingRulesHost::setText(const RuleControl& control, const QString& text)
{
    record(RuleTraceEntry::Kind::SetText, control).text = text;
    // Text, like values, checks and enabled states, is traced but not kept in Shown, so the
    // recorder alone cannot be asked for it later.
    return m_inner ? m_inner->setText(control, text) : true;
}

bool RecordingRulesHost::setValue(const RuleControl& control, qint64 value)
{
    record(RuleTraceEntry::Kind::SetValue, control).number = value;
    return m_inner ? m_inner->setValue(control, value) : true;
}

bool RecordingRulesHost::setCheck(const RuleControl& control, bool checked)
{
    record(RuleTraceEntry::Kind::SetCheck, control).number = checked ? 1 : 0;
    return m_inner ? m_inner->setCheck(control, checked) : true;
}

bool RecordingRulesHost::setEnabled(const RuleControl& control, bool enabled)
{
    record(RuleTraceEntry::Kind::SetEnabled, control).number = enabled ? 1 : 0;
    return m_inner ? m_inner->setEnabled(control, enabled) : true;
}

qint64 RecordingRulesHost::selectedRow(const RuleControl& control)
{
    // Reads leave no trace entry. A control not seen before gets an empty state here and reports
    // -1.
    return m_inner ? m_inner->selectedRow(control) : shown(control).selected;
}

QString RecordingRulesHost::selectedText(const RuleControl& control)
{
    if (m_inner)
        return m_inner->selectedText(control);
    const Shown& s = shown(control);
    // The range is checked again because shown() hands out a changeable state, whose selection a
    // caller can set without regard to the rows.
    return s.selected >= 0 && s.selected < s.rows.size() ? s.rows.at(s.selected) : QString();
}

bool RecordingRulesHost::reload(ReloadStep step, qint64 itemIndex)
{
    RuleTraceEntry entry;
    entry.kind = RuleTraceEntry::Kind::Reload;
    entry.name = reloadStepName(step);
    entry.number = itemIndex;
    append(std::move(entry));
    return m_inner ? m_inner->reload(step, itemIndex) : true;
}

void RecordingRulesHost::ruleCalled(const QString& rule, const QStringList& arguments)
{
    RuleTraceEntry entry;
    entry.kind = RuleTraceEntry::Kind::Call;
    entry.name = rule;
    entry.rows = arguments;
    // Recorded before forwarding, so a rule's call stands ahead of any steps that follow from it.
    append(std::move(entry));
    if (m_inner)
        m_inner->ruleCalled(rule, arguments);
}

void RecordingRulesHost::append(RuleTraceEntry entry)
{
    // The recorder also stands in while the program has no host of
    // windows: it keeps the latest steps, not every step of the run.
    constexpr size_t kMostEntries = 100000;
    // Dropping half at once keeps the costly shift rare: at 100000 entries the first 50000 go, and
    // the new one becomes number 50001. Control states are not trimmed, so reads are unaffected.
    if (m_trace.size() >= kMostEntries)
        m_trace.erase(m_trace.begin(), m_trace.begin() + kMostEntries / 2);
    m_trace.push_back(std::move(entry));
}

// With no end marker in the trace, nested calls appear as a flat sequence of lines.
void RecordingRulesHost::ruleEnded()
{
    if (m_inner)
        m_inner->ruleEnded();
}

void RecordingRulesHost::runBegun()
{
    if (m_inner)
        m_inner->runBegun();
}

void RecordingRulesHost::runEnded()
{
    if (m_inner)
        m_inner->runEnded();
}

void RecordingRulesHost::picked(const RuleControl& control, const QString& row)
{
    if (m_inner)
        m_inner->picked(control, row);
}

RecordingRulesHost& ruleRecorder()
{
    // Built on first use and without an inner host, so it answers reads from its own recorded
    // state.
    static RecordingRulesHost recorder;
    return recorder;
}

RulesHost& rulesHost()
{
    return g_host ? *g_host : ruleRecorder();
}

// Lets a caller tell whether a host is installed, which rulesHost() hides by falling back to the
// recorder.
RulesHost* installedRulesHost()
{
    return g_host;
}

// RuleRun and RuleCall hold the host they began with, so a change inside such a scope sends its
// end to the former host, which must still exist then.
void setRulesHost(RulesHost* host)
{
    g_host = host;
}

} // namespace kestrova
