// The measurement in steps gives the cells the measurement of each preset
// gives: a picture's copy of each source, a sound beside the first picture
// the preset keeps (alone in a container of sound alone), and an
// encoder's sizes. A
// step stopped part way and resumed from the ids kept goes on to the same
// cells, and every step has an id of its own.

#include "rules/stream_table_measure.h"
#include "rules/stream_table_steps.h"
#include "support/test_support.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

// MOV (VP9 refused), WebM (H.264 refused: the sound goes beside the next
// picture), and an audio-only format, with a sound each copies and one
// that WebM does not take.
TableSelection fewPresets()
{
    TableSelection selection;
    selection.presets = [](const TablePreset& p) {
        return (p.container == QLatin1String("MOV") && p.extension == QLatin1String(".mov"))
            || (p.container == QLatin1String("WEBM") && p.extension == QLatin1String(".webm"))
            || (p.container == QLatin1String("AAC") && p.extension == QLatin1String(".m4a"));
    };
    selection.sources = [](const TableSource& s) {
        return s.file == QLatin1String(".mkv") && (s.channels == 0 || s.rate == 48000)
            && (s.codec == QLatin1String("h264") || s.codec == QLatin1String("vp9") || s.codec == QLatin1String("aac")
                || s.codec == QLatin1String("opus"));
    };
    selection.encoders = [](const TableEncoder& e) { return e.name == QLatin1String("dvvideo"); };
    return selection;
}

// Runs every step, one after the other, and stops after `stopAfter` of the
// copies and sizes when it is not 0.
void runSteps(TableMeasurement& steps, const StreamTableMeasure& measure, int stopAfter = 0)
{
    int done = 0;
    for (bool ran = true; ran && !steps.complete();) {
        ran = false;
        for (std::size_t i = 0; i < steps.steps().size(); ++i) {
            if (steps.readiness(i) != TableMeasurement::Readiness::Ready)
                continue;
            steps.markRunning(i);
            steps.finish(i, steps.run(i, measure));
            ran = true;
            if (steps.steps()[i].kind != TableStep::Kind::Source && ++done == stopAfter)
                return;
        }
    }
}

TEST(StreamTableSteps, GiveTheCellsOfEachPresetAndGoOnFromWhatWasKept)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    StreamTableMeasure measure(ffmpeg, work.path(), patientMs(60000));

    TableMeasurement steps(fewPresets());
    // Every step has an id of its own; the clips' are not kept.
    QSet<QString> ids;
    for (std::size_t i = 0; i < steps.steps().size(); ++i) {
        if (steps.steps()[i].kind == TableStep::Kind::Source) {
            EXPECT_TRUE(steps.stepId(i).isEmpty());
            continue;
        }
        EXPECT_FALSE(ids.contains(steps.stepId(i))) << steps.stepId(i).toStdString();
        ids.insert(steps.stepId(i));
    }
    // 3 presets of 4 sources each, 1 encoder.
    EXPECT_EQ(steps.cellSteps(), 13);
    EXPECT_EQ(steps.percentDone(), 0);
    runSteps(steps, measure);
    ASSERT_TRUE(steps.complete());
    EXPECT_EQ(steps.percentDone(), 100);
    const StreamTable stepped = steps.table();

    // The presets measured whole, as the stream table's test measures them.
    const TableSelection selection = fewPresets();
    measure.makeSources(selection.sources);
    StreamTable whole;
    for (const TablePreset& preset : tablePresets())
        if (selection.presets(preset))
            for (const CopyCell& cell : measure.measurePreset(preset))
                whole.add(cell);
    for (const TableEncoder& encoder : tableEncoders())
        if (selection.encoders(encoder))
            for (const SizeCell& cell : measure.measureSizes(encoder))
                whole.add(cell);
    EXPECT_EQ(stepped.text().toStdString(), whole.text().toStdString());
    // MOV's sound beside H.264, WebM's beside VP9, the audio format's alone.
    EXPECT_EQ(stepped.copyCells().size(), 4U + 4U + 4U);

    // Stopped after five, taken up again from the ids and cells kept: the
    // rest, to the same table.
    TableMeasurement first(fewPresets());
    runSteps(first, measure, 5);
    EXPECT_EQ(first.cellStepsDone(), 5);
    EXPECT_GT(first.percentDone(), 0);
    EXPECT_LT(first.percentDone(), 100);
    const QStringList kept = first.doneIds();
    ASSERT_EQ(kept.size(), 5);
    TableMeasurement resumed(fewPresets());
    resumed.resume(QSet<QString>(kept.begin(), kept.end()), first.table());
    EXPECT_EQ(resumed.cellStepsDone(), 5);
    const int runsBefore = measure.runs();
    runSteps(resumed, measure);
    ASSERT_TRUE(resumed.complete());
    EXPECT_EQ(resumed.table().text().toStdString(), whole.text().toStdString());
    // Only the rest was run: the clips it needs, and at most the eight
    // copies and the sizes left.
    EXPECT_LE(measure.runs() - runsBefore, 4 + 2 * 8 + 8);
}

} // namespace
} // namespace kestrova::test
