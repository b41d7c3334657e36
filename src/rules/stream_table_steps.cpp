/*
 * Splits the measuring of a stream table into steps and keeps track of them until their cells can
 * be gathered into one table. Some steps make source clips; the others measure cells, and may wait
 * for a clip or for the picture their preset is found to keep. A caller asks readiness, may widen
 * a ready step with together, calls markRunning, runs it, then hands the result to finish, or
 * calls putBack. The run methods are const and leave the state alone, so a result counts once
 * finish has stored it. State, results and steps share one index; doneIds and table give what
 * resume needs to carry on later.
 */
#include "rules/stream_table_steps.h"

#include "rules/soft_subtitles.h"

#include <algorithm>

namespace kestrova {

namespace {

// About the runs an encoder's sizes take: its help, and for each chroma
// subsampling a picture of the base size and up to five of each side, and
// one of its smallest and largest sides (more where they are bound) and of
// the largest beside the other's smallest, each coded and read back.
constexpr int kSizesWeight = 38;
// A copy's or a subtitle's: written, and read back.
constexpr int kCellWeight = 2;

// Part of a copy step's id, so a changed spelling would leave ids kept from before unmatched in
// resume.
QString streamName(TableStream stream)
{
    return QLatin1String(stream == TableStream::Video ? "video" : "audio");
}

} // namespace

// Builds the whole plan up front. Steps hold indexes into the lists, not copies, so the lists are
// filtered before the first step is added and must keep their order and length afterwards.
TableMeasurement::TableMeasurement(const TableSelection& selection)
    : m_presets(tablePresets()), m_sources(tableSources()), m_encoders(tableEncoders()),
      m_subtitles(tableSubtitleSources())
{
    // A filter left unset keeps its whole list.
    if (selection.presets)
        std::erase_if(m_presets, [&](const TablePreset& p) { return !selection.presets(p); });
    if (selection.sources)
        std::erase_if(m_sources, [&](const TableSource& s) { return !selection.sources(s); });
    if (selection.encoders)
        std::erase_if(m_encoders, [&](const TableEncoder& e) { return !selection.encoders(e); });
    if (selection.subtitles)
        std::erase_if(m_subtitles, [&](const TableSubtitleSource& s) { return !selection.subtitles(s); });
    const int sources = int(m_sources.size());
    const int subtitles = int(m_subtitles.size());
    for (int s = 0; s < sources; ++s)
        m_steps.push_back({.kind = TableStep::Kind::Source, .source = s, .written = {}});
    for (int s = 0; s < subtitles; ++s)
        m_steps.push_back({.kind = TableStep::Kind::SubtitleSource, .subtitle = s, .written = {}});
    m_pictures.resize(m_presets.size());
    for (int p = 0; p < int(m_presets.size()); ++p) {
        const TablePreset& preset = m_presets[std::size_t(p)];
        // Pictures come before sounds, so a scan in step order meets a preset's pictures ahead of
        // the copies that wait for them.
        for (const TableStream stream : {TableStream::Video, TableStream::Audio})
            for (int s = 0; s < sources; ++s) {
                // A container of sound alone has its picture cells too (a
                // song's cover, a video's picture it does not take); the
                // pictures of a container of the television standards are
                // PAL's clips, of any other the small ones.
                const TableSource& source = m_sources[std::size_t(s)];
                if (source.stream != stream || (stream == TableStream::Video && source.pal != preset.standardPictures))
                    continue;
                // The size before the push is the index the new step is about to get: with three
                // clip steps and nothing else yet, the first picture is noted as step 3. Moving
                // this below the push would note the wrong step.
                if (stream == TableStream::Video)
                    m_pictures[std::size_t(p)].push_back(m_steps.size());
                m_steps.push_back({.kind = TableStep::Kind::Copy, .preset = p, .source = s, .written = {}});
            }
    }
    for (int e = 0; e < int(m_encoders.size()); ++e)
        m_steps.push_back({.kind = TableStep::Kind::Sizes, .encoder = e, .written = {}});
    m_sounds.resize(m_presets.size());
    for (int p = 0; p < int(m_presets.size()); ++p) {
        const TablePreset& preset = m_presets[std::size_t(p)];
        m_sounds[std::size_t(p)] = tableSounds(preset);
        if (selection.sounds)
            std::erase_if(m_sounds[std::size_t(p)], [&](const TableSound& s) { return !selection.sounds(s); });
        // The sound index counts within this preset's own filtered list, so it has a meaning only
        // together with the preset.
        for (int s = 0; s < int(m_sounds[std::size_t(p)].size()); ++s)
            m_steps.push_back({.kind = TableStep::Kind::Sound, .preset = p, .written = {}, .sound = s});
        // One step for each way of writing the subtitle; where softSubtitleWritings gives none,
        // the preset gets no step for that codec.
        for (int s = 0; s < subtitles; ++s)
            for (const QString& written :
                 softSubtitleWritings(preset.container, preset.extension, m_subtitles[std::size_t(s)].codec))
                m_steps.push_back({.kind = TableStep::Kind::Subtitle, .preset = p, .subtitle = s, .written = written});
    }
    // Sized after the last step is added, since both vectors are read with a step's index.
    m_state.assign(m_steps.size(), Readiness::Ready);
    m_results.resize(m_steps.size());
    // Kept by source, not by step: -1 until its clip has been tried, then 1 if it was made and 0
    // if making it failed. The subtitle list works the same way.
    m_made.assign(m_sources.size(), -1);
    m_subtitleMade.assign(m_subtitles.size(), -1);
}

// Names a step by what it measures rather than by its index, because indexes shift with the
// selection while the id stays the same. Clips get an empty id: they are not carried over from an
// earlier run.
QString TableMeasurement::stepId(std::size_t step) const
{
    const TableStep& s = m_steps[step];
    switch (s.kind) {
    case TableStep::Kind::Source:
    case TableStep::Kind::SubtitleSource:
        return {};
    case TableStep::Kind::Copy: {
        const TablePreset& preset = m_presets[std::size_t(s.preset)];
        const TableSource& source = m_sources[std::size_t(s.source)];
        // The rate is given as 0 for a picture; resume compares cells with the same 0, so the two
        // have to change together.
        return QStringList{QStringLiteral("copy"),
                           preset.container,
                           preset.extension,
                           streamName(source.stream),
                           source.codec,
                           QString::number(source.channels),
                           QString::number(source.stream == TableStream::Audio ? source.rate : 0),
                           source.file}
            .join(QLatin1Char('|'));
    }
    case TableStep::Kind::Sizes:
        return QStringLiteral("sizes|") + m_encoders[std::size_t(s.encoder)].name;
    case TableStep::Kind::Subtitle: {
        const TablePreset& preset = m_presets[std::size_t(s.preset)];
        return QStringList{QStringLiteral("subtitle"), preset.container, preset.extension,
                           m_subtitles[std::size_t(s.subtitle)].codec, s.written}
            .join(QLatin1Char('|'));
    }
    case TableStep::Kind::Sound: {
        const TablePreset& preset = m_presets[std::size_t(s.preset)];
        const TableSound& sound = m_sounds[std::size_t(s.preset)][std::size_t(s.sound)];
        return QStringList{QStringLiteral("sound"), preset.container, preset.extension,
                           sound.encoder,           sound.layout,     QString::number(sound.rate)}
            .join(QLatin1Char('|'));
    }
    }
    return {};
}

// Rough cost of a step in relation to the others, for percentDone. That method skips clips, so
// their 1 does not enter the percentage.
int TableMeasurement::weight(std::size_t step) const
{
    switch (m_steps[step].kind) {
    case TableStep::Kind::Source:
    case TableStep::Kind::SubtitleSource:
        return 1;
    case TableStep::Kind::Copy:
    case TableStep::Kind::Subtitle:
    case TableStep::Kind::Sound:
        return kCellWeight;
    case TableStep::Kind::Sizes:
        return kSizesWeight;
    }
    return 1;
}

// Marks steps named in done as finished and takes their cells from the given table. A step's
// present state is not looked at, so this belongs before any step runs: a running one would turn
// Done and its own result would then be refused by finish.
void TableMeasurement::resume(const QSet<QString>& done, const StreamTable& cells)
{
    if (done.isEmpty())
        return;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        const TableStep& step = m_steps[i];
        // Clips stay Ready and are made again if a step still to do needs them.
        if (step.clip() || !done.contains(stepId(i)))
            continue;
        TableStepResult result;
        if (step.kind == TableStep::Kind::Copy) {
            const TablePreset& preset = m_presets[std::size_t(step.preset)];
            const TableSource& source = m_sources[std::size_t(step.source)];
            const int rate = source.stream == TableStream::Audio ? source.rate : 0;
            for (const CopyCell& cell : cells.copyCells())
                if (cell.container == preset.container && cell.extension == preset.extension
                    && cell.stream == source.stream && cell.codec == source.codec && cell.channels == source.channels
                    && cell.rate == rate && cell.source == source.file) {
                    result.copies.push_back(cell);
                    break;
                }
        } else if (step.kind == TableStep::Kind::Sound) {
            const TablePreset& preset = m_presets[std::size_t(step.preset)];
            const TableSound& sound = m_sounds[std::size_t(step.preset)][std::size_t(step.sound)];
            if (const SoundCell* cell =
                    cells.soundCell(preset.container, preset.extension, sound.encoder, sound.layout, sound.rate))
                result.sounds.push_back(*cell);
        } else if (step.kind == TableStep::Kind::Subtitle) {
            const TablePreset& preset = m_presets[std::size_t(step.preset)];
            for (const SubtitleCell& cell : cells.subtitleCells())
                if (cell.container == preset.container && cell.extension == preset.extension
                    && cell.codec == m_subtitles[std::size_t(step.subtitle)].codec && cell.written == step.written) {
                    result.subtitles.push_back(cell);
                    break;
                }
        } else {
            // What is left here is an encoder's sizes. One encoder may have several cells, so the
            // search goes on after a match, unlike the copies and subtitles above.
            const QString& encoder = m_encoders[std::size_t(step.encoder)].name;
            for (const SizeCell& cell : cells.sizeCells())
                if (cell.encoder == encoder)
                    result.sizes.push_back(cell);
        }
        // Done even where no cell was found: the id alone decides, and the result then stays
        // empty.
        m_results[i] = std::move(result);
        m_state[i] = Readiness::Done;
    }
}

// Finds the picture that goes beside a preset's sounds and subtitles: the source index of the
// first picture in step order that was kept, -1 while that is still open, -2 when none was kept.
int TableMeasurement::pictureBase(int preset) const
{
    for (const std::size_t picture : m_pictures[std::size_t(preset)]) {
        // An earlier picture still to do leaves the answer open even if a later one is already
        // kept. With the first refused, the second running and the third kept, the result is -1,
        // as the second may yet win. Without this the choice would depend on which step finished
        // first.
        if (m_state[picture] != Readiness::Done)
            return -1;
        // Empty when the clip could not be made or a resumed step had no cell; such a picture is
        // passed over.
        const std::vector<CopyCell>& cells = m_results[picture].copies;
        if (!cells.empty() && cells.front().kept())
            return m_steps[picture].source;
    }
    return -2;
}

// Tells whether a step is measured with the preset's picture next to it, and so has to wait for
// pictureBase.
bool TableMeasurement::besidePicture(const TableStep& step) const
{
    if (step.kind == TableStep::Kind::Subtitle)
        return true;
    if (step.kind == TableStep::Kind::Sound)
        return !m_presets[std::size_t(step.preset)].audioOnly;
    // A picture copy has to give false here: pictureBase stays at -1 until that copy is done, so
    // it would wait for itself.
    return step.kind == TableStep::Kind::Copy && !m_presets[std::size_t(step.preset)].audioOnly
        && m_sources[std::size_t(step.source)].stream == TableStream::Audio;
}

// Tells whether an unfinished step still depends on this source's clip. A null presets means no
// limit; otherwise it holds one flag per preset, and steps of presets flagged false are ignored.
bool TableMeasurement::needed(int source, const std::vector<bool>* presets) const
{
    const bool picture = m_sources[std::size_t(source)].stream == TableStream::Video;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        const TableStep& step = m_steps[i];
        if (!step.ofPreset() || m_state[i] == Readiness::Done || (presets && !(*presets)[std::size_t(step.preset)]))
            continue;
        if (step.kind == TableStep::Kind::Copy && step.source == source)
            return true;
        // A sound or a subtitle still to write beside a picture not yet
        // known, or this one.
        if (picture && besidePicture(step)) {
            // While the base is open (-1) any picture clip counts as needed, since it may turn out
            // to be the one. Once it is known, just that source does, and with -2 none does.
            const int base = pictureBase(step.preset);
            if (base == -1 || base == source)
                return true;
        }
    }
    return false;
}

bool TableMeasurement::subtitleNeeded(int subtitle, const std::vector<bool>* presets) const
{
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i].kind == TableStep::Kind::Subtitle && m_steps[i].subtitle == subtitle
            && m_state[i] != Readiness::Done && (!presets || (*presets)[std::size_t(m_steps[i].preset)]))
            return true;
    return false;
}

// A clip already running or done gives false, as does a step that is not a clip, so true means
// that making this clip now would help one of the flagged presets.
bool TableMeasurement::clipNeededBy(std::size_t step, const std::vector<bool>& presets) const
{
    const TableStep& s = m_steps[step];
    if (m_state[step] != Readiness::Ready)
        return false;
    if (s.kind == TableStep::Kind::Source)
        return needed(s.source, &presets);
    if (s.kind == TableStep::Kind::SubtitleSource)
        return subtitleNeeded(s.subtitle, &presets);
    return false;
}

// Not const, because a clip found to be unneeded is marked Done on the spot.
TableMeasurement::Readiness TableMeasurement::readiness(std::size_t step)
{
    if (m_state[step] != Readiness::Ready)
        return m_state[step];
    const TableStep& s = m_steps[step];
    switch (s.kind) {
    case TableStep::Kind::Source:
    case TableStep::Kind::SubtitleSource:
        // This can be settled for good: finished steps stay finished and a known base does not
        // change, so a clip no longer needed does not become needed again. Its made value stays at
        // -1.
        if (s.kind == TableStep::Kind::Source ? !needed(s.source) : !subtitleNeeded(s.subtitle)) {
            m_state[step] = Readiness::Done;
            return Readiness::Done;
        }
        return Readiness::Ready;
    case TableStep::Kind::Copy:
    case TableStep::Kind::Subtitle:
    // Only -1 holds a copy back. After a failed clip (0) the copy is Ready, and its run gives an
    // empty result, so the step still finishes instead of waiting forever.
    case TableStep::Kind::Sound: {
        // A sound cell's clip is made by its own run.
        if (s.kind == TableStep::Kind::Copy && m_made[std::size_t(s.source)] < 0)
            return Readiness::Waiting;
        if (s.kind == TableStep::Kind::Subtitle && m_subtitleMade[std::size_t(s.subtitle)] < 0)
            return Readiness::Waiting;
        if (!besidePicture(s))
            return Readiness::Ready;
        const int base = pictureBase(s.preset);
        if (base == -1)
            return Readiness::Waiting;
        // Happens after resume: the picture's copy cell was restored, so the base is known, but
        // its clip has not been made this time. The needed method keeps that clip wanted until
        // then.
        if (base >= 0 && m_made[std::size_t(base)] < 0)
            return Readiness::Waiting;
        return Readiness::Ready;
    }
    case TableStep::Kind::Sizes:
        return Readiness::Ready;
    }
    return Readiness::Ready;
}

// Does not check the state, so the caller should have seen Ready first. Both finish and putBack
// act only on a step marked here.
void TableMeasurement::markRunning(std::size_t step)
{
    m_state[step] = Readiness::Running;
}

const TableSource* TableMeasurement::madeBase(int preset) const
{
    // Read once the preset's pictures are all done: they stay so.
    const int picture = pictureBase(preset);
    // Covers both negative answers of pictureBase as well as a base whose clip is unmade or
    // failed: each gives null.
    return picture >= 0 && m_made[std::size_t(picture)] == 1 ? &m_sources[std::size_t(picture)] : nullptr;
}

// Decides which steps may share a run. A cell the built-in table expects to be refused gives false
// and is measured alone, and so does a copy whose clip was not made.
bool TableMeasurement::expectedWritten(const TableStep& step) const
{
    // A clip's and an encoder's sizes have no preset: only a copy and a
    // sound are looked up in the built-in table.
    if (step.kind == TableStep::Kind::Copy)
        return m_made[std::size_t(step.source)] == 1
            && expectedCopy(m_presets[std::size_t(step.preset)], m_sources[std::size_t(step.source)])
            != CellExpected::Refused;
    if (step.kind == TableStep::Kind::Sound)
        return expectedSound(m_presets[std::size_t(step.preset)],
                             m_sounds[std::size_t(step.preset)][std::size_t(step.sound)])
            != CellExpected::Refused;
    return false;
}

// Collects ready steps of the same kind and preset to run along with the given one, which stays
// first. The limit counts that first step too: with most at 4, up to three others join it.
std::vector<std::size_t> TableMeasurement::together(std::size_t step, int most)
{
    std::vector<std::size_t> steps = {step};
    const TableStep& s = m_steps[step];
    if (!expectedWritten(s))
        return steps;
    const auto streamOf = [this](const TableStep& t) { return m_sources[std::size_t(t.source)].stream; };
    for (std::size_t i = 0; i < m_steps.size() && int(steps.size()) < most; ++i) {
        const TableStep& t = m_steps[i];
        // Copies must also share the stream, because run decides from the first step alone whether
        // the whole group gets a base picture.
        if (i == step || t.kind != s.kind || t.preset != s.preset
            || (s.kind == TableStep::Kind::Copy && streamOf(t) != streamOf(s)) || !expectedWritten(t)
            || readiness(i) != Readiness::Ready)
            continue;
        steps.push_back(i);
    }
    return steps;
}

// Needs at least one step, and for several the grouping made by together: preset, kind and base
// are read from the first and used for the rest.
std::vector<TableStepResult> TableMeasurement::run(const std::vector<std::size_t>& steps,
                                                   const StreamTableMeasure& measure) const
{
    const TableStep& s = m_steps[steps.front()];
    // Other kinds are not grouped by together, so for them just the first step is run.
    if (steps.size() == 1 || (s.kind != TableStep::Kind::Copy && s.kind != TableStep::Kind::Sound))
        return {run(steps.front(), measure)};
    const TablePreset& preset = m_presets[std::size_t(s.preset)];
    const TableSource* base = besidePicture(s) ? madeBase(s.preset) : nullptr;
    std::vector<TableStepResult> results(steps.size());
    if (s.kind == TableStep::Kind::Copy) {
        std::vector<const TableSource*> sources;
        sources.reserve(steps.size());
        for (const std::size_t step : steps)
            sources.push_back(&m_sources[std::size_t(m_steps[step].source)]);
        // Cells are matched to steps by position, so the measure has to answer in the order of the
        // sources and with no more cells than steps. A step left without a cell keeps an empty
        // result.
        std::vector<CopyCell> cells = measure.measureCopies(preset, sources, base);
        for (std::size_t k = 0; k < cells.size(); ++k)
            results[k].copies.push_back(std::move(cells[k]));
    } else {
        std::vector<TableSound> sounds;
        sounds.reserve(steps.size());
        for (const std::size_t step : steps)
            sounds.push_back(m_sounds[std::size_t(s.preset)][std::size_t(m_steps[step].sound)]);
        std::vector<SoundCell> cells = measure.measureSounds(preset, sounds, base);
        for (std::size_t k = 0; k < cells.size(); ++k)
            results[k].sounds.push_back(std::move(cells[k]));
    }
    return results;
}

TableStepResult TableMeasurement::run(std::size_t step, const StreamTableMeasure& measure) const
{
    const TableStep& s = m_steps[step];
    TableStepResult result;
    // The picture a sound or a subtitle goes beside: null where the preset
    // keeps none.
    const auto base = [&] { return madeBase(s.preset); };
    switch (s.kind) {
    case TableStep::Kind::Source:
        result.made = measure.makeSource(m_sources[std::size_t(s.source)]);
        break;
    case TableStep::Kind::SubtitleSource:
        result.made = measure.makeSubtitleSource(m_subtitles[std::size_t(s.subtitle)]);
        break;
    case TableStep::Kind::Copy: {
        // No clip, nothing to measure: the empty result still lets finish close the step.
        if (m_made[std::size_t(s.source)] != 1)
            break;
        const TablePreset& preset = m_presets[std::size_t(s.preset)];
        const TableSource& source = m_sources[std::size_t(s.source)];
        result.copies.push_back(measure.measureCopy(preset, source, besidePicture(s) ? base() : nullptr));
        break;
    }
    case TableStep::Kind::Subtitle:
        if (m_subtitleMade[std::size_t(s.subtitle)] != 1)
            break;
        result.subtitles.push_back(measure.measureSubtitle(m_presets[std::size_t(s.preset)],
                                                           m_subtitles[std::size_t(s.subtitle)], s.written, base()));
        break;
    case TableStep::Kind::Sizes:
        result.sizes = measure.measureSizes(m_encoders[std::size_t(s.encoder)]);
        break;
    case TableStep::Kind::Sound:
        result.sounds.push_back(measure.measureSound(m_presets[std::size_t(s.preset)],
                                                     m_sounds[std::size_t(s.preset)][std::size_t(s.sound)],
                                                     besidePicture(s) ? base() : nullptr));
        break;
    }
    return result;
}

// Stores a result and closes its step. A step that is not running, because it was put back or
// already finished, refuses the result and gives false, so a late answer cannot replace a stored
// one.
bool TableMeasurement::finish(std::size_t step, TableStepResult result)
{
    if (m_state[step] != Readiness::Running)
        return false;
    const TableStep& s = m_steps[step];
    // Recording whether the clip was made is what lets the copies or subtitles waiting for it
    // become Ready.
    if (s.kind == TableStep::Kind::Source)
        m_made[std::size_t(s.source)] = result.made ? 1 : 0;
    else if (s.kind == TableStep::Kind::SubtitleSource)
        m_subtitleMade[std::size_t(s.subtitle)] = result.made ? 1 : 0;
    m_results[step] = std::move(result);
    m_state[step] = Readiness::Done;
    return true;
}

// Lets a step whose run was given up be picked again. A finished step is left as it is.
void TableMeasurement::putBack(std::size_t step)
{
    if (m_state[step] == Readiness::Running)
        m_state[step] = Readiness::Ready;
}

// Clips do not count, as one that no step needs may stay Ready. A plan without cell steps is
// complete at once.
bool TableMeasurement::complete() const
{
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (!m_steps[i].clip() && m_state[i] != Readiness::Done)
            return false;
    return true;
}

int TableMeasurement::percentDone() const
{
    int done = 0;
    int total = 0;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i].clip())
            continue;
        total += weight(i);
        if (m_state[i] == Readiness::Done)
            done += weight(i);
    }
    // Weighted and rounded down: with one encoder's sizes (38) and two copies (2 each), both
    // copies done give 400 / 42, so 9. It reaches 100 only when every counted step is done, or
    // when there are none, which also avoids dividing by zero.
    return total > 0 ? done * 100 / total : 100;
}

int TableMeasurement::cellStepsDone() const
{
    int done = 0;
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (!m_steps[i].clip() && m_state[i] == Readiness::Done)
            ++done;
    return done;
}

// The total that cellStepsDone is measured against; both count steps without their weight.
int TableMeasurement::cellSteps() const
{
    return int(std::count_if(m_steps.begin(), m_steps.end(), [](const TableStep& s) { return !s.clip(); }));
}

// May be called before the end and then holds the cells finished so far. They are added in step
// order, whatever order the steps finished in.
StreamTable TableMeasurement::table() const
{
    StreamTable table;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        if (m_state[i] != Readiness::Done)
            continue;
        for (const CopyCell& cell : m_results[i].copies)
            table.add(cell);
        for (const SizeCell& cell : m_results[i].sizes)
            table.add(cell);
        for (const SubtitleCell& cell : m_results[i].subtitles)
            table.add(cell);
        for (const SoundCell& cell : m_results[i].sounds)
            table.add(cell);
    }
    return table;
}

// Goes together with table: resume needs both, since an id tells that a step was done even when it
// left no cell.
QStringList TableMeasurement::doneIds() const
{
    QStringList ids;
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (!m_steps[i].clip() && m_state[i] == Readiness::Done)
            ids << stepId(i);
    return ids;
}

} // namespace kestrova
