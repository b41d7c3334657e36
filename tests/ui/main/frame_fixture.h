#pragma once

#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "support/main_window_fixture.h"
#include "support/test_support.h"

// A main window on a clean program state, with the outside services
// answered by the test: messages and questions are collected (and answered)
// instead of shown, notifications go to a fake notifier.

#include "app/appearance.h"
#include "app/fake_dialogs.h"
#include "app/file_types.h"
#include "app/messages.h"
#include "app/theme.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "engine/batch_scheduler.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/window_extract_subtitles.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"
#include "ui/tools/window_trimming.h"
#include "ui/tools/window_watch_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

template <class Window>
void deleteWindow()
{
    delete Window::existing();
}

class FrameTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        resetAll();
        setAppearanceSourceForTesting(&appearance);
        fakeDialogs.answer = 1; // the question's Cancel
        setDialogsForTesting(&fakeDialogs);
        platform::setNotificationServiceForTesting(&notifications);
        platform::setFileManagerForTesting(&fileManager);
    }
    void TearDown() override
    {
        resetAll();
        setAppearanceSourceForTesting(nullptr);
        setDialogsForTesting(nullptr);
        platform::setNotificationServiceForTesting(nullptr);
        platform::setFileManagerForTesting(nullptr);
        MainWindowFixture::TearDown();
    }

    void resetAll()
    {
        deleteMainWindow();
        deleteWindow<WindowMerge>();
        deleteWindow<WindowMakeISO>();
        deleteWindow<WindowMovieToImages>();
        deleteWindow<WindowImagesToMovie>();
        deleteWindow<WindowExtractSubtitles>();
        deleteWindow<WindowTrimming>();
        deleteWindow<WindowWatchFolderNew>();
        deleteWindow<WindowSettings>();
        deleteWindow<WindowVideoSettings>();
        deleteWindow<WindowAudioSettings>();
        deleteWindow<WindowAdvancedSettings>();
        initialiseModuleState();
        batchScheduler().reset();
        prefs() = Preferences{};
        // The add-file wizard would wait for an answer on every import.
        prefs().PrefShowPassthruWizard = false;
        // Every test starts without a settings file.
        QFile::remove(settingsFilePath());
        resetThemeForTesting();
        resetFileTypesForTesting();
        BuildLutFileTypes();
        BuildMediaFileTypes();
        BuildExecutableFileType();
    }

    // An item with the given status, appended to the batch.
    static BatchItemPtr addItem(qint64 status = StatusIdle, bool converting = false)
    {
        auto item = std::make_shared<BatchItem>();
        item->status = status;
        item->IsConverting = converting;
        item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
        item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
        BatchItems.append(item);
        return item;
    }

    // The window made the active one, as the window manager makes it.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        runEventsUntil([window] { return QApplication::activeWindow() == window; }, 2000);
    }
    // A key pressed and let go: each half goes to the control that has the
    // keyboard focus at that moment (and on to its parents while none takes
    // it), as the window system delivers keys.
    static void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "no control has the keyboard focus";
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(target, &press);
        QWidget* now = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
        QApplication::sendEvent(now, &release);
    }
    static bool focusIs(const QWidget* widget) { return QApplication::focusWidget() == widget; }

    // Any executable will do for actions that only test for one.
    static void pretendFFmpeg()
    {
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/usr/bin/ffmpeg"));
    }

    FixedAppearance appearance;
    MainWindowStartup startup; // the main window as the start-up sees it
    FakeDialogs fakeDialogs;   // messages and questions, answered
    QStringList& messages = fakeDialogs.messages;
    QStringList& questions = fakeDialogs.questions;
    QStringList& questionButtons = fakeDialogs.questionButtons;
    int& answer = fakeDialogs.answer;
    platform::FakeNotifications notifications;
    platform::FakeFileManager fileManager;
};

} // namespace kestrova::test
