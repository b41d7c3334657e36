#pragma once

// The fixture of the tests that follow the user's choices through one long
// session: the real main window, the real import and real ffmpeg, with the
// files added, the rows clicked and the presets picked as the user does.

#include "frame_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/remembered_settings.h"
#include "cmdline/common/output_naming.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "platform/checked_save.h"
#include "platform/desktop_services.h"
#include "platform/user_folders.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "presets/preset_loader.h"
#include "presets/preset_saver.h"
#include "support/item_records_text.h"
#include "support/menu_helpers.h"
#include "support/test_support.h"
#include "tools/save_names.h"
#include "tools/watch_folders.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/main/batch_list_view.h"
#include "ui/presets/preset_apply.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"
#include "ui/tools/window_watch_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

namespace kestrova::test {

// A trash that takes the file away, as the desktop's does; `numbered`, each
// file under a number of its own, so that sources of one name from several
// folders lie there side by side.
class MovingTrash : public platform::TrashService {
public:
    explicit MovingTrash(const QString& folder, bool numbered = false) : m_folder(folder), m_numbered(numbered) {}
    // Jobs trash their sources beside the window, several at once.
    platform::TrashMove moveToTrash(const QString& path) override
    {
        const QMutexLocker lock(&m_mutex);
        const QString to = m_folder + QLatin1Char('/')
            + (m_numbered ? QString::number(m_moved.size()) + QLatin1Char('-') : QString())
            + QFileInfo(path).fileName();
        platform::TrashMove move;
        if (!QFile::rename(path, to)) {
            move.refusal = QStringLiteral("not renamed");
            return move;
        }
        m_moved << path;
        move.moved = true;
        move.trashedAs = to;
        return move;
    }
    QStringList moved() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_moved;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_moved;
    QString m_folder;
    bool m_numbered = false;
};

class UserChoicesTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        home = std::make_unique<ScopedHome>();
        ASSERT_TRUE(platform::ensureUserDataFolder());
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        makeWindow();
        applyStartupChoices();
        showWindow();
        ASSERT_TRUE(registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg")).registered);
        workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
        prefs().PrefAfterFinished = 0;
        prefs().PrefMaxBatchThreads = 1;
    }
    void TearDown() override
    {
        platform::setSaveFaultForTesting({});
        if (window)
            runEventsUntil([] { return !importIsRunning() && !anyBusy(); }, 20000);
        FrameTest::TearDown();
        home.reset();
    }

    static bool anyBusy()
    {
        return std::any_of(BatchItems.begin(), BatchItems.end(), [](const BatchItemPtr& item) {
            return item->IsConverting || item->status != StatusIdle || item->Engine;
        });
    }

    QString clip(const QString& name, bool withAudio = true)
    {
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(makeTestClip(path, 1.0, withAudio, {QStringLiteral("-s"), QStringLiteral("160x120")}));
        }
        return path;
    }
    // Add Files in the action pane, the files chosen in its dialog.
    void addByHand(const QStringList& paths)
    {
        fakeDialogs.chosenFiles = paths;
        clickWidgetAt(window->CanvasLeftPane, QPointF(20, 20));
        fakeDialogs.chosenFiles.clear();
        ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
        runPendingEvents();
    }
    void clickEntry(int y) { clickWidgetAt(window->CanvasLeftPane, QPointF(20, y)); }
    static constexpr int RemoveAll = 70, StartAll = 120, Merge = 170, MakeDVD = 220, ToImages = 270, ToMovie = 320,
                         ExtractSub = 370;

    // Merge and Make DVD from the action pane, through their windows'
    // pages, the save dialog answered with `file`; `onOptions` sees the
    // DVD window's options page before its start. False when the window
    // did not open. Each waits for the start's answer; with `beforeStart`
    // (called just before the click) only until the start is under way
    // (its folders may hold).
    bool startMergeInto(const QString& file, const std::function<void()>& beforeStart = {})
    {
        clickEntry(Merge);
        WindowMerge* merge = WindowMerge::existing();
        if (!merge || !merge->isVisible())
            return false;
        merge->nextClicked();
        // The window's look at the output folder answers first, as it does
        // before a user clicks.
        if (!runEventsUntil(toolfiles::saveDialogFolderLookedAt))
            return false;
        fakeDialogs.savedFile = file;
        if (beforeStart)
            beforeStart();
        merge->pages().start->click();
        // The start looks at its folders beside the window and answers on
        // a later turn.
        return beforeStart ? merge->starting() : runEventsUntil([merge] { return !merge->starting(); });
    }
    bool startDVDInto(const QString& image, const std::function<void(WindowMakeISO&)>& onOptions = {},
                      const std::function<void()>& beforeStart = {})
    {
        clickEntry(MakeDVD);
        WindowMakeISO* iso = WindowMakeISO::existing();
        if (!iso || !iso->isVisible())
            return false;
        iso->pages().next->click();
        if (onOptions)
            onOptions(*iso);
        if (!runEventsUntil(toolfiles::saveDialogFolderLookedAt))
            return false;
        fakeDialogs.savedFile = image;
        if (beforeStart)
            beforeStart();
        iso->pages().start->click();
        // The image's name is looked at beside the window first, then the
        // start's folders.
        if (beforeStart)
            return runEventsUntil([] { return batchScheduler().isStarting(BatchItems.at(0)); });
        return runEventsUntil([iso] { return !iso->lookingAtImage(); });
    }

    // The choice for new items: preset name, container and source.
    static QString choice()
    {
        const OutputChoices& c = outputChoices();
        return c.CurrentEncodePresetName + QLatin1Char('|') + c.CurrentEncodeContainer + QLatin1Char('|')
            + QString::number(c.CurrentEncodeLoadMethode);
    }
    // Each row: preset name, container, extension, video codec, audio codecs.
    static QStringList rows()
    {
        QStringList out;
        for (const BatchItemPtr& item : BatchItems) {
            QStringList audio;
            for (const auto& a : item->EncodeAudioStreamsObjects)
                audio << a->codec;
            out << item->EncodePresetName + QLatin1Char('|') + item->EncodeContainer + QLatin1Char('|')
                    + item->EncodeFileExtension + QLatin1Char('|')
                    + (item->video() ? item->video()->codec : QStringLiteral("-")) + QLatin1Char('|')
                    + audio.join(QLatin1Char(','));
        }
        return out;
    }
    // "video:h264", ... for each stream of a file, as ffprobe reads it.
    static QStringList streamKinds(const QString& path)
    {
        QStringList kinds;
        for (const auto& s : probe(path).value(QStringLiteral("streams")).toArray())
            kinds << s.toObject().value(QStringLiteral("codec_type")).toString() + QLatin1Char(':')
                    + s.toObject().value(QStringLiteral("codec_name")).toString();
        return kinds;
    }
    // Every item's settings, field by field.
    static QStringList recordsOfAll()
    {
        QStringList all;
        for (const BatchItemPtr& item : BatchItems)
            all << ItemRecordsText(*item);
        return all;
    }
    // The fields that differ from `before` (recordsOfAll() then), by row:
    // "#1 EncodeContainer=MOV (was MP4)"; a row count that differs first.
    static QStringList changedRecords(const QStringList& before)
    {
        const QStringList now = recordsOfAll();
        QStringList changed;
        if (now.size() != before.size())
            changed << QStringLiteral("%1 rows (were %2)").arg(now.size()).arg(before.size());
        for (qsizetype row = 0; row < std::min(now.size(), before.size()); ++row) {
            const QStringList was = before[row].split(QLatin1Char('\n'));
            const QStringList is = now[row].split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < std::max(is.size(), was.size()); ++i) {
                if (is.value(i) != was.value(i))
                    changed << QStringLiteral("#%1 %2 (was %3)").arg(row + 1).arg(is.value(i), was.value(i));
            }
        }
        return changed;
    }
    // Every setting of an item, as a preset of it would hold it.
    static QString settingsOf(const BatchItemPtr& item) { return buildPresetText(*item); }
    // The entries of `now` that `before` does not hold as they stand. The
    // advanced window, loaded, writes its shown defaults into empty GIF loop
    // texts: those count as the same.
    static QStringList differingEntries(const QString& now, const QString& before)
    {
        const QStringList was = before.split(QStringLiteral("<key>"));
        QStringList differing;
        for (const QString& entry : now.split(QStringLiteral("<key>"))) {
            const bool shownDefault = entry.startsWith(QLatin1String("GIFLoops Indefinitely<"))
                || entry.startsWith(QLatin1String("GIFLoopDelay No delay<"));
            if (!was.contains(entry) && !shownDefault)
                differing << entry;
        }
        return differing;
    }

    std::unique_ptr<ScopedHome> home;
    QTemporaryDir dir;
};

// Files added, encoded and sent to the trash with "Send Source File to the
// Trash" on, no start on adding and no wizard; the watch folders read
// afresh and their window gone at the end. The real trash of the test's
// home unless a test sets its own.
class SourcesToTrashTest : public UserChoicesTest {
protected:
    void SetUp() override
    {
        WatchFoldersLoaded = false;
        UserChoicesTest::SetUp();
        if (IsSkipped())
            return;
        prefs().PrefStartEncodingAfterAddingFiles = false;
        prefs().PrefShowPassthruWizard = false;
        prefs().PrefSendtoTrash = true;
        platform::setTrashServiceForTesting(nullptr);
    }
    void TearDown() override
    {
        if (window)
            runEventsUntil([] { return !importIsRunning() && !anyBusy(); }, 20000);
        delete WindowWatchFolderNew::existing();
        WatchFoldersLoaded = false;
        platform::setTrashServiceForTesting(nullptr);
        UserChoicesTest::TearDown();
    }
};

const QString MOV = QStringLiteral("MOV Container [.mov]|MOV|.mov|H264|AAC");
const QString MP4 = QStringLiteral("MP4 Container [.mp4]|MP4|.mp4|H264|AAC");

} // namespace kestrova::test
