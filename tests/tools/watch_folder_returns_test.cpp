// A watched file is encoded once however it comes and goes: one that leaves
// the folder and comes back is taken at the next tick, once; a done file
// that changes replaces its output also across a restart; a name that is
// no UTF-8 is told once and not taken.

#include "watch_folders_fixture.h"

#include "batch/output_reservations.h"
#include "prefs/preferences.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

namespace kestrova::test {
namespace {

// The rows' statuses of one file.
QStringList statusesOf(const WatchFolderController& controller, const QString& path)
{
    QStringList found;
    for (const PendingFile& row : controller.pendingFiles()) {
        if (row.path == path)
            found << row.status;
    }
    return found;
}

TEST_F(WatchFoldersTest, AFileThatLeavesAndComesBackIsTakenOnceAtTheTickAfterItIsBack)
{
    const QString in = watchedFolder();
    const QString away = dir.filePath(QStringLiteral("away.mp4"));
    struct Case {
        const char* name;
        int ticksBeforeLeaving; // 1: measured; 3: sent
        std::optional<WatchedJobEnd> endBeforeLeaving;
        bool changedAway;
        int imports; // in all, once it is back
        const char* said;
    };
    const Case cases[] = {
        {"measured, not yet sent", 1, std::nullopt, false, 1, nullptr},
        {"sent, its job running", 3, std::nullopt, false, 1, "Back in the Watch Folder as it left: not encoded again"},
        {"sent and encoded", 3, WatchedJobEnd::Encoded, false, 1,
         "Back in the Watch Folder as it left: not encoded again"},
        {"sent, its job failed", 3, WatchedJobEnd::Failed, false, 2, nullptr},
        {"encoded, changed while away", 3, WatchedJobEnd::Encoded, true, 2, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip = in + QStringLiteral("/clip%1.mp4").arg(++n);
        imports.clear();
        write(clip, QByteArray(400 + n, 'x'));
        scanFolders();
        for (int i = 0; i < c.ticksBeforeLeaving; ++i)
            tick();
        if (c.endBeforeLeaving)
            controller->watchedJobEnded(clip, QStringLiteral("ended\n\n"), *c.endBeforeLeaving);
        const size_t sentBefore = imports.size();
        ASSERT_EQ(sentBefore, c.ticksBeforeLeaving >= 3 ? 1u : 0u);

        // Out of the folder for a while: nothing of it goes.
        ASSERT_TRUE(QFile::rename(clip, away));
        scanFolders();
        for (int i = 0; i < 3; ++i)
            tick();
        EXPECT_EQ(imports.size(), sentBefore);
        EXPECT_EQ(statusesOf(*controller, clip).last(), QStringLiteral("Removed"));
        if (c.changedAway)
            write(away, QByteArray(900, 'y'));

        // Back: taken at the next tick, as any settled file, or known.
        ASSERT_TRUE(QFile::rename(away, clip));
        scanFolders();
        tick();
        if (c.imports > int(sentBefore) && !c.changedAway) {
            EXPECT_EQ(imports.size(), size_t(c.imports)) << "at the first tick it is back";
        }
        for (int i = 0; i < 4; ++i)
            tick();
        EXPECT_EQ(imports.size(), size_t(c.imports)) << statusesOf(*controller, clip).join(u',').toStdString();
        if (c.said) {
            EXPECT_EQ(controller->log().count(clip + u'\n' + QLatin1String(c.said)), 1)
                << controller->log().toStdString();
        }
        EXPECT_EQ(controller->log().count(clip + QStringLiteral("\nSent to Kestrova for encoding")), c.imports);
        EXPECT_FALSE(controller->log().contains(clip + QStringLiteral("\nChanged after it was sent")))
            << "a file back is no file changed in place";
    }

    // The job that went on while its file was away ends on the row the
    // file has now; once every job has ended, the next start takes none of
    // the files again, their rows from before they left among them.
    for (const int open : {1, 2, 4, 5})
        controller->watchedJobEnded(in + QStringLiteral("/clip%1.mp4").arg(open), QStringLiteral("encoded\n\n"),
                                    WatchedJobEnd::Encoded);
    EXPECT_TRUE(watchData().contains(in.toUtf8() + "/clip2.mp4+++402 j=encoded+++")) << watchData().toStdString();
    imports.clear();
    WatchFoldersLoaded = false;
    makeController();
    openFolders();
    ASSERT_TRUE(controller->setEnabled(true));
    scanFolders();
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_TRUE(imports.empty()) << imports.front().files.join(u',').toStdString();
}

// A done file written anew while the program is closed is sent again at
// the next start; the output its first encode wrote stays as it is, as the
// user left it or changed it since (the new content gets a name of its own
// from the output naming). A row an earlier version wrote with that output
// beside it (" o=") reads back as the same row.
TEST_F(WatchFoldersTest, ADoneFileChangedAcrossARestartIsSentAgainAndItsOutputStays)
{
    const QString in = watchedFolder();
    QDir().mkpath(dir.filePath(QStringLiteral("out put")));
    struct Case {
        const char* name;
        bool outputChangedSince;
        bool writtenWithItsOutput; // the row as an earlier version wrote it
    } cases[] = {{"the output as its encode left it", false, false},
                 {"the output changed since", true, false},
                 {"a row that names its output", false, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip = in + QStringLiteral("/clip%1.mp4").arg(++n);
        const QString output = dir.filePath(QStringLiteral("out put/clip+%1 +++.mov").arg(n));
        write(clip, "aaaa");
        scanFolders();
        for (int i = 0; i < 3; ++i)
            tick();
        ASSERT_EQ(imports.size(), 1u);
        write(output, "the encode");
        controller->watchedJobEnded(clip, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded, {}, output);
        EXPECT_TRUE(watchData().contains(" j=encoded+++")) << watchData().toStdString();
        EXPECT_FALSE(watchData().contains(" o=")) << "no output is kept for a later send to replace";

        // The program ends; the file changes before it starts again.
        WatchFoldersLoaded = false;
        if (c.writtenWithItsOutput) {
            QByteArray data = watchFile(WatchDataFileName);
            data.replace(" j=encoded+++", " j=encoded o=10,1700000000000000000,%2Fout%20put%2Fclip.mov+++");
            write(watchFilePath(WatchDataFileName), data);
        }
        makeController();
        imports.clear();
        write(clip, "aaaabbbb");
        if (c.outputChangedSince)
            write(output, "the user's");
        openFolders();
        ASSERT_TRUE(controller->setEnabled(true));
        for (int i = 0; i < 4; ++i)
            tick();
        ASSERT_EQ(imports.size(), 1u);
        EXPECT_EQ(fileBytes(output), c.outputChangedSince ? QByteArray("the user's") : QByteArray("the encode"));
        EXPECT_EQ(controller->log().count(clip + QStringLiteral("\nChanged after it was sent: sent again\n")), 1)
            << controller->log().toStdString();
        EXPECT_FALSE(controller->log().contains(QStringLiteral("replacing"))) << controller->log().toStdString();
        imports.clear();
        controller->watchedJobEnded(clip, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded);
    }
}

// A program killed after a watched file's job ended whole and was saved so,
// before the Trash took its source: the next start encodes it not again,
// and names in the log a source still there as it was encoded, once, and
// none the Trash took before the kill.
TEST_F(WatchFoldersTest, ASourceLeftByAKillBeforeItsTrashIsNamedAtTheNextStart)
{
    prefs().PrefSendtoTrash = true;
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    ASSERT_TRUE(openReservationJournal(journal).noJournal.isEmpty());
    const auto closeJournal = qScopeGuard([] {
        closeReservationJournal();
        forgetOutputReservations();
    });
    const QString in = watchedFolder();
    const QStringList clips{in + QStringLiteral("/left.mp4"), in + QStringLiteral("/trashed.mp4")};
    for (const QString& clip : clips)
        write(clip, "aaaa");
    scanFolders();
    for (int i = 0; i < 3; ++i)
        tick();
    ASSERT_EQ(imports.size(), 2U);
    QStringList outputs;
    for (const QString& clip : clips) {
        outputs << dir.filePath(QFileInfo(clip).completeBaseName() + QStringLiteral(".mov"));
        write(outputs.back(), "the encode");
        noteRunFinished(outputs.back(), clip);
        controller->watchedJobEnded(clip, QStringLiteral("encoded\n\n"), WatchedJobEnd::Encoded, {}, outputs.back());
    }
    ASSERT_EQ(watchData().count(" j=encoded+++"), 2);
    // The kill: the journal stays (a reservation left open in it), the
    // sources where they were, but the one the Trash took.
    noteOutputReservation(dir.filePath(QStringLiteral("open.mov")));
    closeReservationJournal();
    forgetOutputReservations();
    ASSERT_TRUE(QFile::remove(clips[1]));

    const auto named = [&](int i) {
        return clips[i] + QStringLiteral("\nNot sent to the Trash: Kestrova ended after its encode to ")
            + QDir::toNativeSeparators(outputs[i])
            + QStringLiteral(" and before the source went. The source stays where it is.\n");
    };
    for (const bool afterTheDeath : {true, false}) {
        SCOPED_TRACE(afterTheDeath ? "the start after the kill" : "the start after that");
        openReservationJournal(journal);
        EXPECT_EQ(anyRunFinishedBeforeADeath(), afterTheDeath);
        WatchFoldersLoaded = false;
        makeController();
        imports.clear();
        openFolders();
        ASSERT_TRUE(controller->setEnabled(true));
        const qsizetype before = controller->log().size();
        for (int t = 0; t < 3; ++t)
            tick();
        EXPECT_TRUE(imports.empty()) << "encoded again";
        const QString added = controller->log().mid(before);
        EXPECT_EQ(added.count(named(0)), afterTheDeath ? 1 : 0) << added.toStdString();
        EXPECT_EQ(added.count(named(1)), 0) << added.toStdString();
        EXPECT_TRUE(QFile::exists(clips[0]));
        closeReservationJournal();
        forgetOutputReservations();
    }
}

TEST_F(WatchFoldersTest, ANameThatIsNoUtf8IsTakenAsItsFileAndReadBackAsItAfterAStart)
{
    const QString in = watchedFolder();
    // "café y.mp4" in Latin-1, as older cameras and shares write it.
    const QByteArray latin1 = QFile::encodeName(in) + "/caf\xe9 y.mp4";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const auto unlinkLatin1 = qScopeGuard([&] { ::unlink(latin1.constData()); });
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
    write(in + QStringLiteral("/plain.mp4"), "data");
    const QString own = platform::nameOfNative(latin1);

    const auto pendingPaths = [this] {
        QStringList paths;
        for (const auto& row : controller->pendingFiles())
            paths << row.path;
        paths.sort();
        return paths;
    };
    scanFolders();
    QStringList both{own, in + QStringLiteral("/plain.mp4")};
    both.sort();
    EXPECT_EQ(pendingPaths(), both);
    for (int i = 0; i < 3; ++i) {
        scanFolders();
        tick();
    }
    QStringList sent;
    for (const auto& import : imports)
        sent << import.files;
    sent.sort();
    EXPECT_EQ(sent, both);
    // The folder's file holds the name by its bytes.
    EXPECT_TRUE(watchData().contains("caf\xe9 y.mp4")) << watchData().toHex(' ').toStdString();

    // At the next start the rows read back as the same files (sent again,
    // their jobs never having ended), none under another name.
    WatchFoldersLoaded = false;
    imports.clear();
    makeController();
    openFolders();
    ASSERT_TRUE(controller->setEnabled(true));
    scanFolders();
    tick();
    EXPECT_EQ(pendingPaths(), both);
    for (const auto& import : imports) {
        for (const QString& file : import.files)
            EXPECT_TRUE(both.contains(file)) << platform::nativeName(file).toHex(' ').toStdString();
    }
}

} // namespace
} // namespace kestrova::test
