// What becomes of a file after its hand-over: a job that did not end (the
// program's end, a refused start) takes the file again, one that ended does
// not; a renamed file is not sent twice; every file gets its word in the log.

#include "watch_folders_fixture.h"

#include <QThread>

namespace kestrova::test {
namespace {

// Builds one row as the saved watch data holds it, fields parted by "+++" and the row closed by a
// bare "\r": status "Uploaded", path /in/clip.mp4 and size "4" give
// "Uploaded+++/in/clip.mp4+++4+++\r". The file as a whole ends in one more "\r\n", which the
// callers add after the last row.
QByteArray dataRow(const char* status, const QString& path, const char* size)
{
    return QByteArray(status) + "+++" + path.toUtf8() + "+++" + size + "+++\r";
}

TEST_F(WatchFoldersTest, AJobThatDidNotEndIsTakenAgainByTheNextListAndOneThatEndedIsNot)
{
    const QString in = watchedFolder();
    // saved and size are the first and third fields expected in the file's row once its job has
    // ended. The size field also carries how the job ended: "4 j=encoded" is four bytes and an
    // encode that finished.
    struct Case {
        const char* name;
        WatchedJobEnd end;
        const char* saved;
        const char* size;
    };
    // A failed or stopped job counts as ended just like an encoded one. Only an interrupted job
    // keeps "Uploaded" and a bare size, and that is what the next start goes by. The names sort in
    // the order of the table, so the expected rows can be joined in that order.
    const Case cases[] = {
        {"a encoded.mp4", WatchedJobEnd::Encoded, "Sent to Kestrova", "4 j=encoded"},
        {"b failed.mp4", WatchedJobEnd::Failed, "Sent to Kestrova", "4 j=ended"},
        {"c stopped.mp4", WatchedJobEnd::StoppedByUser, "Sent to Kestrova", "4 j=ended"},
        {"d interrupted.mp4", WatchedJobEnd::Interrupted, "Uploaded", "4"},
        {"e killed.mp4", WatchedJobEnd::Interrupted, "Uploaded", "4"}, // no end comes
    };
    for (const Case& c : cases)
        write(in + QLatin1Char('/') + QLatin1String(c.name), "data");
    scanFolders();
    tick();
    tick();
    ASSERT_EQ(imports.size(), 5u);
    QByteArray expected;
    for (const Case& c : cases) {
        const QString path = in + QLatin1Char('/') + QLatin1String(c.name);
        // Compared as a QByteArray, since two plain char pointers would be compared by address.
        // The killed file gets no end at all, so its row must already stand as "Uploaded" from the
        // hand-over.
        if (QByteArray(c.name) != "e killed.mp4")
            controller->watchedJobEnded(
                path, QStringLiteral("ended: ") + QLatin1String(c.name) + QStringLiteral("\n\n"), c.end);
        expected += dataRow(c.saved, path, c.size);
    }
    EXPECT_EQ(watchData(), expected + "\r\n");
    EXPECT_TRUE(controller->log().contains(QStringLiteral("ended: d interrupted.mp4\n\n")));

    // The next start: the two are taken again, once, and said so.
    WatchFoldersLoaded = false;
    // With the loaded flag cleared, a new controller stands for the next start of the program.
    makeController();
    openFolders();
    ASSERT_TRUE(controller->setEnabled(true));
    imports.clear();
    // More ticks than a hand-over needs, so that a file sent twice would show in the count.
    for (int i = 0; i < 6; ++i)
        tick();
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(imports[0].files, QStringList{in + QStringLiteral("/d interrupted.mp4")});
    EXPECT_EQ(imports[1].files, QStringList{in + QStringLiteral("/e killed.mp4")});
    EXPECT_EQ(imports[0].choice.presetName, QStringLiteral("MOV Container [.mov]")) << "the folder's preset";
    EXPECT_EQ(controller->log().count(QStringLiteral("Not done when Kestrova last ended: taken again")), 2)
        << controller->log().toStdString();
    // Two, because the log carries over the restart: one send from the first run and one from this
    // one.
    EXPECT_EQ(controller->log().count(QStringLiteral("d interrupted.mp4\nSent to Kestrova for encoding")), 2);
    // Done this time: the start after that takes nothing.
    for (const QString& file : {imports[0].files[0], imports[1].files[0]})
        controller->watchedJobEnded(file, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded);
    WatchFoldersLoaded = false;
    makeController();
    openFolders();
    ASSERT_TRUE(controller->setEnabled(true));
    for (int i = 0; i < 6; ++i)
        tick();
    // imports was not cleared before this start, so the two are still those of the start before.
    EXPECT_EQ(imports.size(), 2u);
}

// A refusal leaves the row as an interrupted job would, but holds the file back from the ticks
// that follow. Switching watching off and on lifts that hold, and a job that then ends settles the
// file for good.
TEST_F(WatchFoldersTest, ARefusedStartIsLoggedAndTakenAgainWhenWatchingIsSwitchedOnAgain)
{
    const QString in = watchedFolder();
    const QString clip = in + QStringLiteral("/clip.mp4");
    const QString next = in + QStringLiteral("/next.mp4");
    write(clip, "clip");
    scanFolders();
    tick();
    tick();
    ASSERT_EQ(imports.size(), 1u);
    const QString reason = QStringLiteral("The encoding could not be started. The destination folder \"/out\" is not "
                                          "writable.");
    controller->watchedStartRefused(clip, reason);
    EXPECT_TRUE(controller->log().endsWith(
        logTime() + QStringLiteral("  -  ") + clip + QLatin1Char('\n') + reason
        + QStringLiteral("\nTaken again when watching is next switched on, or at the next start.\n\n")))
        << controller->log().toStdString();
    // The refusal is told in the log alone; no message is put before the user.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(watchData(), dataRow("Uploaded", clip, "4") + "\r\n") << "a later run takes it";
    // The folder goes on; the refused file waits.
    write(next, "next");
    scanFolders();
    // Enough ticks for the new file to go and for the refused one to show itself if it were not
    // held back.
    for (int i = 0; i < 4; ++i)
        tick();
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(imports[1].files, QStringList{next});

    // Watching switched off and on: taken again at once.
    controller->setEnabled(false);
    ASSERT_TRUE(controller->setEnabled(true));
    // One tick is enough here, where a newly listed file is given two.
    tick();
    ASSERT_EQ(imports.size(), 3u);
    EXPECT_EQ(imports[2].files, QStringList{clip});
    EXPECT_EQ(controller->log().count(QStringLiteral("clip.mp4\nIts start was refused before: taken again\n")), 1)
        << controller->log().toStdString();
    controller->watchedJobEnded(clip, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded);
    controller->setEnabled(false);
    ASSERT_TRUE(controller->setEnabled(true));
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(imports.size(), 3u);
}

// A rename keeps length and modification time, and the old name is gone. A copy can have the same
// length and time, but the file it copies is still there, so it is sent as a file of its own.
TEST_F(WatchFoldersTest, ARenamedFileIsNotSentAgainButACopyIs)
{
    const QString in = watchedFolder();
    const QString first = in + QStringLiteral("/first.mp4");
    write(first, QByteArray(500, 'x'));
    scanFolders();
    tick();
    tick();
    ASSERT_EQ(imports.size(), 1u);
    controller->watchedJobEnded(first, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded);

    // Renamed: the old name removed, the new one listed, not sent.
    const QString renamed = in + QStringLiteral("/renamed.mp4");
    ASSERT_TRUE(QFile::rename(first, renamed));
    scanFolders();
    // The row of the first name already reads "Sent to Kestrova", so the one "Added" row belongs
    // to the new name.
    ASSERT_EQ(statuses().count(QStringLiteral("Added")), 1) << statuses().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(statuses().count(QStringLiteral("Removed")), 1);
    tick();
    // Two rows say "Sent" though one import was made: the renamed file takes over the mark without
    // being handed over.
    EXPECT_EQ(statuses().count(QStringLiteral("Sent to Kestrova")), 2);
    EXPECT_TRUE(controller->log().endsWith(logTime() + QStringLiteral("  -  ") + renamed
                                           + QStringLiteral("\nRenamed from ") + first
                                           + QStringLiteral(": not encoded again\n\n")))
        << controller->log().toStdString();
    // Renamed once more: still the same file.
    const QString again = in + QStringLiteral("/again.mp4");
    ASSERT_TRUE(QFile::rename(renamed, again));
    scanFolders();
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(imports.size(), 1u);
    // The entry names the name just before, not the first one, so the link is passed on from
    // rename to rename.
    EXPECT_EQ(controller->log().count(QStringLiteral("again.mp4\nRenamed from ") + renamed), 1);

    // A copy with the same length and time beside the file it copies, and
    // one with a time of its own: both are files of their own.
    const QString copy = in + QStringLiteral("/copy.mp4");
    ASSERT_TRUE(QFile::copy(again, copy));
    {
        // The time can be set only on an open file. The block closes the file before the scan
        // looks at it.
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QFileInfo(again).lastModified(), QFileDevice::FileModificationTime));
    }
    // The next file has the same 500 bytes, so its modification time is all that tells it apart;
    // the pause makes sure the times differ.
    QThread::msleep(15);
    const QString other = in + QStringLiteral("/other.mp4");
    write(other, QByteArray(500, 'x'));
    scanFolders();
    tick();
    tick();
    ASSERT_EQ(imports.size(), 3u);
    EXPECT_EQ(imports[1].files, QStringList{copy});
    EXPECT_EQ(imports[2].files, QStringList{other});
}

TEST_F(WatchFoldersTest, AFileOfAnotherKindIsNamedOnceInTheLog)
{
    const QString in = watchedFolder();
    write(in + QStringLiteral("/notes.txt"), "notes");
    scanFolders();
    scanFolders();
    const QString entry = logTime() + QStringLiteral(" - Not a media type: notes.txt\nFile: \"") + in
        + QStringLiteral("/notes.txt\"\n\n");
    EXPECT_EQ(controller->log(), entry);
    EXPECT_TRUE(controller->pendingFiles().empty());
    // Gone and back: named again.
    ASSERT_TRUE(QFile::remove(in + QStringLiteral("/notes.txt")));
    scanFolders();
    write(in + QStringLiteral("/notes.txt"), "notes");
    scanFolders();
    // The whole log is compared, so the removal in between wrote nothing. It did make the
    // controller forget the name, or the second entry would be missing.
    EXPECT_EQ(controller->log(), entry + entry);
}

} // namespace
} // namespace kestrova::test
