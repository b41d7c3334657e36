#pragma once

// Watching a folder tree for files that appear and disappear.
//
// A watcher watches nothing until addDirectory() has taken a folder; from
// then on it queues one change for every file that appeared in the tree or
// left it, and nextChange() hands them out one at a time, in the order they
// were found.
//
// The watcher of the program polls: the desktop's change notifications are
// not recursive, name no files and do not see what other machines write to
// a network share. addDirectory() takes a snapshot of the tree (every file,
// hidden ones too; links are not followed into other folders), and every
// two seconds a rescan on a worker thread compares the tree with the last
// snapshot and posts the difference, in path order, back to the thread the
// watcher lives on (each rescan on a thread of its own, which nothing waits
// for: a folder of the user's may not answer). A folder that cannot be read during a rescan keeps what
// the last snapshot held of it, so a share that is gone for a moment does not
// make its files look removed (and then new again when it comes back).
//
// The first snapshot can be taken beside the calling thread as well
// (addDirectoryBeside): a folder of the user's may not answer, and the
// window never waits for one.
//
// A file renamed within the tree is a removal of its old name and an
// addition of its new one: "clip.mp4.part" renamed to "clip.mp4" shows as
// "clip.mp4" added.

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace kestrova::platform {

// The kinds of change.
inline constexpr int DirectoryChangeAdded = 1;
inline constexpr int DirectoryChangeRemoved = 2;

// What a watch is asked to report: changes of file names (files created,
// deleted, renamed) and of last-write times. The polling watcher reports
// the first kind (as additions and removals) and no last-write changes.
inline constexpr int WatchFileNameChanges = 1;
inline constexpr int WatchLastWriteChanges = 16;

// What the first listing of a folder found.
struct FirstListing {
    bool begun = false;  // the watch has begun
    bool exists = false; // something stands under the folder's name (read or not)
    bool read = false;   // the folder could be read
    bool empty = false;  // read, and it holds no entry at all, hidden ones included
};

struct DirectoryChange {
    QString path;   // the file's full path
    int action = 0; // DirectoryChangeAdded or DirectoryChangeRemoved
};

class DirectoryWatcher {
public:
    virtual ~DirectoryWatcher() = default;
    // Starts watching `folder` (and its whole subtree when `recursive`) for
    // the changes named by `flags`. True when the watch has begun; false,
    // watching nothing, for anything but a folder that can be read. A
    // watcher takes one folder.
    virtual bool addDirectory(const QString& folder, bool recursive, int flags) = 0;
    // The same, with the first listing beside the calling thread, which
    // never waits for it: `done` gets what it found on a later turn of the
    // watcher's thread (never once the watcher is gone; a watcher that did
    // not begin may be destroyed in it). Where it has not answered within
    // `bound`, `held` runs first, once, with the path it is held on.
    // `onlyWhenEmpty`: the watch begins only on a folder that holds
    // nothing, and the tree of one that does is not walked.
    virtual void addDirectoryBeside(const QString& folder, bool recursive, int flags, bool onlyWhenEmpty,
                                    std::function<void(const FirstListing&)> done,
                                    std::function<void(const QString& heldOn)> held,
                                    std::chrono::milliseconds bound) = 0;
    // The next queued change, removing it from the queue; nullopt when none
    // is waiting.
    virtual std::optional<DirectoryChange> nextChange() = 0;
    // The full paths of the files in the tree as last seen.
    virtual std::vector<QString> knownFiles() const { return {}; }
    // Queues an addition for every file of the tree as last seen that
    // `before` does not hold: the files that came while nobody watched.
    virtual void reportFilesNotIn(const QSet<QString>& before) {}
    // Where a rescan has not answered within `bound`, `told` runs with
    // true, and once that rescan answers, with false.
    virtual void tellRescansHeld(const std::function<void(bool held)>& told, std::chrono::milliseconds bound) {}
};

// One entry of a folder listing.
struct DirectoryEntry {
    QString name;
    bool isFolder = false; // a real folder (a link to a folder is not one)
};

// Lists the entries of one folder.
class DirectoryLister {
public:
    virtual ~DirectoryLister() = default;
    // Every entry of the folder except "." and "..", hidden ones included;
    // nullopt when the folder cannot be read. May be called from any thread.
    virtual std::optional<std::vector<DirectoryEntry>> list(const QString& folder) = 0;
};

// The file system's own listing.
class FileSystemLister : public DirectoryLister {
public:
    std::optional<std::vector<DirectoryEntry>> list(const QString& folder) override;
};

// What a scan found of a watched tree: for every folder read, its files and
// its subfolders, by the folder's full path.
struct TreeSnapshot {
    struct Folder {
        std::vector<QString> files;   // names
        std::vector<QString> folders; // names
    };
    QString root;
    bool recursive = true;
    std::map<QString, Folder> folders;
};

// A scan of the tree of `previous` (its root and depth): folders that cannot
// be read keep what `previous` held of them, their subfolders included.
TreeSnapshot scanTree(const TreeSnapshot& previous, DirectoryLister& lister);
// The changes from one snapshot to the next, in path order.
std::vector<DirectoryChange> treeChanges(const TreeSnapshot& before, const TreeSnapshot& after);

class PollingDirectoryWatcher : public QObject, public DirectoryWatcher {
    Q_OBJECT
public:
    // `automatic`: rescans every `periodMs` on a worker thread once a folder
    // is taken. Tests and benchmarks leave it off and call rescanNow().
    explicit PollingDirectoryWatcher(std::shared_ptr<DirectoryLister> lister = nullptr, bool automatic = true,
                                     int periodMs = 2000);
    ~PollingDirectoryWatcher() override;

    bool addDirectory(const QString& folder, bool recursive, int flags) override;
    void addDirectoryBeside(const QString& folder, bool recursive, int flags, bool onlyWhenEmpty,
                            std::function<void(const FirstListing&)> done,
                            std::function<void(const QString& heldOn)> held, std::chrono::milliseconds bound) override;
    std::optional<DirectoryChange> nextChange() override;
    std::vector<QString> knownFiles() const override;
    void reportFilesNotIn(const QSet<QString>& before) override;
    void tellRescansHeld(const std::function<void(bool held)>& told, std::chrono::milliseconds bound) override;

    // A rescan on the calling thread, its changes queued at once. Does
    // nothing before a folder is taken or while a rescan beside it runs.
    void rescanNow();

    bool isWatching() const { return m_watching; }
    int queuedChanges() const { return int(m_queue.size()); }

private:
    // A rescan's new snapshot and its changes from the one before.
    struct TreeScan {
        TreeSnapshot snapshot;
        std::vector<DirectoryChange> changes;
    };
    static TreeScan scan(const TreeSnapshot& previous, DirectoryLister& lister);
    // The first snapshot of `folder`, with what the listing found of it;
    // on any thread. No snapshot where the watch cannot begin.
    static std::optional<TreeSnapshot> firstScan(const QString& folder, bool recursive, bool onlyWhenEmpty,
                                                 DirectoryLister& lister, FirstListing& found);
    // The watch begun on its first snapshot.
    void begin(TreeSnapshot first, int flags);
    void startRescan();
    void takeScan(TreeScan scanned);

    std::shared_ptr<DirectoryLister> m_lister;
    bool m_automatic;
    int m_periodMs;
    bool m_watching = false;
    bool m_reportNames = false;
    TreeSnapshot m_snapshot;
    std::deque<DirectoryChange> m_queue;
    bool m_rescanning = false; // a rescan runs beside the watcher's thread
    bool m_rescanHeld = false; // and has not answered within its bound
    std::function<void(bool held)> m_toldHeld;
    std::chrono::milliseconds m_rescanBound{1000};
    QTimer* m_timer = nullptr;
};

} // namespace kestrova::platform
