// A sound whose speed the audio filters change (new timestamps from Set
// Audio PTS, a tempo, both beside a picture at the new speed), from a steady
// 4 s H.264 and AAC clip imported as users add it, into AVI, MP4 and
// Matroska with their rules' settings and with the built-in presets. Each
// job runs the real builder's line through ffmpeg and the output check;
// the job is green, and its file holds as much picture and sound as the
// filters make of them. AVI plays its sound by its samples alone: the
// line lays them on their new times (a quarter of them where the times go
// four times as fast, silence between them where they go at a quarter of
// the speed); MP4 and Matroska keep every sample beside the times the
// filter gives them.

#include "cmdline/filter_fixture.h"
#include "rules/format_matrix/matrix_fixture.h"
#include "support/decoded_length.h"

#include "engine/batch_scheduler.h"
#include "presets/preset_loader.h"
#include "support/start_support.h"

namespace kestrova::test {
namespace {

constexpr double kSourceSeconds = 4.0;

std::shared_ptr<FilterObject> soundPts(const char* expression)
{
    return filterRecord(QStringLiteral("Set Audio PTS"),
                        [=](FilterObject& f) { f.aSetPTSValue = QLatin1String(expression); });
}

std::shared_ptr<FilterObject> picturePts(const char* expression)
{
    return filterRecord(QStringLiteral("Set PTS"), [=](FilterObject& f) { f.SetPTSValue = QLatin1String(expression); });
}

std::shared_ptr<FilterObject> tempo(qint64 hundredths)
{
    return filterRecord(QStringLiteral("Audio Tempo"), [=](FilterObject& f) { f.Atempo = hundredths; });
}

struct SpeedRow {
    const char* name;
    std::function<RecordArray<FilterObject>()> filters;
    double picture;     // seconds of the output's picture
    double laidOnClock; // seconds of sound where the container plays it by its samples (AVI)
    double stamped;     // seconds of sound where the container keeps the times (MP4, Matroska)
};

const SpeedRow kRows[] = {
    {"SoundTimesFourTimesAsFast", [] { return RecordArray<FilterObject>{soundPts("0.25*PTS [Time lapse x4]")}; }, 4.0,
     1.0, 4.0},
    {"SoundTimesTwiceAsFast", [] { return RecordArray<FilterObject>{soundPts("0.5*PTS")}; }, 4.0, 2.0, 4.0},
    {"SoundTimesAtHalfSpeed", [] { return RecordArray<FilterObject>{soundPts("2*PTS")}; }, 4.0, 8.0, 4.0},
    {"SoundTimesAtAQuarterOfTheSpeed", [] { return RecordArray<FilterObject>{soundPts("4*PTS")}; }, 4.0, 16.0, 4.0},
    {"TempoTwiceTheSpeedTwice",
     [] {
         return RecordArray<FilterObject>{tempo(200), tempo(200)};
     },
     4.0, 1.0, 1.0},
    {"TempoAtHalfSpeed", [] { return RecordArray<FilterObject>{tempo(50)}; }, 4.0, 8.0, 8.0},
    {"PictureAndTempoAtHalfSpeed",
     [] {
         return RecordArray<FilterObject>{picturePts("2.0*PTS"), tempo(50)};
     },
     8.0, 8.0, 8.0},
    {"PictureAndSoundTimesFourTimesAsFast",
     [] {
         return RecordArray<FilterObject>{picturePts("0.25*PTS"), soundPts("0.25*PTS")};
     },
     1.0, 1.0, 4.0},
};

// A container picked (its rules' settings), or a built-in preset applied
// after it.
struct Into {
    const char* container;
    const char* preset;
    bool laidOnClock;
};

const Into kContainers[] = {{"AVI", nullptr, true},
                            {"AVI", "AVI Container [.avi]", true},
                            {"MP4", nullptr, false},
                            {"MKV", "MATROSKA Container [.mkv]", false}};

class SoundAtItsSpeed : public MatrixTest {
protected:
    // 160x120 H.264 at 25 fps beside a stereo AAC tone, in MP4.
    bool makeSource(const QString& path)
    {
        return runTool(ffmpegPath(),
                       {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1").arg(kSourceSeconds),
                        "-f",
                        "lavfi",
                        "-i",
                        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(kSourceSeconds),
                        "-ac",
                        "2",
                        "-c:v",
                        "libx264",
                        "-preset",
                        "ultrafast",
                        "-pix_fmt",
                        "yuv420p",
                        "-c:a",
                        "aac",
                        path},
                       nullptr, 120000)
            == 0;
    }
};

TEST_F(SoundAtItsSpeed, IsWrittenAndHeldAsLongAsItsFiltersMakeItInEachContainer)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = m_dir.filePath(QStringLiteral("steady clip.mp4"));
    ASSERT_TRUE(makeSource(source));
    for (const SpeedRow& row : kRows) {
        for (const Into& into : kContainers) {
            const std::string name = std::string(row.name) + " into " + (into.preset ? into.preset : into.container);
            SCOPED_TRACE(name);
            const BatchItemPtr item = importFor(source, QLatin1String(into.container), QString::fromStdString(name));
            ASSERT_TRUE(item);
            if (into.preset) {
                const BuiltinPreset* preset = findBuiltinPreset(QLatin1String(into.preset));
                ASSERT_TRUE(preset);
                applyPresetText(builtinPresetText(*preset), *item);
            }
            item->EncodeFilterObjects = row.filters();
            ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
            batchScheduler().start(item);
            ASSERT_TRUE(runEventsUntil([&] { return !item->IsConverting && !item->Engine; }, patientMs(120000)));
            const std::string line = item->plan.encodeLine.toStdString();
            EXPECT_TRUE(item->IsConverted && !item->failure.isSet())
                << item->failure.reason().toStdString() << "\n"
                << line << "\n"
                << item->EncodeTerminalOutput.right(1500).toStdString();
            const QString output = item->outputFile->path();
            const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
            const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
            ASSERT_TRUE(picture && sound) << line;
            EXPECT_NEAR(picture->seconds, row.picture, 0.1) << line;
            const double heard = into.laidOnClock ? row.laidOnClock : row.stamped;
            EXPECT_NEAR(sound->seconds, heard, 0.05 * heard + 0.1) << line;
        }
    }
}

} // namespace
} // namespace kestrova::test
