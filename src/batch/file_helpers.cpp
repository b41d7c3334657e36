#include "batch/file_helpers.h"

#include "batch/batch_list.h"
#include "platform/file_manager.h"
#include "platform/native_names.h"
#include "platform/path_look.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace kestrova {

QString dottedExtension(const QString& extension)
{
    if (extension.isEmpty() || extension.startsWith(QLatin1Char('.')))
        return extension;
    return QLatin1Char('.') + extension;
}

namespace {

class DiskRemover : public EntryRemover {
public:
    int remove(const QString& path, bool isFolder) override
    {
        const QByteArray native = platform::nativeName(path);
        const int rc = isFolder ? ::rmdir(native.constData()) : ::unlink(native.constData());
        return rc == 0 ? 0 : (errno != 0 ? errno : EIO);
    }
};

DiskRemover g_disk;
EntryRemover* g_remover = &g_disk;

int removeEntry(const QString& path, bool isFolder)
{
    return g_remover->remove(path, isFolder);
}

} // namespace

void setEntryRemoverForTesting(EntryRemover* remover)
{
    g_remover = remover ? remover : &g_disk;
}

static qint64 deleteTree(const QString& path, bool continueAfterError)
{
    qint64 firstFailure = 0;
    QStringList folders;
    {
        QStringList files;
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            // A link is an entry of its own, whatever it points to.
            if (entry.isDir() && !entry.isSymLink())
                folders << entry.absoluteFilePath();
            else
                files << entry.absoluteFilePath();
        }
        for (const QString& file : files) {
            const int code = removeEntry(file, false);
            if (code != 0) {
                if (!continueAfterError)
                    return code;
                if (firstFailure == 0)
                    firstFailure = code;
            }
        }
    } // the file list is released before going down into the sub-folders
    for (const QString& folder : folders) {
        const qint64 code = deleteTree(folder, continueAfterError);
        if (code != 0) {
            if (!continueAfterError)
                return code;
            if (firstFailure == 0)
                firstFailure = code;
        }
    }
    if (firstFailure != 0)
        return firstFailure;
    return removeEntry(path, true);
}

qint64 DeleteFolderTree(const File& folder, bool continueAfterError)
{
    if (!folder || folder->path().isEmpty())
        return 0;
    const QFileInfo info(folder->path());
    if (!info.exists() && !info.isSymLink())
        return 0;
    if (info.isSymLink() || !info.isDir()) // never follow a link to a folder
        return removeEntry(folder->path(), false);
    return deleteTree(folder->path(), continueAfterError);
}

void showInFolder(const File& file, std::function<void(const QString& why)> notShown)
{
    if (!file)
        return;
    // Whether it is there, and the file manager's showing of it (the
    // session bus, the program that opens its folder), are work beside the
    // window; what could not show it is told on a later turn.
    const QString path = file->path();
    platform::valueBeside<QString>(
        QCoreApplication::instance(), {path},
        [file, path] { return file->exists() ? platform::fileManager().reveal(path) : QString(); },
        [notShown = std::move(notShown)](const QString& why) {
            if (!why.isEmpty() && notShown)
                notShown(why);
        });
}

} // namespace kestrova
