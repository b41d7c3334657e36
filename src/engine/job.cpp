#include "engine/job.h"

#include "platform/checked_read.h"
#include "records/batch_item.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova {

std::vector<BatchItemPtr> Job::inputItems() const
{
    if (const auto* merge = as<jobs::Merge>())
        return merge->items;
    if (const auto* disc = as<jobs::Disc>())
        return disc->sources;
    return {item};
}

namespace engine {

std::optional<QString> sourceRefusal(const BatchItem& item)
{
    if (!item.sourcePath)
        return std::nullopt;
    const QString name = QFileInfo(item.sourcePath->path()).fileName();
    if (const std::optional<QString> broken = platform::brokenLinkReason(item.sourcePath->path()))
        return QStringLiteral("The source \"%1\" %2: the job was not started.").arg(name, *broken);
    const std::optional<QString> kind = platform::notARegularFileKind(item.sourcePath->path());
    if (!kind)
        return std::nullopt;
    return QStringLiteral("The source \"%1\" is %2, not a file: the job was not started. Kestrova reads regular "
                          "files only.")
        .arg(name, *kind);
}

std::optional<QString> goneSourceRefusal(const Job& job)
{
    const bool disc = job.is<jobs::Disc>();
    if (!disc && !job.is<jobs::Merge>())
        return std::nullopt;
    const std::vector<BatchItemPtr> inputs = job.inputItems();
    for (size_t i = 0; i < inputs.size(); ++i) {
        // An item with no source file names none.
        if (!inputs[i] || !inputs[i]->sourcePath)
            continue;
        const QString path = inputs[i]->sourcePath->path();
        if (QFileInfo::exists(path))
            continue;
        return QStringLiteral("The source of batch item %1, %2, is not there: it was moved, renamed, deleted or sent "
                              "to the Trash. Remove its row or put the file back, then %3 again.")
            .arg(i + 1)
            .arg(QDir::toNativeSeparators(path),
                 disc ? QStringLiteral("make the DVD") : QStringLiteral("merge the files"));
    }
    return std::nullopt;
}

std::optional<QString> jobSourceRefusal(const Job& job)
{
    for (const BatchItemPtr& input : job.inputItems()) {
        if (input) {
            if (std::optional<QString> refused = sourceRefusal(*input))
                return refused;
        }
    }
    return std::nullopt;
}

} // namespace engine

} // namespace kestrova
