#pragma once

// Items as a user makes them: a file imported as "Add Files" imports it,
// given a built-in preset as the presets menu gives it, in a home of its
// own, and started as the Start button starts it.

#include "cmdline/cmdline_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "media/fake_import_host.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "support/start_support.h"
#include "ui/presets/preset_apply.h"

namespace kestrova::test {

class PresetItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(platform::ensureUserDataFolder());
        resetProgramState();
        resetCurrentChoiceToDefault();
        // The passthru wizard some presets open would wait for a person.
        prefs().PrefShowPassthruWizard = false;
        setImportHost(&m_importHost);
        setCmdlineHost(&m_cmdlineHost);
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }
    void TearDown() override
    {
        setImportHost(nullptr);
        setCmdlineHost(nullptr);
        runEventsUntil([] { return false; }, 20);
        resetProgramState();
    }

    // Imports the file as "Add Files" does and gives it the preset as the
    // presets menu does; null when either failed.
    BatchItemPtr importWithPreset(const QString& source, const char* preset)
    {
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        workingFolders().OutputPath = makeFile(m_dir.filePath(QStringLiteral("out")));
        ImportFilesToBatch({makeFile(source)});
        if (!runEventsUntil([] { return !importIsRunning(); }, 60000) || BatchItems.count() != 1)
            return nullptr;
        batchListView().SelectedBatchIndex = 0;
        PresetApplySteps steps;
        applyPresetChoice({QLatin1String(preset), QString()}, {}, steps);
        const BatchItemPtr item = BatchItems.at(0);
        return item->EncodePresetName == QLatin1String(preset) ? item : nullptr;
    }

    // Start as the Start button does, the job run by the batch scheduler to
    // its end; the output's path, empty when the job did not succeed.
    QString convert(const BatchItemPtr& item)
    {
        if (!startAndWait(BatchItems.at(0))) {
            ADD_FAILURE() << "the item was not started";
            return {};
        }
        m_line = item->plan.encodeLine;
        batchScheduler().start(item);
        if (!runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000) || !item->IsConverted) {
            ADD_FAILURE() << m_line.toStdString() << "\n" << item->EncodeTerminalOutput.right(1500).toStdString();
            return {};
        }
        return item->outputFile ? item->outputFile->path() : QString();
    }

    QString m_line;
    ScopedHome m_home;
    QTemporaryDir m_dir;
    FakeImportHost m_importHost;
    FakeCmdlineHost m_cmdlineHost;
    FakeDesktopServices m_services;
};

} // namespace kestrova::test
