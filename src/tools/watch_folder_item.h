#pragma once

// One watched folder: the folder, the preset its files are encoded with,
// its on/off mark, its directory watcher and its 2000 ms check timer, whose
// tick (check) lists the folder's new and removed media files in the
// pending-file list and the log of its controller.
//
// The folder's first listing, which the watch begins from, is taken beside
// the window (a folder of the user's may not answer): the folder is the
// controller's from the set-up on, and its watch and timer come with the
// listing's answer, which the controller is told of.

#include "platform/directory_watcher.h"
#include "tools/watch_timer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kestrova {

class WatchFolderController;

// The extensions of the files a folder lists: a dotted run of 186 entries.
// A file passes when the text after the last dot of its name occurs
// anywhere in it, letter case ignored.
const QString& watchedExtensionText();
// The text after the last dot of a file name; nullopt without a dot.
std::optional<QString> nameExtension(const QString& fileName);
bool hasWatchedExtension(const QString& fileName);

class WatchFolderItem {
public:
    explicit WatchFolderItem(WatchFolderController& owner);
    ~WatchFolderItem();
    WatchFolderItem(const WatchFolderItem&) = delete;
    WatchFolderItem& operator=(const WatchFolderItem&) = delete;

    // Why the folder's first listing is taken.
    enum class FirstLook { Load, Add, Eye };

    // Puts the folder under watch with the preset: stores both, marks the
    // folder on, forgets the files found so far, and has a watcher take the
    // first listing of the folder's whole tree beside the window. With its
    // answer the watch and the repeating check timer begin, and the
    // controller is told (WatchFolderController::folderListed). A folder the
    // watcher refuses (no folder, not readable) shows "Could not set
    // watchfolder <path>" with "Make sure you have read permissions.", is
    // marked off and gets no timer; switching it on again tries anew.
    // False when the set-up failed.
    // `seenBefore`: the files the folder held when it was last looked at
    // (an earlier run); every other file in it at the listing is listed as
    // new. Without it, the files there at the listing are taken as known.
    // For Add Folder, the watch begins only on a folder that holds nothing.
    bool watchFolderSetup(const QString& folder, const QString& preset,
                          const std::optional<QSet<QString>>& seenBefore = std::nullopt,
                          FirstLook why = FirstLook::Load);
    // Switch the check timer off and on (on tries the set-up again when the
    // folder has no watch yet). Both answer false.
    bool watchFolderStop();
    bool watchFolderStart();
    // Switches the timer off for good: no check runs for the folder again.
    bool removeWatchFolder();

    QString volumetoWatch;     // the folder's path
    QString WatchFolderPreset; // the preset name given to its files
    bool WatchFolderisEnable = false;
    // Files of the folder listed as pending and not reported removed since.
    QSet<QString> foundFiles;

    // The files of the folder the checks have taken in (listed or not),
    // and not seen go since: what "watchKnown.dat" keeps of it.
    const QSet<QString>& seenFiles() const { return m_seen; }

    // The check timer; null while the folder has no watch.
    WatchTimer* WFTimer() const { return m_timer.get(); }
    // The watcher, once its watch has begun.
    platform::DirectoryWatcher* watcher() const { return w.get(); }
    bool isRemoved() const { return m_removed; }
    // The first listing is out, and why it was asked.
    bool listing() const { return bool(m_firstLook); }
    FirstLook listedFor() const { return m_listedFor; }
    // The first listing has not answered within the look's bound.
    bool listingHeld() const { return listing() && m_listingHeld; }
    // A rescan of the watched tree has not answered within the look's bound.
    bool rescanHeld() const { return w && m_rescanHeld; }
    // What "watchKnown.dat" keeps of the folder: the files its checks took
    // in, or, while its first listing is out, what an earlier run kept;
    // nothing for a folder that has seen nothing.
    std::optional<QSet<QString>> knownToKeep() const;
    // "Could not set watchfolder <path>", shown.
    void showRefusal() const;

    // A tick of the check timer: takes the watcher's changes and lists them.
    void check();

private:
    // The first listing asked beside the window.
    void startWatch(FirstLook why);
    void listed(const platform::FirstListing& found);
    // Notes a file name that cannot be listed, and why, once per name.
    void leaveOut(const QString& path, const QString& why);

    WatchFolderController& m_owner;
    std::unique_ptr<platform::DirectoryWatcher> w;
    // The watcher whose first listing is out.
    std::unique_ptr<platform::DirectoryWatcher> m_firstLook;
    FirstLook m_listedFor = FirstLook::Load;
    bool m_listingHeld = false;
    bool m_rescanHeld = false;
    std::unique_ptr<WatchTimer> m_timer;
    QSet<QString> m_leftOut;
    // The files of another kind the log has named.
    QSet<QString> m_notMedia;
    QSet<QString> m_seen;
    std::optional<QSet<QString>> m_seenBefore;
    bool m_removed = false;
    // A check goes on with the changes left on a later turn.
    bool m_checkGoesOn = false;
};

} // namespace kestrova
