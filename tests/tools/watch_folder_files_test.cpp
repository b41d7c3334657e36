// The three watch-folder files: their exact bytes, reading them back, what a
// second load or a cut file does, and failures reported once while watching
// goes on.

#include "watch_folders_fixture.h"

#include <QThread>

namespace kestrova::test {
namespace {

TEST_F(WatchFoldersTest, PendingFilesAndFoldersAreWrittenAsTheirExactFields)
{
    const std::vector<PendingFile> rows = {
        {QStringLiteral("Added"), QStringLiteral("/p1"), QStringLiteral("0"), QStringLiteral("MP4 Container [.mp4]")},
        {QStringLiteral("Removed"), QStringLiteral("/p2"), QStringLiteral("-1"), QString()},
    };
    EXPECT_EQ(PendingFilesText(rows), QByteArray("Added+++/p1+++0+++\rRemoved+++/p2+++-1+++\r\r\n"));
    EXPECT_EQ(PendingFilesText({}), QByteArray("\r\n"));
    EXPECT_EQ(WatchFoldersText({{QStringLiteral("/a"), QStringLiteral("MP4 Container [.mp4]")},
                                {QStringLiteral("/b"), QStringLiteral("Night")}}),
              QByteArray("/a+++MP4 Container [.mp4]+++/b+++Night+++\r\n"));
    EXPECT_EQ(WatchFoldersText({}), QByteArray("\r\n"));

    // Back again: every status, path and size exactly, no preset.
    const std::vector<PendingFile> read = ReadPendingFilesText(PendingFilesText(rows));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].status, QStringLiteral("Removed"));
    EXPECT_EQ(read[1].path, QStringLiteral("/p2"));
    EXPECT_EQ(read[1].size, QStringLiteral("-1"));
    EXPECT_EQ(read[0].preset, QString());
    EXPECT_TRUE(read[0].restored);

    struct Case {
        QByteArray text;
        size_t rows;
    };
    const Case cases[] = {
        {"\r\n", 0},
        {"Added+++/p1+++0+++\rRemoved+++/p2+++-1+++", 2}, // no line ends
        {"Added+++/p1+++0+++\rRemoved+++/p2", 1},         // cut after a path
        {"Added+++/p1+++0+++\rRemoved+++/p2+++", 2},      // cut after its separator: an empty size
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadPendingFilesText(c.text).size(), c.rows) << c.text.toStdString();
    EXPECT_EQ(ReadPendingFilesText("Added+++/p1+++0+++\rRemoved+++/p2+++")[1].size, QString());
    EXPECT_EQ(ReadWatchFoldersText("/a+++MP4+++/b").size(), 1u);
    EXPECT_EQ(ReadWatchFoldersText("/a+++MP4+++/b+++Night+++").size(), 2u);
}

TEST_F(WatchFoldersTest, FoldersComeBackWithTheirPresetsAndNamesBeyondAscii)
{
    const QString first = folder(QStringLiteral("Vidéos [neu] 動画"));
    const QString second = folder(QStringLiteral("second"));
    ASSERT_TRUE(controller->addFolder(first));
    ASSERT_TRUE(controller->addFolder(second));
    controller->WatchFolder[1]->WatchFolderPreset = QStringLiteral("Nuit étoilée");
    controller->saveWatchFolder1();
    controller->toggleFolder(1); // off: not kept

    makeController();
    controller->open();
    EXPECT_TRUE(WatchFoldersLoaded);
    ASSERT_EQ(controller->WatchFolder.size(), 2u);
    EXPECT_EQ(controller->WatchFolder[0]->volumetoWatch, first);
    EXPECT_EQ(controller->WatchFolder[0]->WatchFolderPreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(controller->WatchFolder[1]->WatchFolderPreset, QStringLiteral("Nuit étoilée"));
    EXPECT_TRUE(controller->WatchFolder[1]->WatchFolderisEnable) << "every loaded folder is watched";
    // Loaded once until the window really closes.
    controller->WatchFolder.pop_back();
    controller->open();
    EXPECT_EQ(controller->WatchFolder.size(), 1u);
}

TEST_F(WatchFoldersTest, StoredFoldersThatAreGoneRepeatedOrNestedAreWatchedOnce)
{
    const QString w = folder(QStringLiteral("w"));
    const QString inner = folder(QStringLiteral("w/in"));
    const QString other = folder(QStringLiteral("other"));
    write(WatchFilePath(WatchFoldersFileName),
          (w + QStringLiteral("+++MP4 Container [.mp4]+++") + dir.filePath(QStringLiteral("gone"))
           + QStringLiteral("+++X+++") + inner + QStringLiteral("+++Night+++") + w
           + QStringLiteral("+++MOV Container [.mov]+++") + other + QStringLiteral("+++DV PAL [.dv]+++\r\n"))
              .toUtf8());
    controller->loadWatchFolder1();
    ASSERT_EQ(controller->WatchFolder.size(), 2u);
    EXPECT_EQ(controller->WatchFolder[0]->volumetoWatch, w);
    EXPECT_EQ(controller->WatchFolder[0]->WatchFolderPreset, QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(controller->WatchFolder[1]->volumetoWatch, other);
    EXPECT_TRUE(messages.isEmpty());
    // A file in the nested folder is listed once.
    write(inner + QStringLiteral("/clip.mp4"), "x");
    scanFolders();
    EXPECT_EQ(controller->pendingFiles().size(), 1u);
}

TEST_F(WatchFoldersTest, SwitchingWatchingOnAgainLoadsNoRowTwiceAndKeepsTheLog)
{
    const QString in = watchedFolder();
    write(in + QStringLiteral("/a.mp4"), "aaaa");
    write(in + QStringLiteral("/b.mp4"), "bbbb");
    scanFolders();
    tick();
    tick();
    tick(); // a.mp4 sent, the files saved
    ASSERT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Uploaded"}));
    const QString logAfterSave = controller->log();
    write(in + QStringLiteral("/c.mp4"), "cccc");
    scanFolders(); // logged, not saved yet

    EXPECT_FALSE(controller->setEnabled(false));
    EXPECT_TRUE(controller->setEnabled(true));
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Uploaded", "Added"}));
    EXPECT_TRUE(controller->log().startsWith(logAfterSave));
    EXPECT_TRUE(controller->log().contains(in + QStringLiteral("/c.mp4")));
    for (int i = 0; i < 6; ++i)
        tick();
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Sent to Kestrova", "Sent to Kestrova"}));
    ASSERT_EQ(imports.size(), 3u) << "each file once";
}

TEST_F(WatchFoldersTest, RestoredRowsTakeTheirFoldersPresetOrWait)
{
    const QString in = folder(QStringLiteral("in"));
    const QString elsewhere = folder(QStringLiteral("elsewhere"));
    ASSERT_TRUE(controller->addFolder(in));
    write(in + QStringLiteral("/kept.mp4"), "kept");
    write(elsewhere + QStringLiteral("/lost.mp4"), "lost");
    write(WatchFilePath(WatchDataFileName),
          (QStringLiteral("Uploaded+++") + in + QStringLiteral("/kept.mp4+++4+++\rAdded+++") + elsewhere
           + QStringLiteral("/lost.mp4+++4+++\r\r\n"))
              .toUtf8());
    write(WatchFilePath(WatchLogFileName), "earlier log\n");
    controller->WatchFolder[0]->WatchFolderPreset = QStringLiteral("MP4 Container [.mp4]");
    ASSERT_TRUE(controller->setEnabled(true));
    EXPECT_EQ(controller->log(), QStringLiteral("earlier log\n"));
    ASSERT_EQ(controller->pendingFiles().size(), 2u);
    EXPECT_EQ(controller->pendingFiles()[0].preset, QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(controller->pendingFiles()[1].preset, QString());

    for (int i = 0; i < 8; ++i)
        tick();
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].files, QStringList{in + QStringLiteral("/kept.mp4")});
    EXPECT_EQ(imports[0].choice.container, QStringLiteral("MP4"));
    // The row no folder holds waits, without offering itself every tick.
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Uploaded"}));
    EXPECT_EQ(controller->log().count(QStringLiteral("Sent to Kestrova for encoding")), 1);
    // Until its folder is watched.
    ASSERT_TRUE(QFile::remove(elsewhere + QStringLiteral("/lost.mp4")));
    ASSERT_TRUE(controller->addFolder(elsewhere));
    write(elsewhere + QStringLiteral("/lost.mp4"), "lost");
    tick();
    tick();
    tick();
    EXPECT_EQ(imports.size(), 2u);
}

TEST_F(WatchFoldersTest, ClearLogEmptiesTheLogAndDeletesBothFilesButKeepsTheRows)
{
    const QString in = watchedFolder();
    write(in + QStringLiteral("/a.mp4"), "aaaa");
    scanFolders();
    controller->saveWatchFolder();
    ASSERT_TRUE(QFile::exists(WatchFilePath(WatchDataFileName)));
    controller->clearLog();
    EXPECT_EQ(controller->log(), QString());
    EXPECT_FALSE(QFile::exists(WatchFilePath(WatchDataFileName)));
    EXPECT_FALSE(QFile::exists(WatchFilePath(WatchLogFileName)));
    EXPECT_EQ(controller->pendingFiles().size(), 1u);
    controller->clearLog(); // nothing left to delete
    EXPECT_TRUE(messages.isEmpty());
    // Saving twice with nothing changed writes the same bytes.
    controller->saveWatchFolder();
    const QByteArray once = watchFile(WatchDataFileName);
    controller->saveWatchFolder();
    EXPECT_EQ(watchFile(WatchDataFileName), once);
}

TEST_F(WatchFoldersTest, AFileThatCannotBeWrittenIsReportedOnceAndWatchingGoesOn)
{
    const QString in = watchedFolder();
    // A folder where the pending list would go.
    ASSERT_TRUE(QDir().mkpath(WatchFilePath(WatchDataFileName)));
    for (const char* name : {"a.mp4", "b.mp4"})
        write(in + QLatin1Char('/') + QLatin1String(name), "data");
    scanFolders();
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Sent to Kestrova"}));
    EXPECT_EQ(imports.size(), 2u);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The watch folder file ") + WatchFilePath(WatchDataFileName)
                                       + QStringLiteral(" could not be written.")));
    EXPECT_EQ(controller->TimerCheckFilesToSend().mode(), WatchTimer::Single);
    // The engine's entries too: saved, failing, not reported again.
    controller->appendJobLog(QStringLiteral("job\n\n"));
    EXPECT_EQ(messages.size(), 1);
    // Readable again: a later failure is news.
    ASSERT_TRUE(QDir(WatchFilePath(WatchDataFileName)).removeRecursively());
    controller->saveWatchFolder();
    ASSERT_TRUE(QFile::remove(WatchFilePath(WatchDataFileName)));
    ASSERT_TRUE(QDir().mkpath(WatchFilePath(WatchDataFileName)));
    controller->saveWatchFolder();
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(WatchFoldersTest, TheLogKeepsItsLastLinesSavedAtEveryEntryAndComesBackWithTheFolders)
{
    const QString in = watchedFolder();
    // 300 entries of two lines: the first 50 go.
    for (int k = 0; k < 300; ++k)
        controller->appendJobLog(QStringLiteral("job %1\n\n").arg(k));
    const QString log = controller->log();
    EXPECT_EQ(log.count(QLatin1Char('\n')), WatchFolderController::LogLinesKept);
    EXPECT_TRUE(log.startsWith(QStringLiteral("job 50\n\njob 51\n"))) << log.left(40).toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("job 299\n\n")));
    // A folder's own entry is saved at once, with no job around it.
    write(in + QStringLiteral("/a.mp4"), "a");
    scanFolders();
    EXPECT_EQ(watchFile(WatchLogFileName), controller->log().toUtf8());
    EXPECT_TRUE(controller->log().endsWith(QStringLiteral("a.mp4\"\n\n")));

    // The next run shows it as soon as the folders are loaded.
    const QString saved = controller->log();
    makeController();
    controller->open();
    ASSERT_EQ(controller->WatchFolder.size(), 1u);
    EXPECT_EQ(controller->log(), saved);
    EXPECT_FALSE(controller->enabled());
    // Entries of the new run go after it.
    controller->appendJobLog(QStringLiteral("next\n\n"));
    EXPECT_TRUE(controller->log().endsWith(QStringLiteral("a.mp4\"\n\nnext\n\n")));
    EXPECT_EQ(controller->log().count(QLatin1Char('\n')), WatchFolderController::LogLinesKept);
}

TEST_F(WatchFoldersTest, ASentFileThatChangesIsSentAgainOnceSettledAndARestoredOneByItsLength)
{
    const QString in = watchedFolder();
    const QString clip = in + QStringLiteral("/a.mp4");
    write(clip, "aaaa");
    scanFolders();
    for (int i = 0; i < 3; ++i)
        tick();
    ASSERT_EQ(statuses(), QStringList{"Sent to Kestrova"});
    tick();
    EXPECT_EQ(imports.size(), 1u) << "unchanged: not again";

    QThread::msleep(15);
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("bb");
    file.close();
    tick();
    EXPECT_EQ(statuses(), QStringList{"Added"});
    EXPECT_EQ(controller->pendingFiles()[0].size, QStringLiteral("6"));
    tick();
    tick();
    EXPECT_EQ(statuses(), QStringList{"Sent to Kestrova"});
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(imports[1].files, QStringList{clip});
    EXPECT_EQ(controller->log().count(QStringLiteral("Changed after it was sent: sent again\n")), 1);

    // Read back in the next run and grown meanwhile: sent again as well.
    controller->saveWatchFolder();
    makeController();
    controller->open();
    ASSERT_TRUE(controller->setEnabled(true));
    write(clip, "aaaabbcc");
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(imports.size(), 3u);
    // Removed and not back: nothing to send.
    ASSERT_TRUE(QFile::remove(clip));
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(imports.size(), 3u);
}

} // namespace
} // namespace kestrova::test
