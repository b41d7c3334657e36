// Every entry of the add-filter menus added at its defaults to an imported
// 2 s clip (160x120, 25 fps, stereo, tagged BT.709) and run as a job by the
// engine, analysis passes included: the job ends converted on the ffmpeg of
// this system. A record that waits for a choice (a file, a time) writes
// nothing and the clip is encoded without it.

#include "cmdline/filter_fixture.h"
#include "ui/filters/main_window_run_fixture.h"

#include "app/fake_dialogs.h"
#include "app/main_window_host.h"
#include "app/ui_services.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "support/start_support.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/filters/filter_entries.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/window_filters.h"
#include "ui/main/main_window.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace kestrova::test {
namespace {

std::vector<std::string> entryNames()
{
    std::vector<std::string> names;
    for (const FilterEntry& entry : filterEntries())
        names.emplace_back(entry.menuText);
    return names;
}

// What a run of some entries must also show.
struct Expectation {
    const char* entry;
    const char* inLine;   // a text the built line holds
    double seconds = 2.0; // the clip's length
};

const Expectation expectations[] = {
    {"Convert Color Matrix", "colormatrix=bt601:bt709"},
    {"Deflicker", "deflicker=size=5:mode=am"},
    {"Color EQ Adjustment", "eq=contrast=1:gamma=1"},
    {"Tonemap", "zscale=transfer=linear,tonemap=tonemap=clip:peak=1"},
    {"Time Cutter", " -t 10", 70.0},
    {"Video Stabilization", "vidstabtransform=input="},
    {"Frame Rate (by Interpolating)", "framerate=fps=25:"},
    {"Frame Rate Motion Interpolation", "minterpolate=fps=25:"},
    // Its search costs seconds a frame: a few frames show the job through.
    {"Denoise NL Means", "nlmeans=s=", 0.4},
};

const Expectation* expectationOf(const std::string& entry)
{
    for (const Expectation& e : expectations) {
        if (entry == e.entry)
            return &e;
    }
    return nullptr;
}

class EntryRuns : public MainWindowRunTest, public ::testing::WithParamInterface<std::string> {
protected:
    BatchItemPtr importClip(double seconds)
    {
        const QString source = dir.filePath(QStringLiteral("clip.mp4"));
        return makeFilterClip(source, seconds) ? importSource(source) : nullptr;
    }
};

TEST_P(EntryRuns, RunsAtItsDefaults)
{
    SKIP_WITHOUT_FFMPEG();
    const QString name = QString::fromStdString(GetParam());
    const Expectation* expected = expectationOf(GetParam());
    const BatchItemPtr item = importClip(expected ? expected->seconds : 2.0);
    ASSERT_NE(item, nullptr);
    const FilterEntry* entry = findFilterEntry(name);
    ASSERT_NE(entry, nullptr);
    if (filterEntryUnavailable(*entry)) {
        GTEST_SKIP() << "this ffmpeg has no such filter (its filter list lacks it), so the entry is disabled";
    }

    answer = 0; // the stabilisation's unsharp filter is taken
    ASSERT_TRUE(addFilterEntry(name)) << messages.join(u'|').toStdString();
    ASSERT_TRUE(startAndWait(BatchItems.at(0))) << messages.join(u'|').toStdString();
    const QString line = item->plan.encodeLine;
    if (expected) {
        EXPECT_TRUE(line.contains(QLatin1String(expected->inLine))) << line.toStdString();
    }

    batchScheduler().start(item);
    QString ran; // the job's encode line, its markers filled as the job goes
    ASSERT_TRUE(runEventsUntil(
        [&] {
            if (item->Engine && item->Engine->worker())
                ran = item->Engine->worker()->plan().encodeLine;
            return !item->Engine && !item->IsConverting;
        },
        240000));
    EXPECT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(2000).toStdString();
    ASSERT_TRUE(item->outputFile && QFileInfo(item->outputFile->path()).size() > 0);
    // The transform pass read what the detection pass wrote.
    EXPECT_FALSE(ran.contains(QStringLiteral("***"))) << ran.toStdString();
    if (name == QLatin1String("Color EQ Adjustment")) {
        EXPECT_NEAR(averageLuma(item->outputFile->path()), averageLuma(item->sourcePath->path()), 2.0);
    }
}

// Loudness normalisation, measured in one pass or two, followed by each
// audio filter that meets its output, on the clip as it stands and seeked
// by a start trim (ffmpeg leaves loudnorm's output without a channel layout
// when its input is seeked): every chain runs and keeps the stereo sound and its rate.
class ChainRuns : public MainWindowRunTest {};

TEST_F(ChainRuns, LoudnessNormalisationRunsWithEveryFilterAfterItTrimmedAndNot)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeFilterClip(source, 3.0));
    const BatchItemPtr item = importSource(source);
    ASSERT_NE(item, nullptr);
    QString sourceRate;
    for (const auto& stream : probe(source).value(QStringLiteral("streams")).toArray())
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
            sourceRate = stream.toObject().value(QStringLiteral("sample_rate")).toString();
    ASSERT_FALSE(sourceRate.isEmpty());
    for (const int mode : {0, 1}) {
        for (const char* after : {"EBU R128", "Adjust Volume", "Audio Delay", "Resample", "Channel Mapping"}) {
            for (const bool trimmed : {false, true}) {
                SCOPED_TRACE(std::string(mode ? "dual pass, " : "single pass, ") + after
                             + (trimmed ? ", trimmed" : ""));
                // The last case's filters removed, as the summary list's
                // remove buttons leave the item.
                item->EncodeFilterObjects.clear();
                mainWindowHost().rebuildSettingsList();
                ASSERT_TRUE(addFilterEntry(QStringLiteral("Loudness Normalization")))
                    << messages.join(u'|').toStdString();
                item->EncodeFilterObjects.back()->LoudNormMode = mode;
                ASSERT_TRUE(addFilterEntry(QLatin1String(after))) << messages.join(u'|').toStdString();
                item->EncodeTrimming = trimmed;
                item->EncodeTrimmingStart = QStringLiteral("00:00:01");
                item->EncodeTrimmingStop = QStringLiteral("00:00:03");
                item->EncodeTrimmingLength = QStringLiteral("00:00:02");
                ASSERT_TRUE(startAndWait(item)) << messages.join(u'|').toStdString();
                const QString line = item->plan.encodeLine;
                EXPECT_EQ(line.contains(QStringLiteral(" -ss ")), trimmed) << line.toStdString();
                batchScheduler().start(item);
                ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000));
                EXPECT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                               << item->EncodeTerminalOutput.right(1500).toStdString();
                const QJsonObject probed = probe(item->outputFile->path());
                bool stereo = false;
                QString rate;
                for (const auto& stream : probed.value(QStringLiteral("streams")).toArray())
                    if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
                        stereo = stream.toObject().value(QStringLiteral("channels")).toInt() == 2;
                        rate = stream.toObject().value(QStringLiteral("sample_rate")).toString();
                    }
                EXPECT_TRUE(stereo) << line.toStdString();
                // The row's rate: loudnorm's own 192 kHz is not the file's.
                EXPECT_EQ(rate, sourceRate) << line.toStdString();
                QFile::remove(item->outputFile->path());
            }
        }
    }
}

// The averaging denoiser takes no more frames than twice the output's: its
// slider ends there (the odd number at most), and a stored larger number
// is written as that end and runs.
TEST_F(ChainRuns, TheAveragingDenoiserOffersWhatItWrites)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeFilterClip(source, 2.0)); // 50 frames
    const BatchItemPtr item = importSource(source);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Adapt Temp Averaging Denoiser"))) << messages.join(u'|').toStdString();
    item->EncodeFilterObjects.back()->atadenoiseS = 129;
    ASSERT_TRUE(LoadFilterSettings(BatchItems.at(0), 0));
    SliderHUD* slider = WindowFilters::instance().Convert_FilteratadenoiseS;
    EXPECT_EQ(slider->Maximum(), 99);
    EXPECT_EQ(slider->value(), 99);
    EXPECT_EQ(item->EncodeFilterObjects.back()->atadenoiseS, 129) << "a load stores nothing";
    ASSERT_TRUE(startAndWait(item)) << messages.join(u'|').toStdString();
    EXPECT_TRUE(item->plan.encodeLine.contains(QStringLiteral(":s=99 "))) << item->plan.encodeLine.toStdString();
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryRuns, ::testing::ValuesIn(entryNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string out;
                             for (const char ch : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     out += ch;
                             return out;
                         });

} // namespace
} // namespace kestrova::test
