#pragma once

// The one way the program writes a file it keeps (the settings file,
// presets, the saved-preset list, the watch-folder files, chapter files,
// copied presets, saved logs and pictures).
//
// The bytes go to a temporary file beside the target ("<name>.XXXXXX"),
// which replaces the target only once every write and the flush succeeded
// and the temporary file holds every byte written. On any failure the
// temporary file is removed and the target stays byte for byte what it was.
// Only a regular file is replaced: a target that is a folder, a named pipe,
// a device or a socket (or a link to one, or to nothing: a write through it
// would make the file wherever it points) is refused before anything is
// written; a link to a regular file is written through, the link staying a
// link (platform/checked_read.h).
// (A buffered write that meets a full disk fails only at the flush;
// QSaveFile's own commit would still rename the short file into place.)

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrova::platform {

class CheckedSave {
public:
    explicit CheckedSave(const QString& path);
    // Removes the temporary file when commit() was not reached or failed.
    ~CheckedSave();
    CheckedSave(const CheckedSave&) = delete;
    CheckedSave& operator=(const CheckedSave&) = delete;

    bool open();
    // False once any write failed; later writes are not tried.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // For writers that take a device (a picture's encoder); pass the
    // writer's own answer to noteDeviceResult() before commit().
    QIODevice& device() { return file_; }
    void noteDeviceResult(bool ok, const QString& reason = QString());
    // Flushes, checks the size on disk against what was written and renames
    // the file into place. False (and the target unchanged) on any failure.
    bool commit();

    // Why the save failed ("No space left on device"), empty while it has not.
    QString errorString() const { return error_; }
    QString path() const { return path_; }

private:
    bool fail(const QString& reason);

    QString path_;
    QSaveFile file_;
    QString error_;
    bool opened_ = false;
    bool done_ = false;
};

// Writes the whole file. nullopt when it was saved, else the reason.
std::optional<QString> saveFile(const QString& path, const QByteArray& bytes);

// The message that tells the user that `path` could not be saved and why
// (and that the file keeps what it held, or that nothing was written).
QString saveFailureMessage(const QString& path, const QString& reason);

// A failed save of a file is told once: true the first time `path` fails
// (and after it was saved again); false while the failure has been told.
bool isNewSaveFailure(const QString& path);
// The file was saved: its next failure is told again.
void noteFileSaved(const QString& path);

// Removes the temporary files that a save of one of `fileNames` (names, or
// patterns such as "*.prf") in `folder` left behind when the program died
// before the rename. Returns the paths removed.
QStringList removeStaleSaveTemporaries(const QString& folder, const QStringList& fileNames);

// The test seam: while set, a save whose target path the function answers
// for fails at its flush with the reason returned (as a full disk does);
// nullopt lets the save go on. An empty function removes the seam.
using SaveFault = std::function<std::optional<QString>(const QString& path)>;
void setSaveFaultForTesting(SaveFault fault);

} // namespace kestrova::platform
