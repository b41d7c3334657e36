// The look at paths beside the calling thread: the caller never waits for
// it; its answer comes to the caller's context on a later turn, and one a
// file system holds says where it is held once its bound has passed, never
// to a context that is gone by then.

#include "platform/path_look.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrova::test {
namespace {

// Holds the looks at `heldPath` (and at the other paths of `alsoHeld`, as a
// stalled file system holds every path it keeps) until released; counts the
// looks held.
struct HeldPath {
    // `bound` is taken on the test's thread: the machine is read there only.
    HeldPath(QString path, int bound) : heldPath(std::move(path)), bound(bound) {}
    QString heldPath;
    const int bound;
    QStringList alsoHeld;
    std::mutex mutex;
    std::condition_variable released;
    std::condition_variable heldChanged;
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
    // Waits (not turning the caller's events) until `count` looks are held.
    bool waitUntilHeld(int count)
    {
        std::unique_lock lock(mutex);
        return heldChanged.wait_for(lock, std::chrono::milliseconds(patientMs(60000)), [&] { return held >= count; });
    }
    bool holds(const QString& path)
    {
        const std::lock_guard lock(mutex);
        return path == heldPath || alsoHeld.contains(path);
    }
    void hold()
    {
        std::unique_lock lock(mutex);
        ++held;
        heldChanged.notify_all();
        released.wait_for(lock, std::chrono::milliseconds(bound), [&] { return open; });
    }
};

class PathLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        stall = std::make_shared<HeldPath>(folder.filePath(QStringLiteral("held.mkv")), patientMs(120000));
        const std::shared_ptr<HeldPath> held = stall;
        platform::setPathLookHookForTesting([held](const QString& path) {
            if (held->holds(path))
                held->hold();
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

TEST_F(PathLookTest, TheCallerNeverWaitsAndIsToldOfAHeldLookAfterItsBound)
{
    QObject context;
    int answered = 0;
    QStringList toldHeld;
    const auto look = [&](const QStringList& paths, std::chrono::milliseconds bound) {
        platform::workBeside(
            &context, paths, {}, [&answered] { ++answered; },
            [&toldHeld](const QString& heldOn) { toldHeld << heldOn; }, bound);
    };
    // A missing file answers as well as a file that is there; the answer
    // comes on a later turn, never within the call.
    const QStringList answering =
        platform::withTheirFolders({folder.filePath(QStringLiteral("missing.mkv")), folder.path()});
    look(answering, std::chrono::milliseconds(patientMs(60000)));
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(runEventsUntil([&answered] { return answered == 1; }, 60000));
    EXPECT_TRUE(toldHeld.isEmpty());

    // Held: the call returns while the file system holds the look, the
    // caller is told where only once the bound has passed, and the answer
    // comes once the path answers.
    const QStringList paths = platform::withTheirFolders({stall->heldPath});
    EXPECT_EQ(paths, (QStringList{folder.path() + QLatin1Char('/'), stall->heldPath}));
    look(paths, std::chrono::milliseconds(50));
    EXPECT_TRUE(toldHeld.isEmpty()) << "told before its bound";
    // Where the look is at its bound is where it is held: the bound's timer
    // runs only as this thread turns its events, so the look is let come to
    // the held path first (on a busy machine its thread may start late).
    ASSERT_TRUE(stall->waitUntilHeld(1));
    ASSERT_TRUE(runEventsUntil([&toldHeld] { return !toldHeld.isEmpty(); }, 60000));
    EXPECT_EQ(toldHeld, QStringList{stall->heldPath});
    EXPECT_EQ(platform::notAnsweringText(stall->heldPath),
              QStringLiteral("The folder \"%1\" does not answer.").arg(folder.path()));
    EXPECT_EQ(platform::notAnsweringText(paths.front()), platform::notAnsweringText(stall->heldPath));
    EXPECT_TRUE(platform::folderIsHeld(folder.path()));

    // A look in the held folder is told so on the next turn, its bound
    // however long. The stalled folder holds it too (a look that answered
    // before that turn would be no held look at all).
    const QString beside = folder.filePath(QStringLiteral("beside.mkv"));
    {
        const std::lock_guard lock(stall->mutex);
        stall->alsoHeld << beside;
    }
    look({beside}, std::chrono::milliseconds(patientMs(600000)));
    ASSERT_TRUE(runEventsUntil([&toldHeld] { return toldHeld.size() == 2; }, 60000));
    EXPECT_EQ(toldHeld.back(), beside);

    // Held: the caller's thread turns, and no answer of the held looks comes.
    EXPECT_FALSE(runEventsUntil([&answered] { return answered > 1; }, 200));
    stall->release();
    EXPECT_TRUE(runEventsUntil([&answered] { return answered == 3; }, 60000));
    EXPECT_TRUE(runEventsUntil([this] { return !platform::folderIsHeld(folder.path()); }, 60000));
    EXPECT_EQ(toldHeld.size(), 2);
}

TEST_F(PathLookTest, ALookBusyOnTheProcessorPastItsBoundIsNoFolderThatDoesNotAnswer)
{
    // A look that works on, or waits for a processor, on a busy machine
    // is answering: it is never told held, however long it takes; one that
    // sleeps in the file system past its bound is (above).
    QObject context;
    bool answered = false;
    QStringList toldHeld;
    const std::chrono::milliseconds bound(50);
    platform::workBeside(
        &context, {folder.path() + QLatin1Char('/')},
        [bound] {
            QElapsedTimer spent;
            spent.start();
            volatile quint64 turns = 0;
            while (spent.elapsed() < 8 * bound.count())
                turns = turns + 1;
        },
        [&answered] { answered = true; }, [&toldHeld](const QString& heldOn) { toldHeld << heldOn; }, bound);
    ASSERT_TRUE(runEventsUntil([&answered] { return answered; }, 60000));
    EXPECT_EQ(toldHeld, QStringList());
    EXPECT_FALSE(platform::folderIsHeld(folder.path()));
}

TEST_F(PathLookTest, AToolsWaitEndsAtItsBoundWithWhereTheWorkIsHeld)
{
    struct WithinCase {
        const char* name;
        QString path;
        bool done;
    };
    const WithinCase cases[] = {
        {"answering", folder.filePath(QStringLiteral("there.mkv")), true},
        {"held", stall->heldPath, false},
    };
    for (const WithinCase& c : cases) {
        QString heldOn;
        // The held work runs once the path answers, after the wait.
        auto worked = std::make_shared<std::atomic<int>>(0);
        const std::chrono::milliseconds wait(c.done ? patientMs(60000) : 50);
        EXPECT_EQ(platform::workWithin(
                      {c.path}, [worked] { ++*worked; }, &heldOn, wait),
                  c.done)
            << c.name;
        EXPECT_EQ(heldOn, c.done ? QString() : c.path) << c.name;
        EXPECT_EQ(*worked, c.done ? 1 : 0) << c.name;
    }
    stall->release();
}

TEST_F(PathLookTest, AnAnswerThatComesAfterItsCallerIsGoneIsDropped)
{
    // The look's last path is seen once the held one has answered: its
    // answer is posted right after.
    const QString last = folder.filePath(QStringLiteral("last.mkv"));
    std::atomic<int> lastSeen = 0;
    const std::shared_ptr<HeldPath> held = stall;
    platform::setPathLookHookForTesting([held, last, &lastSeen](const QString& path) {
        if (path == last)
            ++lastSeen;
        if (held->holds(path))
            held->hold();
    });
    auto context = std::make_unique<QObject>();
    bool called = false;
    platform::workBeside(
        context.get(), {stall->heldPath, last}, {}, [&called] { called = true; },
        [&called](const QString&) { called = true; }, std::chrono::milliseconds(50));
    context.reset();
    stall->release();
    ASSERT_TRUE(runEventsUntil([&lastSeen] { return lastSeen == 1; }, 60000));
    EXPECT_FALSE(runEventsUntil([&called] { return called; }, 500));
    platform::setPathLookHookForTesting(nullptr);
}

} // namespace
} // namespace kestrova::test
