#pragma once

// The tool windows on a clean program state: messages and questions are
// collected (and answered), the save dialog answers a path the test sets,
// and every program run goes through a real runner that keeps its argument
// list.

#include "engine/batch_scheduler.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "tools/tools_fixture.h"

#include "app/appearance.h"
#include "app/fake_dialogs.h"
#include "app/file_types.h"
#include "app/messages.h"
#include "app/theme.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/owner_draw_list.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/settings_file.h"
#include "presets/preset_trust.h"
#include "presets/user_presets.h"
#include "support/main_window_fixture.h"
#include "support/modal_answers.h"
#include "tools/wizard_rules.h"
#include "ui/main/main_window.h"
#include "ui/main/settings_list.h"
#include "ui/settings/window_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace kestrova::test {

// Starts the real program and keeps the argument list of every start.
class RecordingRunner : public platform::QProcessRunner {
public:
    explicit RecordingRunner(QList<QStringList>* log) : m_log(log) {}

protected:
    void doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 const QString& workingDirectory) override
    {
        m_log->append(arguments);
        QProcessRunner::doStart(program, arguments, env, workingDirectory);
    }

private:
    QList<QStringList>* m_log;
};

template <class Window>
void deleteToolWindow()
{
    delete Window::existing();
}

class ToolsUiTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        platform::ensureUserDataFolder();
        QFile::remove(settingsFilePath());
        removeUserPresets();
        setAppearanceSourceForTesting(&appearance);
        fakeDialogs.answer = 0;
        setDialogsForTesting(&fakeDialogs);
        previousFactory = platform::ProcessRunner::setFactory(
            [this] { return std::unique_ptr<platform::ProcessRunner>(new RecordingRunner(&runs)); });
        if (!ffmpeg().isEmpty())
            ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg());
    }

    void TearDown() override
    {
        platform::ProcessRunner::setFactory(previousFactory);
        setDialogsForTesting(nullptr);
        setAppearanceSourceForTesting(nullptr);
        BatchItems.clear();
        initialiseModuleState();
        batchScheduler().reset();
        removeUserPresets();
        ToolsTest::TearDown();
    }

    // The user presets (their files and the program's list of those it
    // saved) lie in the per-user folder, which every test of the program
    // shares: each test starts without any and leaves none behind, so that
    // a preset one test saves is in no other test's menu.
    static void removeUserPresets()
    {
        for (const UserPresetEntry& preset : listUserPresets())
            QFile::remove(QDir(platform::userDataFolder()).filePath(preset.fileName));
        QFile::remove(presets::savedPresetListPath());
    }

    // An item for a source, appended to the batch and selected.
    BatchItemPtr addItem(const QString& source)
    {
        auto item = std::make_shared<BatchItem>();
        item->sourcePath = makeFile(source);
        BatchItems.append(item);
        batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
        return item;
    }

    static void sendKey(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    FixedAppearance appearance;
    // The messages, waiting or not, as "message | explanation"; the
    // questions, answered.
    class ToolDialogsFake : public FakeDialogs {
    public:
        void message(QWidget* parent, const platform::ShownText& m, const platform::ShownText& e) override
        {
            FakeDialogs::message(parent, m, e);
            shown << (e.isEmpty() ? m.text() : m.text() + QStringLiteral(" | ") + e.text());
        }
        void passingMessage(QWidget* parent, const platform::ShownText& title, const platform::ShownText& m,
                            const platform::ShownText& e) override
        {
            FakeDialogs::passingMessage(parent, title, m, e);
            shown << (e.isEmpty() ? m.text() : m.text() + QStringLiteral(" | ") + e.text());
        }
        // The save dialogs as "name | title", the last one's folder.
        void askSaveFileName(QWidget* parent, const QString& folder, const QString& name,
                             const platform::ShownText& title, std::function<void(const QString&)> answered) override
        {
            saves << (name + QStringLiteral(" | ") + title.text());
            lastSaveFolder = folder;
            FakeDialogs::askSaveFileName(parent, folder, name, title, std::move(answered));
        }
        QStringList shown;
        QStringList saves;
        QString lastSaveFolder;
    } fakeDialogs;
    QStringList& messages = fakeDialogs.shown;
    QStringList& questions = fakeDialogs.questions;
    int& answer = fakeDialogs.answer;
    QStringList& saveDialogs = fakeDialogs.saves;
    QString& saveFolder = fakeDialogs.lastSaveFolder;
    QString& savePath = fakeDialogs.savedFile; // the save dialogs' answer; empty cancels
    QList<QStringList> runs;
    platform::ProcessRunner::Factory previousFactory;
};

// The tool windows with a main window (which installs the hosts of the
// program's windows), its first item clicked.
class MainWindowToolsTest : public MainWindowFixtureOn<ToolsUiTest> {
protected:
    void SetUp() override
    {
        ToolsUiTest::SetUp();
        deleteMainWindow();
        applyStartupChoices();
        resetThemeForTesting();
        resetFileTypesForTesting();
        BuildMediaFileTypes();
        makeWindow();
        setThemeValues(false);
        if (ffmpegCapabilities().CurrentFFmpegExecutable.get() == nullptr)
            ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/usr/bin/ffmpeg"));
    }

    void TearDown() override
    {
        deleteToolWindow<WindowSettings>();
        MainWindowFixtureOn<ToolsUiTest>::TearDown();
    }

    // An item with video, audio and general records, appended and selected,
    // its row the clicked one.
    BatchItemPtr addMediaItem(const QString& source, const QString& container = QStringLiteral("MP4"))
    {
        auto item = addItem(source);
        item->EncodeContainer = container;
        item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        item->video()->codec = QStringLiteral("H264");
        item->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
        item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
        item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
        RefreshBatchList();
        selectRow(batchListView().SelectedBatchIndex);
        return item;
    }
};

} // namespace kestrova::test
