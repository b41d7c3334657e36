#pragma once

// Which file stands under a name, and whether it is still the one seen
// before: its device and inode (the file itself, whatever its name), its
// size and its modification time to the nanosecond (its content). A job
// takes its source's identity as it begins and compares it before the
// trash takes the source; the check of an output compares each file it
// opens with the file as its ffmpeg run left it.

#include <QString>

#include <optional>

namespace kestrova::platform {

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    // What stands there is a regular file (a link's target counts).
    bool regular = false;

    bool operator==(const FileIdentity&) const = default;
    // "<device>:<inode>:<size>:<seconds>.<nanoseconds>", as the check's
    // decoder writes the identity of the file it opened.
    QString text() const;
};

// The identity of what stands at `path`, its links followed; nullopt when
// nothing is there (or it cannot be asked). It opens nothing, so a named
// pipe there holds no one.
std::optional<FileIdentity> identityOf(const QString& path);
// The identity of an open file.
std::optional<FileIdentity> identityOfDescriptor(int fd);

// What changed from `before` to `now` in words a row shows, or nullopt
// when `now` is the very file `before` was, unchanged: "another file has
// taken its name", "its size changed from 1200000 to 800 bytes", "it was
// modified: its time is 2027-01-01 14:02:07.531 now, 2027-01-01
// 14:01:55.002 before". `now` nullopt: "it is no longer there".
std::optional<QString> identityChange(const FileIdentity& before, const std::optional<FileIdentity>& now);

} // namespace kestrova::platform
