// A file system that stalls: see stalling_file_system.h.

#define _GNU_SOURCE
#include "stalling_file_system.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

// Set once, before main runs, and read without the lock. On Linux a process's id is also the
// thread id of its first thread, so this one value answers two questions in lookingUp: whether
// this is still the process that started, and whether the calling thread is its main one.
static pid_t mainThread;
static atomic_int watching;
// Guards the state declared below it. A wait on `released` gives the lock up while it sleeps, so
// the setters and counters still work while threads are being held.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t released = PTHREAD_COND_INITIALIZER;
static char watched[PATH_MAX];
// Length of `watched` without its NUL; 0 means no folder, and lookingUp must then match nothing.
static size_t watchedLength;
static int holding;
static int holdingMainThread;
static int holdBoundMs;
// Holds begun since the last stallingFileSystemWatch. It does not fall when a hold ends, so a test
// can see a stall that is already over.
static int heldCount;
// Threads inside the wait right now; each one takes itself off again when it leaves.
static int waitingCount;
// Growing text of "call path" lines, each ended by a newline. The buffer is kept and reused after
// its text is taken, so `callsRoom` stays as it is when `callsLength` goes back to 0.
static char* calls;
static size_t callsLength;
static size_t callsRoom;

__attribute__((constructor)) static void rememberMainThread(void)
{
    mainThread = getpid();
}

// Calling readlink by name from here would enter this file's own wrapper, and so lookingUp again,
// for a /proc path the program never asked for. RTLD_NEXT finds the definition that comes after
// this one in the search order.
static ssize_t realReadlink(const char* path, char* buffer, size_t size)
{
    static ssize_t (*next)(const char*, char*, size_t);
    if (!next)
        next = (ssize_t(*)(const char*, char*, size_t))dlsym(RTLD_NEXT, "readlink");
    return next(path, buffer, size);
}

// The absolute form of `path` as seen from `dirfd`, in `out`.
static void absoluteOf(int dirfd, const char* path, char* out, size_t size)
{
    // An absolute path makes the kernel ignore `dirfd`, so it is not consulted here either.
    if (path[0] == '/') {
        snprintf(out, size, "%s", path);
        return;
    }
    // The joining is plain text: ".", ".." and symbolic links in `path` stay as written. With the
    // current folder "/w" the path "a/../b" becomes "/w/a/../b". When the base can't be found it
    // stays empty, and "a" becomes "/a".
    char base[PATH_MAX] = "";
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            base[0] = '\0';
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        // readlink adds no NUL, so one byte is kept back for it. A failure gives -1, which the
        // next line turns into index 0 and thus an empty base.
        const ssize_t n = realReadlink(link, base, sizeof base - 1);
        base[n > 0 ? n : 0] = '\0';
    }
    snprintf(out, size, "%s/%s", base, path);
}

// Every main-thread call on the watched folder passes here, with the lock
// held: a debugger's break on it shows where each comes from.
__attribute__((noinline)) void stallingFileSystemMainThreadCall(const char* call, const char* path)
{
    // The 3 are the space, the newline and the NUL. "stat" with "/w/a" needs 4 + 4 + 3 = 11 bytes
    // and adds 10 to callsLength, since the next line overwrites the NUL.
    const size_t need = strlen(call) + strlen(path) + 3;
    if (callsLength + need > callsRoom) {
        // Doubling keeps reallocations rare: the first 11-byte need makes room for 22, and the
        // next growth more than doubles that.
        const size_t room = (callsRoom + need) * 2;
        char* grown = realloc(calls, room);
        // When memory runs out the old buffer is still valid and still owned by `calls`, so this
        // one line is dropped and the earlier ones stay.
        if (!grown)
            return;
        calls = grown;
        callsRoom = room;
    }
    callsLength += (size_t)snprintf(calls + callsLength, callsRoom - callsLength, "%s %s\n", call, path);
}

// Called before each call that looks `path` up: records it when the main
// thread makes it, and holds any other thread while the folder is held.
static void lookingUp(const char* call, int dirfd, const char* path)
{
    // The common way out while nothing is watched: one atomic load, no lock and no path work. It
    // also covers calls made before the constructor has run, because `watching` starts at 0.
    if (!atomic_load_explicit(&watching, memory_order_acquire) || !path)
        return;
    // A child forked to start a program (ffmpeg) is not watched: it takes
    // no lock, which a thread of its parent may have held as it forked.
    if (getpid() != mainThread)
        return;
    // Room for a base and a path of up to PATH_MAX each, joined by a slash.
    char absolute[PATH_MAX * 2];
    absoluteOf(dirfd, path, absolute, sizeof absolute);
    const int saved = errno;
    pthread_mutex_lock(&lock);
    // The character after the prefix must end a name: with "/w/a" watched, "/w/a" and "/w/a/b"
    // match but "/w/ab" does not. The length is tested because a thread may pass the `watching`
    // check just before the watch is switched off; an empty prefix would then match every path.
    const int under = watchedLength > 0 && strncmp(absolute, watched, watchedLength) == 0
        && (absolute[watchedLength] == '/' || absolute[watchedLength] == '\0');
    if (under) {
        // gettid is made as a raw system call, and it differs from getpid in every thread but the
        // first.
        const int onMainThread = (pid_t)syscall(SYS_gettid) == mainThread;
        if (onMainThread)
            stallingFileSystemMainThreadCall(call, absolute);
        // Other threads are held whenever a hold is on, the main thread only when that was asked
        // for as well. Its call was recorded above, before any wait, so the record shows it even
        // while it is stuck.
        if ((!onMainThread || holdingMainThread) && holding) {
            ++heldCount;
            struct timespec until;
            // The condition variable has default attributes, so its deadline is read on the
            // realtime clock. It is an absolute time, computed once, so early wakeups don't
            // lengthen the hold.
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_sec += holdBoundMs / 1000;
            until.tv_nsec += (long)(holdBoundMs % 1000) * 1000000L;
            // tv_nsec must stay below one second or the wait fails with EINVAL. A bound of 1500 ms
            // begun at 10.7 s gives 11 s and 1200000000 ns, carried here to 12 s and 200000000 ns.
            if (until.tv_nsec >= 1000000000L) {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000L;
            }
            ++waitingCount;
            // A wakeup alone proves nothing, so `holding` is read again each time. At the deadline
            // the thread goes on although the hold is still set; the call is delayed, never
            // refused.
            while (holding) {
                if (pthread_cond_timedwait(&released, &lock, &until) == ETIMEDOUT)
                    break;
            }
            --waitingCount;
        }
    }
    pthread_mutex_unlock(&lock);
    // The calls made under the lock, such as realloc, may have changed errno; the value from
    // before the lock goes back.
    errno = saved;
}

// Starts a fresh watch on `folder`, or ends watching when it is NULL. Paths are compared as text,
// so the folder must be absolute and without a trailing slash: "/w/" would not match "/w/a", whose
// character after the prefix is "a". Any hold ends here, so holds are set after this call.
void stallingFileSystemWatch(const char* folder)
{
    pthread_mutex_lock(&lock);
    holding = 0;
    holdingMainThread = 0;
    // Threads held under the earlier watch are let go. waitingCount is not reset with the others,
    // because each of those threads still lowers it itself on its way out.
    pthread_cond_broadcast(&released);
    heldCount = 0;
    callsLength = 0;
    if (folder) {
        snprintf(watched, sizeof watched, "%s", folder);
        // Measured on the stored copy, so it agrees with `watched` even if snprintf had to cut the
        // name.
        watchedLength = strlen(watched);
    } else {
        watched[0] = '\0';
        watchedLength = 0;
    }
    // Stored last, with release order, so a thread that sees 1 without the lock also sees the
    // writes before it. The folder itself is still read under the lock.
    atomic_store_explicit(&watching, folder ? 1 : 0, memory_order_release);
    pthread_mutex_unlock(&lock);
}

// `boundMs` is the longest a single lookup waits. It applies to lookups that begin after this
// call, since a thread already waiting keeps the deadline it computed. Ending the hold wakes all
// waiters at once.
void stallingFileSystemHold(int held, int boundMs)
{
    pthread_mutex_lock(&lock);
    holding = held;
    holdBoundMs = boundMs;
    if (!held)
        pthread_cond_broadcast(&released);
    pthread_mutex_unlock(&lock);
}

// Has an effect only together with stallingFileSystemHold, and stallingFileSystemWatch clears it.
// Clearing it here wakes nobody: a main thread already waiting stays until the hold ends or its
// deadline passes.
void stallingFileSystemHoldMainThread(int held)
{
    pthread_mutex_lock(&lock);
    holdingMainThread = held;
    pthread_mutex_unlock(&lock);
}

// Counts lookups, not threads or calls: a rename with both paths in the held folder can add 2.
int stallingFileSystemHeldCount(void)
{
    pthread_mutex_lock(&lock);
    const int count = heldCount;
    pthread_mutex_unlock(&lock);
    return count;
}

// Lets a test wait until a thread is really stuck before it goes on, instead of sleeping for a
// guessed time.
int stallingFileSystemWaitingCount(void)
{
    pthread_mutex_lock(&lock);
    const int count = waitingCount;
    pthread_mutex_unlock(&lock);
    return count;
}

// Hands over the lines recorded since the last take or watch, as a malloc'ed string the caller
// must free. NULL means that nothing was recorded, or that the copy could not be allocated; the
// record is emptied in both cases.
char* stallingFileSystemTakeMainThreadCalls(void)
{
    pthread_mutex_lock(&lock);
    char* taken = NULL;
    if (callsLength > 0) {
        // One byte more than callsLength, which leaves out the NUL.
        taken = malloc(callsLength + 1);
        if (taken) {
            memcpy(taken, calls, callsLength);
            taken[callsLength] = '\0';
        }
    }
    callsLength = 0;
    pthread_mutex_unlock(&lock);
    return taken;
}

// The C library's own function of a name, found once.
#define NEXT(name)                                                                                                     \
    static __typeof__(name)* next_##name;                                                                              \
    if (!next_##name)                                                                                                  \
    next_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

// A call of one path from the current folder.
#define PATH_CALL(ret, name, params, type, path, args)                                                                 \
    ret name params                                                                                                    \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        lookingUp(#name, AT_FDCWD, path);                                                                              \
        return next_##name args;                                                                                       \
    }

// A call of one path from a folder's descriptor.
#define AT_CALL(ret, name, params, type, dirfd, path, args)                                                            \
    ret name params                                                                                                    \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        lookingUp(#name, dirfd, path);                                                                                 \
        return next_##name args;                                                                                       \
    }

// A call of two paths, each from the current folder.
#define TWO_PATH_CALL(ret, name, type, args)                                                                           \
    ret name(const char* from, const char* to)                                                                         \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        lookingUp(#name, AT_FDCWD, from);                                                                              \
        lookingUp(#name, AT_FDCWD, to);                                                                                \
        return next_##name args;                                                                                       \
    }

// Each entry defines a function under the C library's own name, so the program's calls by that
// name land here first, then go on with their arguments unchanged. The name is also what the
// record shows, so stat and stat64 are told apart. Calls that take only an open descriptor, such
// as read or fstat, have no entry and are not held.
PATH_CALL(int, stat, (const char* path, struct stat* st), int (*)(const char*, struct stat*), path, (path, st))
PATH_CALL(int, stat64, (const char* path, struct stat64* st), int (*)(const char*, struct stat64*), path, (path, st))
PATH_CALL(int, lstat, (const char* path, struct stat* st), int (*)(const char*, struct stat*), path, (path, st))
PATH_CALL(int, lstat64, (const char* path, struct stat64* st), int (*)(const char*, struct stat64*), path, (path, st))
AT_CALL(int, fstatat, (int dirfd, const char* path, struct stat* st, int flags),
        int (*)(int, const char*, struct stat*, int), dirfd, path, (dirfd, path, st, flags))
AT_CALL(int, fstatat64, (int dirfd, const char* path, struct stat64* st, int flags),
        int (*)(int, const char*, struct stat64*, int), dirfd, path, (dirfd, path, st, flags))
AT_CALL(int, statx, (int dirfd, const char* path, int flags, unsigned int mask, struct statx* st),
        int (*)(int, const char*, int, unsigned int, struct statx*), dirfd, path, (dirfd, path, flags, mask, st))
PATH_CALL(int, access, (const char* path, int mode), int (*)(const char*, int), path, (path, mode))
PATH_CALL(int, euidaccess, (const char* path, int mode), int (*)(const char*, int), path, (path, mode))
PATH_CALL(int, eaccess, (const char* path, int mode), int (*)(const char*, int), path, (path, mode))
AT_CALL(int, faccessat, (int dirfd, const char* path, int mode, int flags), int (*)(int, const char*, int, int), dirfd,
        path, (dirfd, path, mode, flags))
PATH_CALL(DIR*, opendir, (const char* path), DIR* (*)(const char*), path, (path))
PATH_CALL(int, unlink, (const char* path), int (*)(const char*), path, (path))
AT_CALL(int, unlinkat, (int dirfd, const char* path, int flags), int (*)(int, const char*, int), dirfd, path,
        (dirfd, path, flags))
PATH_CALL(int, rmdir, (const char* path), int (*)(const char*), path, (path))
PATH_CALL(int, mkdir, (const char* path, mode_t mode), int (*)(const char*, mode_t), path, (path, mode))
AT_CALL(int, mkdirat, (int dirfd, const char* path, mode_t mode), int (*)(int, const char*, mode_t), dirfd, path,
        (dirfd, path, mode))
PATH_CALL(char*, realpath, (const char* path, char* resolved), char* (*)(const char*, char*), path, (path, resolved))
PATH_CALL(char*, canonicalize_file_name, (const char* path), char* (*)(const char*), path, (path))
PATH_CALL(ssize_t, readlink, (const char* path, char* buffer, size_t size), ssize_t (*)(const char*, char*, size_t),
          path, (path, buffer, size))
AT_CALL(ssize_t, readlinkat, (int dirfd, const char* path, char* buffer, size_t size),
        ssize_t (*)(int, const char*, char*, size_t), dirfd, path, (dirfd, path, buffer, size))
PATH_CALL(int, truncate, (const char* path, off_t size), int (*)(const char*, off_t), path, (path, size))
PATH_CALL(int, truncate64, (const char* path, off64_t size), int (*)(const char*, off64_t), path, (path, size))
PATH_CALL(int, chmod, (const char* path, mode_t mode), int (*)(const char*, mode_t), path, (path, mode))
AT_CALL(int, utimensat, (int dirfd, const char* path, const struct timespec times[2], int flags),
        int (*)(int, const char*, const struct timespec*, int), dirfd, path, (dirfd, path, times, flags))
PATH_CALL(int, statvfs, (const char* path, struct statvfs* st), int (*)(const char*, struct statvfs*), path, (path, st))
PATH_CALL(int, statvfs64, (const char* path, struct statvfs64* st), int (*)(const char*, struct statvfs64*), path,
          (path, st))
PATH_CALL(int, statfs, (const char* path, struct statfs* st), int (*)(const char*, struct statfs*), path, (path, st))
PATH_CALL(int, statfs64, (const char* path, struct statfs64* st), int (*)(const char*, struct statfs64*), path,
          (path, st))
PATH_CALL(FILE*, fopen, (const char* path, const char* mode), FILE* (*)(const char*, const char*), path, (path, mode))
PATH_CALL(FILE*, fopen64, (const char* path, const char* mode), FILE* (*)(const char*, const char*), path, (path, mode))
PATH_CALL(int, creat, (const char* path, mode_t mode), int (*)(const char*, mode_t), path, (path, mode))
PATH_CALL(int, creat64, (const char* path, mode_t mode), int (*)(const char*, mode_t), path, (path, mode))
TWO_PATH_CALL(int, rename, int (*)(const char*, const char*), (from, to))
TWO_PATH_CALL(int, link, int (*)(const char*, const char*), (from, to))
TWO_PATH_CALL(int, symlink, int (*)(const char*, const char*), (from, to))

int renameat(int fromfd, const char* from, int tofd, const char* to)
{
    // NEXT takes the pointer's type from the function being defined here, so the two signatures
    // can't drift apart.
    NEXT(renameat);
    // Each path is resolved against its own descriptor, source first, so the main thread's record
    // lists the source before the target. Each lookup has its own deadline: with a bound of 500 ms
    // and both paths in the held folder, one call may wait about 1 s.
    lookingUp("renameat", fromfd, from);
    lookingUp("renameat", tofd, to);
    return next_renameat(fromfd, from, tofd, to);
}

// `flags` only passes through: an exchange or a no-replace rename is recorded and held like a
// plain one.
int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags)
{
    NEXT(renameat2);
    lookingUp("renameat2", fromfd, from);
    lookingUp("renameat2", tofd, to);
    return next_renameat2(fromfd, from, tofd, to, flags);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags)
{
    NEXT(linkat);
    // A descriptor's own file (AT_EMPTY_PATH, an unnamed file) is named by
    // the folder it is linked into.
    if (from[0] != '\0')
        lookingUp("linkat", fromfd, from);
    // The target always has a name, so it is looked up even when the source was skipped; linking
    // an unnamed file into the watched folder is thus recorded once.
    lookingUp("linkat", tofd, to);
    return next_linkat(fromfd, from, tofd, to, flags);
}

// The opens take a mode only where they make a file.
static mode_t modeOf(int flags, va_list args)
{
    // O_TMPFILE includes the O_DIRECTORY bit, so a plain & test would also accept an open of a
    // folder; the whole value has to match. Without either flag the caller may have passed no
    // third argument, and reading one would be undefined, so the mode is 0.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

// Variadic arguments can't be forwarded as they came, so the mode is read out and then passed on
// in every case. The real function ignores it when the flags make no file.
#define OPEN_CALL(name)                                                                                                \
    int name(const char* path, int flags, ...)                                                                         \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        const mode_t mode = modeOf(flags, args);                                                                       \
        va_end(args);                                                                                                  \
        lookingUp(#name, AT_FDCWD, path);                                                                              \
        return next_##name(path, flags, mode);                                                                         \
    }
// As OPEN_CALL, but a relative path is resolved against `dirfd`, which may also be AT_FDCWD.
#define OPENAT_CALL(name)                                                                                              \
    int name(int dirfd, const char* path, int flags, ...)                                                              \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        const mode_t mode = modeOf(flags, args);                                                                       \
        va_end(args);                                                                                                  \
        lookingUp(#name, dirfd, path);                                                                                 \
        return next_##name(dirfd, path, flags, mode);                                                                  \
    }

OPEN_CALL(open)
OPEN_CALL(open64)
OPENAT_CALL(openat)
OPENAT_CALL(openat64)

// The checked forms the compiler calls where it cannot see an open's flags.
int __open_2(const char* path, int flags)
{
    // Forwarded to the checked form and not to open, so that the C library still does its own
    // check: it aborts when the flags would make a file, as no mode can be given here.
    NEXT(__open_2);
    lookingUp("open", AT_FDCWD, path);
    return next___open_2(path, flags);
}
int __open64_2(const char* path, int flags)
{
    NEXT(__open64_2);
    // Recorded as "open", not "open64", unlike a direct call of open64; a test that compares names
    // must expect either.
    lookingUp("open", AT_FDCWD, path);
    return next___open64_2(path, flags);
}
int __openat_2(int dirfd, const char* path, int flags)
{
    NEXT(__openat_2);
    lookingUp("openat", dirfd, path);
    return next___openat_2(dirfd, path, flags);
}
int __openat64_2(int dirfd, const char* path, int flags)
{
    NEXT(__openat64_2);
    // Recorded under the short name "openat" too, with the path resolved against `dirfd` as in the
    // unchecked call.
    lookingUp("openat", dirfd, path);
    return next___openat64_2(dirfd, path, flags);
}
