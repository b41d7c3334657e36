#pragma once

// A file system that stalls, for the tests that hold the window to never
// waiting on one.
//
// Linked into a test program (tests/CMakeLists.txt), this small library
// stands in front of the C library's calls that look a path up (the stats,
// access, opens, listings, renames, links, removals, folder makes, link
// reads and real paths): for a path under the watched folder, a call from
// the program's main thread is recorded ("stat /the/path") and goes on, and
// a call from any other thread waits while the folder is held, as a call
// into a mount whose server went away does. Every other call goes straight
// to the C library. A forked child is never counted: the main thread is
// the first thread of the process that loaded the library.

#ifdef __cplusplus
extern "C" {
#endif

// Watches `folder` (an absolute path without a closing "/") and forgets
// what was recorded; null stops the watch (and releases the held).
void stallingFileSystemWatch(const char* folder);
// Holds the watched folder's calls from threads other than the main one
// (each for at most `boundMs`, so that a test that goes wrong still ends),
// or releases them (held = 0), the waiting ones at once.
void stallingFileSystemHold(int held, int boundMs);
// Holds the main thread's calls too while the folder is held (recorded as
// ever), as a program that waits on the folder itself would be: for a
// child program of the test, whose end is what the test waits for.
void stallingFileSystemHoldMainThread(int held);
// How many calls have been held so far since the watch began.
int stallingFileSystemHeldCount(void);
// How many calls wait in the hold now.
int stallingFileSystemWaitingCount(void);
// The main thread's calls on the watched folder since the last take, one a
// line, as a NUL-ended text the caller frees with free(); null when there
// were none.
char* stallingFileSystemTakeMainThreadCalls(void);
// Where each main-thread call is recorded: a debugger's break on it shows
// the caller ("break stallingFileSystemMainThreadCall", then "bt").
void stallingFileSystemMainThreadCall(const char* call, const char* path);

#ifdef __cplusplus
}

#include <QString>
#include <QStringList>

#include <cstdlib>

namespace kestrova::test {

// The main thread's calls on the watched folder since the last take, one a
// row ("stat /the/path").
inline QStringList takeMainThreadCalls()
{
    char* text = stallingFileSystemTakeMainThreadCalls();
    if (!text)
        return {};
    const QString calls = QString::fromUtf8(text);
    std::free(text);
    return calls.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace kestrova::test
#endif
