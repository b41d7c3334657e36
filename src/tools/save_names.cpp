#include "tools/save_names.h"

#include "platform/path_look.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "records/batch_item.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace kestrova::toolfiles {

namespace {

// What the last look at each output folder found: a folder, or not. Read
// and written on the window's thread only.
QHash<QString, bool>& foldersFound()
{
    static QHash<QString, bool> found;
    return found;
}

int looksUnderWay = 0;

QString outputFolder()
{
    return workingFolders().OutputPath ? workingFolders().OutputPath->path() : QString();
}

} // namespace

void lookAtSaveDialogFolder()
{
    const QString folder = outputFolder();
    if (folder.isEmpty() || platform::folderIsHeld(folder))
        return;
    ++looksUnderWay;
    // Named with its closing "/": held, it is this folder that does not
    // answer, not the one it lies in.
    const QString named = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    platform::valueBeside<bool>(
        QCoreApplication::instance(), {named}, [folder] { return QFileInfo(folder).isDir(); },
        [folder](bool isFolder) {
            --looksUnderWay;
            foldersFound().insert(folder, isFolder);
        });
}

bool saveDialogFolderLookedAt()
{
    return looksUnderWay == 0;
}

QString saveDialogFolder(const BatchItem& first)
{
    if (prefs().PrefOutputFolderSameAsSource && first.sourcePath && first.sourcePath->parent())
        return first.sourcePath->parent()->path();
    // The output folder as the last look beside the window found it; one
    // not looked at yet, gone, or held now is passed over, and looked at
    // again for the next time.
    QString folder = outputFolder();
    const bool known = foldersFound().value(folder, false) && !platform::folderIsHeld(folder);
    lookAtSaveDialogFolder();
    if (known)
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString dialogSafeName(QString name)
{
    name.remove(QLatin1Char('"'));
    return name;
}

QString withExtension(const QString& chosen, const QString& extension)
{
    if (extension.isEmpty() || chosen.endsWith(extension, Qt::CaseInsensitive))
        return chosen;
    return chosen + extension;
}

} // namespace kestrova::toolfiles
