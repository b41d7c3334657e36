// The three watch-folder files: their exact bytes, reading them back, what a
// second load or a cut file does, and failures reported once while watching
// goes on.

#include "watch_folders_fixture.h"

#include "platform/checked_save.h"
#include "prefs/output_choice.h"
#include <QThread>

namespace kestrova::test {
namespace {

TEST_F(WatchFoldersTest, PendingFilesAndFoldersAreWrittenAsTheirExactFields)
{
    const std::vector<PendingFile> rows = {
        {QStringLiteral("Added"), QStringLiteral("/p1"), QStringLiteral("0"), QStringLiteral("MP4 Container [.mp4]")},
        {QStringLiteral("Removed"), QStringLiteral("/p2"), QStringLiteral("-1"), QString()},
    };
    EXPECT_EQ(pendingFilesText(rows), QByteArray("Added+++/p1+++0+++\rRemoved+++/p2+++-1+++\r\r\n"));
    EXPECT_EQ(pendingFilesText({}), QByteArray("\r\n"));
    EXPECT_EQ(watchFoldersText({{QStringLiteral("/a"), QStringLiteral("MP4 Container [.mp4]")},
                                {QStringLiteral("/b"), QStringLiteral("Night")}}),
              QByteArray("/a+++MP4 Container [.mp4]+++/b+++Night+++\r\n"));
    EXPECT_EQ(watchFoldersText({}), QByteArray("\r\n"));

    // Back again: every status, path and size exactly, no preset.
    const std::vector<PendingFile> read = readPendingFilesText(pendingFilesText(rows));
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
        EXPECT_EQ(readPendingFilesText(c.text).size(), c.rows) << c.text.toStdString();
    EXPECT_EQ(readPendingFilesText("Added+++/p1+++0+++\rRemoved+++/p2+++")[1].size, QString());
    EXPECT_EQ(readWatchFoldersText("/a+++MP4+++/b").size(), 1u);
    EXPECT_EQ(readWatchFoldersText("/a+++MP4+++/b+++Night+++").size(), 2u);
}

// A file sent keeps its last-write time and how its job ended in its size
// field, after the number, so that a later run knows it by more than its
// name; a reader that takes the number a field begins with reads the size
// as before, and a field of any other form is the size as it stands.
TEST_F(WatchFoldersTest, ASentFileKeepsItsTimeAndItsJobsEndInItsSizeField)
{
    std::vector<PendingFile> rows(5);
    const char* const paths[] = {"/encoded", "/ended", "/open", "/failed outside", "/added"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].status = QString::fromLatin1(i == 4 ? PendingAdded : PendingSent);
        rows[i].path = QString::fromLatin1(paths[i]);
        rows[i].size = QStringLiteral("1000");
        rows[i].modified = 1700000000123456789 + qint64(i);
    }
    rows[0].job = PendingJob::Encoded;
    rows[1].job = PendingJob::Ended;
    rows[2].job = PendingJob::Open;
    rows[3].job = PendingJob::FailedOutside;
    EXPECT_EQ(pendingFilesText(rows),
              QByteArray("Sent to Kestrova+++/encoded+++1000 t=1700000000123456789 j=encoded+++\r"
                         "Sent to Kestrova+++/ended+++1000 t=1700000000123456790 j=ended+++\r"
                         "Uploaded+++/open+++1000 t=1700000000123456791+++\r"
                         "Uploaded+++/failed outside+++1000 t=1700000000123456792+++\r"
                         "Added+++/added+++1000 t=1700000000123456793+++\r\r\n"));
    const std::vector<PendingFile> read = readPendingFilesText(pendingFilesText(rows));
    ASSERT_EQ(read.size(), 5u);
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].size, QStringLiteral("1000"));
        EXPECT_EQ(read[i].modified, rows[i].modified);
    }
    EXPECT_EQ(read[0].job, PendingJob::Encoded);
    EXPECT_EQ(read[1].job, PendingJob::Ended);
    EXPECT_EQ(read[2].job, PendingJob::None);
    EXPECT_EQ(read[2].status, QString::fromLatin1(PendingUploaded));

    // The older form, and fields of other forms.
    for (const char* field : {"1000", "-1", "1000 t=", "1000 x=1", "1000  t=5", "abc t=5", "1000 t=5 j=lost"}) {
        SCOPED_TRACE(field);
        const std::vector<PendingFile> old =
            readPendingFilesText(QByteArray("Sent to Kestrova+++/p+++") + field + "+++\r\r\n");
        ASSERT_EQ(old.size(), 1u);
        EXPECT_EQ(old[0].size, QString::fromLatin1(field));
        EXPECT_FALSE(old[0].modified);
        EXPECT_EQ(old[0].job, PendingJob::None);
    }
}

TEST_F(WatchFoldersTest, FoldersComeBackWithTheirPresetsAndNamesBeyondAscii)
{
    const QString first = folder(QStringLiteral("Vidéos [neu] 動画"));
    const QString second = folder(QStringLiteral("second"));
    ASSERT_TRUE(addFolder(first));
    ASSERT_TRUE(addFolder(second));
    controller->WatchFolder[1]->WatchFolderPreset = QStringLiteral("Nuit étoilée");
    controller->saveFolderList();
    controller->toggleFolder(1); // off: not kept

    makeController();
    openFolders();
    EXPECT_TRUE(WatchFoldersLoaded);
    ASSERT_EQ(controller->WatchFolder.size(), 2u);
    EXPECT_EQ(controller->WatchFolder[0]->volumetoWatch, first);
    EXPECT_EQ(controller->WatchFolder[0]->WatchFolderPreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(controller->WatchFolder[1]->WatchFolderPreset, QStringLiteral("Nuit étoilée"));
    EXPECT_TRUE(controller->WatchFolder[1]->WatchFolderisEnable) << "every loaded folder is watched";
    // Loaded once until the window really closes.
    controller->WatchFolder.pop_back();
    openFolders();
    EXPECT_EQ(controller->WatchFolder.size(), 1u);
}

TEST_F(WatchFoldersTest, StoredFoldersThatAreGoneRepeatedOrNestedAreWatchedOnce)
{
    const QString w = folder(QStringLiteral("w"));
    const QString inner = folder(QStringLiteral("w/in"));
    const QString other = folder(QStringLiteral("other"));
    write(watchFilePath(WatchFoldersFileName),
          (w + QStringLiteral("+++MP4 Container [.mp4]+++") + dir.filePath(QStringLiteral("gone"))
           + QStringLiteral("+++X+++") + inner + QStringLiteral("+++Night+++") + w
           + QStringLiteral("+++MOV Container [.mov]+++") + other + QStringLiteral("+++DV PAL [.dv]+++\r\n"))
              .toUtf8());
    controller->loadFolderList();
    waitForLooks();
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
    tick(); // both sent, the files saved
    ASSERT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Sent to Kestrova"}));
    const QString logAfterSave = controller->log();
    write(in + QStringLiteral("/c.mp4"), "cccc");
    scanFolders(); // logged, not saved yet

    EXPECT_FALSE(controller->setEnabled(false));
    EXPECT_TRUE(controller->setEnabled(true));
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Sent to Kestrova", "Added"}));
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
    ASSERT_TRUE(addFolder(in));
    write(in + QStringLiteral("/kept.mp4"), "kept");
    write(elsewhere + QStringLiteral("/lost.mp4"), "lost");
    write(watchFilePath(WatchDataFileName),
          (QStringLiteral("Uploaded+++") + in + QStringLiteral("/kept.mp4+++4+++\rAdded+++") + elsewhere
           + QStringLiteral("/lost.mp4+++4+++\r\r\n"))
              .toUtf8());
    write(watchFilePath(WatchLogFileName), "earlier log\n");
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
    ASSERT_TRUE(addFolder(elsewhere));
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
    ASSERT_TRUE(QFile::exists(watchFilePath(WatchDataFileName)));
    controller->clearLog();
    EXPECT_EQ(controller->log(), QString());
    EXPECT_FALSE(QFile::exists(watchFilePath(WatchDataFileName)));
    EXPECT_FALSE(QFile::exists(watchFilePath(WatchLogFileName)));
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
    ASSERT_TRUE(QDir().mkpath(watchFilePath(WatchDataFileName)));
    for (const char* name : {"a.mp4", "b.mp4"})
        write(in + QLatin1Char('/') + QLatin1String(name), "data");
    scanFolders();
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(statuses(), (QStringList{"Sent to Kestrova", "Sent to Kestrova"}));
    EXPECT_EQ(imports.size(), 2u);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The watch folder file ") + watchFilePath(WatchDataFileName)
                                       + QStringLiteral(" could not be written.")));
    EXPECT_EQ(controller->TimerCheckFilesToSend().mode(), WatchTimer::Single);
    // The engine's entries too: saved, failing, not reported again.
    controller->appendJobLog(QStringLiteral("job\n\n"));
    EXPECT_EQ(messages.size(), 1);
    // Readable again: a later failure is news.
    ASSERT_TRUE(QDir(watchFilePath(WatchDataFileName)).removeRecursively());
    controller->saveWatchFolder();
    ASSERT_TRUE(QFile::remove(watchFilePath(WatchDataFileName)));
    ASSERT_TRUE(QDir().mkpath(watchFilePath(WatchDataFileName)));
    controller->saveWatchFolder();
    EXPECT_EQ(messages.size(), 2);
}

// A link to nothing in the place of a watch folder file is refused like
// the other things that are no file there: told once with the reason,
// nothing made where it points (wherever that is), and watching goes on.
TEST_F(WatchFoldersTest, ALinkToNothingInAWatchFilesPlaceIsRefused)
{
    const QString in = watchedFolder();
    const QString nowhere = dir.filePath(QStringLiteral("gone/pending.dat"));
    ASSERT_TRUE(QFile::link(nowhere, watchFilePath(WatchDataFileName)));
    write(in + QStringLiteral("/a.mp4"), "data");
    scanFolders();
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(statuses(), QStringList{"Sent to Kestrova"});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The watch folder file ") + watchFilePath(WatchDataFileName)
                                       + QStringLiteral(" could not be written.")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("it is a link to nothing (") + nowhere))
        << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    EXPECT_TRUE(QFileInfo(watchFilePath(WatchDataFileName)).isSymLink());
}

// A save that fails at its flush (injected, and a real full disk on a tmpfs
// when root) leaves each of the three files byte for byte, and each file
// that failed is named once with the reason while watching goes on.
TEST_F(WatchFoldersTest, FailedSavesKeepEachFileWholeAndNameItOnce)
{
    const QString in = watchedFolder();
    write(in + QStringLiteral("/a.mp4"), "data");
    scanFolders();
    controller->appendJobLog(QStringLiteral("first job\n\n"));
    const char* const names[] = {WatchFoldersFileName, WatchDataFileName, WatchLogFileName};
    const auto contents = [&] {
        QList<QByteArray> all;
        for (const char* name : names)
            all << watchFile(name);
        return all;
    };
    const QList<QByteArray> before = contents();
    for (const QByteArray& bytes : before)
        ASSERT_FALSE(bytes.isEmpty());
    const auto changeEverything = [&](const QString& name) {
        ASSERT_TRUE(addFolder(folder(name)));
        write(in + QStringLiteral("/") + name + QStringLiteral(".mp4"), "data");
        scanFolders();
        controller->appendJobLog(QStringLiteral("another job\n\n"));
        controller->appendJobLog(QStringLiteral("and one more\n\n"));
    };
    // Each file that could not be written is named once, with the reason;
    // the folder list and the pending list always change here.
    const auto expectEachNamedOnce = [&](const char* reason) {
        const QStringList all = messages;
        messages.clear();
        EXPECT_GE(all.size(), 2) << all.join(QLatin1Char('|')).toStdString();
        for (const char* name : {WatchFoldersFileName, WatchDataFileName, WatchLogFileName, WatchKnownFileName}) {
            const QString path = watchFilePath(name);
            const qsizetype named =
                all.filter(QStringLiteral("The watch folder file ") + path + QStringLiteral(" could not be written."))
                    .size();
            EXPECT_LE(named, 1) << name;
            if (name == WatchFoldersFileName || name == WatchDataFileName) {
                EXPECT_EQ(named, 1) << name;
            }
        }
        for (const QString& message : all)
            EXPECT_TRUE(message.contains(QLatin1String(reason))) << message.toStdString();
    };

    platform::setSaveFaultForTesting([](const QString& path) -> std::optional<QString> {
        if (path.endsWith(QStringLiteral(".dat")))
            return QStringLiteral("No space left on device");
        return std::nullopt;
    });
    changeEverything(QStringLiteral("second"));
    platform::setSaveFaultForTesting({});
    EXPECT_EQ(contents(), before);
    expectEachNamedOnce("No space left on device");
    EXPECT_EQ(controller->pendingFiles().size(), 2u);

    FullDiskFolder disk(platform::userDataFolder());
    if (!disk.isMounted()) {
        GTEST_SKIP() << disk.skipReason().toStdString();
    }
    controller->saveFolderList();
    controller->saveWatchFolder();
    const QList<QByteArray> onDisk = contents();
    for (const QByteArray& bytes : onDisk)
        ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(disk.fill());
    changeEverything(QStringLiteral("third"));
    EXPECT_EQ(contents(), onDisk);
    expectEachNamedOnce("No space left on device");
}

// A field may not end in "+": it would run into the separator after it. A
// watched folder's path that does is written with a "/" after it, which
// the reader drops (and a reader that keeps it still has the same folder);
// other such fields are kept out.
TEST_F(WatchFoldersTest, AFolderEndingInPlusComesBackExactly)
{
    const QByteArray text = watchFoldersText(
        {{QStringLiteral("/x/C++"), QStringLiteral("++preset")}, {QStringLiteral("/y/+"), QStringLiteral("Night")}});
    EXPECT_EQ(text, QByteArray("/x/C++/+++++preset+++/y/+/+++Night+++\r\n"));
    const std::vector<StoredWatchFolder> read = readWatchFoldersText(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].path, QStringLiteral("/x/C++"));
    EXPECT_EQ(read[0].preset, QStringLiteral("++preset"));
    EXPECT_EQ(read[1].path, QStringLiteral("/y/+"));
    EXPECT_EQ(read[1].preset, QStringLiteral("Night"));
    // A plain split at every "+++" from left to right (the reader before
    // this form) finds the same folders and presets.
    QList<QByteArray> plain;
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf("+++", from);
        plain << text.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            break;
        from = at + 3;
    }
    EXPECT_EQ(plain, (QList<QByteArray>{"/x/C++/", "++preset", "/y/+/", "Night", "\r\n"}));

    struct Case {
        const char* text;
        bool breaksField;
        bool breaksFolder;
    } cases[] = {{"C++", true, false}, {"+lead", false, false}, {"a++b", false, false}, {"a+++b", true, true},
                 {"a\nb", true, true}, {"plain", false, false}, {"+", true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(breaksWatchField(QLatin1String(c.text)), c.breaksField) << c.text;
        EXPECT_EQ(breaksWatchFolderPath(QLatin1String(c.text)), c.breaksFolder) << c.text;
    }

    // Through the list: added, saved, read by a new controller.
    const QString cpp = folder(QStringLiteral("C++"));
    ASSERT_TRUE(addFolder(cpp));
    makeController();
    controller->loadFolderList();
    waitForLooks();
    ASSERT_EQ(controller->WatchFolder.size(), 1u);
    EXPECT_EQ(controller->WatchFolder[0]->volumetoWatch, cpp);
    EXPECT_EQ(controller->WatchFolder[0]->WatchFolderPreset, QString::fromLatin1(DefaultEncodePreset));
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
    openFolders();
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
    controller->watchedJobEnded(clip, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded);
    makeController();
    openFolders();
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
