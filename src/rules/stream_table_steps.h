#pragma once

// The measurement of a stream table (stream_table_measure.h) in steps, for
// a driver that runs them on threads of its choosing, in an order of its
// choosing, and keeps what each gave as it comes: a step makes one source
// clip or one subtitle source, measures one copy cell, one subtitle cell or
// one sound cell, or measures the size cells of one encoder. A copy needs
// its source's clip made first, and a sound copied or encoded into a video
// container goes beside the first picture the container keeps (alone where
// it keeps none: StreamTableMeasure::measurePreset), as a subtitle does
// into any container (StreamTableMeasure::subtitleBase), so they wait
// until the preset's picture cells have told which that is. The cells done are
// named by ids that stay the same from one run of the program to the next,
// so that a measurement stopped part way goes on from its cells; the clips
// are made again where steps still to come need them.

#include "rules/stream_table.h"
#include "rules/stream_table_measure.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrova {

struct TableStep {
    enum class Kind : std::uint8_t { Source, Copy, Sizes, SubtitleSource, Subtitle, Sound };
    Kind kind = Kind::Copy;
    int preset = -1;   // a copy's or a subtitle cell's, in tablePresets()
    int source = -1;   // a clip's or a copy's, in tableSources()
    int encoder = -1;  // in tableEncoders()
    int subtitle = -1; // a subtitle source's or cell's, in tableSubtitleSources()
    QString written;   // a subtitle cell's writing: "copy" or the encoder (softSubtitleWritings)
    int sound = -1;    // a sound cell's, in tableSounds() of its preset

    // A step that makes a file the cells are measured from, and gives no
    // cell of its own.
    bool clip() const { return kind == Kind::Source || kind == Kind::SubtitleSource; }
    // A step of a cell of a preset.
    bool ofPreset() const { return kind == Kind::Copy || kind == Kind::Subtitle || kind == Kind::Sound; }
};

// What a step gave: a clip made, the cell of a copy, a subtitle or a
// sound (none where its source could not be made), the size cells of an
// encoder.
struct TableStepResult {
    bool made = false;
    std::vector<CopyCell> copies;
    std::vector<SizeCell> sizes;
    std::vector<SubtitleCell> subtitles;
    std::vector<SoundCell> sounds;
};

// Every step of a whole measurement, and the state of one.
// Which presets, sources and encoders a measurement takes (every one of
// them when a filter is not given: the tests measure a few).
struct TableSelection {
    std::function<bool(const TablePreset&)> presets;
    std::function<bool(const TableSource&)> sources;
    std::function<bool(const TableEncoder&)> encoders;
    std::function<bool(const TableSubtitleSource&)> subtitles;
    std::function<bool(const TableSound&)> sounds;
};

// How the cells are measured, as the ids of kept steps and their cells
// stand for: raised whenever a step comes to measure its cell otherwise
// (another clip, another line, another judgement), so that a table kept
// from a measurement of the old kind is not taken for one of the new.
constexpr int kTableMeasureRevision = 6;

class TableMeasurement {
public:
    explicit TableMeasurement(const TableSelection& selection = {});

    const std::vector<TableStep>& steps() const { return m_steps; }
    const std::vector<TablePreset>& presets() const { return m_presets; }
    // The id a cell's step is kept under; empty for a clip's.
    QString stepId(std::size_t step) const;
    // Roughly the runs of ffmpeg the step takes, for the share done.
    int weight(std::size_t step) const;

    // Takes the steps named in `done` as measured, with the cells of
    // `cells` that they gave: the state of an earlier run that was stopped.
    void resume(const QSet<QString>& done, const StreamTable& cells);

    // Whether a clip's step is still to run for a cell of one of the
    // presets marked in `presets` (by their place in presets(): the
    // batch's, whose clips go first).
    bool clipNeededBy(std::size_t step, const std::vector<bool>& presets) const;

    enum class Readiness : std::uint8_t { Ready, Waiting, Done, Running };
    // Whether the step can run now; a clip no step still to come needs is
    // Done without a run.
    Readiness readiness(std::size_t step);
    void markRunning(std::size_t step);
    // Runs the step on the calling thread (any thread, without the
    // driver's lock: it reads nothing that changes meanwhile).
    TableStepResult run(std::size_t step, const StreamTableMeasure& measure) const;
    // The steps that run with `step` (itself first) in one call of run(),
    // at most `most` of them: the other copies of its preset's kind of
    // stream, or the other sounds of its preset, that can run now, where
    // the built-in table has them all written (a few to a run of ffmpeg:
    // StreamTableMeasure::measureCopies); the step alone else.
    std::vector<std::size_t> together(std::size_t step, int most = kTableCellsARun);
    // Runs steps together() gave, as run() runs each: what each gave.
    std::vector<TableStepResult> run(const std::vector<std::size_t>& steps, const StreamTableMeasure& measure) const;
    // Takes what the step gave; false when it was not running.
    bool finish(std::size_t step, TableStepResult result);
    // A step that was running goes back to be run again (its run was
    // stopped).
    void putBack(std::size_t step);

    bool complete() const;
    // The weighted share of the cells' steps done, 0-100.
    int percentDone() const;
    // The steps of cells done so far.
    int cellStepsDone() const;
    int cellSteps() const;
    // The cells measured so far, in the table's order, and the ids of the
    // steps that gave them (or gave none).
    StreamTable table() const;
    QStringList doneIds() const;

private:
    // The source whose picture a sound or a subtitle written into the
    // preset goes beside: -1 while its picture cells have not told, -2 when
    // it keeps none.
    int pictureBase(int preset) const;
    // Whether a step still to come (of a preset marked in `presets`, when
    // it is given) needs the clip of a source, or a subtitle source.
    bool needed(int source, const std::vector<bool>* presets = nullptr) const;
    bool subtitleNeeded(int subtitle, const std::vector<bool>* presets = nullptr) const;
    // Whether a step of a sound or a subtitle waits for the picture base
    // of its preset (the sound of a container of sound alone goes alone).
    bool besidePicture(const TableStep& step) const;
    // Whether the built-in table has a copy's or a sound's cell written.
    bool expectedWritten(const TableStep& step) const;
    // The picture source made that a sound or a subtitle of the preset goes
    // beside (null for none).
    const TableSource* madeBase(int preset) const;

    std::vector<TablePreset> m_presets;
    std::vector<TableSource> m_sources;
    std::vector<TableEncoder> m_encoders;
    std::vector<TableSubtitleSource> m_subtitles;
    std::vector<std::vector<TableSound>> m_sounds; // by preset
    std::vector<TableStep> m_steps;
    std::vector<Readiness> m_state; // Ready for a step not begun, Running, Done
    std::vector<TableStepResult> m_results;
    std::vector<int> m_made;                          // by source: -1 not yet, 0 failed, 1 made
    std::vector<int> m_subtitleMade;                  // by subtitle source, as m_made
    std::vector<std::vector<std::size_t>> m_pictures; // by preset: its picture copy steps, in order
};

} // namespace kestrova
