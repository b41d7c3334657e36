// The batch list's keys and context menu: removal (while a real job runs),
// copy and paste of settings, held keys.

#include "batch_list_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/encode_starter.h"
#include "media/import_driver.h"
#include "support/start_support.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QWindow>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kRefusal =
    QStringLiteral("It is not possible to remove this batchfile.\n\nPlease wait until encoding is finished.");

class BatchListKeysTest : public BatchListFixture {
protected:
    // The video codec the summary names: which row's settings it shows.
    QString shownCodec()
    {
        for (int r = 0; r < summary().rowCount(); ++r) {
            const QString text = summary().cellText(r, 1);
            if (text.startsWith(QLatin1String(" Video (")))
                return text.mid(8).chopped(1);
        }
        return QString();
    }
    void selectRows(std::initializer_list<int> rows)
    {
        list().clearSelection();
        for (int row : rows)
            list().setSelected(row, true);
    }

    // The context menu over a row: its entries ("-" for a separator), and
    // the entry chosen by its text.
    QStringList contextMenu(const QString& choose, int y = 60)
    {
        QStringList entries;
        fakeDialogs.menuChoice = [&](QMenu& menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
                if (!action->isSeparator() && action->text() == choose)
                    chosen = action;
            }
            return chosen;
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, y), list().viewport()->mapToGlobal(QPoint(40, y)));
        QApplication::sendEvent(list().viewport(), &event);
        return entries;
    }
};

} // namespace

TEST_F(BatchListKeysTest, DeleteRemovesTheRowsAfterTheRunningJobWhichEndsInItsOwnItem)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const QString clip = folder.filePath(QStringLiteral("c0.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 3.0, true, {QStringLiteral("-vf"), QStringLiteral("scale=720:1280")}));
    std::vector<File> filesToImport;
    for (int i = 0; i < 5; ++i) {
        const QString copy = folder.filePath(QStringLiteral("c%1.mp4").arg(i));
        if (i > 0) {
            ASSERT_TRUE(QFile::copy(clip, copy));
        }
        filesToImport.push_back(makeFile(copy));
    }
    ImportFilesToBatch(filesToImport);
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 5);
    std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
    showList();

    ASSERT_TRUE(startAndWait(BatchItems.at(2)));
    ASSERT_TRUE(runUntil([&] { return items[2]->IsConverting; }, 10000));
    selectRows({0, 2, 4});
    key(&list(), QEvent::KeyPress, Qt::Key_Delete);
    EXPECT_EQ(BatchItems.count(), 5); // on release, not on press
    key(&list(), QEvent::KeyRelease, Qt::Key_Delete);

    ASSERT_EQ(BatchItems.count(), 4);
    EXPECT_FALSE(BatchItems.contains(items[4]));
    for (int i : {0, 1, 2, 3})
        EXPECT_EQ(BatchItems.at(i), items[size_t(i)]);
    EXPECT_EQ(messages, QStringList({kRefusal, kRefusal}));
    EXPECT_EQ(list().rowCount(), 4);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 3);
    EXPECT_TRUE(list().isSelected(3));
    EXPECT_EQ(list().selectedCount(), 1);

    // A key held down repeats its release: nothing more is removed.
    selectRows({3});
    key(&list(), QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, true);
    key(&list(), QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, true);
    EXPECT_EQ(BatchItems.count(), 4);

    ASSERT_TRUE(runUntil([&] { return !items[2]->IsConverting; }));
    EXPECT_TRUE(items[2]->IsConverted) << items[2]->plan.encodeLine.toStdString() << "\n"
                                       << items[2]->EncodeTerminalOutput.toStdString();
    EXPECT_EQ(items[2]->status, StatusIdle);
    ASSERT_TRUE(items[2]->outputFile);
    EXPECT_TRUE(QFileInfo::exists(items[2]->outputFile->path()));
    for (int i : {0, 1, 3})
        EXPECT_FALSE(items[size_t(i)]->IsConverted) << i;
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(BatchListKeysTest, RemovalRulesByTheLastConvertingItem)
{
    struct Case {
        const char* name;
        std::vector<int> converting;
        std::vector<int> selected;
        std::vector<int> remaining; // original rows left, in order
        int refusals;
        int selectedAfter;
    };
    const Case cases[] = {
        {"nothing converts", {}, {1, 3}, {0, 2, 4}, 0, 2},
        {"after the running one", {2}, {0, 2, 4}, {0, 1, 2, 3}, 2, 3},
        {"between two running ones", {1, 3}, {2}, {0, 1, 2, 3, 4}, 1, -2},
        {"after both", {1, 3}, {4}, {0, 1, 2, 3}, 0, 3},
        {"no selection", {}, {}, {0, 1, 2, 3, 4}, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItems.clear();
        messages.clear();
        addItems(5);
        std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
        for (int i : c.converting)
            items[size_t(i)]->IsConverting = true;
        batchListView().SelectedBatchIndex = 0;
        window->ClickedRow = 0;
        list().clearSelection();
        for (int row : c.selected)
            list().setSelected(row, true);
        // The first selected row is the selected item (none selected: it stays).
        EXPECT_EQ(batchListView().SelectedBatchIndex, c.selected.empty() ? 0 : c.selected.front());
        const qint64 selectedBefore = batchListView().SelectedBatchIndex;
        window->RemoveBatchFile();
        ASSERT_EQ(size_t(BatchItems.count()), c.remaining.size());
        for (size_t i = 0; i < c.remaining.size(); ++i)
            EXPECT_EQ(BatchItems.at(qint64(i)), items[size_t(c.remaining[i])]);
        EXPECT_EQ(messages.size(), c.refusals);
        if (c.selectedAfter != -2) {
            EXPECT_EQ(batchListView().SelectedBatchIndex, c.selectedAfter);
        } else
            EXPECT_EQ(batchListView().SelectedBatchIndex, selectedBefore); // unchanged: nothing was removed
    }

    // The last item goes: the drop page, no selection, the right pane hidden.
    BatchItems.clear();
    addItems(1);
    window->PagePanelRight->setVisible(true);
    list().setSelected(0, true);
    window->RemoveBatchFile();
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(window->PagePanelCentre->selectedPanelIndex(), MainWindow::DropMediaPage);
    EXPECT_EQ(window->ClickedRow, -1);
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    EXPECT_FALSE(window->PagePanelRight->isVisible());
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("No Files"));
}

TEST_F(BatchListKeysTest, CopyAndPasteOfSettings)
{
    addItems(3);
    showList();
    BatchItem& a = *BatchItems.at(0);
    BatchItem& b = *BatchItems.at(1);
    a.EncodeContainer = QStringLiteral("MKV");
    a.EncodeFileExtension = QStringLiteral(".mkv");
    a.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    const File bSource = b.sourcePath;
    b.outputFile = makeFile(folder.filePath(QStringLiteral("b-out.mov")));
    b.IsConverted = true;

    clickAt(list(), 40, 60);
    keyClick(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(CopiedSettingsIndex(), 0);
    clickAt(list(), 40, 180 + 60);
    keyClick(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b.EncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(b.EncodeFileExtension, QStringLiteral(".mkv"));
    EXPECT_EQ(b.EncodeAudioStreamsObjects.size(), 2u);
    EXPECT_EQ(b.sourcePath, bSource);
    EXPECT_EQ(b.outputFile->name(), QStringLiteral("b-out.mov"));
    EXPECT_TRUE(b.IsConverted);
    EXPECT_EQ(b.status, StatusIdle);
    // The copies are the target's own records.
    EXPECT_NE(b.EncodeAudioStreamsObjects[0], a.EncodeAudioStreamsObjects[0]);

    // Two rows selected: the message, and the copy source stays.
    selectRows({1, 2});
    keyClick(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral(
                  "You cannot copy settings from multiple files\n\nPlease only select one file to copy from.")});
    EXPECT_EQ(CopiedSettingsIndex(), 0);

    // Ctrl+A pastes into every idle item; a queued one keeps its settings.
    BatchItem& c = *BatchItems.at(2);
    c.status = StatusQueued;
    selectRows({1});
    keyClick(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(c.EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(c.EncodeAudioStreamsObjects.size(), 1u);
    c.status = StatusIdle;

    // The copy source leaves the batch: a paste does nothing.
    selectRows({0});
    batchListView().SelectedBatchIndex = 0;
    window->RemoveBatchFile();
    ASSERT_EQ(BatchItems.count(), 2);
    EXPECT_EQ(CopiedSettingsIndex(), -1);
    BatchItem& first = *BatchItems.at(0);
    first.EncodeContainer = QStringLiteral("AVI");
    selectRows({0});
    keyClick(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(first.EncodeContainer, QStringLiteral("AVI"));
    PasteBatchSettings(0);
    PasteBatchSettingsToAll();
    EXPECT_EQ(first.EncodeContainer, QStringLiteral("AVI"));
}

TEST_F(BatchListKeysTest, TheContextMenu)
{
    addItems(2);
    showList();
    BatchItems.at(0)->EncodeContainer = QStringLiteral("WEBM");

    // No press on a row yet: no menu.
    window->ClickedRow = -1;
    EXPECT_TRUE(contextMenu(QString()).isEmpty());

    clickAt(list(), 40, 60);
    const QStringList entries = contextMenu(QStringLiteral("Copy Settings"));
    EXPECT_EQ(entries,
              QStringList({QStringLiteral("Remove"), QStringLiteral("-"), QStringLiteral("Copy Settings"),
                           QStringLiteral("Paste Settings"), QStringLiteral("Paste Settings to All"),
                           QStringLiteral("-"), QStringLiteral("Check Integrity")}));
    EXPECT_EQ(CopiedSettingsIndex(), 0);
    clickAt(list(), 40, 180 + 60);
    contextMenu(QStringLiteral("Paste Settings"), 180 + 60);
    EXPECT_EQ(BatchItems.at(1)->EncodeContainer, QStringLiteral("WEBM"));

    // Dismissed: nothing happens.
    contextMenu(QStringLiteral("no such entry"), 180 + 60);
    EXPECT_EQ(BatchItems.count(), 2);
    contextMenu(QStringLiteral("Remove"), 180 + 60);
    EXPECT_EQ(BatchItems.count(), 1);
}

// Every way the keys move the selection shows the selected row in the right
// pane: its settings in the summary, which the next pick there changes. The
// row is the selected item at once; its settings follow a moment after the
// last move.
TEST_F(BatchListKeysTest, EveryMoveOfTheKeysShowsTheSelectedRowInTheRightPane)
{
    addItems(5);
    // Each row on its own video codec: the summary names the row it shows.
    const QStringList codecs{"H264", "MPEG4", "PRORES", "DNXHD", "VP9"};
    for (int i = 0; i < 5; ++i)
        BatchItems.at(i)->video()->codec = codecs[i];
    showList();
    clickAt(list(), 40, 60);
    ASSERT_EQ(batchListView().SelectedBatchIndex, 0);
    list().setFocus();
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int selected; // the row selected after it
        int selectedRows;
    };
    const Case cases[] = {
        {"Down", Qt::Key_Down, Qt::NoModifier, 1, 1},
        {"End", Qt::Key_End, Qt::NoModifier, 4, 1},
        {"Up", Qt::Key_Up, Qt::NoModifier, 3, 1},
        {"Home", Qt::Key_Home, Qt::NoModifier, 0, 1},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, -1, 1},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 0, 1},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, 4, 5},
        {"Home", Qt::Key_Home, Qt::NoModifier, 0, 1},
        {"Down", Qt::Key_Down, Qt::NoModifier, 1, 1},
        // Every row selected: the first is the selected item, as a preset
        // picked then goes to it.
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, 0, 5},
    };
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyClick(c.key, c.modifiers);
        const qint64 row = batchListView().SelectedBatchIndex;
        ASSERT_TRUE(runEventsUntil([&] { return !window->followedRowWaits(); }));
        if (c.selected >= 0)
            EXPECT_EQ(row, c.selected);
        else
            EXPECT_GT(row, before) << "a page down moves down";
        EXPECT_EQ(list().selectedCount(), c.selectedRows);
        ASSERT_TRUE(BatchItems.isValidIndex(row));
        EXPECT_TRUE(list().isSelected(int(row)));
        EXPECT_EQ(window->ClickedRow, row);
        EXPECT_EQ(window->PagePanelRight->selectedPanelIndex(), MainWindow::ItemEditorPage);
        EXPECT_EQ(shownCodec(), codecs[int(row)]);
        before = int(row);
    }

    // A queued row moved onto shows the busy page; a removal shows the row
    // selected after it.
    BatchItems.at(2)->status = StatusQueued;
    keyClick(Qt::Key_Home);
    keyClick(Qt::Key_Down);
    keyClick(Qt::Key_Down);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 2);
    EXPECT_EQ(window->PagePanelRight->selectedPanelIndex(), MainWindow::BusyPage);
    BatchItems.at(2)->status = StatusIdle;
    keyClick(Qt::Key_Home);
    key(&list(), QEvent::KeyPress, Qt::Key_Delete);
    key(&list(), QEvent::KeyRelease, Qt::Key_Delete);
    ASSERT_EQ(BatchItems.count(), 4);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 3);
    ASSERT_TRUE(runEventsUntil([&] { return !window->followedRowWaits(); }));
    EXPECT_EQ(shownCodec(), QStringLiteral("VP9"));

    // A converting selected item: the keys copy nothing.
    keyClick(Qt::Key_Home);
    ASSERT_TRUE(runEventsUntil([&] { return !window->followedRowWaits(); }));
    BatchItems.at(0)->IsConverting = true;
    keyClick(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(CopiedSettingsIndex(), -1);
}

// A held arrow key pays the pane once: the rows it passes become the selected
// item one by one, and the settings shown are those of the row it stops on,
// as the key is let go, also when a press on the pane comes before. The keys
// come to the list itself, and as the window system hands them over: to the
// top-level window first, which passes them on to the list that has the
// focus (the window is not outside the list).
TEST_F(BatchListKeysTest, AHeldKeyShowsThePaneOnceForTheRowItStopsOn)
{
    addItems(6);
    const QStringList codecs{"H264", "MPEG4", "PRORES", "DNXHD", "VP9", "MJPEG"};
    for (int i = 0; i < 6; ++i)
        BatchItems.at(i)->video()->codec = codecs[i];
    showList();
    list().setFocus();

    for (const bool throughWindow : {false, true}) {
        SCOPED_TRACE(throughWindow ? "through the window" : "to the list");
        QObject* receiver = throughWindow ? static_cast<QObject*>(window->windowHandle()) : &list();
        ASSERT_NE(receiver, nullptr);
        const auto send = [&](QEvent::Type type, bool autoRepeat) {
            QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier, QString(), autoRepeat);
            QApplication::sendEvent(receiver, &event);
        };
        list().scrollToTop();
        clickAt(list(), 40, 60);
        ASSERT_TRUE(runEventsUntil([&] { return !window->followedRowWaits(); }));
        ASSERT_EQ(batchListView().SelectedBatchIndex, 0);
        ASSERT_EQ(shownCodec(), QStringLiteral("H264"));
        // A held key as the window system repeats it: each repeat a release
        // and a press, both marked as repeats.
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, i > 0);
            EXPECT_EQ(batchListView().SelectedBatchIndex, i + 1);
            EXPECT_EQ(shownCodec(), QStringLiteral("H264")) << "the rows passed are not built";
        }
        // The key let go: the row it stopped on is shown at once, without
        // the pause a next repeat would have come in.
        send(QEvent::KeyRelease, false);
        EXPECT_FALSE(window->followedRowWaits());
        EXPECT_EQ(shownCodec(), QStringLiteral("DNXHD"));
    }

    // On a busy machine a repeat comes later than the pause after a move:
    // the key still down, the row passed is not built meanwhile.
    list().scrollToTop();
    clickAt(list(), 40, 60);
    ASSERT_TRUE(runEventsUntil([&] { return !window->followedRowWaits(); }));
    ASSERT_EQ(shownCodec(), QStringLiteral("H264"));
    const auto held = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(&list(), &event);
    };
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            held(QEvent::KeyRelease, true);
        QElapsedTimer late;
        late.start();
        held(QEvent::KeyPress, i > 0);
        // A pause of the event loop two pauses long, as a late repeat leaves
        // (unless the machine stood still for the second a held key that
        // moves nothing is given).
        while (late.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (late.elapsed() >= 900)
            continue;
        EXPECT_TRUE(window->followedRowWaits());
        EXPECT_EQ(shownCodec(), QStringLiteral("H264")) << "the row passed was built between two repeats";
    }
    held(QEvent::KeyRelease, false);
    EXPECT_FALSE(window->followedRowWaits());
    EXPECT_EQ(shownCodec(), QStringLiteral("PRORES"));
    // A key that stays down without moving the selection (the list's end,
    // a release that went elsewhere) holds the pane back a moment only.
    held(QEvent::KeyPress, false);
    ASSERT_TRUE(window->followedRowWaits());
    EXPECT_TRUE(runEventsUntil([&] { return !window->followedRowWaits(); }));
    EXPECT_EQ(shownCodec(), QStringLiteral("DNXHD"));
    held(QEvent::KeyRelease, false);

    // A press on the pane right after a move, the key still down, acts on
    // the row it left.
    key(&list(), QEvent::KeyPress, Qt::Key_Down);
    ASSERT_TRUE(window->followedRowWaits());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
                      window->SettingsListbox->viewport()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window->SettingsListbox->viewport(), &press);
    EXPECT_FALSE(window->followedRowWaits());
    EXPECT_EQ(shownCodec(), QStringLiteral("VP9"));
}
