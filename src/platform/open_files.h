#pragma once

// Whether a file is complete: its length and last-write time read from the
// file itself, and whether a process holds it open for writing.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova::platform {

struct FileStamp {
    qint64 size = 0;
    qint64 modified = 0; // last-write time in nanoseconds since the epoch

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Opens the file and reads its length and last-write time from the open
// file: a cached look at the name can be stale (a network share checks its
// attributes again when a file is opened). Only regular files have a stamp;
// nullopt when the file cannot be opened. Never waits on a named pipe.
std::optional<FileStamp> readFileStamp(const QString& path);

class OpenFileCheck {
public:
    virtual ~OpenFileCheck() = default;
    // True when a process this program can see holds the file open for
    // writing.
    virtual bool isOpenForWriting(const QString& path) = 0;
    // Those of `paths` that a process holds open for writing.
    virtual QSet<QString> openForWritingAmong(const QStringList& paths)
    {
        QSet<QString> writing;
        for (const QString& path : paths) {
            if (isOpenForWriting(path))
                writing.insert(path);
        }
        return writing;
    }
};

// The processes' open files as the system lists them (/proc/<pid>/fd and
// the access mode in /proc/<pid>/fdinfo). Processes of other users are
// seen only with the rights to see them, and writers on other machines (a
// share written from elsewhere) not at all.
class ProcOpenFileCheck : public OpenFileCheck {
public:
    bool isOpenForWriting(const QString& path) override;
    // One walk of the processes' open files for all of them.
    QSet<QString> openForWritingAmong(const QStringList& paths) override;
};

// Whether every process that took a lock (flock) on the file open as `fd`
// has ended, as the system lists the locks: such a lock outlives its
// program only in what the program started and that has not become a
// program of its own yet (a child between its fork and its exec holds a
// copy of each descriptor), and goes with that child's exec or end.
// nullopt when the system lists no lock on the file (or no list).
std::optional<bool> lockTakersEnded(int fd);

// Answers from a set of paths a test fills.
class FakeOpenFileCheck : public OpenFileCheck {
public:
    bool isOpenForWriting(const QString& path) override { return openForWriting.contains(path); }
    QSet<QString> openForWriting;
};

} // namespace kestrova::platform
