/*
 * Finds and runs command-line tools for tests, makes and describes small media clips with them,
 * waits for work in times stretched to the machine's present speed, and sets up awkward folders,
 * mounts and sockets. Waits start with the time a quiet machine needs; when that runs out,
 * patientMs() asks machineSlowness(), which uses its remembered reading, then one shared through a
 * file in the temporary folder, then a timed ffmpeg encode. runTool() carries the clip and probe
 * helpers, and runEventsUntil() carries waits that need the event loop. Child modes must be
 * registered before childModeOf() looks one up. The scoped classes undo their setup in their
 * destructors.
 */
#include "support/test_support.h"
#include "support/test_clip.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

// Handed to posix_spawn, so the calibration encode runs in this process's own environment.
extern char** environ;

namespace kestrova::test {

// Every failure ends in an empty object: a missing ffprobe gives runTool() an empty program name
// and so -1, and output with no brace, or text that does not parse, gives a null document.
QJsonObject probe(const QString& path)
{
    QString text;
    if (runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
                 QStringLiteral("-show_streams"), QStringLiteral("-show_format"), path},
                &text)
        != 0)
        return {};
    // The console output is merged: the description starts at its first brace.
    return QJsonDocument::fromJson(text.mid(text.indexOf(QLatin1Char('{'))).toUtf8()).object();
}

// A stream without a codec_name still adds an empty string, so an index in the result is the index
// of the stream in the description.
QStringList codecNames(const QJsonObject& description)
{
    QStringList names;
    for (const QJsonValue& stream : description.value(QStringLiteral("streams")).toArray())
        names << stream.toObject().value(QStringLiteral("codec_name")).toString();
    return names;
}

// PATH is searched anew at each call, so a test that changes PATH changes what the next call
// finds. calibrationFFmpeg() keeps its first answer for that reason.
QString findTool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

namespace {

// The processor time of the calibration encode on the machine the tests are
// written on (15 cores, ffmpeg 5.1, one thread), in milliseconds.
constexpr double kQuietCalibrationCpuMs = 120.0;
// A reading is shared for this long.
constexpr qint64 kReadingLifeMs = 10000;
// No wait is stretched further than this.
constexpr double kMostSlowness = 20.0;

double clampedSlowness(double slowness)
{
    return std::clamp(slowness, 1.0, kMostSlowness);
}

// The load beside the processors, where no ffmpeg can be timed.
double slownessFromLoad()
{
    // The one-minute load average over the processors online: a load of 30 on 15 processors gives
    // 2, a load of 3 gives 0.2, which is raised to 1. Where either figure cannot be had, the
    // machine counts as quiet.
    double load = 0;
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (::getloadavg(&load, 1) != 1 || processors <= 0)
        return 1.0;
    return clampedSlowness(load / double(processors));
}

// One short encode, its own processor time (from wait4) against its wall
// time: on a busy machine it waits for a processor; on a slow one it needs
// more time than it does here.
// The ffmpeg of the readings, found once, as the process's PATH gives it
// at the first reading: a test that points PATH at a folder of its own
// (and watches that folder) is not looked in by a later reading.
const QByteArray& calibrationFFmpeg()
{
    static const QByteArray ffmpeg = QFile::encodeName(findTool(QStringLiteral("ffmpeg")));
    return ffmpeg;
}

// The result is wall time over the processor time the encode should need. 400 ms of wall time with
// 200 ms of processor time is divided by 120, giving about 3.3; 90 ms with 60 ms is divided by 60,
// giving 1.5. Any failure to start or finish the encode falls back to the load.
double measureSlowness()
{
    const QByteArray& ffmpeg = calibrationFFmpeg();
    if (ffmpeg.isEmpty())
        return slownessFromLoad();
    // One thread, so that the reading does not depend on the processor count.
    std::vector<QByteArray> args{ffmpeg};
    // Split at every space, with no shell quoting: an argument added here can hold no space of its
    // own, and a doubled space would make an empty argument.
    for (const QByteArray& arg : QByteArray("-v error -nostdin -filter_threads 1 -f lavfi -i "
                                            "testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -preset ultrafast "
                                            "-threads 1 -f null -")
                                     .split(' '))
        args.push_back(arg);
    // argv points into the byte arrays of args, so args must stay alive and unchanged until
    // posix_spawn has returned. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets /dev/null for its three standard streams, so the encode neither reads the
    // test's input nor mixes its messages into the test's output.
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return slownessFromLoad();
    int status = 0;
    struct rusage usage {};
    pid_t ended = -1;
    do {
        // wait4 reaps this one child and gives its usage alone, whatever other children the test
        // program has. A signal that interrupts the wait is no end of the child, so the call is
        // repeated.
        ended = ::wait4(pid, &status, 0, &usage);
    } while (ended < 0 && errno == EINTR);
    const double wallMs = double(clock.nsecsElapsed()) / 1e6;
    if (ended != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return slownessFromLoad();
    const double cpuMs = (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
        + (double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    // A faster processor than today's is no reason to wait less than here.
    const double needMs = cpuMs > 0 ? std::min(cpuMs, kQuietCalibrationCpuMs) : kQuietCalibrationCpuMs;
    return clampedSlowness(wallMs / needMs);
}

// The user id in the name keeps users who share a temporary folder from meeting each other's
// readings.
QString readingFile()
{
    return QDir::tempPath() + QStringLiteral("/kestrova-tests-slowness-") + QString::number(::getuid());
}

// The reading another test program took a moment ago, if any.
bool sharedReading(double* slowness)
{
    QFile file(readingFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The format shareReading() writes: the time in milliseconds since the epoch, a space, and the
    // slowness with three decimals. Anything but two parts is ignored, and *slowness is left
    // untouched unless the whole reading is accepted.
    const QList<QByteArray> parts = file.readAll().trimmed().split(' ');
    if (parts.size() != 2)
        return false;
    bool timeOk = false;
    bool valueOk = false;
    const qint64 takenAt = parts[0].toLongLong(&timeOk);
    const double value = parts[1].toDouble(&valueOk);
    // Wall-clock time, as the reading comes from another process. A negative age, after the clock
    // was set back, is refused; otherwise such a reading could pass as fresh for a long time.
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - takenAt;
    if (!timeOk || !valueOk || age < 0 || age > kReadingLifeMs)
        return false;
    *slowness = clampedSlowness(value);
    return true;
}

void shareReading(double slowness)
{
    // Written beside and renamed into place: a reader sees a whole reading.
    const QString target = readingFile();
    // The process id keeps two programs that write at once from sharing one unfinished file.
    // Failing to write is no error: the next program simply takes a reading itself.
    const QString beside = target + QStringLiteral(".") + QString::number(::getpid());
    QFile file(beside);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' + QByteArray::number(slowness, 'f', 3));
    file.close();
    if (::rename(QFile::encodeName(beside).constData(), QFile::encodeName(target).constData()) != 0)
        QFile::remove(beside);
}

} // namespace

double machineSlowness()
{
    static double slowness = 1.0;
    static QElapsedTimer age;
    // Called before the early return and before a shared reading is accepted, so that the ffmpeg
    // is looked up at the first call even when nothing has to be measured yet.
    calibrationFFmpeg();
    if (age.isValid() && !age.hasExpired(kReadingLifeMs))
        return slowness;
    if (!sharedReading(&slowness)) {
        slowness = measureSlowness();
        shareReading(slowness);
    }
    // The age counts from when this process got the reading, not from when it was taken: one
    // accepted from the file at 9 seconds old is used here for 10 seconds more.
    age.start();
    return slowness;
}

int patientMs(int quietMs)
{
    // Multiplied and capped as doubles, since converting a value beyond int's range is undefined.
    // With a slowness of at most 20, the cap matters from about 107 million ms upwards.
    return int(std::min<double>(double(quietMs) * machineSlowness(), double(std::numeric_limits<int>::max())));
}

// With quietMs 10000 and a slowness of 3, the first turn waits 10000 ms and the second the
// remaining 20000. On a quiet machine nothing is left after the first turn, and the result is
// false. The time spent measuring the slowness counts towards the total.
bool waitPatiently(const std::function<bool(int ms)>& wait, int quietMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 left = quietMs;
    while (left > 0) {
        QElapsedTimer turn;
        turn.start();
        if (wait(int(left)))
            return true;
        // A wait that gave up before its time did not time out: it failed
        // (a process that never started, one that has ended already).
        if (turn.elapsed() < left)
            return false;
        left = patientMs(quietMs) - clock.elapsed();
    }
    return false;
}

bool waitForStart(QProcess& process, int quietMs)
{
    return waitPatiently([&](int ms) { return process.waitForStarted(ms); }, quietMs);
}

// *output is added to, never cleared, and searched from its beginning at each pass, so a matching
// line left there by an earlier call is found again at once.
std::optional<QString> waitForLine(QProcess& program, const QByteArray& start, QByteArray* output, int timeoutMs)
{
    std::optional<QString> found;
    runEventsUntil(
        [&] {
            *output += program.readAll();
            for (const QByteArray& line : output->split('\n')) {
                if (line.startsWith(start)) {
                    found = QString::fromLocal8Bit(line.mid(start.size()));
                    return true;
                }
            }
            // Looked at after the output was read and searched, so a line written just before the
            // program ended is still found. An ended program stops the wait with `found` empty.
            return program.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

// waitForFinished() also gives false for a process that is no longer running, so call this while
// the process runs.
bool waitForEnd(QProcess& process, int quietMs)
{
    return waitPatiently([&](int ms) { return process.waitForFinished(ms); }, quietMs);
}

bool waitForOwnEnd(QProcess& process, QByteArray* output, qint64* tookMs, int quietMs)
{
    QElapsedTimer clock;
    clock.start();
    // The time and the output are taken before any kill, so *tookMs never includes the forced end;
    // where the process did not end, it is the time waited. The second wait reaps the killed
    // process.
    const bool ended = waitForEnd(process, quietMs);
    *tookMs = clock.elapsed();
    *output += process.readAll();
    if (!ended) {
        process.kill();
        waitForEnd(process);
    }
    return ended;
}

// *output is written only once the program has ended: a time-out leaves it as it was. A program
// ended by a signal gives -1 too, but with its output filled in.
int runTool(const QString& program, const QStringList& args, QString* output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that asks a question reads an end of file here instead of waiting for an answer until
    // the time-out.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!waitForStart(process))
        return -1;
    if (!waitForEnd(process, timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// ffprobe's JSON gives the duration as a string such as "2.000000", hence the way through
// toString(). Each missing step gives an empty value, which ends as 0.
double probedSeconds(const QString& path)
{
    return probe(path)
        .value(QStringLiteral("format"))
        .toObject()
        .value(QStringLiteral("duration"))
        .toString()
        .toDouble();
}

// "a-b c" becomes "a_b_c". Texts that differ in punctuation alone become equal, and GoogleTest
// wants the names within one suite to be unique.
std::string caseName(QString text)
{
    for (QChar& ch : text) {
        if (!ch.isLetterOrNumber())
            ch = QLatin1Char('_');
    }
    return text.toStdString();
}

// QString::number() keeps six significant digits, so a rate of 30000/1001 reaches ffmpeg as 29.97.
QStringList testPictureInput(const QString& size, double rate, double seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=%1:rate=%2:duration=%3")
                .arg(size, QString::number(rate), QString::number(seconds))};
}

QStringList testToneInput(double seconds, int frequency, int sampleRate)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                .arg(frequency)
                .arg(sampleRate)
                .arg(QString::number(seconds))};
}

// ffmpeg's options apply to the next file named, so the order matters: both inputs first, then the
// options of the output, then its path. An empty codec or pixel format, or a channel count of 0,
// leaves the choice to ffmpeg or to extraArgs.
bool makeTestClip(const QString& path, const TestClip& clip)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
    args << testPictureInput(clip.size, clip.rate, clip.seconds);
    if (clip.withAudio) {
        // A sound length of its own makes a clip whose sound is shorter or longer than its
        // picture; 0 or less means as long as the picture.
        args << testToneInput(clip.audioSeconds > 0 ? clip.audioSeconds : clip.seconds, clip.frequency,
                              clip.sampleRate);
        if (clip.channels > 0)
            args << QStringLiteral("-ac") << QString::number(clip.channels);
        if (!clip.audioCodec.isEmpty())
            args << QStringLiteral("-c:a") << clip.audioCodec;
    }
    if (!clip.videoCodec.isEmpty())
        args << QStringLiteral("-c:v") << clip.videoCodec;
    args << clip.extraArgs;
    if (!clip.pixelFormat.isEmpty())
        args << QStringLiteral("-pix_fmt") << clip.pixelFormat;
    args << path;
    return runTool(ffmpeg, args) == 0 && QFileInfo(path).size() > 0;
}

bool makeTestClip(const QString& path, double seconds, bool withAudio, const QStringList& extraArgs)
{
    TestClip clip;
    clip.seconds = seconds;
    clip.withAudio = withAudio;
    clip.extraArgs = extraArgs;
    return makeTestClip(path, clip);
}

std::vector<ProcessInfo> runningProcesses()
{
    std::vector<ProcessInfo> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process may end between the listing and the opening; it is then left out rather than
        // reported half empty.
        if (!status.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        ProcessInfo info;
        info.pid = pid;
        info.commandLine = cmdline.readAll();
        for (const QByteArray& line : status.readAll().split('\n')) {
            // Both labels are five characters long, which mid(5) drops; trimming removes the tab
            // after them. The kernel cuts this name to 15 characters, so compare long program
            // names through commandLine.
            if (line.startsWith("Name:"))
                info.name = QString::fromLatin1(line.mid(5).trimmed());
            else if (line.startsWith("PPid:"))
                info.parent = line.mid(5).trimmed().toLongLong();
        }
        found.push_back(info);
    }
    return found;
}

// Direct children only: an ffmpeg started through a shell that stays as its parent is not found
// here.
std::vector<ProcessInfo> ffmpegChildrenOf(qint64 parent)
{
    std::vector<ProcessInfo> children;
    for (const ProcessInfo& p : runningProcesses()) {
        if (p.parent == parent && p.name == QLatin1String("ffmpeg"))
            children.push_back(p);
    }
    return children;
}

bool runEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The machine is read only once the quiet time has passed.
    qint64 limit = timeoutMs;
    // The condition is tried before the clock, so one that already holds runs no events, and one
    // that came true during the last pass still counts.
    while (!done()) {
        if (clock.hasExpired(limit)) {
            limit = patientMs(timeoutMs);
            if (clock.hasExpired(limit))
                return false;
        }
        // A timer of its own, stopped when the pass ends: a loop that ends
        // early must not leave its timer registered behind it.
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Wakes the loop after 2 ms even when no event arrives, so a condition that changes
        // without an event is noticed too.
        tick.start(2);
        if (loop.exec() != 0) {
            // A quit asked of the application ends every loop at once until
            // the next QApplication::exec(): nothing would run any more.
            ADD_FAILURE() << "the event loop was told to end while waiting (a quit left over from a test?)";
            return false;
        }
    }
    return true;
}

namespace {

std::map<QString, ChildModeFunction>& childModes()
{
    // Made at first use: a ChildMode constructed during static initialisation in another
    // translation unit can register itself whatever order the units are initialised in.
    static std::map<QString, ChildModeFunction> modes;
    return modes;
}

const QString kChildModePrefix = QStringLiteral("--kestrova-child=");

} // namespace

ChildMode::ChildMode(const char* name, ChildModeFunction run)
{
    // A second registration under the same name replaces the first.
    childModes()[QString::fromLatin1(name)] = run;
}

QProcessEnvironment childProgramEnvironment(const QString& home)
{
    // Begins with this process's environment, so PATH and the like carry over. The XDG variables
    // are set outright because inherited ones would take precedence over HOME and lead out of
    // `home`.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QStringList childModeArguments(const QString& name, const QStringList& arguments)
{
    // The mode "hold" with the argument "x" gives "--kestrova-child=hold" and "x", which the child
    // sees as argv[1] and argv[2]. childModeOf() looks at argv[1] alone, so the prefix must stay
    // first.
    return QStringList{kChildModePrefix + name} + arguments;
}

ChildModeFunction childModeOf(int argc, char** argv)
{
    if (argc < 2)
        return nullptr;
    const QString first = QString::fromLocal8Bit(argv[1]);
    if (!first.startsWith(kChildModePrefix))
        return nullptr;
    const auto found = childModes().find(first.mid(kChildModePrefix.size()));
    return found == childModes().end() ? nullptr : found->second;
}

// Root is not held back by permission bits, hence the immutable flag as well. Call again with
// false before deleting what the folder holds: until then its entries cannot be removed.
bool makeFolderUnwritable(const QString& folder, bool unwritable)
{
    const auto permissions = [&] {
        // Sets the whole mode, not just the write bit: a folder of mode 0755 becomes 0500, and
        // 0700 when made writable again.
        return QFile::setPermissions(folder,
                                     unwritable ? QFile::ReadOwner | QFile::ExeOwner
                                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    if (::geteuid() != 0)
        return permissions();
    // The mode is changed before the flag is set and, on the way back, after it is cleared,
    // because an immutable folder refuses a change of its mode even from root.
    if (unwritable && !permissions())
        return false;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first so that the others are kept. A file system without such
    // flags fails here, and the result is false.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = unwritable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok && (unwritable || permissions());
}

ScopedHome::ScopedHome() : m_oldHome(qgetenv("HOME"))
{
    if (m_dir.isValid())
        qputenv("HOME", QFile::encodeName(m_dir.path()));
}

ScopedHome::~ScopedHome()
{
    // Runs before m_dir's own destructor removes the folder, so HOME never names a deleted one.
    // Nested objects must end in reverse order, as each puts back the HOME it found.
    qputenv("HOME", m_oldHome);
}

// The mount hides what the folder already held until it is unmounted. On any failure m_mounted
// stays false and the reason is kept for the test.
FullDiskFolder::FullDiskFolder(const QString& folder, int kilobytes) : m_folder(folder)
{
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("a full disk is tried on a tmpfs, which only root can mount");
        return;
    }
    if (!QDir().mkpath(folder)) {
        m_skipReason = QStringLiteral("the folder ") + folder + QStringLiteral(" could not be made");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_skipReason = QStringLiteral("tmpfs could not be mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

FullDiskFolder::~FullDiskFolder()
{
    // umount fails while a file in the folder is still open. The lazy unmount then takes it out of
    // the tree at once and lets the kernel finish when its last user is gone.
    if (m_mounted && ::umount(QFile::encodeName(m_folder).constData()) != 0)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

// dd's exit code is ignored, since running out of space is the aim; a probe file decides instead.
// At the default 1024 kilobytes, 256 blocks of 4096 bytes are the most that fit.
bool FullDiskFolder::fill()
{
    if (!m_mounted)
        return false;
    // dd ends with "No space left on device" once the disk is full.
    runTool(QStringLiteral("dd"),
            {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + m_folder + QStringLiteral("/filler"),
             QStringLiteral("bs=4096")});
    QFile probe(m_folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    // QFile may hold the bytes in its buffer and report them written, so the missing space can
    // show up only at flush(). The probe is removed, while the filler stays and keeps the disk
    // full.
    const bool full = probe.write(QByteArray(4096, 'x')) != 4096 || !probe.flush();
    probe.close();
    QFile::remove(probe.fileName());
    return full;
}

// The folder comes first, the file on top. A plain bind does not carry mounts below it along, so a
// folder mounted afterwards would hide the file's mount.
MountedFile::MountedFile(const QString& source, const QString& target, bool readOnlyFolder)
{
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("a file is mounted over another only by root");
        return;
    }
    const auto mountFailed = [this](const QString& what) {
        m_skipReason = what + QStringLiteral(" could not be mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
    };
    if (readOnlyFolder) {
        const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
        if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
            mountFailed(QStringLiteral("the folder"));
            return;
        }
        // Noted right after each mount succeeds, so the destructor also undoes a setup that
        // stopped half way.
        m_mounts << QFile::decodeName(folder);
        // A bind mount ignores the read-only flag when it is made, so it takes this second call to
        // apply it.
        if (::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            mountFailed(QStringLiteral("the folder read-only"));
            return;
        }
    }
    if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND, nullptr)
        != 0) {
        mountFailed(QStringLiteral("the file"));
        return;
    }
    m_mounts << target;
    m_mounted = true;
}

MountedFile::~MountedFile()
{
    // Last made, first undone: the folder's mount is busy for as long as the file is mounted
    // inside it.
    for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it) {
        const QByteArray point = QFile::encodeName(*it);
        if (::umount(point.constData()) != 0)
            ::umount2(point.constData(), MNT_DETACH);
    }
}

BoundSocket::BoundSocket(const QString& path) : m_socket(::socket(AF_UNIX, SOCK_STREAM, 0))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // Leaves room for the closing zero byte: with Linux's 108-byte sun_path, a path of 107 bytes
    // fits and one of 108 is refused, leaving isBound() false.
    if (m_socket < 0 || size_t(encoded.size()) >= sizeof(address.sun_path))
        return;
    // Copies no terminator; the zero-initialised address supplies it.
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // bind() makes the socket file and fails when something already exists at the path. Without a
    // listen(), a connection to it is refused.
    m_bound = ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

BoundSocket::~BoundSocket()
{
    // Closing does not remove the file bind() made: it stays at its path until it is deleted.
    if (m_socket >= 0)
        ::close(m_socket);
}

// An empty file and one that cannot be opened give the same result; a test that must tell them
// apart has to check for the file itself.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace kestrova::test
