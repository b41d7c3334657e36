// A watched file is encoded once however it comes and goes, through the
// real window, watch folders, import, scheduler and ffmpeg: moved out and
// back, it is taken at the tick after it is back, once; replaced while it
// encodes, done and changed across a restart, or changed while its output
// folder is read-only, its new content is encoded to a name of its own and
// the earlier output stays, unless "Always overwrite files" is on: then
// the new file takes the earlier one's name once it is whole.

#include "watch_window_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_state.h"
#include "batch/output_reservations.h"
#include "platform/desktop_services.h"
#include "support/decoded_length.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <optional>

#include <sys/mount.h>
#include <unistd.h>

namespace kestrova::test {
namespace {

class WatchOnceTest : public WatchEncodeTest {
protected:
    QStringList outputs() const
    {
        return QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    int sentCount() const { return int(controller().log().count(QStringLiteral("Sent to Kestrova for encoding"))); }
    // The journal the program keeps, so that a run may write over a file;
    // closed as the test ends.
    void keepJournal()
    {
        ASSERT_TRUE(openReservationJournal(dir.filePath(QStringLiteral("reservations.journal"))).noJournal.isEmpty());
        journalKept = true;
    }
    void TearDown() override
    {
        if (journalKept)
            closeReservationJournal();
        WatchEncodeTest::TearDown();
    }
    bool journalKept = false;
    // Ticks until a file sent again has been encoded and nothing waits.
    bool runUntilSentAgainAndEncoded()
    {
        return runEventsUntil(
            [&] {
                settle();
                return controller().log().contains(QStringLiteral("Changed after it was sent: sent again"))
                    && std::any_of(BatchItems.begin(), BatchItems.end(),
                                   [](const BatchItemPtr& item) { return item->IsConverted && !item->IsConverting; })
                    && jobsEnded();
            },
            120000);
    }
    // Each stream of `output` decoded to its end lasts `seconds`.
    static void expectDecodedLength(const QString& output, double seconds)
    {
        SCOPED_TRACE(output.toStdString());
        for (const char* stream : {"v:0", "a:0"}) {
            const std::optional<DecodedStream> decoded = decodedStream(output, QLatin1String(stream));
            ASSERT_TRUE(decoded) << stream;
            EXPECT_NEAR(decoded->seconds, seconds, 0.15) << stream;
        }
    }
    // The user preset "Paced MP4": the MP4 preset reading its source at
    // eight times its pace, so that a long recording is still encoding
    // when the test changes it.
    bool savePacedMp4Preset()
    {
        QByteArray paced = readAll(platform::programPresetsFolder() + QStringLiteral("/MP4 Container [.mp4].prf"));
        if (paced.isEmpty())
            return false;
        paced.replace("<key>EncodePreset MP4 Container [.mp4]<", "<key>EncodePreset Paced MP4<");
        paced.replace("<key>EncodePresetName MP4 Container [.mp4]<", "<key>EncodePresetName Paced MP4<");
        paced.replace("<key>VideoUserDecodeOptions <", "<key>VideoUserDecodeOptions -readrate 8<");
        write(platform::userDataFolder(), QStringLiteral("Paced MP4.prf"), paced);
        return presets::recordSavedPreset(QStringLiteral("Paced MP4.prf"), paced);
    }
};

// A 40 s recording in a watched folder, trash on, with a 2 s clip moved
// over its name while it encodes (as a camera or a sync tool does): its
// job ends green and its source is not trashed (it is not the file the job
// read); the new content is sent again and encoded to a name of its own,
// then trashed, and the 40 s output stays, each decoded to its own length.
// With "Always overwrite files" the new file takes the recording's output
// name once it is whole.
TEST_F(WatchOnceTest, ARecordingReplacedWhileItEncodesKeepsItsOutputBesideTheNewOne)
{
    ASSERT_TRUE(savePacedMp4Preset());
    keepJournal();
    platform::FakeTrash trash;
    platform::setTrashServiceForTesting(&trash);
    const auto realTrash = qScopeGuard([] { platform::setTrashServiceForTesting(nullptr); });
    prefs().PrefSendtoTrash = true;
    const QString recording = dir.filePath(QStringLiteral("recording.mp4"));
    ASSERT_TRUE(makeTestClip(recording, 40.0));
    struct Case {
        const char* name;
        bool overwrite;
        QStringList outputs;
    };
    const std::vector<Case> cases{
        {"rec", false, {QStringLiteral("rec-0.mp4"), QStringLiteral("rec.mp4")}},
        {"over", true, {QStringLiteral("over.mp4")}},
    };
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("Paced MP4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().PrefOverwriteFiles = c.overwrite;
        trash.clearMoved();
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".mp4");
        const QString watched = in + QLatin1Char('/') + name;
        const QString clip = dir.filePath(QStringLiteral("new ") + name);
        ASSERT_TRUE(makeTestClip(clip, 2.0));
        ASSERT_TRUE(QFile::copy(recording, dir.filePath(name)));
        ASSERT_TRUE(QFile::rename(dir.filePath(name), watched));
        scanFolders();
        ASSERT_TRUE(runEventsUntil(
            [&] {
                settle();
                return std::any_of(BatchItems.begin(), BatchItems.end(), [](const BatchItemPtr& item) {
                    return item->IsConverting && item->Encoding_Progress > 0;
                });
            },
            120000))
            << statuses().join(u',').toStdString();
        ASSERT_EQ(::rename(QFile::encodeName(clip).constData(), QFile::encodeName(watched).constData()), 0)
            << "moved over its name while it encodes";
        ASSERT_TRUE(runUntilSentAgainAndEncoded()) << controller().log().toStdString();

        const QString out = dir.filePath(QStringLiteral("out/"));
        EXPECT_EQ(outputs().filter(QRegularExpression(QStringLiteral("^\\.?") + QString::fromLatin1(c.name))),
                  c.outputs);
        EXPECT_EQ(trash.moved(), QStringList{watched}) << "the new content, once";
        const QString log = controller().log();
        EXPECT_EQ(log.count(watched + QStringLiteral("\nNot sent to the Trash: it changed during its encode")), 1)
            << log.toStdString();
        EXPECT_EQ(log.count(watched + QStringLiteral("\nChanged after it was sent: sent again\n")), 1)
            << log.toStdString();
        if (c.overwrite) {
            expectDecodedLength(out + name, 2.0);
        } else {
            expectDecodedLength(out + name, 40.0);
            expectDecodedLength(out + QString::fromLatin1(c.name) + QStringLiteral("-0.mp4"), 2.0);
        }
        BatchItems.clear();
        RefreshBatchList();
    }
}

TEST_F(WatchOnceTest, AFileMovedOutAndBackIsEncodedOnceAtTheTickAfterItIsBack)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MOV Container [.mov]"));
    const QString clip = in + QStringLiteral("/back.mov");
    const QString away = dir.filePath(QStringLiteral("back.mov"));
    ASSERT_TRUE(makeTestClip(away));
    ASSERT_TRUE(QFile::rename(away, clip));
    scanFolders();
    settle(); // measured
    // Moved out before it settled, for several ticks.
    ASSERT_TRUE(QFile::rename(clip, away));
    scanFolders();
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(controller().log().count(QStringLiteral(" - Removed from the Watch Folder.\nFile: \"") + clip), 1);

    // Back: sent at the tick after it is back, and encoded once.
    ASSERT_TRUE(QFile::rename(away, clip));
    scanFolders();
    settle();
    ASSERT_EQ(sentCount(), 1) << controller().log().toStdString();
    ASSERT_TRUE(runEventsUntil(
        [] { return BatchItems.count() == 1 && BatchItems.at(0)->IsConverted && !BatchItems.at(0)->IsConverting; },
        120000));
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("back.mov")});
    EXPECT_EQ(sentCount(), 1) << controller().log().toStdString();

    // Moved out and back after its encode: known, not encoded again.
    ASSERT_TRUE(QFile::rename(clip, away));
    scanFolders();
    settle();
    ASSERT_TRUE(QFile::rename(away, clip));
    scanFolders();
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("back.mov")});
    EXPECT_EQ(sentCount(), 1);
    EXPECT_EQ(
        controller().log().count(clip + QStringLiteral("\nBack in the Watch Folder as it left: not encoded again")), 1)
        << controller().log().toStdString();
}

// A done file written anew while the program is closed: the next start
// encodes the new content to a name of its own and leaves the earlier
// output as it is; with "Always overwrite files" it takes that name.
TEST_F(WatchOnceTest, ADoneFileChangedAcrossARestartIsEncodedBesideItsOutputUnlessOutputsAreOverwritten)
{
    keepJournal();
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MOV Container [.mov]"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("one.mp4")), 1.0));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("two.mp4")), 2.0));
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwritten" : "beside");
        prefs().PrefOverwriteFiles = overwrite;
        const QString base = overwrite ? QStringLiteral("over") : QStringLiteral("w083_fast");
        const QString clip = in + QLatin1Char('/') + base + QStringLiteral(".mp4");
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("one.mp4")), clip));
        scanFolders();
        ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(u',').toStdString();
        const QString output = BatchItems.at(0)->outputFile->path();
        EXPECT_EQ(QFileInfo(output).fileName(), base + QStringLiteral(".mov"));
        EXPECT_NEAR(probedSeconds(output), 1.0, 0.2);
        const QByteArray first = readAll(output);

        // The program ends; the file is written anew before the next start.
        restart();
        ASSERT_TRUE(QFile::remove(clip));
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("two.mp4")), clip));
        scanFolders();
        ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(u',').toStdString();
        const QString again = BatchItems.at(0)->outputFile->path();
        EXPECT_NEAR(probedSeconds(again), 2.0, 0.2) << "the new content";
        if (overwrite) {
            EXPECT_EQ(again, output);
        } else {
            EXPECT_EQ(QFileInfo(again).fileName(), base + QStringLiteral("-0.mov"));
            EXPECT_EQ(readAll(output), first) << "the earlier output as it was";
        }
        EXPECT_EQ(controller().log().count(clip + QStringLiteral("\nChanged after it was sent: sent again\n")), 1)
            << controller().log().toStdString();
        restart();
    }
    EXPECT_EQ(
        outputs(),
        (QStringList{QStringLiteral("over.mov"), QStringLiteral("w083_fast-0.mov"), QStringLiteral("w083_fast.mov")}));
}

// The output folder mounted read-only over itself while it lives (root
// only: a plain folder's mode does not keep root out).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            m_skip = "a folder is mounted read-only only by root";
            return;
        }
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_skip = "the folder could not be mounted over itself";
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            m_skip = "the folder could not be made read-only";
    }
    ~ReadOnlyFolder() { writable(); }
    void writable()
    {
        if (m_mounted && ::umount(m_folder.constData()) != 0)
            ::umount2(m_folder.constData(), MNT_DETACH);
        m_mounted = false;
    }
    const char* skipReason() const { return m_skip; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    const char* m_skip = nullptr;
};

// A done file written anew while its output folder cannot be written: the
// new content waits for the folder, and once it can be written is encoded
// to a name of its own beside the earlier output, which stays as it was.
TEST_F(WatchOnceTest, ADoneFileChangedWhileItsOutputFolderIsReadOnlyIsEncodedOnceItCanBeWritten)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MOV Container [.mov]"));
    const QString clip = in + QStringLiteral("/x.mp4");
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("one.mp4")), 1.0));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("two.mp4")), 2.0));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("one.mp4")), clip));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(u',').toStdString();
    const QString output = dir.filePath(QStringLiteral("out/x.mov"));
    ASSERT_EQ(BatchItems.at(0)->outputFile->path(), output);

    std::optional<ReadOnlyFolder> readOnly(std::in_place, dir.filePath(QStringLiteral("out")));
    if (readOnly->skipReason())
        GTEST_SKIP() << readOnly->skipReason();
    ASSERT_TRUE(QFile::remove(clip));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("two.mp4")), clip));
    for (int i = 0; i < 6; ++i)
        settle();
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("x.mov")});
    EXPECT_NEAR(probedSeconds(output), 1.0, 0.2) << "the earlier output stands";
    const QByteArray first = readAll(output);

    readOnly.reset();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            settle();
            return std::any_of(BatchItems.begin(), BatchItems.end(),
                               [](const BatchItemPtr& item) { return item->IsConverted && !item->IsConverting; })
                && !AnyItemConvertingOrQueued();
        },
        120000))
        << statuses().join(u',').toStdString() << controller().log().toStdString();
    EXPECT_EQ(outputs(), (QStringList{QStringLiteral("x-0.mov"), QStringLiteral("x.mov")}))
        << controller().log().toStdString();
    EXPECT_NEAR(probedSeconds(dir.filePath(QStringLiteral("out/x-0.mov"))), 2.0, 0.2) << "the new content";
    EXPECT_EQ(readAll(output), first) << "the earlier output as it was";
    EXPECT_FALSE(controller().log().contains(QStringLiteral("replacing"))) << controller().log().toStdString();
}

} // namespace
} // namespace kestrova::test
