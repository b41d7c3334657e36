// Watched sources that stop being files after they were sent, while their
// jobs wait behind a running one: a named pipe, a socket, a link to
// nothing, a link that leads back to itself, a folder, a file deleted. Each
// row says why its job did not run, and the watch log names the same reason;
// what stands there in the file's place is told in the same words, and
// taken again under the same condition, whether the start's look or the
// job's begin found it; a link
// to a device put into the folder is not taken, with a word in the log.

#include "watch_window_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_state.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "presets/preset_trust.h"
#include "records/batch_item.h"
#include "tools/watch_folder_files.h"

#include <sys/socket.h>

#include <algorithm>
#include <iterator>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrova::test {
namespace {

// A socket bound at `path` while it lives.
class BoundSocket {
public:
    explicit BoundSocket(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd >= 0 && size_t(name.size()) < sizeof address.sun_path) {
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            m_bound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        }
    }
    ~BoundSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool isBound() const { return m_bound; }

private:
    int m_fd = -1;
    bool m_bound = false;
};

TEST_F(WatchEncodeTest, ASourceThatStoppedBeingAFileAfterItWasSentIsRefusedWithItsReason)
{
    // The first clip reads at its own pace, one job at a time: the others
    // wait behind it while their files are changed.
    ASSERT_TRUE(saveSlowMp4Preset());
    prefs().PrefMaxBatchThreads = 0;
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("Slow MP4"));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("long.mov")), 30.0));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("short.mov")), 0.5));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("long.mov")), in + QStringLiteral("/a.mov")));
    const QStringList faulty = {QStringLiteral("pipe.mov"),   QStringLiteral("socket.mov"),
                                QStringLiteral("folder.mov"), QStringLiteral("dangling.mov"),
                                QStringLiteral("loop.mov"),   QStringLiteral("deleted.mov")};
    for (const QString& name : faulty)
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("short.mov")), in + QLatin1Char('/') + name));
    scanFolders();
    for (int i = 0; i < 16 && BatchItems.count() < 1 + faulty.size(); ++i)
        settle();
    ASSERT_EQ(BatchItems.count(), 1 + faulty.size()) << controller().log().toStdString();
    const BatchItemPtr first = BatchItems.at(0);
    ASSERT_TRUE(runEventsUntil([&] { return first->IsConverting; }, 60000));

    const auto at = [&in](const QString& name) { return QFile::encodeName(in + QLatin1Char('/') + name); };
    for (const QString& name : faulty)
        ASSERT_EQ(::unlink(at(name).constData()), 0);
    ASSERT_EQ(::mkfifo(at(QStringLiteral("pipe.mov")).constData(), 0600), 0);
    ASSERT_EQ(::mkdir(at(QStringLiteral("folder.mov")).constData(), 0700), 0);
    BoundSocket socket(in + QStringLiteral("/socket.mov"));
    ASSERT_TRUE(socket.isBound());
    ASSERT_EQ(::symlink(at(QStringLiteral("gone.mov")).constData(), at(QStringLiteral("dangling.mov")).constData()), 0);
    ASSERT_EQ(::symlink(at(QStringLiteral("loop.mov")).constData(), at(QStringLiteral("loop.mov")).constData()), 0);
    // A link to a device comes into the folder meanwhile.
    ASSERT_EQ(::symlink("/dev/zero", at(QStringLiteral("zero.mov")).constData()), 0);

    // What stands there is refused before ffmpeg runs, as a start that did
    // not begin, whether the start's own look or its job's begin found it;
    // a file gone is ffmpeg's to name, and there is nothing to take again.
    const struct {
        const char* name;
        const char* why;
        bool notStarted;
    } expected[] = {
        {"pipe.mov", "is a named pipe (FIFO), not a file", true},  {"socket.mov", "is a socket, not a file", true},
        {"folder.mov", "is a folder, not a file", true},           {"dangling.mov", "is a link to nothing", true},
        {"loop.mov", "is a link that leads back to itself", true}, {"deleted.mov", "No such file or directory", false},
    };
    first->Engine->requestStop();
    ASSERT_TRUE(runEventsUntil(jobsEnded, 60000));
    scanFolders();
    // How often the watch log tells a source's refusal in the words of its
    // kind, and how often in the other's.
    const QString notStarted = QStringLiteral("The encoding could not be started. %1\nTaken again when watching is "
                                              "next switched on, or at the next start.");
    const QString failed = QStringLiteral("Error encoding: %1");
    const auto timesTold = [&](const QString& log, const QString& source, const QString& reason, bool asNotStarted) {
        const QString head = QDir::toNativeSeparators(source) + QLatin1Char('\n');
        return log.count(head + (asNotStarted ? notStarted : failed).arg(reason));
    };
    const auto refusalOf = [&](const QString& name) {
        return std::find_if(std::begin(expected), std::end(expected),
                            [&name](const auto& e) { return name == QLatin1String(e.name); })
            ->notStarted;
    };
    // Each start looks at its source beside the window and is refused on a
    // later turn: the watch log tells each once they all have been; the
    // scans after them list the link to a device.
    const auto told = [&](const QString& name) {
        const QString source = in + QLatin1Char('/') + name;
        const auto found = std::find_if(BatchItems.begin(), BatchItems.end(), [&](const BatchItemPtr& item) {
            return item->sourcePath && item->sourcePath->path() == source;
        });
        return found != BatchItems.end() && (*found)->failure.isSet()
            && timesTold(controller().log(), source, (*found)->failure.reason(), refusalOf(name)) > 0;
    };
    runEventsUntil(
        [&] {
            return std::all_of(std::begin(expected), std::end(expected),
                               [&](const auto& e) { return told(QLatin1String(e.name)); });
        },
        60000);
    for (int i = 0; i < 4; ++i)
        settle();
    const QString log = controller().log();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const QString source = in + QLatin1Char('/') + QLatin1String(e.name);
        const auto found = std::find_if(BatchItems.begin(), BatchItems.end(), [&](const BatchItemPtr& item) {
            return item->sourcePath && item->sourcePath->path() == source;
        });
        ASSERT_NE(found, BatchItems.end());
        const BatchItem& item = **found;
        EXPECT_FALSE(item.IsConverted);
        ASSERT_TRUE(item.failure.isSet());
        EXPECT_TRUE(item.failure.reason().contains(QLatin1String(e.why))) << item.failure.reason().toStdString();
        EXPECT_EQ(timesTold(log, source, item.failure.reason(), e.notStarted), 1) << log.toStdString();
        EXPECT_EQ(timesTold(log, source, item.failure.reason(), !e.notStarted), 0) << log.toStdString();
        if (!e.notStarted)
            continue;
        // The row that sent it is taken again under the one condition of a
        // refused start.
        const std::vector<PendingFile>& rows = controller().pendingFiles();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&source](const PendingFile& pending) {
            return pending.path == source && pending.job == PendingJob::Refused;
        }));
    }
    // The link to a device is listed, not taken, and the log says why once.
    EXPECT_EQ(log.count(in + QStringLiteral("/zero.mov\nNot taken: it is a link to a device (/dev/zero)")), 1)
        << log.toStdString();
    EXPECT_EQ(std::count_if(BatchItems.begin(), BatchItems.end(),
                            [&](const BatchItemPtr& item) {
                                return item->sourcePath && item->sourcePath->path().endsWith(QLatin1String("zero.mov"));
                            }),
              0);
    ::unlink(at(QStringLiteral("socket.mov")).constData());
}

} // namespace
} // namespace kestrova::test
