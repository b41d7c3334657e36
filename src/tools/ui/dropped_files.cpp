/*
 * Takes files dropped on the window and either hands a subtitle to the row under the pointer or
 * queues the rest for import. DroppedLocalFiles() reads the paths from the drop,
 * DroppedFilesToImport() opens folders and filters by extension, and AddDroppedFiles() chooses the
 * way. The import itself starts from a timer and finds its list in the shared FilesToImport, so
 * that must be filled first. The handler, the observer and the import override are empty until
 * someone sets them.
 */
#include "tools/ui/dropped_files.h"

#include "batch/module_state.h"
#include "app/messages.h"
#include "media/import_driver.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <QFileInfo>
#include <QTimer>

namespace kestrova {

namespace {

std::function<void()>& importOverride()
{
    // Created at the first call, so it does not depend on the order in which globals are set up.
    static std::function<void()> import;
    return import;
}

bool isSubtitleFile(const File& file)
{
    if (!file)
        return false;
    // The same endings as droppedSubtitleKindOf() knows; a new one must go into both.
    const QString ending = file->name().right(4).toLower();
    return ending == QLatin1String(".srt") || ending == QLatin1String(".ass") || ending == QLatin1String(".sub")
        || ending == QLatin1String(".idx") || ending == QLatin1String(".mks");
}

} // namespace

std::function<void(const File& subtitle, Integer row)>& droppedSubtitleHandler()
{
    // Returned by reference, so assigning to the result installs the handler.
    static std::function<void(const File&, Integer)> handler;
    return handler;
}

void setDroppedFilesImportForTesting(std::function<void()> import)
{
    importOverride() = std::move(import);
}

std::function<void()> droppedFilesImport()
{
    if (importOverride())
        return importOverride();
    return [] { ImportFilesToBatch(); };
}

std::function<void(const std::vector<File>&)>& droppedFilesObserverForTesting()
{
    static std::function<void(const std::vector<File>&)> observer;
    return observer;
}

std::vector<File> DroppedLocalFiles(const QMimeData* data)
{
    std::vector<File> files;
    if (!data || !data->hasUrls())
        return files;
    const QList<QUrl> urls = data->urls();
    // The first address decides for the whole drop: if it is not local, nothing is taken. Later
    // ones that are not local are skipped singly.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.push_back(makeFile(url.toLocalFile()));
    }
    return files;
}

std::vector<File> DroppedFilesToImport(const std::vector<File>& files, QStringList* skippedWithoutExtension)
{
    struct Entry {
        File file;
        bool insideFolder;
    };
    std::vector<Entry> walk;
    for (const File& f : files) {
        if (f)
            walk.push_back({f, false});
    }
    std::vector<File> taken;
    // The list grows while it is walked, so folder contents come after everything dropped: folder
    // A and b.mkv give b.mkv first, then the files of A. Hence the index and the copied `file`, as
    // push_back may move the entries.
    for (size_t i = 0; i < walk.size(); ++i) {
        const File file = walk[i].file;
        const QFileInfo info(file->path());
        // A dropped link to a folder is not opened; it goes on to the extension check like a file.
        if (info.isDir() && !info.isSymLink()) {
            const QFileInfoList entries = QDir(file->path()).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& entry : entries) {
                if (!entry.isSymLink()) // aliases are skipped
                    walk.push_back({makeFile(entry.absoluteFilePath()), true});
            }
            continue;
        }
        const QString extension = file->extension();
        if (extension.isEmpty()) {
            if (skippedWithoutExtension)
                *skippedWithoutExtension << file->name();
            continue;
        }
        QString key = QLatin1Char('.') + extension;
        // Files found in a folder are looked up as ".mkv.", dropped ones as ".mkv".
        if (walk[i].insideFolder)
            key += QLatin1Char('.');
        if (DropExtensions.contains(key, Qt::CaseInsensitive))
            taken.push_back(file);
    }
    return taken;
}

void AddDroppedFiles(const std::vector<File>& files)
{
    // Called before the checks, so it sees an empty drop as well.
    if (droppedFilesObserverForTesting())
        droppedFilesObserverForTesting()(files);
    if (files.empty())
        return;
    // On a valid row the first file alone is passed on and the import is skipped, even with no
    // handler set. Off the rows, a subtitle goes through the import filter.
    if (isSubtitleFile(files.front()) && BatchItems.isValidIndex(DragOverRow)) {
        if (droppedSubtitleHandler())
            droppedSubtitleHandler()(files.front(), DragOverRow);
        return;
    }
    QStringList withoutExtension;
    const std::vector<File> taken = DroppedFilesToImport(files, &withoutExtension);
    for (const QString& name : withoutExtension)
        ShowMessage(QStringLiteral("The file \"%1\" has no file extension and cannot be added.").arg(name));
    if (taken.empty())
        return;
    FilesToImport = taken;
    QTimer::singleShot(200, [] {
        // Qt does not support exceptions passing through its event loop, so they are caught inside
        // the timer's call.
        try {
            droppedFilesImport()();
        } catch (const std::exception& error) {
            ShowMessage(QStringLiteral("The dropped files could not be imported."), QString::fromUtf8(error.what()));
        }
    });
}

} // namespace kestrova
