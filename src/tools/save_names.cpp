#include "tools/save_names.h"

#include "platform/path_look.h"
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
    // The output folder is looked at beside the window: one that does not
    // answer in a moment is passed over, as one that is gone.
    if (workingFolders().OutputPath) {
        QString folder = workingFolders().OutputPath->path();
        const std::optional<bool> isFolder =
            platform::valueWithin<bool>({folder}, [folder] { return QFileInfo(folder).isDir(); });
        if (isFolder.value_or(false))
            return folder;
    }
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
