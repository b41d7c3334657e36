#pragma once

// The main window as a user runs filters through it: program state reset,
// the dialogs, notifications and file manager faked, a private folder with
// an "out" folder for the outputs, the passthru wizard and the option
// window kept closed.

#include "cmdline/cmdline_fixture.h"
#include "support/main_window_fixture.h"
#include "support/test_support.h"

#include "app/fake_dialogs.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "media/import_driver.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "ui/main/main_window.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrova::test {

class MainWindowRunTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        resetProgramState();
        resetCurrentChoiceToDefault();
        // The passthru wizard would wait for a person.
        prefs().PrefShowPassthruWizard = false;
        fakeDialogs.answer = 0;
        setDialogsForTesting(&fakeDialogs);
        platform::setNotificationServiceForTesting(&notifications);
        platform::setFileManagerForTesting(&fileManager);
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        makeWindow();
        prefs().PrefOpenOptionWindow = false;
    }
    void TearDown() override
    {
        runEventsUntil([] { return false; }, 20);
        deleteMainWindow();
        setDialogsForTesting(nullptr);
        platform::setNotificationServiceForTesting(nullptr);
        platform::setFileManagerForTesting(nullptr);
        resetProgramState();
        MainWindowFixture::TearDown();
    }

    // The source imported as Add Files does, into an empty batch, with the
    // outputs going to "out"; its item selected, or null.
    BatchItemPtr importSource(const QString& source)
    {
        BatchItems.clear();
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
        const BatchItemPtr item = importFile(source);
        if (item)
            selectRow(0);
        return item;
    }

    QTemporaryDir dir;
    FakeDialogs fakeDialogs;
    QStringList& messages = fakeDialogs.messages;
    int& answer = fakeDialogs.answer;
    platform::FakeNotifications notifications;
    platform::FakeFileManager fileManager;
};

} // namespace kestrova::test
