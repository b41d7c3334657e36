// The DVD window's set-up with the program's windows: the format rules give
// the DVD's own settings their values whichever item the settings windows
// show, and the windows go on showing that item.

#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/command_line_builder.h"
#include "platform/command_text.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/container_rules.h"
#include "ui/settings/window_video_settings.h"
#include "ui/tools/own_settings_view.h"
#include "ui/tools/window_make_iso.h"
#include <QDir>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class DVDSetUpValuesTest : public MainWindowToolsTest {
protected:
    void TearDown() override
    {
        deleteToolWindow<WindowMakeISO>();
        MainWindowToolsTest::TearDown();
    }

    // A generated clip of the size and rate, imported as Add Files does.
    BatchItemPtr importClip(const QString& name, const QString& size, int rate)
    {
        const QString path = dir.filePath(name);
        if (!makeTestClip(
                path,
                {.size = size,
                 .rate = double(rate),
                 .videoCodec = QStringLiteral("libx264"),
                 .audioCodec = QStringLiteral("aac"),
                 .pixelFormat = {},
                 .extraArgs = {QStringLiteral("-shortest"), QStringLiteral("-preset"), QStringLiteral("ultrafast")}})) {
            ADD_FAILURE() << "could not make " << path.toStdString();
            return nullptr;
        }
        return importFile(path);
    }

    // What the DVD's own settings hold after the window's set-up for the
    // first item and a change of its PAL/NTSC row to `formatRow`, with the
    // settings windows showing the item at `shownRow`; and the line built
    // from them.
    struct SetUp {
        QString resolution, fps, targetType, bitrate;
        QString line; // the output folder written OUT
        bool operator==(const SetUp&) const = default;
    };
    SetUp setUpWithWindowsOn(qint64 shownRow, int formatRow)
    {
        BatchItems.clear();
        prefs().PrefShowPassthruWizard = false;
        const QString output = dir.filePath(QStringLiteral("out%1-%2").arg(shownRow).arg(formatRow));
        QDir().mkpath(output);
        workingFolders().OutputPath = makeFile(output);
        const BatchItemPtr first = importClip(QStringLiteral("first.mp4"), QStringLiteral("160x120"), 25);
        const BatchItemPtr second = importClip(QStringLiteral("second.mp4"), QStringLiteral("320x240"), 30);
        if (!first || !second)
            return {};
        // The second item is an FLV output, whose lists differ from the
        // MOV ones of the first.
        LoadingSettings = false;
        ApplyContainerRules(second, QStringLiteral("FLV"), false);
        second->EncodeContainer = QStringLiteral("FLV");
        // The windows show the item clicked, with the rows of its own
        // container.
        batchListView().SelectedBatchIndex = shownRow;
        showSelectedItemSettingsAgain();
        const BatchItemPtr shown = BatchItems.at(shownRow);
        const QString shownResolution = shown->video()->resolution;

        WindowMakeISO& iso = WindowMakeISO::instance();
        iso.setUpFor(first);
        iso.VideoDVDPALNTSC->setSelectedRowIndex(formatRow);

        // The settings windows still show the clicked item, which kept its
        // own settings.
        EXPECT_EQ(WindowVideoSettings::instance().targetItem(), shown);
        EXPECT_EQ(shown->video()->resolution, shownResolution);

        SetUp out;
        const BatchItem& dvd = *iso.toolSettings().settings();
        out.resolution = dvd.video()->resolution;
        out.fps = dvd.video()->fps;
        out.targetType = dvd.general()->EncodeOption_TargetType;
        out.bitrate = dvd.video()->bitrateManual;
        iso.toolSettings().lend([&](BatchItem&) {
            BuildFFmpegCommandLine(first);
            lastLine = first->plan.encodeLine;
            out.line = QString(lastLine).replace(output, QStringLiteral("OUT"));
        });
        deleteToolWindow<WindowMakeISO>();
        return out;
    }

    QString lastLine;
};

TEST_F(DVDSetUpValuesTest, TheDVDsSettingsAreTheSameWhicheverItemTheWindowsShow)
{
    requireFFmpeg();
    struct Case {
        int formatRow;
        const char* resolution;
        const char* fps;
        const char* targetType;
    };
    const Case cases[] = {
        {0, "720x576 (PAL)", "25fps PAL", "PAL-DVD"},
        {2, "720x480 (NTSC)", "29.97fps NTSC", "NTSC-DVD"},
    };
    for (const Case& c : cases) {
        const SetUp firstShown = setUpWithWindowsOn(0, c.formatRow);
        const SetUp secondShown = setUpWithWindowsOn(1, c.formatRow);
        EXPECT_EQ(firstShown.resolution, QLatin1String(c.resolution));
        EXPECT_EQ(firstShown.fps, QLatin1String(c.fps));
        EXPECT_EQ(firstShown.targetType, QLatin1String(c.targetType));
        EXPECT_FALSE(firstShown.line.isEmpty());
        EXPECT_EQ(secondShown, firstShown) << secondShown.line.toStdString() << "\n" << firstShown.line.toStdString();
    }
    // The DVD's line (the last one built) runs.
    const auto run = platform::runToEnd(ffmpeg(), platform::splitCommandLine(lastLine), patientMs(60000));
    EXPECT_EQ(run.exitCode, 0) << lastLine.toStdString();
}

} // namespace
