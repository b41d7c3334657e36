#pragma once

// The settings windows on a clean program state: no window made yet, the
// dialogs answered by the test (messages and questions collected, files and
// colours chosen by the test), the windows answering the format rules.

#include "cmdline/cmdline_fixture.h"
#include "records/batch_item.h"
#include "support/test_support.h"

#include "app/appearance.h"
#include "app/fake_dialogs.h"
#include "app/file_types.h"
#include "app/messages.h"
#include "app/theme.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/encode_starter.h"
#include "controls/page_panel.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "media/new_item.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "rules/rules_host.h"
#include "rules/stream_rules.h"
#include "support/start_support.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/settings_rules_host.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace kestrova::test {

template <class Window>
void deleteWindow()
{
    delete Window::existing();
}

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAll();
        setAppearanceSourceForTesting(&appearance);
        answerQuestions();
        setRulesHost(&rules);
        platform::setNotificationServiceForTesting(&notifications);
        platform::setPowerServiceForTesting(&power);
        platform::setFileManagerForTesting(&fileManager);
    }

    void TearDown() override
    {
        runEventsUntil([] { return false; }, 10);
        resetAll();
        setAppearanceSourceForTesting(nullptr);
        setDialogsForTesting(nullptr);
        setRulesHost(nullptr);
        platform::setNotificationServiceForTesting(nullptr);
        platform::setPowerServiceForTesting(nullptr);
        platform::setFileManagerForTesting(nullptr);
    }

    // The test's dialogs answer (again, after a test showed a real one).
    void answerQuestions() { setDialogsForTesting(&fakeDialogs); }

    void resetAll()
    {
        deleteWindow<WindowSettings>();
        deleteWindow<WindowVideoSettings>();
        deleteWindow<WindowAudioSettings>();
        deleteWindow<WindowAdvancedSettings>();
        deleteWindow<WindowFilters>();
        resetProgramState();
        resetCurrentChoiceToDefault();
        rules.clear();
        resetThemeForTesting();
        resetFileTypesForTesting();
        BuildLutFileTypes();
        BuildMediaFileTypes();
        BuildExecutableFileType();
    }

    // An item as the built-in preset leaves it (MOV, H.264 CRF 20, AAC),
    // for a 160x120 source in the test's folder, appended and selected.
    BatchItemPtr addItem(const QString& sourceName = QStringLiteral("clip.mov"))
    {
        BatchItemPtr item = makeItem(dir.filePath(sourceName), dir.path());
        BatchItems.append(item);
        batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
        return item;
    }

    // The rule entry points called since the last clear, with their
    // arguments: "ApplyMKVVideoRules(XVID, false)".
    QStringList ruleCalls() const
    {
        QStringList calls;
        for (const RuleTraceEntry& entry : const_cast<RecordingRulesHost&>(rules).trace())
            if (entry.kind == RuleTraceEntry::Kind::Call)
                calls << entry.line();
        return calls;
    }

    // The selected item.
    static BatchItemPtr item() { return BatchItems.at(batchListView().SelectedBatchIndex); }

    // Imports a file as the program does (ffmpeg's probe, the built-in
    // preset); outputs go to "out". Null when the import gave no item.
    BatchItemPtr importFile(const QString& path)
    {
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
        const std::vector<File> filesToImport = {makeFile(path)};
        const qint64 before = BatchItems.count();
        ImportFilesToBatch(filesToImport);
        // The import runs on its processes' signals.
        runEventsUntil([] { return !importIsRunning(); }, 60000);
        if (BatchItems.count() != before + 1)
            return nullptr;
        batchListView().SelectedBatchIndex = BatchItems.lastIndex();
        return BatchItems.at(batchListView().SelectedBatchIndex);
    }

    // Generates a clip of that name in the test's folder (H.264 and AAC,
    // or the video codec given) and imports it; null when either failed.
    BatchItemPtr importGeneratedClip(const QString& name, double seconds = 1.0,
                                     const QString& videoCodec = QStringLiteral("libx264"))
    {
        const QString source = dir.filePath(name);
        if (!makeTestClip(source, seconds, true, {QStringLiteral("-c:v"), videoCodec}))
            return nullptr;
        return importFile(source);
    }

    // Builds the item's command line and runs it as the scheduler does,
    // to the job's end; true when the job ended and converted the file.
    bool encode(const BatchItemPtr& item)
    {
        if (!startAndWait(item))
            return false;
        batchScheduler().start(item);
        if (!runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000))
            return false;
        return item->IsConverted;
    }

    QString outputOf(const BatchItemPtr& item) const { return item->outputFile ? item->outputFile->path() : QString(); }

    // The program's host of the rules, shown in the windows; the calls are noted.
    RecordingRulesHost rules{&settingsRulesHost()};
    FixedAppearance appearance;
    // The messages, waiting or not, as "message\n\nexplanation" (or the
    // message alone), each waiting one followed by onMessage; the last file
    // chooser's folder, title and filter, the last colour prompt.
    class SettingsDialogs : public FakeDialogs {
    public:
        SettingsDialogs() { answer = 0; }
        void message(QWidget* parent, const platform::ShownText& m, const platform::ShownText& e) override
        {
            FakeDialogs::message(parent, m, e);
            shown << (e.isEmpty() ? m.text() : m.text() + QStringLiteral("\n\n") + e.text());
            if (onMessage)
                onMessage();
        }
        void passingMessage(QWidget* parent, const platform::ShownText& title, const platform::ShownText& m,
                            const platform::ShownText& e) override
        {
            FakeDialogs::passingMessage(parent, title, m, e);
            shown << (e.isEmpty() ? m.text() : m.text() + QStringLiteral("\n\n") + e.text());
        }
        QStringList chooseFiles(QWidget* parent, const QString& folder, const platform::ShownText& title,
                                const QString& filter, bool multiple) override
        {
            chooserFolder = folder;
            chooserTitle = title.text();
            chooserFilter = filter;
            return FakeDialogs::chooseFiles(parent, folder, title, filter, multiple);
        }
        QColor chooseColor(QWidget* parent, const platform::ShownText& prompt, const QColor& start) override
        {
            colorPrompt = prompt.text();
            return FakeDialogs::chooseColor(parent, prompt, start);
        }
        QStringList shown;
        std::function<void()> onMessage;
        QString chooserFolder, chooserTitle, chooserFilter;
        QString colorPrompt;
    } fakeDialogs;
    QStringList& messages = fakeDialogs.shown;
    std::function<void()>& onMessage = fakeDialogs.onMessage;
    QStringList& questions = fakeDialogs.questions;
    QStringList& questionButtons = fakeDialogs.questionButtons;
    int& answer = fakeDialogs.answer;
    QStringList& chosenFiles = fakeDialogs.chosenFiles;
    QString& chooserFolder = fakeDialogs.chooserFolder;
    QString& chooserTitle = fakeDialogs.chooserTitle;
    QString& chooserFilter = fakeDialogs.chooserFilter;
    QColor& chosenColor = fakeDialogs.chosenColor;
    QString& colorPrompt = fakeDialogs.colorPrompt;
    platform::FakeNotifications notifications;
    platform::FakePower power;
    platform::FakeFileManager fileManager;
    QTemporaryDir dir;
};

} // namespace kestrova::test
