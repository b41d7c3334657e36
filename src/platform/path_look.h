#pragma once

// A look at paths beside the main thread: whether their file system answers.
//
// A folder on a network share whose server went away, or a mount that
// stalls, holds every call that touches it in the kernel, for ever on a
// dead hard mount. The main thread never makes the first such call: the
// work of a job on its source and outputs (its start, its begin, its check
// and its ending) first has the paths it touches looked at, one lstat each,
// on a thread of the look's own. It goes on at once when they answer in a
// moment (whatever they say: a missing file is an answer); otherwise the
// look tells the caller which path it is held on, and hands the answer to
// the caller's context on a later turn of its thread's event loop, once
// the file system gives it. Nothing waits for a thread a file system
// holds, the program's end included.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrova::platform {

// How long the calling thread waits for a look before it is told that the
// look waits: long enough for any answering disk on a busy machine, short
// enough that a window held that long stays usable.
constexpr std::chrono::milliseconds kPathLookWait{1000};

// What a look found when it came back within its wait.
enum class PathAnswer { Answered, Waiting };

// Work on files beside the calling thread: `paths` are looked at first, as
// lookAtPaths does, then `work` runs, on a thread of its own that nothing
// waits for; the calling thread waits for it at most `wait` (not at all
// while a folder of `paths` is held by an earlier look). Answered: the work
// is done (its result is the caller's at once) and `later` is never called.
// Waiting: `*heldOn` (when given) is the path the look or the work is held
// on, and `later` runs on `context`'s thread once the work is done (never
// once `context` is gone). The work touches no state of the caller's: it
// takes values and leaves its result in what it captured.
PathAnswer workBeside(QObject* context, const QStringList& paths, std::function<void()> work,
                      std::function<void()> later, QString* heldOn = nullptr,
                      std::chrono::milliseconds wait = kPathLookWait);

// The same for work that makes a value: the value when it came within the
// wait (`then` is never called), else nullopt, and `then` gets the value
// on `context`'s thread once it is made.
template <class T>
std::optional<T> valueBeside(QObject* context, const QStringList& paths, std::function<T()> work,
                             std::function<void(T)> then, QString* heldOn = nullptr,
                             std::chrono::milliseconds wait = kPathLookWait)
{
    auto made = std::make_shared<std::optional<T>>();
    const PathAnswer answer = workBeside(
        context, paths, [made, work = std::move(work)] { *made = work(); },
        [made, then = std::move(then)] {
            if (then && made->has_value())
                then(std::move(**made));
        },
        heldOn, wait);
    if (answer == PathAnswer::Answered)
        return std::move(*made);
    return std::nullopt;
}

// True while an earlier look or work is held on a path of `folder`'s (a
// folder's path, without a closing "/").
bool folderIsHeld(const QString& folder);

// Looks at each of `paths` (an empty one is left out) on a thread of its
// own and waits for it at most `wait` on the calling thread. Answered: every
// path answered, `later` is never called. Waiting: `*heldOn` (when given) is
// the path the look is held on, and `later` runs on `context`'s thread once
// the look has answered (never once `context` is gone).
PathAnswer lookAtPaths(QObject* context, const QStringList& paths, std::function<void()> later,
                       QString* heldOn = nullptr, std::chrono::milliseconds wait = kPathLookWait);

// The paths and their folders, each once, in their order: what a job's
// work on a file touches is its folder's entry as well as its own.
QStringList withTheirFolders(const QStringList& paths);

// What the row says of a look held on `path`: its folder does not answer.
QString notAnsweringText(const QString& path);

// Tests stand for a file system that stalls: `hook` runs on the look's
// thread before each path is looked at (it may block there); nullptr puts
// the plain look back.
void setPathLookHookForTesting(std::function<void(const QString& path)> hook);

} // namespace kestrova::platform
