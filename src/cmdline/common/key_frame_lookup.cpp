#include "cmdline/common/key_frame_lookup.h"

#include "batch/program_end.h"
#include "batch/state_reset.h"
#include "cmdline/common/cmdline_host.h"
#include "cmdline/common/trimmed_span.h"
#include "engine/output_decoders.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"
#include "records/batch_item.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace kestrova {

namespace {

// A source's file as a look beside the window found it, and the span's
// start (in microseconds).
struct FileSpan {
    QString path;
    qint64 size = -1;
    qint64 changedMs = 0;
    qint64 startUs = 0;
    qint64 copyEndUs = -1; // -1: no copy's end asked
    friend bool operator<(const FileSpan& a, const FileSpan& b)
    {
        return std::tie(a.path, a.size, a.changedMs, a.startUs, a.copyEndUs)
            < std::tie(b.path, b.size, b.changedMs, b.startUs, b.copyEndUs);
    }
};

qint64 microseconds(double seconds)
{
    return qint64(std::llround(seconds * 1e6));
}

qint64 copyEndKey(std::optional<double> copyEnd)
{
    return copyEnd ? microseconds(*copyEnd) : -1;
}

// What the item's lookup asks: the key frame before the span's start, and
// where the copy of a trimmed picture ends; nullopt where it asks nothing.
// CommandLineBuildError for a Time Cutter that leaves nothing.
struct LookupTimes {
    double start = 0;
    std::optional<double> copyEnd;
};
std::optional<LookupTimes> lookupTimes(const BatchItem& item)
{
    const std::optional<double> end = copiedTrimEnd(item);
    std::optional<double> start = keyFrameSeekStart(item);
    if (!start && end)
        start = std::max(0.0, writtenSpan(item).start.value_or(0.0));
    if (!start)
        return std::nullopt;
    return LookupTimes{*start, end};
}

// The sources as the looks beside the window last found them (nullopt: no
// file there); the main thread reads these, never the disk.
std::map<QString, std::optional<SourceIdentity>>& looked()
{
    static std::map<QString, std::optional<SourceIdentity>> sources;
    return sources;
}

std::optional<FileSpan> fileSpanOf(const QString& path, double spanStart, std::optional<double> copyEnd)
{
    const auto found = looked().find(path);
    if (found == looked().end() || !found->second)
        return std::nullopt;
    return FileSpan{path, found->second->size, found->second->changedMs, microseconds(spanStart), copyEndKey(copyEnd)};
}

std::map<FileSpan, std::optional<KeyFrameSeek>>& kept()
{
    static std::map<FileSpan, std::optional<KeyFrameSeek>> found;
    return found;
}

struct Lookup {
    std::weak_ptr<BatchItem> item;
    std::unique_ptr<platform::AsyncRun> run;
    // What runs once it is answered: the caller's, then those that came
    // to wait for it (a start while the row's lookup runs).
    std::vector<std::function<void()>> done;
};

std::vector<std::unique_ptr<Lookup>>& running()
{
    static std::vector<std::unique_ptr<Lookup>> lookups;
    return lookups;
}

bool stillRunning(const Lookup* lookup)
{
    const auto& lookups = running();
    return std::any_of(lookups.begin(), lookups.end(),
                       [lookup](const std::unique_ptr<Lookup>& l) { return l.get() == lookup; });
}

// The rows whose lookup starts on the next turn of the event loop.
std::set<const BatchItem*>& askedSoon()
{
    static std::set<const BatchItem*> asked;
    return asked;
}

// What was found goes, and every lookup ends unanswered.
const ModuleStateReset resetKeyFrames([] {
    kept().clear();
    looked().clear();
    running().clear();
    askedSoon().clear();
});

// The lookup is over: it leaves the running ones (its run released on a
// later turn, as it may still be in its callback), and what waited for it
// runs.
void endLookup(Lookup* self)
{
    auto& lookups = running();
    const auto at = std::find_if(lookups.begin(), lookups.end(),
                                 [self](const std::unique_ptr<Lookup>& l) { return l.get() == self; });
    if (at == lookups.end())
        return;
    if (at->get()->run)
        at->get()->run.release()->deleteLater();
    const std::vector<std::function<void()>> waiting = std::move(at->get()->done);
    lookups.erase(at);
    for (const std::function<void()>& done : waiting) {
        if (done)
            done();
    }
}

// The decoder reads the source's packets for the key frame before the span;
// what it finds is kept for the file as `identity` gives it.
void runKeyFrameLookup(Lookup* self, const QString& path, const SourceIdentity& identity, const LookupTimes& times)
{
    const FileSpan key{path, identity.size, identity.changedMs, microseconds(times.start), copyEndKey(times.copyEnd)};
    QStringList arguments{QStringLiteral("--key-frame-before"), QString::number(key.startUs)};
    if (key.copyEndUs >= 0)
        arguments << QStringLiteral("--copy-end") << QString::number(key.copyEndUs);
    arguments << path;
    self->run = std::make_unique<platform::AsyncRun>(
        engine::outputDecoders().program(), arguments, kKeyFrameLookupLimitMs,
        [self, key](const platform::RunResult& result) {
            const bool answered = result.started && !result.crashed && !result.timedOut && result.exitCode == 0;
            kept()[key] = answered ? keyFrameOfAnswer(result.output) : std::nullopt;
            endLookup(self);
        });
}

} // namespace

std::optional<SourceIdentity> lookAtSource(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    return SourceIdentity{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

void noteSourceAsLooked(const QString& path, const std::optional<SourceIdentity>& identity)
{
    if (!path.isEmpty())
        looked()[path] = identity;
}

std::optional<std::optional<KeyFrameSeek>> knownKeyFrameBefore(const BatchItem& item, double spanStart)
{
    if (!item.sourcePath)
        return std::nullopt;
    const std::optional<FileSpan> key = fileSpanOf(item.sourcePath->path(), spanStart, copiedTrimEnd(item));
    if (!key)
        return std::nullopt;
    const auto found = kept().find(*key);
    if (found == kept().end())
        return std::nullopt;
    return found->second;
}

std::optional<KeyFrameSeek> knownCopyEnd(const BatchItem& item)
{
    std::optional<LookupTimes> times;
    try {
        times = lookupTimes(item);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!times || !times->copyEnd)
        return std::nullopt;
    const std::optional<KeyFrameSeek> found = knownKeyFrameBefore(item, times->start).value_or(std::nullopt);
    if (!found || !found->copyCutAt || !found->copyLastShown)
        return std::nullopt;
    return found;
}

bool keyFrameLookupWanted(const BatchItem& item)
{
    std::optional<LookupTimes> times;
    try {
        times = lookupTimes(item);
    } catch (const std::exception&) {
        // The build refuses the trim with its reason.
        return false;
    }
    if (!times || knownKeyFrameBefore(item, times->start))
        return false;
    // A source the last look found no file is not read.
    const auto seen = looked().find(item.sourcePath->path());
    return seen == looked().end() || seen->second.has_value();
}

bool keyFrameLookupRunning(const BatchItemPtr& item)
{
    return std::any_of(running().begin(), running().end(),
                       [&](const std::unique_ptr<Lookup>& lookup) { return lookup->item.lock() == item; });
}

bool anyKeyFrameLookupRunning()
{
    return !running().empty();
}

bool lookUpKeyFrame(const BatchItemPtr& item, std::function<void()> done)
{
    if (!item || !item->sourcePath || keyFrameLookupRunning(item))
        return false;
    std::optional<LookupTimes> found;
    try {
        found = lookupTimes(*item);
    } catch (const std::exception&) {
        return false;
    }
    if (!found)
        return false;
    const QString path = item->sourcePath->path();
    const LookupTimes times = *found;
    auto lookup = std::make_unique<Lookup>();
    Lookup* const self = lookup.get();
    lookup->item = item;
    lookup->done.push_back(std::move(done));
    running().push_back(std::move(lookup));
    // The source as it is now, looked at beside the window, is the file
    // the find is kept for.
    platform::valueBeside<std::optional<SourceIdentity>>(
        QCoreApplication::instance(), platform::withTheirFolders({path}), [path] { return lookAtSource(path); },
        [self, path, times](const std::optional<SourceIdentity>& identity) {
            if (!stillRunning(self))
                return;
            noteSourceAsLooked(path, identity);
            if (identity) {
                runKeyFrameLookup(self, path, *identity, times);
                return;
            }
            // No file to read: nothing is found, and the start goes on to
            // be refused for its source.
            endLookup(self);
        });
    return true;
}

bool waitForKeyFrameLookup(const BatchItemPtr& item, std::function<void()> done)
{
    for (const std::unique_ptr<Lookup>& lookup : running()) {
        if (lookup->item.lock() == item) {
            lookup->done.push_back(std::move(done));
            return true;
        }
    }
    return false;
}

void lookUpCopyStartSoon(const BatchItemPtr& item)
{
    std::set<const BatchItem*>& asked = askedSoon();
    if (!item || asked.count(item.get()) != 0 || keyFrameLookupRunning(item))
        return;
    std::optional<LookupTimes> times;
    try {
        if (copiedTrimStart(*item) || copiedTrimEnd(*item))
            times = lookupTimes(*item);
    } catch (const std::exception&) {
        return;
    }
    if (!times || knownKeyFrameBefore(*item, times->start))
        return;
    asked.insert(item.get());
    const std::weak_ptr<BatchItem> held = item;
    const BatchItem* const key = item.get();
    QTimer::singleShot(0, QCoreApplication::instance(), [held, key] {
        askedSoon().erase(key);
        const BatchItemPtr item = held.lock();
        if (!item || programIsEnding())
            return;
        lookUpKeyFrame(item, [held] {
            if (const BatchItemPtr answered = held.lock())
                cmdlineHost().repaintRow(answered);
        });
    });
}

void forgetKeyFrames()
{
    kept().clear();
}

std::optional<KeyFrameSeek> keyFrameOfAnswer(const QString& answer)
{
    const QJsonObject object = QJsonDocument::fromJson(answer.trimmed().toUtf8()).object();
    const QJsonValue decoded = object.value(QLatin1String("decodedAt"));
    const QJsonValue shown = object.value(QLatin1String("shownAt"));
    if (!object.value(QLatin1String("opened")).toBool() || !decoded.isDouble() || !shown.isDouble())
        return std::nullopt;
    // A key frame decoded ahead of the file's start (its pictures reordered
    // behind it) is reached from the start.
    KeyFrameSeek key;
    key.decodedAt = std::max(0.0, decoded.toDouble() / 1e6);
    key.shownAt = shown.toDouble() / 1e6;
    key.fileStart = object.value(QLatin1String("start")).toDouble() / 1e6;
    const QJsonValue cut = object.value(QLatin1String("copyCutAt"));
    const QJsonValue last = object.value(QLatin1String("copyLastShown"));
    if (cut.isDouble() && last.isDouble()) {
        key.copyCutAt = cut.toDouble() / 1e6;
        key.copyLastShown = last.toDouble() / 1e6;
    }
    return key;
}

} // namespace kestrova
