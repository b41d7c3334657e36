#pragma once

// The format rules as data: every codec branch of every container is an
// ordered table of steps on the controls of the settings windows. The
// order is the order in which the controls' handlers store into the item,
// so it is part of each rule.

#include "rules/rules_host.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

namespace kestrova {

// A fixed list of row texts, handed whole to a popup or combo box.
struct RowList {
    const std::string_view* texts = nullptr;
    int count = 0;

    constexpr RowList() = default;
    template <std::size_t N>
    constexpr RowList(const std::string_view (&rows)[N]) : texts(rows), count(int(N))
    {}
    template <std::size_t N>
    constexpr RowList(const std::array<std::string_view, N>& rows) : texts(rows.data()), count(int(N))
    {}

    QStringList toStringList() const;
    // The first row equal to text, letter case ignored; -1 when none.
    int indexOf(const QString& text) const;
};

enum class StepKind : std::uint8_t {
    Rows,        // remove all rows, add `rows` (when any), select row `number` (when >= 0)
    Select,      // select row `number`
    Value,       // set a slider to `number`
    Text,        // set the text to `text`
    Check,       // check (`number` 1) or uncheck (0)
    Enable,      // enable (`number` 1) or disable (0)
    StoredCodec, // remove all rows, add `rows`, select the stored codec's row, else row `number`
};

struct RuleStep {
    StepKind kind;
    RuleControl control;
    RowList rows{};
    int number = 0;
    std::string_view text{};
};

// The step builders the tables are written with.
constexpr RuleStep fill(RuleControl c, RowList rows, int selectRow = -1)
{
    return {StepKind::Rows, c, rows, selectRow, {}};
}
constexpr RuleStep removeRows(RuleControl c)
{
    return {StepKind::Rows, c, {}, -1, {}};
}
constexpr RuleStep select(RuleControl c, int row)
{
    return {StepKind::Select, c, {}, row, {}};
}
constexpr RuleStep value(RuleControl c, int v)
{
    return {StepKind::Value, c, {}, v, {}};
}
constexpr RuleStep text(RuleControl c, std::string_view t)
{
    return {StepKind::Text, c, {}, 0, t};
}
constexpr RuleStep check(RuleControl c, bool on)
{
    return {StepKind::Check, c, {}, on ? 1 : 0, {}};
}
constexpr RuleStep enable(RuleControl c, bool on)
{
    return {StepKind::Enable, c, {}, on ? 1 : 0, {}};
}
constexpr RuleStep storedCodec(RuleControl c, RowList rows, int defaultRow)
{
    return {StepKind::StoredCodec, c, rows, defaultRow, {}};
}

// A table's text as a QString; a flag as the rules' trace writes it.
QString ruleText(std::string_view text);
QString boolText(bool value);

using Steps = std::span<const RuleStep>;

// Steps made by a function of a rule table (a branch pattern that several
// codecs share with their own values): room for N, `count` of them used.
template <std::size_t N>
struct StepList {
    std::array<RuleStep, N> steps{};
    std::size_t count = 0;

    constexpr StepList& add(const RuleStep& step)
    {
        steps[count++] = step;
        return *this;
    }
    constexpr operator Steps() const { return Steps(steps.data(), count); }
};

// Two steps alike in every part: the kind, the control, the rows (the same
// list), the number and the text.
constexpr bool sameStep(const RuleStep& a, const RuleStep& b)
{
    return a.kind == b.kind && a.control.window == b.control.window
        && std::string_view(a.control.name) == std::string_view(b.control.name) && a.rows.texts == b.rows.texts
        && a.rows.count == b.rows.count && a.number == b.number && a.text == b.text;
}

// A change to a codec's step list for one container. A step is named by
// its whole value and stands for its first occurrence in the list as the
// edits before it have left it; a step that is not there fails the build.
struct StepEdit {
    enum class Op : std::uint8_t { Drop, Replace, InsertAfter, InsertBefore, MoveAfter, MoveBefore };
    Op op;
    RuleStep at;   // the step dropped, replaced or moved, or the one inserted beside
    RuleStep step; // the new step, the one inserted, or where the moved one goes beside
};
constexpr StepEdit without(const RuleStep& step)
{
    return {StepEdit::Op::Drop, step, step};
}
constexpr StepEdit replace(const RuleStep& old, const RuleStep& step)
{
    return {StepEdit::Op::Replace, old, step};
}
constexpr StepEdit after(const RuleStep& at, const RuleStep& step)
{
    return {StepEdit::Op::InsertAfter, at, step};
}
constexpr StepEdit before(const RuleStep& at, const RuleStep& step)
{
    return {StepEdit::Op::InsertBefore, at, step};
}
// Takes `step` from its place and puts it after (before) `at`.
constexpr StepEdit moveAfter(const RuleStep& at, const RuleStep& step)
{
    return {StepEdit::Op::MoveAfter, step, at};
}
constexpr StepEdit moveBefore(const RuleStep& at, const RuleStep& step)
{
    return {StepEdit::Op::MoveBefore, step, at};
}

// The longest list a rule table holds, with room to spare.
inline constexpr std::size_t kMostSteps = 32;
using EditedSteps = StepList<kMostSteps>;

namespace detail {
// Throws (a build error where a table is made) when `step` is not there.
constexpr std::size_t stepIndex(const EditedSteps& list, const RuleStep& step)
{
    for (std::size_t i = 0; i < list.count; ++i) {
        if (sameStep(list.steps[i], step))
            return i;
    }
    throw "an edit names a step the list does not hold";
}
constexpr void insertAt(EditedSteps& list, std::size_t at, const RuleStep& step)
{
    if (list.count == list.steps.size())
        throw "too many steps";
    for (std::size_t i = list.count; i > at; --i)
        list.steps[i] = list.steps[i - 1];
    list.steps[at] = step;
    ++list.count;
}
constexpr void eraseAt(EditedSteps& list, std::size_t at)
{
    for (std::size_t i = at; i + 1 < list.count; ++i)
        list.steps[i] = list.steps[i + 1];
    --list.count;
}
} // namespace detail

// `base` with `edits` made in order.
constexpr EditedSteps edited(Steps base, std::initializer_list<StepEdit> edits)
{
    EditedSteps list;
    for (const RuleStep& step : base)
        list.add(step);
    using Op = StepEdit::Op;
    for (const StepEdit& e : edits) {
        switch (e.op) {
        case Op::Drop:
            detail::eraseAt(list, detail::stepIndex(list, e.at));
            break;
        case Op::Replace:
            list.steps[detail::stepIndex(list, e.at)] = e.step;
            break;
        case Op::InsertAfter:
            detail::insertAt(list, detail::stepIndex(list, e.at) + 1, e.step);
            break;
        case Op::InsertBefore:
            detail::insertAt(list, detail::stepIndex(list, e.at), e.step);
            break;
        case Op::MoveAfter:
        case Op::MoveBefore:
            detail::eraseAt(list, detail::stepIndex(list, e.at));
            detail::insertAt(list, detail::stepIndex(list, e.step) + (e.op == Op::MoveAfter ? 1 : 0), e.at);
            break;
        }
    }
    return list;
}

// One branch of a rule: the codec text that selects it and its steps.
struct CodecBranch {
    std::string_view codec;
    Steps steps;
};
using Branches = std::span<const CodecBranch>;

// The first branch whose codec equals `codec` as a whole text, letter case
// ignored; null when none does.
const CodecBranch* findBranch(Branches branches, const QString& codec);

// Runs the steps in order on the installed host; false as soon as one
// fails (the later steps are not run).
bool runSteps(Steps steps);

// The row of `rows` that holds the stored codec of the rules' item's
// audio stream at editingSelection().SelectedAudioStreamIndex, else `defaultRow`.
int storedAudioCodecRow(RowList rows, int defaultRow);

} // namespace kestrova
