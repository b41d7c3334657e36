// The file buttons of the video filter window: each asks for one file and
// stores it into the record being edited, looked up once the dialog has
// closed. They act also while a load runs; a cancelled dialog changes
// nothing.

#include "app/file_types.h"
#include "app/ui_services.h"
#include "ui/filters/window_filters.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrova {

namespace {

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// A file type of its own for a chooser, registered under its name so that
// the filter text can name it. Extensions without dots, ";" between them.
QString fileTypeFilter(const QString& name, const QString& macType, const QString& extensions)
{
    auto type = std::make_shared<FileType>();
    type->setName(name);
    type->setMacType(macType);
    QStringList dotted;
    for (const QString& extension : extensions.split(QLatin1Char(';')))
        dotted << QLatin1Char('.') + extension;
    type->setExtensions(dotted.join(QLatin1Char(';')));
    return type->toName();
}

} // namespace

QString WindowFilters::chooseFile(const QString& startFolder, const QString& title, const QString& filterText)
{
    const QStringList chosen = chooseFilesToOpen(this, startFolder, title, filterText, false);
    return chosen.isEmpty() ? QString() : QDir::cleanPath(QDir(startFolder).absoluteFilePath(chosen.first()));
}

void WindowFilters::storeChosenFile(const QString& path, File FilterObject::*file, QString FilterObject::*name,
                                    TextField* shown)
{
    if (path.isEmpty())
        return;
    const File chosen = makeFile(path);
    if (const std::shared_ptr<FilterObject> entry = currentEntry()) {
        (*entry).*file = chosen;
        (*entry).*name = chosen->name();
    }
    shown->setText(chosen->name());
}

void WindowFilters::OverlayFileButton_Action()
{
    const QString path = chooseFile(documentsFolder(), QStringLiteral("Select an image or movie file."),
                                    fileTypeFilter(QStringLiteral("image/png"), QStringLiteral("PNG"),
                                                   QStringLiteral("PNG;JPG;JPEG;MP4;MOV;MKV;AVI;MPEG;TS")));
    storeChosenFile(path, &FilterObject::WatermarkFile, &FilterObject::WatermarkFileDisplay,
                    Convert_FilterWatermarkFileDisplay);
}

void WindowFilters::CurvesFileButton_Action()
{
    const QString path = chooseFile(documentsFolder(), QStringLiteral("Select .asv/.acv file."),
                                    // Named, so that the dialog's filter can name it.
                                    fileTypeFilter(QStringLiteral("curves/asv"), QString(), QStringLiteral("asv;acv")));
    storeChosenFile(path, &FilterObject::CurvesASVFile, &FilterObject::CurvesASVFileDisplay,
                    Convert_FilterCurvesASVFile);
}

void WindowFilters::FramePackFileButton_Action()
{
    // The second view's file is kept as its plain absolute path.
    const QString path = chooseFile(documentsFolder(), QStringLiteral("Select asf file."), MediaFileTypes());
    if (path.isEmpty())
        return;
    Convert_FramePackExternalFileDisplay->setText(path);
    if (const std::shared_ptr<FilterObject> entry = currentEntry())
        entry->FramePackExternalFile = path;
}

void WindowFilters::FramePackClearButton_Action()
{
    Convert_FramePackExternalFileDisplay->setText(QString());
    if (const std::shared_ptr<FilterObject> entry = currentEntry())
        entry->FramePackExternalFile.clear();
}

void WindowFilters::Lut3dFileButton_Action()
{
    const QString path =
        chooseFile(documentsFolder(), QStringLiteral("Select LUT file (.dat, .cube, .m3d and .3dl)"), LutFileTypes());
    if (path.isEmpty())
        return;
    const File file = makeFile(path);
    if (const std::shared_ptr<FilterObject> entry = currentEntry())
        entry->LUT3DFile = file;
    Convert_FilterLUT3DFIle->setText(file->nativePath());
}

void WindowFilters::NnediWeightsFileButton_Action()
{
    const QString path =
        chooseFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                   QStringLiteral("Select a Weights Binary File"),
                   fileTypeFilter(QStringLiteral("bin"), QStringLiteral("bin"), QStringLiteral("bin")));
    if (path.isEmpty())
        return;
    const File file = makeFile(path);
    const std::shared_ptr<FilterObject> entry = currentEntry();
    if (!entry)
        return; // no record: the field keeps its former name
    entry->NnediWeightsFile = file;
    Convert_FilterNnediWeightsFileText->setText(file->name());
}

} // namespace kestrova
