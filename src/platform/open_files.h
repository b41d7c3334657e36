#pragma once

// Whether a file is complete: its length and last-write time read from the
// file itself, and whether a process holds it open for writing.

#include <QSet>
#include <QString>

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
};

// The processes' open files as the system lists them (/proc/<pid>/fd and
// the access mode in /proc/<pid>/fdinfo). Processes of other users are
// seen only with the rights to see them, and writers on other machines (a
// share written from elsewhere) not at all.
class ProcOpenFileCheck : public OpenFileCheck {
public:
    bool isOpenForWriting(const QString& path) override;
};

// Answers from a set of paths a test fills.
class FakeOpenFileCheck : public OpenFileCheck {
public:
    bool isOpenForWriting(const QString& path) override { return openForWriting.contains(path); }
    QSet<QString> openForWriting;
};

} // namespace kestrova::platform
