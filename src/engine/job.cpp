/*
 * Finds which items a job reads and gives the words that refuse its start when a source cannot be
 * used. `jobSourcesOf` reduces the job to plain paths and two flags, and the checks work on those
 * values alone, stopping at the first source refused.
 */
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

QString startRefusedText()
{
    return QStringLiteral("The encoding could not be started.");
}

std::optional<QString> sourceRefusalOf(const QString& path)
{
    // No path means nothing to refuse: an item without a source passes.
    if (path.isEmpty())
        return std::nullopt;
    const QString name = QFileInfo(path).fileName();
    // Asked before the kind, so a link that leads nowhere gets its own words.
    if (const std::optional<QString> broken = platform::brokenLinkReason(path))
        return QStringLiteral("The source \"%1\" %2: the job was not started.").arg(name, *broken);
    const std::optional<QString> kind = platform::notARegularFileKind(path);
    if (!kind)
        return std::nullopt;
    return QStringLiteral("The source \"%1\" is %2, not a file: the job was not started. Kestrova reads regular "
                          "files only.")
        .arg(name, *kind);
}

std::optional<QString> sourceRefusal(const BatchItem& item)
{
    return item.sourcePath ? sourceRefusalOf(item.sourcePath->path()) : std::nullopt;
}

JobSources jobSourcesOf(const Job& job)
{
    JobSources sources;
    sources.disc = job.is<jobs::Disc>();
    sources.merge = job.is<jobs::Merge>();
    // An item without a source still adds an empty path, so index and item stay in step: with
    // sources a, none, c and c gone, the refusal names item 3.
    for (const BatchItemPtr& input : job.inputItems())
        sources.paths.push_back(input && input->sourcePath ? input->sourcePath->path() : QString());
    return sources;
}

namespace {

std::optional<QString> goneSourceOf(const JobSources& sources)
{
    if (!sources.disc && !sources.merge)
        return std::nullopt;
    for (size_t i = 0; i < sources.paths.size(); ++i) {
        // An item with no source file names none.
        const QString& path = sources.paths[i];
        if (path.isEmpty() || QFileInfo::exists(path))
            continue;
        // The number goes in first and takes %1; the path and the closing words then fill %2 and
        // %3 in one call, so a path that itself contains "%3" stays as it is.
        return QStringLiteral("The source of batch item %1, %2, is not there: it was moved, renamed, deleted or sent "
                              "to the Trash. Remove its row or put the file back, then %3 again.")
            .arg(i + 1)
            .arg(QDir::toNativeSeparators(path),
                 sources.disc ? QStringLiteral("make the DVD") : QStringLiteral("merge the files"));
    }
    return std::nullopt;
}

std::optional<QString> refusalOfEach(const JobSources& sources)
{
    for (const QString& path : sources.paths) {
        if (std::optional<QString> refused = sourceRefusalOf(path))
            return refused;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> goneSourceRefusal(const Job& job)
{
    return goneSourceOf(jobSourcesOf(job));
}

std::optional<QString> jobSourceRefusal(const Job& job)
{
    return refusalOfEach(jobSourcesOf(job));
}

std::optional<QString> sourcesRefusal(const JobSources& sources)
{
    // Being first, this also answers for a dead link in a merge or disc: QFileInfo::exists follows
    // links, so the source is told as gone, with its number.
    if (std::optional<QString> gone = goneSourceOf(sources))
        return gone;
    return refusalOfEach(sources);
}

} // namespace engine

} // namespace kestrova
