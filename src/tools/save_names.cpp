#include "tools/save_names.h"

#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "records/batch_item.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace kestrova::toolfiles {

QString saveDialogFolder(const BatchItem& first)
{
    if (prefs().PrefOutputFolderSameAsSource && first.sourcePath && first.sourcePath->parent())
        return first.sourcePath->parent()->path();
    if (workingFolders().OutputPath && QFileInfo(workingFolders().OutputPath->path()).isDir())
        return workingFolders().OutputPath->path();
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
