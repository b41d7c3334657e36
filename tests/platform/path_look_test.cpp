// The look at paths beside the calling thread: a look that answers lets the
// caller go on at once; one a file system holds says where it is held and
// hands its answer to the caller's context later, never to a context that
// is gone by then.

#include "platform/path_look.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrova::test {
namespace {

// Holds the look at `heldPath` until released; counts the looks held.
struct HeldPath {
    explicit HeldPath(QString path) : heldPath(std::move(path)) {}
    QString heldPath;
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int held = 0;

    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
    int heldCount()
    {
        const std::lock_guard lock(mutex);
        return held;
    }
};

class PathLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        stall = std::make_shared<HeldPath>(folder.filePath(QStringLiteral("held.mkv")));
        const std::shared_ptr<HeldPath> held = stall;
        const int bound = patientMs(120000);
        platform::setPathLookHookForTesting([held, bound](const QString& path) {
            if (path != held->heldPath)
                return;
            std::unique_lock lock(held->mutex);
            ++held->held;
            held->released.wait_for(lock, std::chrono::milliseconds(bound), [&] { return held->open; });
        });
    }
    void TearDown() override
    {
        stall->release();
        platform::setPathLookHookForTesting(nullptr);
    }

    QTemporaryDir folder;
    std::shared_ptr<HeldPath> stall;
};

TEST_F(PathLookTest, AnsweringPathsGoOnAtOnceAndAHeldOneAnswersLaterWhereItsCallerStillIs)
{
    QObject context;
    int later = 0;
    // A missing file answers as well as a file that is there.
    const QStringList answering =
        platform::withTheirFolders({folder.filePath(QStringLiteral("missing.mkv")), folder.path()});
    EXPECT_EQ(platform::lookAtPaths(&context, answering, [&later] { ++later; }), platform::PathAnswer::Answered);

    QString heldOn;
    const QStringList paths = platform::withTheirFolders({stall->heldPath});
    EXPECT_EQ(paths, (QStringList{folder.path() + QLatin1Char('/'), stall->heldPath}));
    EXPECT_EQ(platform::lookAtPaths(
                  &context, paths, [&later] { ++later; }, &heldOn, std::chrono::milliseconds(50)),
              platform::PathAnswer::Waiting);
    EXPECT_EQ(heldOn, stall->heldPath);
    EXPECT_EQ(platform::notAnsweringText(heldOn),
              QStringLiteral("The folder \"%1\" does not answer.").arg(folder.path()));
    EXPECT_EQ(platform::notAnsweringText(paths.front()), platform::notAnsweringText(heldOn));

    // Held: the caller's thread turns, and no answer comes.
    EXPECT_FALSE(runEventsUntil([&later] { return later > 0; }, 200));
    stall->release();
    EXPECT_TRUE(runEventsUntil([&later] { return later == 1; }, 60000));
}

TEST_F(PathLookTest, AnAnswerThatComesAfterItsCallerIsGoneIsDropped)
{
    // The look's last path is seen once the held one has answered: its
    // answer is posted right after.
    const QString last = folder.filePath(QStringLiteral("last.mkv"));
    std::atomic<int> lastSeen = 0;
    const std::shared_ptr<HeldPath> held = stall;
    const int bound = patientMs(120000);
    platform::setPathLookHookForTesting([held, bound, last, &lastSeen](const QString& path) {
        if (path == last)
            ++lastSeen;
        if (path != held->heldPath)
            return;
        std::unique_lock lock(held->mutex);
        ++held->held;
        held->released.wait_for(lock, std::chrono::milliseconds(bound), [&] { return held->open; });
    });
    auto context = std::make_unique<QObject>();
    bool called = false;
    EXPECT_EQ(platform::lookAtPaths(
                  context.get(), {stall->heldPath, last}, [&called] { called = true; }, nullptr,
                  std::chrono::milliseconds(50)),
              platform::PathAnswer::Waiting);
    context.reset();
    stall->release();
    ASSERT_TRUE(runEventsUntil([&lastSeen] { return lastSeen == 1; }, 60000));
    EXPECT_FALSE(runEventsUntil([&called] { return called; }, 500));
    platform::setPathLookHookForTesting(nullptr);
}

} // namespace
} // namespace kestrova::test
