#include "cmdline/common/output_naming.h"

#include "batch/output_reservations.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"

#include "batch/batch_list.h"
#include "batch/file_helpers.h"
#include "batch/state_reset.h"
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
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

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

// The sub folder S of a folder. No level for an empty name.
File subFolder(const File& folder, const QString& name)
{
    const FileItem& parent = requireObject(folder, "no folder for the output");
    if (name.isEmpty())
        return folder;
    return parent.child(nameField(name));
}

bool existsOrIsLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// "Always overwrite files" takes an existing file of the name, but never
// the item's own source, a folder, or a file another item of the batch is
// to write.
bool mayOverwrite(const OutputNameRequest& request, const QString& existing)
{
    const QFileInfo info(existing);
    if (!info.isFile())
        return false;
    const QString path = info.canonicalFilePath();
    if (!request.source.isEmpty() && QFileInfo(request.source).canonicalFilePath() == path)
        return false;
    return std::none_of(request.busyOutputs.begin(), request.busyOutputs.end(),
                        [&path](const QString& busy) { return QFileInfo(busy).canonicalFilePath() == path; });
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
// aside while the next run writes; empty otherwise.
QString ownFailedOutput(const OutputNameRequest& request)
{
    const QString& kept = request.keptOutput;
    if (kept.isEmpty())
        return {};
    const QFileInfo info(kept);
    const QFileInfo candidate(request.candidate);
    if (!info.isFile() || info.isSymLink() || info.absolutePath() != candidate.absolutePath())
        return {};
    const QString name = info.fileName();
    const QString& base = request.base;
    const QString& ext = request.extension;
    if (name != candidate.fileName()) {
        if (!name.startsWith(base + QLatin1Char('-')) || !name.endsWith(ext))
            return {};
        const QString number = name.mid(base.size() + 1, name.size() - base.size() - 1 - ext.size());
        bool digits = !number.isEmpty() && number.size() <= 3;
        for (const QChar c : number)
            digits = digits && c.isDigit() && c.unicode() < 128;
        if (!digits || number.toInt() > 100)
            return {};
    }
    // Never the item's source, nor a file another job of the batch writes.
    const QString own = info.absoluteFilePath();
    return mayOverwrite(request, own) ? own : QString();
}

// The name a build takes: the candidate itself when it is free (or may be
// overwritten), else the first free numbered neighbour base-0 .. base-100.
// `take` says whether a free name can be had (a reservation creates it).
// Empty when none is free.
QString pickFreeName(const OutputNameRequest& request, const std::function<bool(const QString&)>& take, bool* numbered)
{
    *numbered = false;
    // The output a failed run of the item left for the user to judge is the
    // item's own file: its next run takes its name again, never one beside
    // it, and keeps it aside as it keeps any earlier file it writes over,
    // so that only a new file that is whole takes its place.
    if (QString own = ownFailedOutput(request); !own.isEmpty()) {
        *numbered = own != request.candidate;
        return own;
    }
    // A reservation of ours its folder refused to remove is no file of the
    // user's: it goes, where the folder lets it now.
    removeLeftReservation(request.candidate);
    if (!existsOrIsLink(request.candidate) && take(request.candidate))
        return request.candidate;
    if (request.overwrite && mayOverwrite(request, request.candidate))
        return request.candidate;
    const QString folder = QFileInfo(request.candidate).absolutePath();
    for (int n = 0; n <= 100; ++n) {
        QString next =
            folder + QLatin1Char('/') + request.base + QLatin1Char('-') + QString::number(n) + request.extension;
        removeLeftReservation(next);
        if (!existsOrIsLink(next) && take(next)) {
            *numbered = true;
            return next;
        }
    }
    return {};
}

// Where the item's next output goes and the base name it is numbered from,
// as a build works it out, with the sub folders the build makes.
OutputFilePlan planOutputFile(const FileItem& source, const BatchItem& item, QStringList* foldersToMake = nullptr)
{
    const Preferences& p = prefs();
    const QString subName = p.PrefSubFolderName;
    QString pattern = counterPattern(item);
    const QString ext = dottedExtension(item.EncodeFileExtension);

    if (p.PrefUseSubFolder && foldersToMake && !subName.isEmpty())
        foldersToMake->append(subFolder(item.destinationPath, subName)->path());

    OutputFilePlan plan;
    if (!item.outputFile) {
        plan.base = templatedName(stripSourceExtension(source.name(), source) + pattern, item);
        const File folder = p.PrefUseSubFolder ? subFolder(item.destinationPath, subName) : item.destinationPath;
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
        const File folder = p.PrefUseSubFolder ? subFolder(sourceFolder, subName) : sourceFolder;
        if (p.PrefUseSubFolder && foldersToMake && !subName.isEmpty())
            foldersToMake->append(requireObject(folder, "no source folder").path());
        plan.candidate = requireObject(folder, "no source folder").child(plan.base + ext);
    }
    return plan;
}

// What a pick of the plan's name needs of the item and the preferences.
OutputNameRequest nameRequestOf(const OutputFilePlan& plan, const BatchItem& item, QStringList foldersToMake)
{
    OutputNameRequest request;
    request.candidate = plan.candidate ? plan.candidate->path() : QString();
    request.base = plan.base;
    request.extension = dottedExtension(item.EncodeFileExtension);
    request.foldersToMake = std::move(foldersToMake);
    request.segments = segmentsUsed(item);
    request.overwrite = prefs().PrefOverwriteFiles;
    // Without a journal nothing is written over: the next run writes
    // beside the output its last run left.
    if (keepsJournal())
        request.keptOutput = item.failure.keptOutput();
    if (item.sourcePath)
        request.source = item.sourcePath->path();
    // Only a name written over asks which files the batch is writing.
    if (!request.overwrite && request.keptOutput.isEmpty())
        return request;
    for (const BatchItemPtr& other : BatchItems) {
        if (!other || other->serial.value() == item.serial.value() || !other->outputFile)
            continue;
        if (other->status != StatusIdle || other->IsConverting)
            request.busyOutputs.append(other->outputFile->path());
    }
    return request;
}

// The name a preview's clip is named from: "previewtemp" on the desktop.
File previewClipNameSource()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return makeFile(desktop + QStringLiteral("/previewtemp"));
}

// A preview's clip is a file of its own, whatever "Always overwrite files"
// says: its job removes it once played, so it never takes the name of a
// file that stands there (the item's earlier output among them) and is
// numbered beside it instead.
OutputNameRequest clipNameRequestOf(const OutputFilePlan& plan, const BatchItem& item, QStringList foldersToMake)
{
    OutputNameRequest request = nameRequestOf(plan, item, std::move(foldersToMake));
    request.overwrite = false;
    request.keptOutput.clear();
    request.busyOutputs.clear();
    return request;
}

// The picks made beside the window for an item's next build, by its
// serial, in the order the build names its outputs.
using HeldPicks = std::vector<std::pair<OutputNameRequest, OutputNamePick>>;
std::map<quint64, HeldPicks>& heldPicks()
{
    static std::map<quint64, HeldPicks> picks;
    return picks;
}

// The held pick of the item's for `request`, if any.
std::optional<OutputNamePick> takeHeldPick(const BatchItem& item, const OutputNameRequest& request)
{
    const auto held = heldPicks().find(item.serial.value());
    if (held == heldPicks().end())
        return std::nullopt;
    HeldPicks& picks = held->second;
    const auto found =
        std::find_if(picks.begin(), picks.end(), [&request](const auto& p) { return p.first == request; });
    if (found == picks.end())
        return std::nullopt;
    OutputNamePick pick = found->second;
    picks.erase(found);
    if (picks.empty())
        heldPicks().erase(held);
    return pick;
}
const ModuleStateReset resetHeldPicks([] { heldPicks().clear(); });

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

namespace {

// The name a build takes for the plan: the one picked beside the window for
// this very request, else one picked and reserved now.
File takeOutputName(const OutputFilePlan& plan, BatchItem& item, QStringList foldersToMake, bool ownFile = false)
{
    const OutputNameRequest request = ownFile ? clipNameRequestOf(plan, item, std::move(foldersToMake))
                                              : nameRequestOf(plan, item, std::move(foldersToMake));
    OutputNamePick pick;
    if (std::optional<OutputNamePick> held = takeHeldPick(item, request)) {
        pick = *std::move(held);
    } else {
        dropHeldOutputPick(item);
        pick = pickOutputName(request, true);
    }
    if (!pick.error.isEmpty())
        throw CommandLineBuildError(pick.error);
    item.numberedFrom.name = pick.numbered ? plan.base : QString();
    return makeFile(pick.path);
}

} // namespace

OutputNamePick pickOutputName(const OutputNameRequest& request, bool reserve)
{
    OutputNamePick pick;
    if (request.candidate.isEmpty()) {
        pick.error = QStringLiteral("The item has no output file.");
        return pick;
    }
    if (request.segments) {
        pick.path = request.candidate;
        return pick;
    }
    const QString folder = QFileInfo(request.candidate).absolutePath();
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (reserve) {
        for (const QString& make : request.foldersToMake) {
            if (!QFileInfo(make).isDir() && !QDir(make).mkpath(QStringLiteral(".")) && !QFileInfo(make).isDir()) {
                pick.error =
                    QStringLiteral("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(make));
                return pick;
            }
        }
    }
    if (!QFileInfo(folder).isDir()) {
        // A folder the build makes (the sub folder) holds no file yet.
        if (reserve)
            pick.error = QStringLiteral("The destination folder \"%1\" does not exist.").arg(shownFolder);
        else
            pick.path = request.candidate;
        return pick;
    }
    // Each name is created exclusively, so a name that appears meanwhile is
    // never truncated: the next number is tried instead. The journal names
    // it before it is made.
    QString reserved;
    const auto take = [reserve, &reserved](const QString& path) {
        if (!reserve)
            return true;
        if (!createReservation(path))
            return false;
        reserved = path;
        return true;
    };
    pick.path = pickFreeName(request, take, &pick.numbered);
    pick.reserved = !reserved.isEmpty() && reserved == pick.path;
    if (!pick.path.isEmpty())
        return pick;
    if (!reserve) {
        pick.path = request.candidate;
        return pick;
    }
    if (!QFileInfo(folder).isWritable())
        pick.error = QStringLiteral("The destination folder \"%1\" is not writable.").arg(shownFolder);
    else
        pick.error = QStringLiteral("No free output file name was found for \"%1\".")
                         .arg(QDir::toNativeSeparators(request.candidate));
    return pick;
}

OutputNameRequest outputNameRequest(const BatchItem& item)
{
    if (!item.sourcePath)
        return {};
    QStringList folders;
    const OutputFilePlan plan = planOutputFile(*item.sourcePath, item, &folders);
    return nameRequestOf(plan, item, std::move(folders));
}

void holdOutputPickForNextBuild(const BatchItem& item, const OutputNameRequest& request, const OutputNamePick& pick)
{
    dropHeldOutputPick(item);
    heldPicks()[item.serial.value()] = {{request, pick}};
}

void holdNextOutputPick(const BatchItem& item, const OutputNameRequest& request, const OutputNamePick& pick)
{
    heldPicks()[item.serial.value()].emplace_back(request, pick);
}

bool holdsOutputPicks(const BatchItem& item)
{
    return heldPicks().count(item.serial.value()) != 0;
}

bool holdsOutputPickFor(const BatchItem& item, const OutputNameRequest& request)
{
    const auto found = heldPicks().find(item.serial.value());
    return found != heldPicks().end()
        && std::any_of(found->second.begin(), found->second.end(),
                       [&request](const auto& held) { return held.first == request; });
}

File heldOrPlannedOutputFile(const BatchItem& item)
{
    if (const auto found = heldPicks().find(item.serial.value()); found != heldPicks().end())
        return makeFile(found->second.front().second.path);
    const OutputFilePlan plan = outputFilePlanWithoutCreating(item);
    return plan.candidate;
}

void dropHeldOutputPick(const BatchItem& item)
{
    const auto found = heldPicks().find(item.serial.value());
    if (found == heldPicks().end())
        return;
    const HeldPicks picks = std::move(found->second);
    heldPicks().erase(found);
    for (const auto& [request, pick] : picks) {
        if (pick.reserved)
            releaseOutputReservationBeside(pick.path);
    }
}

OutputNameRequest previewClipNameRequest(const BatchItem& item, const OutputNameRequest& firstRequest,
                                         const OutputNamePick& first)
{
    // The item as the build has it once its first output is named: the
    // name taken and the template's fields noted.
    BatchItem work = item;
    work.serial.takeNumberOf(item.serial);
    if (const QString& kept = item.failure.keptOutput(); !kept.isEmpty())
        work.failure.set(item.failure.reason(), kept);
    work.outputFile = makeFile(first.path);
    work.numberedFrom.name = first.numbered ? firstRequest.base : QString();
    noteTemplateUsed(work);
    QStringList folders;
    const OutputFilePlan plan = planOutputFile(*previewClipNameSource(), work, &folders);
    return clipNameRequestOf(plan, work, std::move(folders));
}

File ReserveOutputFile(const File& candidate, BatchItem& item, const QString& baseName)
{
    OutputFilePlan plan;
    plan.candidate = candidate;
    plan.base = baseName;
    return takeOutputName(plan, item, {});
}

File MakeOutputFile(const File& nameSource, BatchItem& item)
{
    const FileItem& source = requireObject(nameSource, "no name source");
    QStringList folders;
    const OutputFilePlan plan = planOutputFile(source, item, &folders);
    noteTemplateUsed(item);
    return takeOutputName(plan, item, std::move(folders));
}

File MakePreviewClipFile(BatchItem& item)
{
    const File nameSource = previewClipNameSource();
    QStringList folders;
    const OutputFilePlan plan = planOutputFile(*nameSource, item, &folders);
    noteTemplateUsed(item);
    return takeOutputName(plan, item, std::move(folders), true);
}

OutputFilePlan outputFilePlanWithoutCreating(const BatchItem& item)
{
    if (!item.sourcePath || (!item.outputFile && !item.destinationPath && !outputFolderSameAsSource(item)))
        return {};
    return planOutputFile(*item.sourcePath, item);
}

File freeOutputFile(const OutputFilePlan& plan, const BatchItem& item)
{
    if (!plan.candidate)
        return nullptr;
    return makeFile(pickOutputName(nameRequestOf(plan, item, {}), false).path);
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
