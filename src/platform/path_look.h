#pragma once

// A look at paths beside the main thread: whether their file system answers.
//
// A folder on a network share whose server went away, or a mount that
// stalls, holds every call that touches it in the kernel, for ever on a
// dead hard mount. The main thread never makes the first such call: the
// work of a job on its source and outputs (its start, its begin, its check
// and its ending) first has the paths it touches looked at, one lstat each,
// on a thread of the look's own (whatever they say: a missing file is an
// answer), and the answer comes to the caller's context on a later turn of
// its thread's event loop once the file system gives it. Where it has not
// come after a bound, the caller is told which path the look is held on.
// The caller's thread never waits for a look, nor does anything wait for a
// thread a file system holds, the program's end included.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kestrova::platform {

// How long a look may take before its caller is told that it waits: long
// enough for any answering disk on a busy machine, short enough that a row
// held that long says why soon.
constexpr std::chrono::milliseconds kPathLookBound{1000};

// Work on files beside the calling thread, which never waits for it:
// `paths` are looked at first, one lstat each, then `work` runs, on a
// thread of its own that nothing waits for. `then` runs on `context`'s
// thread on a later turn of its event loop once the work is done. Where
// the work has not ended `bound` after the call (on the next turn already,
// where a folder of `paths` is held by an earlier look), `held` runs there
// first, once, with the path the look or the work is held on. The bound
// grows with what the machine is doing (its load against its processors),
// and a look whose thread runs or waits for a processor at the bound is
// no look held by a file system: only one that sleeps in the kernel past
// the stretched bound is told. Neither runs
// once `context` is gone (nor ever for a null one). The work touches no
// state of the caller's: it takes values and leaves its result in what it
// captured.
void workBeside(QObject* context, const QStringList& paths, std::function<void()> work, std::function<void()> then,
                std::function<void(const QString& heldOn)> held = {}, std::chrono::milliseconds bound = kPathLookBound);

// The same for work that makes a value: `then` gets the value.
template <class T>
void valueBeside(QObject* context, const QStringList& paths, std::function<T()> work, std::function<void(T)> then,
                 std::function<void(const QString& heldOn)> held = {}, std::chrono::milliseconds bound = kPathLookBound)
{
    auto made = std::make_shared<std::optional<T>>();
    workBeside(
        context, paths, [made, work = std::move(work)] { *made = work(); },
        [made, then = std::move(then)] {
            if (then && made->has_value())
                then(std::move(**made));
        },
        std::move(held), bound);
}

// For a start, which answers its window as the user clicks: the work
// beside the calling thread as workBeside does it, waited for at most
// `wait` (not at all while a folder of `paths` is held by an earlier look).
// True when it was done within the wait (`later` is never called); else
// `*heldOn` (when given) is the path it is held on, and `later` runs on
// `context`'s thread once the work is done (never once `context` is gone,
// nor for a null one).
bool workWithin(const QStringList& paths, std::function<void()> work, QString* heldOn = nullptr,
                std::chrono::milliseconds wait = kPathLookBound, QObject* context = nullptr,
                std::function<void()> later = {});

// The same for work that makes a value: the value when it came within the
// wait, else nullopt, and `later` gets the value once it is made.
template <class T>
std::optional<T> valueWithin(const QStringList& paths, std::function<T()> work, QString* heldOn = nullptr,
                             std::chrono::milliseconds wait = kPathLookBound, QObject* context = nullptr,
                             std::function<void(T)> later = {})
{
    auto made = std::make_shared<std::optional<T>>();
    std::function<void()> lateValue;
    if (later) {
        lateValue = [made, later = std::move(later)] {
            if (made->has_value())
                later(std::move(**made));
        };
    }
    if (!workWithin(
            paths, [made, work = std::move(work)] { *made = work(); }, heldOn, wait, context, std::move(lateValue)))
        return std::nullopt;
    return std::move(*made);
}

// True while an earlier look or work is held on a path of `folder`'s (a
// folder's path, without a closing "/").
bool folderIsHeld(const QString& folder);

// The paths and their folders, each once, in their order: what a job's
// work on a file touches is its folder's entry as well as its own.
QStringList withTheirFolders(const QStringList& paths);

// What the row says of a look held on `path`: its folder does not answer.
QString notAnsweringText(const QString& path);
// Whether `text` is such a notice.
bool isNotAnsweringText(const QString& text);

// Tests stand for a file system that stalls: `hook` runs on the look's
// thread before each path is looked at (it may block there); nullptr puts
// the plain look back.
void setPathLookHookForTesting(std::function<void(const QString& path)> hook);

} // namespace kestrova::platform
