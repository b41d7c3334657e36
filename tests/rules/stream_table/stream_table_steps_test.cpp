// The measurement in steps gives the cells the measurement of each preset
// gives: a picture's copy of each source (PAL's clips for GXF), a sound
// beside the first picture the preset keeps (alone in a container of sound
// alone, and in one that keeps none of the pictures), a sound of a codec
// this ffmpeg cannot encode (AMR, copied from its own file), each subtitle
// source written each way the line may write it, and an encoder's sizes.
// A measurement stopped part way and resumed from the ids kept goes on to
// the same cells, and every step has an id of its own.

#include "rules/stream_table_measure.h"
#include "rules/stream_table_steps.h"
#include "support/test_support.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kestrova::test {
namespace {

// MOV (VP9 refused), WebM (H.264 refused: the sound goes beside the next
// picture), an audio-only format, and GXF (PAL's pictures, neither kept:
// the sound goes alone), with a sound each copies, one that WebM does not
// take and AMR; a text and a picture subtitle.
// AAC in two channels and 16-bit PCM in one, at 48 kHz: into MOV both,
// into the AAC format AAC, into GXF PCM (beside PAL's picture), into WebM
// neither.
bool isFewSound(const TableSound& s)
{
    return s.rate == 48000
        && ((s.encoder == QLatin1String("aac") && s.layout == QLatin1String("stereo"))
            || (s.encoder == QLatin1String("pcm_s16le") && s.layout == QLatin1String("mono")));
}

TableSelection fewPresets()
{
    TableSelection selection;
    selection.presets = [](const TablePreset& p) {
        return (p.container == QLatin1String("MOV") && p.extension == QLatin1String(".mov"))
            || (p.container == QLatin1String("WEBM") && p.extension == QLatin1String(".webm"))
            || (p.container == QLatin1String("AAC") && p.extension == QLatin1String(".m4a"))
            || (p.container == QLatin1String("GXF") && p.extension == QLatin1String(".gxf"));
    };
    selection.sources = [](const TableSource& s) {
        return (s.file == QLatin1String(".mkv") && (s.channels == 0 || s.rate == 48000)
                && (s.codec == QLatin1String("h264") || s.codec == QLatin1String("vp9")
                    || s.codec == QLatin1String("aac") || s.codec == QLatin1String("opus")))
            || s.codec == QLatin1String("amr_nb");
    };
    selection.encoders = [](const TableEncoder& e) { return e.name == QLatin1String("dvvideo"); };
    selection.subtitles = [](const TableSubtitleSource& s) {
        return s.codec == QLatin1String("subrip") || s.codec == QLatin1String("dvd_subtitle");
    };
    selection.sounds = [](const TableSound& s) { return isFewSound(s); };
    return selection;
}

// Runs every step, each with those that run together with it, as the
// program's driver runs them, and stops after `stopAfter` of the cells'
// steps when it is not 0.
void runSteps(TableMeasurement& steps, const StreamTableMeasure& measure, int stopAfter = 0)
{
    int done = 0;
    for (bool ran = true; ran && !steps.complete();) {
        ran = false;
        for (std::size_t i = 0; i < steps.steps().size(); ++i) {
            if (steps.readiness(i) != TableMeasurement::Readiness::Ready)
                continue;
            const std::vector<std::size_t> group =
                steps.together(i, stopAfter > 0 ? stopAfter - done : kTableCellsARun);
            for (const std::size_t step : group)
                steps.markRunning(step);
            std::vector<TableStepResult> results = steps.run(group, measure);
            ASSERT_EQ(results.size(), group.size());
            for (std::size_t k = 0; k < group.size(); ++k) {
                steps.finish(group[k], std::move(results[k]));
                done += steps.steps()[group[k]].clip() ? 0 : 1;
            }
            ran = true;
            if (stopAfter > 0 && done == stopAfter)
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
    StreamTableMeasure::setRunPriority(platform::RunPriority::Inherited);
    StreamTableMeasure measure(ffmpeg, work.path(), patientMs(60000));

    TableMeasurement steps(fewPresets());
    // Every step has an id of its own; the clips' are not kept.
    QSet<QString> ids;
    for (std::size_t i = 0; i < steps.steps().size(); ++i) {
        if (steps.steps()[i].clip()) {
            EXPECT_TRUE(steps.stepId(i).isEmpty());
            continue;
        }
        EXPECT_FALSE(ids.contains(steps.stepId(i))) << steps.stepId(i).toStdString();
        ids.insert(steps.stepId(i));
    }
    // 4 presets of 5 sources each (GXF's pictures PAL's clips), 1 encoder,
    // and the subtitles: into MOV SubRip as mov_text and DVD's copied and
    // as dvd_subtitle, into WebM SubRip as WebVTT and DVD's copied, into
    // the others each copied; and the four sounds.
    EXPECT_EQ(steps.cellSteps(), 4 * 5 + 1 + 3 + 2 + 2 + 2 + 4);
    EXPECT_EQ(steps.percentDone(), 0);
    runSteps(steps, measure);
    ASSERT_TRUE(steps.complete());
    EXPECT_EQ(steps.percentDone(), 100);
    const StreamTable stepped = steps.table();

    // The presets measured whole, as the stream table's test measures them.
    const TableSelection selection = fewPresets();
    measure.makeSources(selection.sources);
    ASSERT_EQ(measure.makeSubtitleSources(selection.subtitles), 2);
    StreamTable whole;
    for (const TablePreset& preset : tablePresets())
        if (selection.presets(preset)) {
            const std::vector<CopyCell> cells = measure.measurePreset(preset);
            for (const CopyCell& cell : cells)
                whole.add(cell);
            const TableSource* base = measure.subtitleBase(preset, cells);
            for (const SubtitleCell& cell : measure.measureSubtitles(preset, base))
                whole.add(cell);
            for (const TableSound& sound : tableSounds(preset))
                if (isFewSound(sound))
                    whole.add(measure.measureSound(preset, sound, preset.audioOnly ? nullptr : base));
        }
    for (const TableEncoder& encoder : tableEncoders())
        if (selection.encoders(encoder))
            for (const SizeCell& cell : measure.measureSizes(encoder))
                whole.add(cell);
    EXPECT_EQ(stepped.text().toStdString(), whole.text().toStdString());
    // MOV's sound beside H.264, WebM's beside VP9, the audio format's and
    // GXF's alone; AMR's clip made and copied.
    EXPECT_EQ(stepped.copyCells().size(), 4U * 5U);
    EXPECT_EQ(stepped.subtitleCells().size(), 9U);
    ASSERT_EQ(stepped.soundCells().size(), 4U);
    const SoundCell* gxfSound = stepped.soundCell(QStringLiteral("GXF"), QStringLiteral(".gxf"),
                                                  QStringLiteral("pcm_s16le"), QStringLiteral("mono"), 48000);
    ASSERT_TRUE(gxfSound);
    EXPECT_TRUE(gxfSound->kept()) << gxfSound->reason().toStdString();
    for (const char* codec : {"h264", "vp9"}) {
        const CopyCell* gxf = stepped.copyCell(QStringLiteral("GXF"), QStringLiteral(".gxf"), TableStream::Video,
                                               QLatin1String(codec), 0, 0, QStringLiteral(".mkv"));
        ASSERT_TRUE(gxf) << codec;
        EXPECT_FALSE(gxf->kept()) << codec;
    }
    const CopyCell* amr = stepped.copyCell(QStringLiteral("MOV"), QStringLiteral(".mov"), TableStream::Audio,
                                           QStringLiteral("amr_nb"), 1, 8000, QStringLiteral(".3gp"));
    ASSERT_TRUE(amr);
    EXPECT_NE(amr->outcome, CopyOutcome::Refused) << amr->reason().toStdString();

    // Stopped after the copies, the sizes and three subtitles, taken up
    // again from the ids and cells kept, written to text and read back as
    // the program keeps them: the rest (subtitles beside pictures whose
    // cells were kept), to the same table.
    TableMeasurement first(fewPresets());
    runSteps(first, measure, 24);
    EXPECT_EQ(first.cellStepsDone(), 24);
    EXPECT_GT(first.percentDone(), 0);
    EXPECT_LT(first.percentDone(), 100);
    const QStringList kept = first.doneIds();
    ASSERT_EQ(kept.size(), 24);
    const std::optional<StreamTable> keptCells = StreamTable::fromText(first.table().text(), false);
    ASSERT_TRUE(keptCells);
    TableMeasurement resumed(fewPresets());
    resumed.resume(QSet<QString>(kept.begin(), kept.end()), *keptCells);
    EXPECT_EQ(resumed.cellStepsDone(), 24);
    const int runsBefore = measure.runs();
    runSteps(resumed, measure);
    ASSERT_TRUE(resumed.complete());
    EXPECT_EQ(resumed.table().text().toStdString(), whole.text().toStdString());
    // Only the rest was run: the clips it needs, and at most the copies and
    // subtitles left, each written and read back, and the sizes.
    const int left = steps.cellSteps() - 24;
    EXPECT_LE(measure.runs() - runsBefore, 5 + 2 + 2 * left + 8);
}

// Cells that an ffmpeg like Debian's writes are written and read back a few
// to a run of ffmpeg; each comes out as it does measured alone, where one
// source of the run is damaged too: gone (its write refused, which fails
// the run for all), cut short (it copies, and decodes short) or with its
// bytes overwritten in the middle (it copies, and decodes with errors,
// which a read back of several cannot tell apart).
TEST(StreamTableSteps, CellsMeasuredTogetherAreAsEachMeasuredAlone)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    StreamTableMeasure::setRunPriority(platform::RunPriority::Inherited);
    StreamTableMeasure measure(ffmpeg, work.path(), patientMs(60000));
    const QStringList codecs = {QStringLiteral("h264"), QStringLiteral("mpeg4"), QStringLiteral("vp9"),
                                QStringLiteral("aac"),  QStringLiteral("flac"),  QStringLiteral("ac3")};
    ASSERT_EQ(measure.makeSources([&codecs](const TableSource& s) {
        return !s.pal && s.file == QLatin1String(".mkv") && (s.channels <= 2 && (s.channels == 0 || s.rate == 48000))
            && codecs.contains(s.codec);
    }),
              codecs.size());
    const std::vector<TableSource> made = measure.madeSources();
    const TablePreset mkv{QStringLiteral("MKV"), QStringLiteral(".mkv")};
    std::vector<const TableSource*> pictures;
    std::vector<const TableSource*> sounds;
    for (const TableSource& source : made) {
        ASSERT_NE(expectedCopy(mkv, source), CellExpected::Refused) << source.codec.toStdString();
        (source.stream == TableStream::Video ? pictures : sounds).push_back(&source);
    }
    const TableSource* base = pictures.front();
    const auto text = [](const std::vector<CopyCell>& cells) {
        StreamTable table;
        for (const CopyCell& cell : cells)
            table.add(cell);
        return table.text().toStdString();
    };
    const auto alone = [&](const std::vector<const TableSource*>& sources, const TableSource* beside) {
        std::vector<CopyCell> cells;
        for (const TableSource* source : sources)
            cells.push_back(measure.measureCopy(mkv, *source, beside));
        return cells;
    };

    // Whole: each preset's cells in one run to write and one to read back.
    int runs = measure.runs();
    const std::vector<CopyCell> together = measure.measureCopies(mkv, pictures, nullptr);
    EXPECT_EQ(measure.runs() - runs, 2);
    EXPECT_EQ(text(together), text(alone(pictures, nullptr)));
    runs = measure.runs();
    const std::vector<CopyCell> soundsTogether = measure.measureCopies(mkv, sounds, base);
    EXPECT_EQ(measure.runs() - runs, 2);
    EXPECT_EQ(text(soundsTogether), text(alone(sounds, base)));
    for (const CopyCell& cell : together)
        EXPECT_TRUE(cell.kept()) << cell.reason().toStdString();

    struct Damage {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const Damage damages[] = {
        {"gone", [](const QString& path) { return QFile::remove(path); }},
        {"cut short",
         [](const QString& path) {
             QFile file(path);
             return file.resize(file.size() / 3);
         }},
        {"overwritten in the middle",
         [](const QString& path) {
             QFile file(path);
             if (!file.open(QIODevice::ReadWrite))
                 return false;
             const qint64 size = file.size();
             return file.seek(size / 3) && file.write(QByteArray(int(size / 3), '\x5a')) == size / 3;
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // The second picture's clip damaged, the others whole.
        measure.makeSources([&codecs](const TableSource& s) {
            return !s.pal && s.file == QLatin1String(".mkv")
                && (s.channels <= 2 && (s.channels == 0 || s.rate == 48000)) && codecs.contains(s.codec);
        });
        ASSERT_TRUE(damage.make(measure.sourceFile(*pictures[1])));
        const std::vector<CopyCell> cells = measure.measureCopies(mkv, pictures, nullptr);
        ASSERT_EQ(cells.size(), pictures.size());
        EXPECT_FALSE(cells[1].kept());
        EXPECT_TRUE(cells[0].kept() && cells[2].kept());
        EXPECT_EQ(text(cells), text(alone(pictures, nullptr)));
    }
}

} // namespace
} // namespace kestrova::test
