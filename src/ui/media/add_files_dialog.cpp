/*
 * Turns the user's file choice into a batch import: usable paths become File objects, the folder
 * of the last one is remembered, and the wait window goes up just before the import starts.
 */
#include "ui/media/add_files_dialog.h"

#include "app/ui_services.h"
#include "controls/window_wait.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

namespace kestrova {

void AddBatchFiles(QWidget* mainWindow)
{
    std::vector<File> files;
    const QString start = workingFolders().AddFilesFolder ? workingFolders().AddFilesFolder->path() : QDir::homePath();
    const QStringList chosen = chooseFilesToOpen(mainWindow, start, QString(), QString(), true);
    for (const QString& path : chosen) {
        File file = makeFile(path);
        if (!file)
            continue;
        files.push_back(file);
        workingFolders().AddFilesFolder = file->parent();
    }
    if (files.empty())
        return;
    if (mainWindow)
        WindowWait::showOver(mainWindow->frameGeometry());
    // The import runs on from the event loop; its end closes the wait
    // window (ImportHost::closeWaitWindow).
    try {
        ImportFilesToBatch(std::move(files));
    } catch (...) {
        // The wait window shown above is taken down before the exception goes on, so a failed
        // start does not leave it standing over the main window.
        WindowWait::closeIfOpen();
        throw;
    }
}

} // namespace kestrova
