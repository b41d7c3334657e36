// Every entry of the add-filter menus added at its defaults to an imported
// 2 s clip (160x120, 25 fps, stereo, tagged BT.709) and run as a job by the
// engine, analysis passes included: the job ends converted on the ffmpeg of
// this system. A record that waits for a choice (a file, a time) writes
// nothing and the clip is encoded without it.

#include "cmdline/filter_fixture.h"
#include "ui/filters/main_window_run_fixture.h"

#include "app/fake_dialogs.h"
#include "app/ui_services.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/filters/filter_entries.h"
#include "ui/main/main_window.h"

#include <QFileInfo>

namespace kestrova::test {
namespace {

std::vector<std::string> entryNames()
{
    std::vector<std::string> names;
    for (const FilterEntry& entry : FilterEntries())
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
    const FilterEntry* entry = FindFilterEntry(name);
    ASSERT_NE(entry, nullptr);
    if (FilterEntryUnavailable(*entry)) {
        GTEST_SKIP() << "this ffmpeg has no such filter (its filter list lacks it), so the entry is disabled";
    }

    answer = 0; // the stabilisation's unsharp filter is taken
    ASSERT_TRUE(AddFilterEntry(name)) << messages.join(u'|').toStdString();
    ASSERT_TRUE(StartItemEncoding(BatchItems.at(0))) << messages.join(u'|').toStdString();
    const QString line = item->encode_FFmpegCommandLine;
    if (expected) {
        EXPECT_TRUE(line.contains(QLatin1String(expected->inLine))) << line.toStdString();
    }

    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 240000));
    EXPECT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(2000).toStdString();
    ASSERT_TRUE(item->outputFile && QFileInfo(item->outputFile->path()).size() > 0);
    // The transform pass read what the detection pass wrote.
    EXPECT_FALSE(item->encode_FFmpegCommandLine.contains(QStringLiteral("***")))
        << item->encode_FFmpegCommandLine.toStdString();
    if (name == QLatin1String("Color EQ Adjustment")) {
        EXPECT_NEAR(averageLuma(item->outputFile->path()), averageLuma(item->sourcePath->path()), 2.0);
    }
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
