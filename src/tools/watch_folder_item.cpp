#include "tools/watch_folder_item.h"

#include "platform/native_names.h"
#include "tools/watch_folders.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <sys/stat.h>

namespace kestrova {

namespace {

const char* const ExtensionText =
    ".prf.flv.mov.dv.vob.3gp.mkv.mka.mod.3g2.mtv.roq.gsm.mj2.mpc.mp4.m4v.mpe.mpeg.mpg.m1s.m1v.m1a.m75"
    ".m15.mp2.mpm.mpv.mpa.m4a.m4r.mp3.swa.aac.adts.wav.bwf.flac.ogg.ac3.mp1.ape.wv.dca.ea3.mpc.mlp.sox"
    ".r3d.ogm.aiff.aif.aifc.cdda.mm.m2t.m2ts.ts.tod.mts.swf.nuv.pva.nsv.mvi.mlp.flic.fli.avs.flc.mxf.dvd"
    ".divx.xvid.h264.h265.264.265.hevc.smk.qcp.oma.sox.ogm.ogv.trp.webm.rm.r3d.vdr.evo.gxf.cavs.rmvb"
    ".dvr-ms.amv.avi.wtv.wmv.wma.wm.asf.wvx.wmx.wax.asx.wmv.wma.wm.asf.ass.wvx.wmx.wax.asx.mpe.mpeg.mpg"
    ".m1s.m1v.m1a.m75.m15.mp2.mpm.mpv.mpa.caf.str.pss.dav.avi.mp4.m4v.mpeg.mkv.mka.dv.divx.xvid.mpg.ts"
    ".ps.m2ts.vob.mxf.webm.gfx.flv.ogg.3gp.ogv.asf.rm.cavs.amv.mtv.h264.h265.m2v.mts.wmv.tiff.gif.png"
    ".bmp.jpg.jpeg.ogm.mp3.aac.m4a.ac3.wav.pcm.wma.flac.alac.dts.dpx.thd.aax.pvr.braw.opus.dtshd."
    // The kinds Add Files encodes beside them, whose names the list above
    // lacks: DSD and other lossless sound, raw and module sound, and the
    // video files ffmpeg reads by these extensions.
    "dsf.dff.wv.tak.tta.shn.au.snd.w64.rf64.voc.amr.awb.spx.oga.mk3d.f4v.ismv.nut.y4m.ivf.m4b.m2a.mjpeg.xm.s3m.";

QString refusedSetupMessage(const QString& folder)
{
    return QStringLiteral("Could not set watchfolder ") + folder
        + QStringLiteral("\n\nMake sure you have read permissions.");
}

} // namespace

const QString& watchedExtensionText()
{
    static const QString text = QString::fromLatin1(ExtensionText);
    return text;
}

std::optional<QString> nameExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    return fileName.mid(dot + 1);
}

bool hasWatchedExtension(const QString& fileName)
{
    // An empty text would be found anywhere: a name ending in its dot has
    // no extension to find.
    const std::optional<QString> extension = nameExtension(fileName);
    return extension && !extension->isEmpty() && watchedExtensionText().contains(*extension, Qt::CaseInsensitive);
}

WatchFolderItem::WatchFolderItem(WatchFolderController& owner) : m_owner(owner) {}

WatchFolderItem::~WatchFolderItem() = default;

bool WatchFolderItem::watchFolderSetup(const QString& folder, const QString& preset,
                                       const std::optional<QSet<QString>>& seenBefore, FirstLook why)
{
    m_seenBefore = seenBefore;
    volumetoWatch = folder;
    WatchFolderPreset = preset;
    WatchFolderisEnable = true;
    foundFiles.clear();
    try {
        startWatch(why);
        return true;
    } catch (...) {
        WatchFolderisEnable = false;
        m_firstLook.reset();
        showRefusal();
        return false;
    }
}

void WatchFolderItem::showRefusal() const
{
    m_owner.showMessage(refusedSetupMessage(QFileInfo(volumetoWatch).absoluteFilePath()));
}

std::optional<QSet<QString>> WatchFolderItem::knownToKeep() const
{
    if (w)
        return m_seen;
    if (m_firstLook)
        return m_seenBefore;
    return std::nullopt;
}

void WatchFolderItem::startWatch(FirstLook why)
{
    // A check that was to go on goes with its timer.
    m_timer.reset();
    m_checkGoesOn = false;
    w.reset();
    m_listedFor = why;
    m_listingHeld = false;
    m_firstLook = m_owner.services().makeWatcher();
    if (!m_firstLook) {
        // Nothing to watch with: a folder that is not watched is not drawn
        // as watched; its eye tries again.
        WatchFolderisEnable = false;
        showRefusal();
        return;
    }
    // The watch of Add Folder begins only on an empty folder: every file
    // in it would be a file to send.
    m_firstLook->addDirectoryBeside(
        volumetoWatch, true, platform::WatchFileNameChanges | platform::WatchLastWriteChanges, why == FirstLook::Add,
        [this](const platform::FirstListing& found) { listed(found); },
        [this](const QString&) {
            m_listingHeld = true;
            m_owner.folderListingHeld(*this);
        },
        m_owner.services().lookBound);
}

void WatchFolderItem::listed(const platform::FirstListing& found)
{
    // A watcher that did not begin goes once this answer is taken.
    std::unique_ptr<platform::DirectoryWatcher> watcher = std::move(m_firstLook);
    const bool wasHeld = std::exchange(m_listingHeld, false);
    if (found.begun && !m_removed) {
        w = std::move(watcher);
        // The files there at the listing are known, but those that came
        // since an earlier run last looked: they are new.
        m_seen.clear();
        for (const QString& path : w->knownFiles()) {
            if (!m_seenBefore || m_seenBefore->contains(path))
                m_seen.insert(path);
        }
        if (m_seenBefore)
            w->reportFilesNotIn(*m_seenBefore);
        m_seenBefore.reset();
        // A rescan that does not answer is told, as a listing is.
        w->tellRescansHeld(
            [this](bool held) {
                m_rescanHeld = held;
                m_owner.folderRescanHeld(*this, held);
            },
            m_owner.services().lookBound);
        m_timer = std::make_unique<WatchTimer>(2000, m_owner.services().timersRun, [this] { check(); });
        // Switched off by its eye while it was listed: it waits for the eye.
        m_timer->setMode(WatchFolderisEnable ? WatchTimer::Multiple : WatchTimer::Off);
    } else {
        // A folder that is not watched is not drawn as watched; its eye
        // tries again.
        WatchFolderisEnable = false;
    }
    // The last step: the controller may let this folder go.
    m_owner.folderListed(*this, found, wasHeld);
}

bool WatchFolderItem::watchFolderStop()
{
    if (m_timer)
        m_timer->setMode(WatchTimer::Off);
    return false;
}

bool WatchFolderItem::watchFolderStart()
{
    if (m_removed)
        return false;
    if (m_timer) {
        m_timer->setMode(WatchTimer::Multiple);
        return false;
    }
    // A listing out starts the timer as it answers.
    if (!m_firstLook)
        startWatch(FirstLook::Eye);
    return false;
}

bool WatchFolderItem::removeWatchFolder()
{
    m_removed = true;
    // A listing still out answers nobody.
    m_firstLook.reset();
    if (m_timer) {
        m_timer->setMode(WatchTimer::Off);
        m_timer->detach();
    }
    return false;
}

void WatchFolderItem::leaveOut(const QString& path, const QString& why)
{
    if (m_leftOut.contains(path))
        return;
    m_leftOut.insert(path);
    QString shown = platform::shownName(path);
    shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_owner.appendLog(m_owner.logTime() + QStringLiteral(" - Not added to Watch Folder: ") + why
                      + QStringLiteral("\nFile: \"") + shown + QStringLiteral("\"\n\n"));
}

void WatchFolderItem::check()
{
    if (m_removed || !w)
        return;
    bool changed = false;
    // Told once the changes taken this tick are in the list, and the log
    // saved once with all of their entries.
    m_owner.beginEntries();
    const auto tell = qScopeGuard([&] {
        if (changed)
            m_owner.folderFilesChanged();
        m_owner.endEntries();
    });
    QElapsedTimer slice;
    slice.start();
    while (!m_removed) {
        // Many changes at once (a drop of thousands of files) go in slices:
        // the rest is taken on a later turn, the window answering between.
        if (slice.elapsed() >= WatchFolderController::SliceMs) {
            if (!std::exchange(m_checkGoesOn, true)) {
                QTimer::singleShot(0, m_timer.get(), [this] {
                    m_checkGoesOn = false;
                    check();
                });
            }
            break;
        }
        const std::optional<platform::DirectoryChange> change = w->nextChange();
        if (!change)
            break;
        const QString& path = change->path;
        changed = true;
        if (change->action == platform::DirectoryChangeAdded)
            m_seen.insert(path);
        else if (change->action == platform::DirectoryChangeRemoved)
            m_seen.remove(path);
        if (change->action == platform::DirectoryChangeAdded) {
            if (foundFiles.contains(path))
                continue;
            if (breaksWatchField(path)) {
                leaveOut(path, QStringLiteral("a name holding \"+++\" or a line break cannot be kept."));
                continue;
            }
            // What the batch writes into a watched folder is not a new file.
            if (m_owner.isBatchOutput(path))
                continue;
            // A file of another kind is passed over, and the log names it
            // once; the files after it are taken in the same tick.
            if (!hasWatchedExtension(QFileInfo(path).fileName())) {
                if (!m_notMedia.contains(path)) {
                    m_notMedia.insert(path);
                    m_owner.appendLog(m_owner.logTime() + QStringLiteral(" - Not a media type: ")
                                      + QFileInfo(path).fileName() + QStringLiteral("\nFile: \"") + path
                                      + QStringLiteral("\"\n\n"));
                }
                continue;
            }
            foundFiles.insert(path);
            m_owner.appendRow({QString::fromLatin1(PendingAdded), path, QStringLiteral("0"), WatchFolderPreset});
            m_owner.appendLog(m_owner.logTime() + QStringLiteral(" - Added to Watch Folder.\nFile: \"") + path
                              + QStringLiteral("\"\n\n"));
            m_owner.noteAddedWhileOff();
        } else if (change->action == platform::DirectoryChangeRemoved) {
            m_notMedia.remove(path);
            if (!foundFiles.remove(path))
                continue;
            m_owner.appendRow({QString::fromLatin1(PendingRemoved), path, QStringLiteral("-1"), QString()});
            m_owner.appendLog(m_owner.logTime() + QStringLiteral(" - Removed from the Watch Folder.\nFile: \"") + path
                              + QStringLiteral("\"\n\n"));
        }
    }
}

} // namespace kestrova
