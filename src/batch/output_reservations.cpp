#include "batch/output_reservations.h"

#include "batch/module_state.h"

#include <QFile>
#include <QFileInfo>

#include <set>

namespace kestrova {

namespace {

std::set<QString>& reservations()
{
    static std::set<QString> paths;
    return paths;
}

// A plain file (not a link, not a folder) that holds nothing.
bool isEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() == 0;
}

} // namespace

void noteOutputReservation(const QString& path)
{
    if (!path.isEmpty())
        reservations().insert(path);
}

void keepOutputFile(const QString& path)
{
    reservations().erase(path);
}

bool releaseOutputReservation(const QString& path)
{
    auto& paths = reservations();
    const auto found = paths.find(path);
    if (found == paths.end())
        return false;
    paths.erase(found);
    return isEmptyFile(path) && QFile::remove(path);
}

void releaseOutputReservations(const batchObject& item)
{
    for (const File& file : {item.outputFile, item.outputPreviewFile}) {
        if (file)
            releaseOutputReservation(file->path());
    }
}

void releaseAllOutputReservations()
{
    const std::set<QString> paths = reservations();
    for (const QString& path : paths)
        releaseOutputReservation(path);
}

void forgetOutputReservations()
{
    reservations().clear();
}

void TakeOffQueue(batchObject& item)
{
    item.status = StatusIdle;
    releaseOutputReservations(item);
}

void RemoveBatchItem(qint64 index)
{
    const BatchItemPtr item = BatchItems.takeAt(index);
    if (item)
        releaseOutputReservations(*item);
}

} // namespace kestrova
