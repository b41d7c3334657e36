#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::test {

// Path of a program on PATH (ffmpeg, ffprobe, mediainfo...), empty when missing.
QString findTool(const QString& name);

// How many times longer than on a quiet machine work takes here now: 1 on a
// quiet machine, more on a slow or busy one (a build beside the tests, a
// slower processor). Read from a short single-threaded ffmpeg encode, its
// wall time against its own processor time and against what that encode
// takes on a quiet machine of today; the reading is shared by the test
// programs through a file in the temporary folder and taken again once it
// is a few seconds old.
double machineSlowness();
// A time-out given as what it is on a quiet machine (generous there),
// stretched by machineSlowness(). Every wait of a test for real work is
// bounded by one: a test fails where the program is wrong, not where the
// machine is busy.
int patientMs(int quietMs);
// Waits through wait(ms) (a QProcess's waitForFinished, say) for quietMs,
// then, while it has not happened, for the rest of patientMs(quietMs): the
// machine is read only when a wait outlasts its quiet time. True when it
// happened.
bool waitPatiently(const std::function<bool(int ms)>& wait, int quietMs);
// A process's start and end, waited for so.
bool waitForStart(QProcess& process, int quietMs = 10000);
bool waitForEnd(QProcess& process, int quietMs = 60000);
// Waits for a program that was told to end to end of itself, killing it
// where it has not within the wait; what it wrote meanwhile is added to
// *output, how long its end took goes to *tookMs. True when it ended of
// itself.
bool waitForOwnEnd(QProcess& process, QByteArray* output, qint64* tookMs, int quietMs = 10000);

// Runs a program to its end (no shell) and returns its exit code; the merged
// console output goes to *output when given. -1 when it could not start or
// did not end within patientMs(timeoutMs).
int runTool(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 60000);

// ffprobe's description of a media file: {"streams": [...], "format":
// {...}}; empty when ffprobe failed.
QJsonObject probe(const QString& path);
// The length ffprobe gives a media file as a whole, in seconds; 0 when it
// gives none.
double probedSeconds(const QString& path);
// The codec names of the described streams, in order.
QStringList codecNames(const QJsonObject& description);

// A parameterised test's name made of `text`: every character but letters
// and digits becomes "_", as the test names may hold only those.
std::string caseName(QString text);

// Makes a tiny test clip with ffmpeg's lavfi sources (testsrc 160x120 and a
// sine tone) and returns true when the file was written.
bool makeTestClip(const QString& path, double seconds = 1.0, bool withAudio = true, const QStringList& extraArgs = {});

// The processes of the system as /proc shows them now (ps would show the
// same): id, parent's id, name and command line (its arguments joined by
// NUL bytes).
struct ProcessInfo {
    qint64 pid = 0;
    qint64 parent = 0;
    QString name;
    QByteArray commandLine;
};
std::vector<ProcessInfo> runningProcesses();
// The ffmpeg processes among them whose parent is `parent`.
std::vector<ProcessInfo> ffmpegChildrenOf(qint64 parent);

// Runs the event loop until `done` holds or patientMs(timeoutMs) has passed
// (timeoutMs on a quiet machine); true when it holds.
bool runEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs events until a line of `program`'s output begins with `start`, and
// gives the rest of that line; nullopt where the program ends or the wait
// runs out first. What it wrote so far goes to *output.
std::optional<QString> waitForLine(QProcess& program, const QByteArray& start, QByteArray* output,
                                   int timeoutMs = 120000);

// A test may run a part of itself as a child process of its own program
// (to end it with a signal, say). A child mode registered under a name runs
// instead of the tests when the program is started with the arguments
// childModeArguments() gives; it gets argc/argv, its own arguments from
// argv[2] on, and creates its application object itself.
using ChildModeFunction = int (*)(int argc, char** argv);
struct ChildMode {
    ChildMode(const char* name, ChildModeFunction run);
};
QStringList childModeArguments(const QString& name, const QStringList& arguments);
// The environment of a child program whose home, and with it the per-user
// folders, is `home`; its windows offscreen.
QProcessEnvironment childProgramEnvironment(const QString& home);
// The mode named by argv, or null when the program runs its tests.
ChildModeFunction childModeOf(int argc, char** argv);

// Makes `folder` one nobody may add entries to (`unwritable`), root
// included (the immutable flag, where the user is root), or writable again;
// false when it cannot be made so here.
bool makeFolderUnwritable(const QString& folder, bool unwritable);

// Points HOME at a fresh temporary folder while it lives (the standard
// paths' test mode puts the per-user folder under HOME), then puts the old
// HOME back.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// A small tmpfs mounted on a folder (made when missing) while it lives, to
// try writes on a full disk; unmounted at the end. Mounting needs root:
// elsewhere isMounted() is false and skipReason() says why, for GTEST_SKIP.
class FullDiskFolder {
public:
    explicit FullDiskFolder(const QString& folder, int kilobytes = 1024);
    ~FullDiskFolder();
    FullDiskFolder(const FullDiskFolder&) = delete;
    FullDiskFolder& operator=(const FullDiskFolder&) = delete;
    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    // Fills what is left of the disk with dd; true when it is full.
    bool fill();

private:
    QString m_folder;
    QString m_skipReason;
    bool m_mounted = false;
};

// A file mounted over another while it lives (a bind mount, as a container
// or a sandbox makes one): `target` (an existing file) shows `source`, and a
// rename of `target` fails (EBUSY). With `readOnlyFolder`, the folder of
// `target` is first mounted read-only over itself: nothing in it may be
// made, moved or removed, and only the mounted file's bytes may change.
// Unmounted at the end. Mounting needs root: elsewhere isMounted() is false
// and skipReason() says why.
class MountedFile {
public:
    MountedFile(const QString& source, const QString& target, bool readOnlyFolder = false);
    ~MountedFile();
    MountedFile(const MountedFile&) = delete;
    MountedFile& operator=(const MountedFile&) = delete;
    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }

private:
    QStringList m_mounts; // the mount points made, the last made last
    QString m_skipReason;
    bool m_mounted = false;
};

// A Unix socket bound at `path` (a file of the socket kind), for as long
// as it lives.
class BoundSocket {
public:
    explicit BoundSocket(const QString& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool isBound() const { return m_bound; }

private:
    int m_socket = -1;
    bool m_bound = false;
};

// The bytes of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

} // namespace kestrova::test
