#include "rules/stream_table_steps.h"

#include <QTemporaryDir>

#include <algorithm>

namespace kestrova {

namespace {

// About the runs an encoder's sizes take: its help, and for each chroma
// subsampling a picture of the base size and up to five of each side, each
// coded and read back.
constexpr int kSizesWeight = 24;
constexpr int kCopyWeight = 2;

QString streamName(TableStream stream)
{
    return QLatin1String(stream == TableStream::Video ? "video" : "audio");
}

} // namespace

TableMeasurement::TableMeasurement(const TableSelection& selection)
    : m_presets(tablePresets()), m_sources(tableSources()), m_encoders(tableEncoders())
{
    if (selection.presets)
        std::erase_if(m_presets, [&](const TablePreset& p) { return !selection.presets(p); });
    if (selection.sources)
        std::erase_if(m_sources, [&](const TableSource& s) { return !selection.sources(s); });
    if (selection.encoders)
        std::erase_if(m_encoders, [&](const TableEncoder& e) { return !selection.encoders(e); });
    const int sources = int(m_sources.size());
    for (int s = 0; s < sources; ++s)
        m_steps.push_back({TableStep::Kind::Source, -1, s, -1});
    m_copyStep.assign(m_presets.size() * m_sources.size(), 0);
    m_pictures.resize(m_presets.size());
    for (int p = 0; p < int(m_presets.size()); ++p)
        for (const TableStream stream : {TableStream::Video, TableStream::Audio})
            for (int s = 0; s < sources; ++s) {
                // A container of sound alone has its picture cells too (a
                // song's cover, a video's picture it does not take).
                if (m_sources[std::size_t(s)].stream != stream)
                    continue;
                m_copyStep[std::size_t(p) * m_sources.size() + std::size_t(s)] = m_steps.size();
                if (stream == TableStream::Video)
                    m_pictures[std::size_t(p)].push_back(m_steps.size());
                m_steps.push_back({TableStep::Kind::Copy, p, s, -1});
            }
    for (int e = 0; e < int(m_encoders.size()); ++e)
        m_steps.push_back({TableStep::Kind::Sizes, -1, -1, e});
    m_state.assign(m_steps.size(), Readiness::Ready);
    m_results.resize(m_steps.size());
    m_made.assign(m_sources.size(), -1);
}

QString TableMeasurement::stepId(std::size_t step) const
{
    const TableStep& s = m_steps[step];
    switch (s.kind) {
    case TableStep::Kind::Source:
        return {};
    case TableStep::Kind::Copy: {
        const TablePreset& preset = m_presets[std::size_t(s.preset)];
        const TableSource& source = m_sources[std::size_t(s.source)];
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
    }
    return {};
}

int TableMeasurement::weight(std::size_t step) const
{
    switch (m_steps[step].kind) {
    case TableStep::Kind::Source:
        return 1;
    case TableStep::Kind::Copy:
        return kCopyWeight;
    case TableStep::Kind::Sizes:
        return kSizesWeight;
    }
    return 1;
}

void TableMeasurement::resume(const QSet<QString>& done, const StreamTable& cells)
{
    if (done.isEmpty())
        return;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        const TableStep& step = m_steps[i];
        if (step.kind == TableStep::Kind::Source || !done.contains(stepId(i)))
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
        } else {
            const QString& encoder = m_encoders[std::size_t(step.encoder)].name;
            for (const SizeCell& cell : cells.sizeCells())
                if (cell.encoder == encoder)
                    result.sizes.push_back(cell);
        }
        m_results[i] = std::move(result);
        m_state[i] = Readiness::Done;
    }
}

int TableMeasurement::soundBase(int preset) const
{
    for (const std::size_t picture : m_pictures[std::size_t(preset)]) {
        if (m_state[picture] != Readiness::Done)
            return -1;
        const std::vector<CopyCell>& cells = m_results[picture].copies;
        if (!cells.empty() && cells.front().kept())
            return m_steps[picture].source;
    }
    return -2;
}

bool TableMeasurement::needed(int source) const
{
    const bool picture = m_sources[std::size_t(source)].stream == TableStream::Video;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        const TableStep& step = m_steps[i];
        if (step.kind != TableStep::Kind::Copy || m_state[i] == Readiness::Done)
            continue;
        if (step.source == source)
            return true;
        // A sound still to copy beside a picture not yet known, or this one.
        if (picture && !m_presets[std::size_t(step.preset)].audioOnly
            && m_sources[std::size_t(step.source)].stream == TableStream::Audio) {
            const int base = soundBase(step.preset);
            if (base == -1 || base == source)
                return true;
        }
    }
    return false;
}

TableMeasurement::Readiness TableMeasurement::readiness(std::size_t step)
{
    if (m_state[step] != Readiness::Ready)
        return m_state[step];
    const TableStep& s = m_steps[step];
    switch (s.kind) {
    case TableStep::Kind::Source:
        if (!needed(s.source)) {
            m_state[step] = Readiness::Done;
            return Readiness::Done;
        }
        return Readiness::Ready;
    case TableStep::Kind::Copy: {
        if (m_made[std::size_t(s.source)] < 0)
            return Readiness::Waiting;
        const TableSource& source = m_sources[std::size_t(s.source)];
        if (source.stream == TableStream::Video || m_presets[std::size_t(s.preset)].audioOnly)
            return Readiness::Ready;
        const int base = soundBase(s.preset);
        if (base == -1)
            return Readiness::Waiting;
        if (base >= 0 && m_made[std::size_t(base)] < 0)
            return Readiness::Waiting;
        return Readiness::Ready;
    }
    case TableStep::Kind::Sizes:
        return Readiness::Ready;
    }
    return Readiness::Ready;
}

void TableMeasurement::markRunning(std::size_t step)
{
    m_state[step] = Readiness::Running;
}

TableStepResult TableMeasurement::run(std::size_t step, const StreamTableMeasure& measure) const
{
    const TableStep& s = m_steps[step];
    TableStepResult result;
    switch (s.kind) {
    case TableStep::Kind::Source:
        result.made = measure.makeSource(m_sources[std::size_t(s.source)]);
        break;
    case TableStep::Kind::Copy: {
        if (m_made[std::size_t(s.source)] != 1)
            break;
        const TablePreset& preset = m_presets[std::size_t(s.preset)];
        const TableSource& source = m_sources[std::size_t(s.source)];
        const TableSource* base = nullptr;
        if (source.stream == TableStream::Audio && !preset.audioOnly) {
            // Read once the preset's pictures are all done: they stay so.
            const int picture = soundBase(s.preset);
            if (picture < 0 || m_made[std::size_t(picture)] != 1)
                break;
            base = &m_sources[std::size_t(picture)];
        }
        result.copies.push_back(measure.measureCopy(preset, source, base));
        break;
    }
    case TableStep::Kind::Sizes:
        result.sizes = measure.measureSizes(m_encoders[std::size_t(s.encoder)]);
        break;
    }
    return result;
}

bool TableMeasurement::finish(std::size_t step, TableStepResult result)
{
    if (m_state[step] != Readiness::Running)
        return false;
    if (m_steps[step].kind == TableStep::Kind::Source)
        m_made[std::size_t(m_steps[step].source)] = result.made ? 1 : 0;
    m_results[step] = std::move(result);
    m_state[step] = Readiness::Done;
    return true;
}

void TableMeasurement::putBack(std::size_t step)
{
    if (m_state[step] == Readiness::Running)
        m_state[step] = Readiness::Ready;
}

bool TableMeasurement::complete() const
{
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i].kind != TableStep::Kind::Source && m_state[i] != Readiness::Done)
            return false;
    return true;
}

int TableMeasurement::percentDone() const
{
    int done = 0;
    int total = 0;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i].kind == TableStep::Kind::Source)
            continue;
        total += weight(i);
        if (m_state[i] == Readiness::Done)
            done += weight(i);
    }
    return total > 0 ? done * 100 / total : 100;
}

int TableMeasurement::cellStepsDone() const
{
    int done = 0;
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i].kind != TableStep::Kind::Source && m_state[i] == Readiness::Done)
            ++done;
    return done;
}

int TableMeasurement::cellSteps() const
{
    return int(std::count_if(m_steps.begin(), m_steps.end(),
                             [](const TableStep& s) { return s.kind != TableStep::Kind::Source; }));
}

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
    }
    return table;
}

QStringList TableMeasurement::doneIds() const
{
    QStringList ids;
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i].kind != TableStep::Kind::Source && m_state[i] == Readiness::Done)
            ids << stepId(i);
    return ids;
}

} // namespace kestrova
