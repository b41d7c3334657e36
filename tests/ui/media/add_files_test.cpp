/*
 * Runs AddBatchFiles() from the choice of files to the finished rows or refusals, with a real
 * ffmpeg, and skips where none is found. A fake import host records messages and the selected
 * item, while fake dialogs supply the chosen paths, except in the last test, where the program's
 * own chooser is opened and worked by keys. Both fakes are locals reached through global pointers,
 * so they are set before the first call and taken back in the closing steps. The import goes on
 * after AddBatchFiles() returns, so the tests run events until importIsRunning() is false before
 * they read the outcome.
 */
#include "app/fake_dialogs.h"
#include "app/file_chooser.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "controls/window_wait.h"
#include "media/fake_import_host.h"
#include "media/import_driver.h"
#include "media/import_host.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "support/chooser_clicks.h"
#include "support/modal_answers.h"
#include "support/test_support.h"
#include "ui/media/add_files_dialog.h"

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <iostream>

using namespace kestrova;

namespace {

// Besides what the fake records, notes whether the wait window exists while the import reports
// progress. Each report overwrites the flag, so it tells what the last one saw.
class WaitWatcher : public FakeImportHost {
public:
    void showProgress(const QString& text) override
    {
        FakeImportHost::showProgress(text);
        waitOpenDuringImport = WindowWait::existing() != nullptr;
    }
    // As the main window's host does.
    void closeWaitWindow() override
    {
        FakeImportHost::closeWaitWindow();
        // Closes the real wait window too, which the tests rely on when they expect
        // WindowWait::existing() to be null after an import.
        WindowWait::closeIfOpen();
    }
    bool waitOpenDuringImport = false;
};

// A fresh program state with the ffmpeg on the path in use; false when
// there is none.
bool startWithFFmpeg()
{
    const QString ffmpeg = kestrova::test::findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    // The reset comes first, so that the preferences, preset name and ffmpeg path set below are
    // laid over a fresh state.
    initialiseModuleState();
    applyStartupChoices();
    prefs() = Preferences{};
    outputChoices().CurrentEncodePresetName = QStringLiteral("kestrova test without preset");
    outputChoices().CurrentEncodeLoadMethode = 0;
    // ASSERT needs a function returning void, so EXPECT is used: a failure is recorded, but the
    // function still returns true.
    EXPECT_TRUE(platform::ensureUserDataFolder());
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg);
    return true;
}

} // namespace

TEST(AddFiles, ChosenFilesAreImportedInOrderUnderTheWaitWindow)
{
    if (!startWithFFmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mp4"));
    const QString b = dir.filePath(QStringLiteral("b.mp4"));
    ASSERT_TRUE(kestrova::test::makeTestClip(a));
    // Both files have the same content, so only their paths tell the rows apart.
    ASSERT_TRUE(QFile::copy(a, b));
    WaitWatcher host;
    setImportHost(&host);

    FakeDialogs dialogs;
    setDialogsForTesting(&dialogs);
    // These are references into the fake, so assigning to `answer` later changes what the next
    // chooser returns.
    QStringList& starts = dialogs.chooserStarts;
    QStringList& answer = dialogs.chosenFiles;
    QWidget main;
    main.resize(1000, 580);
    main.show();

    // `answer` is still empty, which stands for a cancelled chooser: no import may start and no
    // row may appear.
    AddBatchFiles(&main); // cancelled
    EXPECT_FALSE(importIsRunning());
    EXPECT_TRUE(BatchItems.isEmpty());

    // The choice is b before a, so an import that sorted by name would fail the row checks below.
    answer = {b, a};
    AddBatchFiles(&main);
    ASSERT_TRUE(kestrova::test::runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 2);
    EXPECT_EQ(BatchItems.at(0)->sourcePath->path(), b);
    EXPECT_EQ(BatchItems.at(1)->sourcePath->path(), a);
    EXPECT_EQ(workingFolders().AddFilesFolder->path(), dir.path());
    EXPECT_EQ(host.selected, BatchItems.at(1));
    EXPECT_TRUE(host.waitOpenDuringImport);
    EXPECT_EQ(WindowWait::existing(), nullptr);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(u'|').toStdString();

    // `answer` still holds b and a, so two more rows join the first two and make four. The
    // chooser's start folder is the one remembered from the first import.
    AddBatchFiles(&main);
    EXPECT_EQ(starts.last(), dir.path());
    // The files chosen again come in before the folder goes: each gets a
    // row again, and the end of the import says which were there already.
    ASSERT_TRUE(kestrova::test::runEventsUntil([] { return !importIsRunning(); }, 60000));
    EXPECT_EQ(BatchItems.count(), 4);
    EXPECT_EQ(host.messages,
              QStringList{addedAgainMessage({QDir::toNativeSeparators(b), QDir::toNativeSeparators(a)})});
    EXPECT_TRUE(host.messages.value(0).contains(QStringLiteral("were in the batch already")));

    // The three lists have one entry for each chooser call, so the cancelled call is checked as
    // well.
    for (qsizetype i = 0; i < dialogs.chooserTitles.size(); ++i) {
        EXPECT_TRUE(dialogs.chooserTitles[i].isEmpty());
        EXPECT_TRUE(dialogs.chooserFilters[i].isEmpty());
        EXPECT_TRUE(dialogs.chooserMultiple[i]);
    }
    setDialogsForTesting(nullptr);
    setImportHost(nullptr);
    initialiseModuleState();
}

// A pipe, a device and a socket chosen in Add Files are answered at once,
// each named as what it is, and the batch stays empty.
TEST(AddFiles, PipesDevicesAndSocketsAreRefusedAtOnce)
{
    if (!startWithFFmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir dir;
    // The pipe is named like a video, so it has to be recognised by its file type and not by its
    // ending. Nothing writes to it, so an ordinary open for reading would block.
    const QString fifo = dir.filePath(QStringLiteral("recording.mkv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath(QStringLiteral("live.ts"));
    // Binding is what creates the socket's entry at this path. The object stays in scope until the
    // import is over.
    const kestrova::test::BoundSocket socket(socketPath);
    ASSERT_TRUE(socket.isBound());
    WaitWatcher host;
    setImportHost(&host);
    FakeDialogs dialogs;
    setDialogsForTesting(&dialogs);
    QWidget main;
    main.resize(1000, 580);
    main.show();

    dialogs.chosenFiles = {fifo, QStringLiteral("/dev/zero"), socketPath};
    // The time is only printed. The 20 s limit on the wait below is what fails the test, well
    // short of the probe's 30 s.
    QElapsedTimer clock;
    clock.start();
    AddBatchFiles(&main);
    // A probe of the pipe would wait for its time-out (30 s).
    EXPECT_TRUE(kestrova::test::runEventsUntil([] { return !importIsRunning(); }, 20000));
    std::cout << "the three files were answered in " << clock.elapsed() << " ms\n";
    // The refusals come in the order of the choice, and a file is shown by its name without the
    // folder: "/dev/zero" becomes "zero".
    EXPECT_EQ(
        host.messages,
        (QStringList{notARegularFileMessage(QStringLiteral("recording.mkv"), QStringLiteral("a named pipe (FIFO)")),
                     notARegularFileMessage(QStringLiteral("zero"), QStringLiteral("a character device")),
                     notARegularFileMessage(QStringLiteral("live.ts"), QStringLiteral("a socket"))}));
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(WindowWait::existing(), nullptr);
    setDialogsForTesting(nullptr);
    setImportHost(nullptr);
    initialiseModuleState();
}

// The program's own chooser in Add Files: clips chosen with Ctrl+A in its
// list and Return are each a row, whatever row the list was on.
TEST(AddFiles, ClipsChosenWithCtrlAAndReturnAreEachARow)
{
    if (!startWithFFmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir dir;
    // The folder is one of the five entries awaited in the chooser. Ctrl+A runs over it too, yet
    // it must not become a row.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("older")));
    QStringList clips;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}) {
        clips << dir.filePath(QString::fromLatin1(name));
        // The first clip is encoded, the others are copies of it, which saves three runs of
        // ffmpeg.
        ASSERT_TRUE(clips.size() == 1 ? kestrova::test::makeTestClip(clips.front())
                                      : QFile::copy(clips.front(), clips.back()));
    }
    WaitWatcher host;
    setImportHost(&host);
    // The desktop's chooser; every other box answered here.
    class DesktopChooser : public FakeDialogs {
    public:
        // Only the choice of files goes to the real dialogs, so a FileChooser opens; other
        // questions stay with the fake. The temporary object lasts until the call returns.
        QStringList chooseFiles(QWidget* parent, const QString& start, const platform::ShownText& title,
                                const QString& filterText, bool multiple) override
        {
            return DesktopDialogs().chooseFiles(parent, start, title, filterText, multiple);
        }
    } dialogs;
    setDialogsForTesting(&dialogs);
    workingFolders().AddFilesFolder = makeFile(dir.path());
    QWidget main;
    main.resize(1000, 580);
    main.show();

    bool listed = false;
    // The answer is arranged beforehand, because AddBatchFiles() does not return while the modal
    // chooser is open.
    kestrova::test::answerNextModal<FileChooser>([&](FileChooser& chooser) {
        listed = kestrova::test::runEventsUntil([&] { return chooser.EntryList->topLevelItemCount() == 5; });
        chooser.EntryList->setFocus();
        // With the folder as the current row, Return could be taken as a wish to open it instead
        // of accepting the chosen clips.
        kestrova::test::pressChooserKey(chooser.EntryList, Qt::Key_Home); // on the folder
        kestrova::test::pressChooserKey(chooser.EntryList, Qt::Key_A, Qt::ControlModifier);
        kestrova::test::pressChooserKey(chooser.EntryList, Qt::Key_Return);
        // A chooser that is still open is rejected, so the test fails on its rows instead of
        // hanging in AddBatchFiles().
        if (!kestrova::test::runEventsUntil([&] { return !chooser.isVisible(); }))
            chooser.reject();
    });
    AddBatchFiles(&main);
    EXPECT_TRUE(listed);
    ASSERT_TRUE(kestrova::test::runEventsUntil([] { return !importIsRunning(); }, 60000));
    QStringList rows;
    for (const BatchItemPtr& item : BatchItems)
        rows << item->sourcePath->path();
    EXPECT_EQ(rows, clips);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(u'|').toStdString();
    setDialogsForTesting(nullptr);
    setImportHost(nullptr);
    initialiseModuleState();
}
