#include "app/file_dialogs.h"

#include "app/file_types.h"

#include <QDir>
#include <QFileDialog>

namespace kestrova {

void applyFileTypeFilter(QFileDialog& dialog, const QString& filterText)
{
    dialog.setNameFilters(dialogNameFilters(filterText));
    const QStringList names = filterText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.contains(QLatin1String(ExecutableFileTypeName))) {
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    }
}

} // namespace kestrova
