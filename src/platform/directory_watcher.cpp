/*
 * Finds files that appear in or leave a folder tree by comparing sorted snapshots. A lister reads
 * single folders, a scan gathers them into a new snapshot with the last one as fallback, and the
 * differences are queued for nextChange. Scans that run beside the watcher's thread get copies and
 * a shared lister, and callbacks bring their results back. A folder has to be taken first, through
 * either adding method; until then no rescan runs.
 */
#include "platform/directory_watcher.h"

#include "platform/native_names.h"
#include "platform/path_look.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace kestrova::platform {

namespace {

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Copies what `previous` held of `folder` and of every folder below it.
void keepPrevious(const TreeSnapshot& previous, const QString& folder, TreeSnapshot& into)
{
    // Looked up on its own because other names can sort between a folder and its contents: "/v",
    // "/v-old", "/v/clips". The range below starts at "/v/", where the paths under the folder
    // stand together, and so leaves "/v-old" out.
    const auto own = previous.folders.find(folder);
    if (own != previous.folders.end())
        into.folders.insert(*own);
    const QString below = childPath(folder, QString());
    for (auto it = previous.folders.lower_bound(below); it != previous.folders.end() && it->first.startsWith(below);
         ++it)
        into.folders.insert(*it);
}

void scanFolder(const TreeSnapshot& previous, const QString& folder, DirectoryLister& lister, TreeSnapshot& into)
{
    const std::optional<std::vector<DirectoryEntry>> entries = lister.list(folder);
    // Unreadable is not the same as gone. A deleted subfolder is missing from its parent's
    // listing, so it is not visited and its files drop out; one that is listed but cannot be read
    // keeps its old contents.
    if (!entries) {
        keepPrevious(previous, folder, into);
        return;
    }
    TreeSnapshot::Folder found;
    for (const DirectoryEntry& entry : *entries)
        (entry.isFolder ? found.folders : found.files).push_back(entry.name);
    std::sort(found.files.begin(), found.files.end());
    std::sort(found.folders.begin(), found.folders.end());
    // Copied before found is moved into the map. Without recursion the subfolder names are still
    // recorded but not entered.
    const std::vector<QString> subfolders = previous.recursive ? found.folders : std::vector<QString>();
    into.folders[folder] = std::move(found);
    for (const QString& name : subfolders)
        scanFolder(previous, childPath(folder, name), lister, into);
}

} // namespace

// ---------------------------------------------------------------- listing

std::optional<std::vector<DirectoryEntry>> FileSystemLister::list(const QString& folder)
{
    const std::optional<std::vector<FolderEntry>> read = readFolder(folder);
    if (!read)
        return std::nullopt;
    std::vector<DirectoryEntry> entries;
    entries.reserve(read->size());
    for (const FolderEntry& entry : *read)
        entries.push_back({entry.name, entry.isFolder});
    return entries;
}

// ---------------------------------------------------------------- snapshots

TreeSnapshot scanTree(const TreeSnapshot& previous, DirectoryLister& lister)
{
    TreeSnapshot scanned;
    scanned.root = previous.root;
    scanned.recursive = previous.recursive;
    scanFolder(previous, previous.root, lister, scanned);
    return scanned;
}

std::vector<DirectoryChange> treeChanges(const TreeSnapshot& before, const TreeSnapshot& after)
{
    // Folder by folder (both maps and every folder's names are sorted), then
    // the few changes put in path order.
    static const std::vector<QString> none;
    std::vector<DirectoryChange> changes;
    const auto compare = [&](const QString& folder, const std::vector<QString>& old, const std::vector<QString>& now) {
        auto o = old.begin();
        auto n = now.begin();
        // Merges two sorted lists: a, c against b, c gives a removed and b added, while c, being
        // in both, is passed over. A file rewritten under its own name is therefore no change.
        while (o != old.end() || n != now.end()) {
            if (n == now.end() || (o != old.end() && *o < *n))
                changes.push_back({childPath(folder, *o++), DirectoryChangeRemoved});
            else if (o == old.end() || *n < *o)
                changes.push_back({childPath(folder, *n++), DirectoryChangeAdded});
            else
                ++o, ++n;
        }
    };
    auto b = before.folders.begin();
    auto a = after.folders.begin();
    while (b != before.folders.end() || a != after.folders.end()) {
        // A folder in just one snapshot is compared with an empty list, so its files come out as
        // removed or added; the folder itself gives no change.
        if (a == after.folders.end() || (b != before.folders.end() && b->first < a->first)) {
            compare(b->first, b->second.files, none);
            ++b;
        } else if (b == before.folders.end() || a->first < b->first) {
            compare(a->first, none, a->second.files);
            ++a;
        } else {
            compare(a->first, b->second.files, a->second.files);
            ++a, ++b;
        }
    }
    // Needed because the walk goes folder by folder: /v/z.mp4 is found before /v/a/x.mp4 but sorts
    // after it.
    std::sort(changes.begin(), changes.end(),
              [](const DirectoryChange& x, const DirectoryChange& y) { return x.path < y.path; });
    return changes;
}

// ---------------------------------------------------------------- the watcher

PollingDirectoryWatcher::PollingDirectoryWatcher(std::shared_ptr<DirectoryLister> lister, bool automatic, int periodMs)
    : m_lister(lister ? std::move(lister) : std::make_shared<FileSystemLister>()), m_automatic(automatic),
      m_periodMs(periodMs)
{}

PollingDirectoryWatcher::~PollingDirectoryWatcher() = default;

std::optional<TreeSnapshot> PollingDirectoryWatcher::firstScan(const QString& folder, bool recursive,
                                                               bool onlyWhenEmpty, DirectoryLister& lister,
                                                               FirstListing& found)
{
    // The first scan has nothing earlier to fall back on: a root that
    // cannot be read is no watch.
    const std::optional<std::vector<DirectoryEntry>> root = lister.list(folder);
    if (!root) {
        // QFileInfo::exists follows links, so it is false for a link whose target is missing; the
        // second test catches that.
        found.exists = QFileInfo::exists(folder) || QFileInfo(folder).isSymLink();
        return std::nullopt;
    }
    found.exists = true;
    found.read = true;
    found.empty = root->empty();
    // found is already filled in, so the caller can tell a folder that holds something from one
    // that cannot be read.
    if (onlyWhenEmpty && !found.empty)
        return std::nullopt;
    TreeSnapshot start;
    start.root = folder;
    start.recursive = recursive;
    return scanTree(start, lister);
}

void PollingDirectoryWatcher::begin(TreeSnapshot first, int flags)
{
    m_snapshot = std::move(first);
    // With WatchLastWriteChanges alone (16 & 1 is 0) the snapshot is kept up to date but nothing
    // is queued.
    m_reportNames = (flags & WatchFileNameChanges) != 0;
    m_watching = true;
    if (m_automatic) {
        m_timer = new QTimer(this);
        m_timer->setInterval(m_periodMs);
        connect(m_timer, &QTimer::timeout, this, &PollingDirectoryWatcher::startRescan);
        m_timer->start();
    }
}

bool PollingDirectoryWatcher::addDirectory(const QString& folder, bool recursive, int flags)
{
    if (m_watching || folder.isEmpty())
        return false;
    FirstListing found;
    std::optional<TreeSnapshot> first = firstScan(folder, recursive, false, *m_lister, found);
    if (!first)
        return false;
    begin(std::move(*first), flags);
    return true;
}

void PollingDirectoryWatcher::addDirectoryBeside(const QString& folder, bool recursive, int flags, bool onlyWhenEmpty,
                                                 std::function<void(const FirstListing&)> done,
                                                 std::function<void(const QString& heldOn)> held,
                                                 std::chrono::milliseconds bound)
{
    struct Listed {
        FirstListing found;
        std::optional<TreeSnapshot> first;
    };
    auto listed = std::make_shared<Listed>();
    if (m_watching || folder.isEmpty()) {
        // Even a refusal is posted rather than called directly, so done does not run inside the
        // caller's own call.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), listed] { done(listed->found); }, Qt::QueuedConnection);
        return;
    }
    // The folder named with its closing "/": the look, and what a held look
    // tells, name the folder itself.
    const QString named = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    workBeside(
        this, {named},
        [listed, lister = m_lister, folder, recursive, onlyWhenEmpty] {
            listed->first = firstScan(folder, recursive, onlyWhenEmpty, *lister, listed->found);
        },
        [this, listed, flags, done = std::move(done)] {
            // Asked again because addDirectory may have taken a folder while the listing ran; this
            // result is then dropped and begun stays false.
            if (listed->first && !m_watching) {
                begin(std::move(*listed->first), flags);
                listed->found.begun = true;
            }
            // The last step: the caller may destroy a watcher that did not
            // begin in it.
            const std::function<void(const FirstListing&)> tell = done;
            // tell is a copy on the stack, so it outlives the lambda that holds done should the
            // callee destroy the watcher.
            tell(listed->found);
        },
        std::move(held), bound);
}

std::optional<DirectoryChange> PollingDirectoryWatcher::nextChange()
{
    if (m_queue.empty())
        return std::nullopt;
    DirectoryChange change = std::move(m_queue.front());
    m_queue.pop_front();
    return change;
}

std::vector<QString> PollingDirectoryWatcher::knownFiles() const
{
    std::vector<QString> files;
    for (const auto& [folder, entries] : m_snapshot.folders) {
        for (const QString& name : entries.files)
            files.push_back(childPath(folder, name));
    }
    return files;
}

void PollingDirectoryWatcher::reportFilesNotIn(const QSet<QString>& before)
{
    if (!m_reportNames)
        return;
    // Only the queue grows; the snapshot stays as it is, and a second call with the same set
    // queues the same files again.
    for (QString& path : knownFiles()) {
        if (!before.contains(path))
            m_queue.push_back({std::move(path), DirectoryChangeAdded});
    }
}

void PollingDirectoryWatcher::tellRescansHeld(const std::function<void(bool held)>& told,
                                              std::chrono::milliseconds bound)
{
    m_toldHeld = told;
    // Read when a rescan starts, so a new bound does not touch one already running.
    m_rescanBound = bound;
}

void PollingDirectoryWatcher::rescanNow()
{
    // A rescan running beside compares with the same old snapshot, so scanning here as well would
    // queue the shared changes twice.
    if (!m_watching || m_rescanning)
        return;
    takeScan(scan(m_snapshot, *m_lister));
}

void PollingDirectoryWatcher::startRescan()
{
    // A rescan still running (a slow share) is not joined by another.
    if (m_rescanning)
        return;
    // Cleared only when the answer arrives. With a period of 2000 ms and a scan that takes 5 s,
    // the next two ticks do nothing and the third starts a new rescan.
    m_rescanning = true;
    // The rescan gets copies: it touches nothing of the watcher, which may
    // be gone before it ends (its answer then goes nowhere). Nothing
    // changes the snapshot meanwhile (one rescan at a time), so the rescan
    // compares with it too.
    auto scanned = std::make_shared<TreeScan>();
    // The root named with its closing "/": a rescan held there holds the
    // watched folder.
    const QString& folder = m_snapshot.root;
    const QString root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    workBeside(
        this, {root}, [scanned, previous = m_snapshot, lister = m_lister] { *scanned = scan(previous, *lister); },
        [this, scanned] {
            m_rescanning = false;
            takeScan(std::move(*scanned));
            // The exchange reads the flag and clears it, so false is told just for a rescan that
            // was held. It comes last, when the new changes are already in the queue.
            if (std::exchange(m_rescanHeld, false) && m_toldHeld)
                m_toldHeld(false);
        },
        [this](const QString&) {
            m_rescanHeld = true;
            if (m_toldHeld)
                m_toldHeld(true);
        },
        m_rescanBound);
}

PollingDirectoryWatcher::TreeScan PollingDirectoryWatcher::scan(const TreeSnapshot& previous, DirectoryLister& lister)
{
    TreeScan done;
    done.snapshot = scanTree(previous, lister);
    done.changes = treeChanges(previous, done.snapshot);
    return done;
}

void PollingDirectoryWatcher::takeScan(TreeScan scanned)
{
    // Replaced even when names are not reported, so that knownFiles stays current and the next
    // scan compares with this state.
    m_snapshot = std::move(scanned.snapshot);
    if (!m_reportNames)
        return;
    for (DirectoryChange& change : scanned.changes)
        m_queue.push_back(std::move(change));
}

} // namespace kestrova::platform
