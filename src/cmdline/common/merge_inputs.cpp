/*
 * Gathers what a merge needs to know of its inputs, then answers from memory. mergeInputsLook
 * copies the paths out of the item and returns work that probes the files; keepMergeInputs stores
 * the result in two maps keyed by path; mergedFilesSound and mergedFilesLayout take their facts
 * from those maps. lookAtMergedFilesSoon runs that whole path for one row. The maps and the set of
 * rows have no lock, so the work itself leaves them alone and the answer is stored by a separate
 * call.
 */
#include "cmdline/common/merge_inputs.h"

#include "batch/program_end.h"
#include "batch/state_reset.h"
#include "batch/time_helpers.h"
#include "cmdline/common/audio_merge.h"
#include "cmdline/common/cmdline_host.h"
#include "media/probe_facts.h"
#include "media/probe_run.h"
#include "platform/path_look.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "rules/audio_codec_limits.h"
#include "rules/channel_layouts.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <map>
#include <memory>
#include <set>

namespace kestrova {

namespace {

// Built on the first call, so its use does not depend on the order in which static objects are set
// up.
std::map<QString, MergedFileFacts>& keptFiles()
{
    static std::map<QString, MergedFileFacts> files;
    return files;
}

// A key holding nullopt was looked at without its streams being read; a missing key was not looked
// at.
std::map<QString, std::optional<std::vector<engine::ContainerStream>>>& keptSources()
{
    static std::map<QString, std::optional<std::vector<engine::ContainerStream>>> sources;
    return sources;
}

// The rows whose look is under way.
std::set<const BatchItem*>& rowsLooking()
{
    static std::set<const BatchItem*> rows;
    return rows;
}

const ModuleStateReset resetMergeInputs([] {
    keptFiles().clear();
    keptSources().clear();
    rowsLooking().clear();
});

// Repeats are not removed, as each listing of a file adds its channels to the sum in
// mergedFilesSound.
QStringList mergedFilesOf(const BatchItem& item)
{
    QStringList files;
    for (const FilterObject* merge : writingMerges(item)) {
        if (mergesFiles(*merge))
            files << mergeFilePaths(*merge);
    }
    return files;
}

bool mergesSourceStreams(const BatchItem& item)
{
    const std::vector<const FilterObject*> merges = writingMerges(item);
    return std::any_of(merges.begin(), merges.end(), [](const FilterObject* merge) { return !mergesFiles(*merge); });
}

// Made beside the window: the probe runs a program of its own on a file
// the user named, which may lie on a mount that does not answer.
MergedFileFacts probedMergeFile(const QString& executable, const QString& path)
{
    MergedFileFacts file;
    // Without a program the facts stay at their defaults, yet they are kept like any others, so
    // the row does not ask again at each paint.
    if (executable.isEmpty())
        return file;
    const ProbeOutcome probe = runProbe(executable, argumentsToProbe(path), path);
    if (probe.timedOut || probe.wrongFileName)
        return file;
    const ProbeFacts facts = ReadProbeFacts(probe.text, QFileInfo(path).size());
    // A length of zero or less leaves seconds empty, so it reads as unknown.
    if (const double seconds = timeTextSeconds(facts.duration); seconds > 0)
        file.seconds = seconds;
    if (!facts.audioStreamList.trimmed().isEmpty()) {
        file.layout = facts.audioChannels.trimmed().toLower();
        // A negative count becomes 0, which mergedFilesSound takes as unknown.
        file.channels = std::max(0, audioLayoutChannels(file.layout));
    }
    return file;
}

} // namespace

QStringList mergeInputPaths(const BatchItem& item)
{
    QStringList paths = mergedFilesOf(item);
    if (item.sourcePath && mergesSourceStreams(item))
        paths << item.sourcePath->path();
    return platform::withTheirFolders(paths);
}

std::function<MergeInputsLook()> mergeInputsLook(const BatchItem& item)
{
    const QStringList files = mergedFilesOf(item);
    // An empty text stands for no source to read, both in the work below and in keepMergeInputs.
    const QString source = item.sourcePath && mergesSourceStreams(item) ? item.sourcePath->path() : QString();
    const File executable = ffmpegCapabilities().CurrentFFmpegExecutable;
    const QString program = executable ? executable->path() : QString();
    // Captured by value, since the item may have changed or be gone by the time the work runs.
    return [files, source, program] {
        MergeInputsLook look;
        for (const QString& path : files)
            look.files.emplace_back(path, probedMergeFile(program, path));
        look.source = source;
        if (!source.isEmpty())
            look.sourceStreams = engine::readStreamCounts(source);
        return look;
    };
}

void keepMergeInputs(const MergeInputsLook& look)
{
    for (const auto& [path, facts] : look.files)
        keptFiles()[path] = facts;
    // A read that failed also replaces the streams kept from an earlier look, with nullopt.
    if (!look.source.isEmpty())
        keptSources()[look.source] = look.sourceStreams;
}

std::optional<MergedFileFacts> knownMergedFile(const QString& path)
{
    const auto found = keptFiles().find(path);
    return found == keptFiles().end() ? std::nullopt : std::optional<MergedFileFacts>(found->second);
}

std::optional<std::vector<engine::ContainerStream>> knownMergedSourceStreams(const QString& source)
{
    const auto found = keptSources().find(source);
    return found == keptSources().end() ? std::nullopt : found->second;
}

std::optional<MergedFilesSound> mergedFilesSound(const BatchItem& item)
{
    const QStringList files = mergedFilesOf(item);
    if (files.isEmpty())
        return std::nullopt;
    // A file not chosen yet leaves the sound untold (the build refuses it).
    for (const FilterObject* merge : writingMerges(item)) {
        if (mergesFiles(*merge) && mergeFilePaths(*merge).size() != mergeFilesUsed(*merge))
            return MergedFilesSound{};
    }
    MergedFilesSound sound;
    std::vector<QString> layouts;
    for (const QString& path : files) {
        const std::optional<MergedFileFacts> facts = knownMergedFile(path);
        // One unknown file makes the whole sum unknown: a fresh value with 0 channels goes back,
        // not the part added so far.
        if (!facts || facts->channels <= 0)
            return MergedFilesSound{};
        sound.channels += facts->channels;
        layouts.push_back(facts->layout);
    }
    sound.layout = mergedChannelLayout(layouts);
    return sound;
}

QString mergedFilesLayout(const BatchItem& item)
{
    const std::optional<MergedFilesSound> sound = mergedFilesSound(item);
    if (!sound || sound->channels <= 0)
        return {};
    // Files of 6, 2 and 1 channels sum to 9; when no layout is told for them, the text is "9
    // channels".
    return sound->layout.isEmpty() ? QString::number(sound->channels) + QStringLiteral(" channels") : sound->layout;
}

void lookAtMergedFilesSoon(const BatchItemPtr& item)
{
    if (!item || rowsLooking().count(item.get()) != 0 || programIsEnding())
        return;
    const QStringList files = mergedFilesOf(*item);
    // A file whose probe failed counts as known here, while a single path without an entry has all
    // the item's files looked at.
    if (files.isEmpty()
        || std::all_of(files.begin(), files.end(), [](const QString& path) { return knownMergedFile(path); }))
        return;
    // The address is only a key and is never dereferenced, so it can be erased even after the item
    // is gone; the weak pointer keeps no removed item alive.
    const BatchItem* const key = item.get();
    rowsLooking().insert(key);
    const std::weak_ptr<BatchItem> held = item;
    platform::valueBeside<MergeInputsLook>(QCoreApplication::instance(), mergeInputPaths(*item), mergeInputsLook(*item),
                                           [held, key](const MergeInputsLook& look) {
                                               rowsLooking().erase(key);
                                               // Kept before the repaint: a paint that still found
                                               // the files unknown would start another look.
                                               keepMergeInputs(look);
                                               if (const BatchItemPtr answered = held.lock())
                                                   cmdlineHost().repaintRow(answered);
                                           });
}

} // namespace kestrova
