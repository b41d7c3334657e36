#include "cmdline/common/output_naming.h"

#include "batch/output_reservations.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"

#include "batch/batch_list.h"
#include "batch/file_helpers.h"
#include "batch/text_compare.h"
#include "cmdline/common/text_rules.h"
#include "ffmpeg/ffmpeg_args.h"
#include "prefs/preferences.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <functional>

namespace kestrova {

namespace {

QString counterPattern(const BatchItem& item)
{
    const auto advanced = item.advanced();
    if (!advanced || !advanced->EncodeOption_SegmentsUse)
        return QString();
    switch (advanced->EncodeOption_SegmentFileCountFormat) {
    case 0:
        return QStringLiteral("%02d");
    case 1:
        return QStringLiteral("%03d");
    case 2:
        return QStringLiteral("%04d");
    default:
        return QString();
    }
}

bool segmentsUsed(const BatchItem& item)
{
    const auto advanced = item.advanced();
    return advanced && advanced->EncodeOption_SegmentsUse;
}

// The name without the name source's "." + extension where it ends the
// name (a trailing "." when the source has no extension); a name that
// holds it elsewhere ("a.mp4|x" typed for clip.mp4) keeps it.
QString stripSourceExtension(const QString& text, const FileItem& nameSource)
{
    const QString ext = nameSource.extension();
    const QString dotted = ext.isEmpty() ? QStringLiteral(".") : QLatin1Char('.') + ext;
    return text.endsWith(dotted, Qt::CaseInsensitive) ? text.chopped(dotted.size()) : text;
}

// A template field becomes part of a file name: no folder separators in it.
QString nameField(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QChar(0), QLatin1Char('_'));
    return text;
}

QString fieldValue(const BatchItem& item, const QString& choice, bool* known)
{
    *known = true;
    if (sameText(choice, QStringLiteral("<video codec>"))) {
        const auto video = item.video();
        if (!video) {
            *known = false;
            return QString();
        }
        return nameField(video->codec);
    }
    if (sameText(choice, QStringLiteral("<encoding date>")))
        return nameField(QLocale::system()
                             .toString(QDate::currentDate(), QLocale::ShortFormat)
                             .replace(QLatin1Char('/'), QLatin1Char('-')));
    if (sameText(choice, QStringLiteral("<preset name>")))
        return nameField(item.EncodePresetName);
    return nameField(choice);
}

// The sub folder S of a folder; created when missing. No level for an empty
// name.
File subFolder(const File& folder, const QString& name, bool create)
{
    const FileItem& parent = requireObject(folder, "no folder for the output");
    if (name.isEmpty())
        return folder;
    File child = parent.child(nameField(name));
    if (create && !child->isFolder()) {
        if (!QDir(child->path()).mkpath(QStringLiteral(".")) && !child->isFolder())
            throw CommandLineBuildError(
                QStringLiteral("The folder \"%1\" could not be created.").arg(child->nativePath()));
    }
    return child;
}

// "Always overwrite files" takes an existing file of the name, but never
// the item's own source, a folder, or a file another item of the batch is
// to write.
bool mayOverwrite(const BatchItem& item, const FileItem& existing)
{
    const QFileInfo info(existing.path());
    if (!info.isFile())
        return false;
    const QString path = info.canonicalFilePath();
    if (item.sourcePath && QFileInfo(item.sourcePath->path()).canonicalFilePath() == path)
        return false;
    for (const BatchItemPtr& other : BatchItems) {
        if (!other || other->serial.value() == item.serial.value() || !other->outputFile)
            continue;
        const bool busy = other->status != StatusIdle || other->IsConverting;
        if (busy && QFileInfo(other->outputFile->path()).canonicalFilePath() == path)
            return false;
    }
    return true;
}

// The item's last output name without the number its build added.
QString unnumberedName(const BatchItem& item)
{
    QString name = item.outputFile->nameWithoutExtension();
    const QString from = item.numberedFrom.name;
    if (from.isEmpty() || !name.startsWith(from + QLatin1Char('-')))
        return name;
    const QString rest = name.mid(from.size() + 1);
    bool digits = !rest.isEmpty();
    for (const QChar c : rest)
        digits = digits && c.isDigit() && c.unicode() < 128;
    return digits ? from : name;
}

} // namespace

namespace {

// The name with the template's fields where the item's memo differs from
// the current choice; the memo is not changed.
QString templatedName(const QString& name, const BatchItem& item)
{
    const Preferences& p = prefs();
    QString result = name;
    if (p.PrefSuffix && item.Suffix != p.PrefSuffixText) {
        bool known = false;
        const QString value = fieldValue(item, p.PrefSuffixText, &known);
        if (known)
            result = result + QLatin1Char('_') + value;
    }
    if (p.PrefPrefix && item.Prefix != p.PrefPrefixText) {
        bool known = false;
        const QString value = fieldValue(item, p.PrefPrefixText, &known);
        if (known)
            result = value + QLatin1Char('_') + result;
    }
    return result;
}

// The output the item's last run failed with and left in place (a damaged
// source's, named on its row), when it still stands under the candidate's
// name or one of its numbered neighbours as a regular file and can be kept
// aside while the next run writes; null otherwise.
File ownFailedOutput(const BatchItem& item, const FileItem& candidate, const QString& baseName, const QString& ext)
{
    const QString kept = item.failure.keptOutput();
    // Without a journal nothing is written over: the next run writes
    // beside it.
    if (kept.isEmpty() || !keepsJournal())
        return nullptr;
    const QFileInfo info(kept);
    if (!info.isFile() || info.isSymLink() || info.absolutePath() != QFileInfo(candidate.path()).absolutePath())
        return nullptr;
    const QString name = info.fileName();
    if (name != candidate.name()) {
        if (!name.startsWith(baseName + QLatin1Char('-')) || !name.endsWith(ext))
            return nullptr;
        const QString number = name.mid(baseName.size() + 1, name.size() - baseName.size() - 1 - ext.size());
        bool digits = !number.isEmpty() && number.size() <= 3;
        for (const QChar c : number)
            digits = digits && c.isDigit() && c.unicode() < 128;
        if (!digits || number.toInt() > 100)
            return nullptr;
    }
    // Never the item's source, nor a file another job of the batch writes.
    File own = makeFile(info.absoluteFilePath());
    if (!mayOverwrite(item, *own))
        return nullptr;
    return own;
}

// The name a build takes: the candidate itself when it is free (or may be
// overwritten), else the first free numbered neighbour base-0 .. base-100.
// `take` says whether a free name can be had (a reservation creates it).
// Null when none is free.
File pickOutputName(const File& candidate, const BatchItem& item, const QString& baseName,
                    const std::function<bool(const File&)>& take, bool* numbered)
{
    const FileItem& first = requireObject(candidate, "no output file");
    *numbered = false;
    const File folder = first.parent();
    const QString ext = dottedExtension(item.EncodeFileExtension);
    // The output a failed run of the item left for the user to judge is the
    // item's own file: its next run takes its name again, never one beside
    // it, and keeps it aside as it keeps any earlier file it writes over,
    // so that only a new file that is whole takes its place.
    if (File own = ownFailedOutput(item, first, baseName, ext)) {
        *numbered = own->path() != candidate->path();
        return own;
    }
    if (!first.exists() && take(candidate))
        return makeFile(candidate->path());
    if (prefs().PrefOverwriteFiles && mayOverwrite(item, first))
        return makeFile(candidate->path());
    for (int n = 0; n <= 100; ++n) {
        const File next = folder->child(baseName + QLatin1Char('-') + QString::number(n) + ext);
        if (!next->exists() && take(next)) {
            *numbered = true;
            return makeFile(next->path());
        }
    }
    return nullptr;
}

// Where the item's next output goes and the base name it is numbered from,
// as a build works it out; with `create`, the sub folder is made.
OutputFilePlan planOutputFile(const FileItem& source, const BatchItem& item, bool create)
{
    const Preferences& p = prefs();
    const QString subName = p.PrefSubFolderName;
    QString pattern = counterPattern(item);
    const QString ext = dottedExtension(item.EncodeFileExtension);

    if (p.PrefUseSubFolder && create)
        subFolder(item.destinationPath, subName, true);

    OutputFilePlan plan;
    if (!item.outputFile) {
        plan.base = templatedName(stripSourceExtension(source.name(), source) + pattern, item);
        const File folder = p.PrefUseSubFolder ? subFolder(item.destinationPath, subName, false) : item.destinationPath;
        plan.candidate = requireObject(folder, "no destination folder").child(plan.base + ext);
    } else {
        // A name that holds a counter already keeps it as its only one.
        static const QRegularExpression counter(QStringLiteral("%0\\d+d"));
        if (item.outputFile->name().contains(counter))
            pattern.clear();
        // The number of the last run's name is worked out afresh.
        plan.base = templatedName(stripSourceExtension(unnumberedName(item), source) + pattern, item);
        plan.candidate = requireObject(item.outputFile->parent(), "no output folder").child(plan.base + ext);
    }

    if (outputFolderSameAsSource(item)) {
        const File sourceFolder = requireObject(item.sourcePath, "no source file").parent();
        const File folder = p.PrefUseSubFolder ? subFolder(sourceFolder, subName, create) : sourceFolder;
        plan.candidate = requireObject(folder, "no source folder").child(plan.base + ext);
    }
    return plan;
}

// The memo of the template fields a build has put into the item's name.
void noteTemplateUsed(BatchItem& item)
{
    const Preferences& p = prefs();
    if (p.PrefSuffix)
        item.Suffix = p.PrefSuffixText;
    if (p.PrefPrefix)
        item.Prefix = p.PrefPrefixText;
}

} // namespace

QString ApplyOutputNameTemplate(const QString& name, BatchItem& item)
{
    QString result = templatedName(name, item);
    noteTemplateUsed(item);
    return result;
}

File ReserveOutputFile(const File& candidate, BatchItem& item, const QString& baseName)
{
    const FileItem& first = requireObject(candidate, "no output file");
    if (segmentsUsed(item))
        return candidate;

    const File folder = first.parent();
    if (!folder || !folder->isFolder())
        throw CommandLineBuildError(QStringLiteral("The destination folder \"%1\" does not exist.")
                                        .arg(folder ? folder->nativePath() : first.nativePath()));

    // Each name is created exclusively, so a name that appears meanwhile is
    // never truncated: the next number is tried instead. The journal names
    // it before it is made.
    auto tryCreate = [](const File& file) { return createReservation(file->path()); };
    item.numberedFrom.name.clear();
    bool numbered = false;
    if (File picked = pickOutputName(candidate, item, baseName, tryCreate, &numbered)) {
        if (numbered)
            item.numberedFrom.name = baseName;
        return picked;
    }
    if (!QFileInfo(folder->path()).isWritable())
        throw CommandLineBuildError(
            QStringLiteral("The destination folder \"%1\" is not writable.").arg(folder->nativePath()));
    throw CommandLineBuildError(
        QStringLiteral("No free output file name was found for \"%1\".").arg(first.nativePath()));
}

File MakeOutputFile(const File& nameSource, BatchItem& item)
{
    const FileItem& source = requireObject(nameSource, "no name source");
    const OutputFilePlan plan = planOutputFile(source, item, true);
    noteTemplateUsed(item);
    return ReserveOutputFile(plan.candidate, item, plan.base);
}

OutputFilePlan outputFilePlanWithoutCreating(const BatchItem& item)
{
    if (!item.sourcePath || (!item.outputFile && !item.destinationPath && !outputFolderSameAsSource(item)))
        return {};
    return planOutputFile(*item.sourcePath, item, false);
}

File freeOutputFile(const OutputFilePlan& plan, const BatchItem& item)
{
    if (!plan.candidate)
        return nullptr;
    const File folder = plan.candidate->parent();
    // A folder the build makes (the sub folder) holds no file yet.
    if (segmentsUsed(item) || !folder || !folder->isFolder())
        return plan.candidate;
    bool numbered = false;
    const File picked = pickOutputName(
        plan.candidate, item, plan.base, [](const File&) { return true; }, &numbered);
    return picked ? picked : plan.candidate;
}

File proposedOutputFile(const BatchItem& item)
{
    return freeOutputFile(outputFilePlanWithoutCreating(item), item);
}

QString segmentMuxerPath(const QString& path)
{
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    static const QRegularExpression counter(QStringLiteral("%0\\d+d"));
    qsizetype counterAt = -1;
    qsizetype counterSize = 0;
    for (auto it = counter.globalMatch(path, nameStart); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        counterAt = match.capturedStart();
        counterSize = match.capturedLength();
    }
    if (counterAt < 0)
        return ffmpeg::escapedForPattern(path);
    return ffmpeg::escapedForPattern(path.left(counterAt)) + path.mid(counterAt, counterSize)
        + ffmpeg::escapedForPattern(path.mid(counterAt + counterSize));
}

File MakeSideOutputFile(const File& nameSource, const BatchItem& item, const QString& suffix)
{
    const FileItem& source = requireObject(nameSource, "no name source");
    const QString ext = dottedExtension(item.EncodeFileExtension);
    QString base;
    File folder;
    if (!item.outputFile) {
        base = stripSourceExtension(source.name(), source) + suffix;
        folder = item.destinationPath;
    } else {
        base = stripSourceExtension(item.outputFile->nameWithoutExtension(), source) + suffix;
        folder = item.outputFile->parent();
    }
    if (outputFolderSameAsSource(item))
        folder = requireObject(item.sourcePath, "no source file").parent();
    return requireObject(folder, "no output folder").child(nameField(base) + ext);
}

void checkOutputStreams(const BatchItem& item)
{
    const auto& audio = item.EncodeAudioStreamsObjects;
    if (!audio.empty() && sameText(item.EncodeFileExtension, QStringLiteral(".yuv")))
        throw CommandLineBuildError(QStringLiteral("A .yuv file holds raw video only, and this item has audio "
                                                   "streams. Choose another file extension, or remove the audio "
                                                   "streams."));
    // Codecs that ffmpeg puts into these containers without a complaint,
    // where players then find no readable stream, or that it cannot write
    // there at all (8-bit PCM has no tag in Matroska or AVI); a codec
    // ending in "*" stands for every codec it begins.
    struct Unwritable {
        const char* container;
        bool audio;
        const char* codec;
    };
    static const Unwritable unwritable[] = {
        {"MPEG TS", true, "PCM*"}, {"AVCHD", true, "PCM*"}, {"MOV", true, "PCM_S64LE"},
        {"MKV", true, "PCM_S8"},   {"AVI", true, "PCM_S8"}, {"MKV", false, "QUICKTIME RLE"},
    };
    const auto matches = [](const QString& codec, const char* pattern) {
        const QString p = QLatin1String(pattern);
        return p.endsWith(QLatin1Char('*')) ? codec.startsWith(p.chopped(1), Qt::CaseInsensitive) : sameText(codec, p);
    };
    const auto refuse = [&item](const QString& codec, const QString& stream, const char* kind) {
        throw CommandLineBuildError(QStringLiteral("The %1 container cannot carry %2 %3 (%4): ffmpeg would write a "
                                                   "file that players do not read. Choose another %3 codec.")
                                        .arg(item.EncodeContainer, codec, QLatin1String(kind), stream));
    };
    for (const Unwritable& u : unwritable) {
        if (!sameText(item.EncodeContainer, QLatin1String(u.container)))
            continue;
        if (!u.audio) {
            if (const auto video = item.video(); video && matches(video->codec, u.codec))
                refuse(video->codec, QStringLiteral("the video stream"), "video");
            continue;
        }
        for (size_t i = 0; i < audio.size(); ++i) {
            if (audio[i] && matches(audio[i]->codec, u.codec))
                refuse(audio[i]->codec, QStringLiteral("audio stream %1").arg(i + 1), "audio");
        }
    }
}

} // namespace kestrova
