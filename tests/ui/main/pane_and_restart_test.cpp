// What the right pane stands for when the list's rows are made again, and
// what Start does with rows it cannot or should not start: through the real
// main window, the real import, the scheduler and real ffmpeg.

#include "batch/batch_list_view.h"
#include "batch/output_reservations.h"
#include "user_choices_fixture.h"

#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "engine/after_job.h"
#include "media/import_driver.h"
#include "tools/tools_host.h"
#include "ui/aux/media_info_window.h"

#include <QFile>
#include <QPaintEvent>
#include <QTableWidget>

#include <map>

#include <sys/stat.h>

namespace kestrova::test {
namespace {

// What each row of a list was (its item's status) when the list last
// painted it: what the user sees of it until the next paint.
class RowPaints : public QObject {
public:
    explicit RowPaints(OwnerDrawList& list) : m_list(list) { list.viewport()->installEventFilter(this); }
    ~RowPaints() override { m_list.viewport()->removeEventFilter(this); }
    std::map<int, int> shown;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const QRegion painted = static_cast<QPaintEvent*>(event)->region();
        for (int row = 0; row < m_list.rowCount() && row < BatchItems.count(); ++row) {
            if (painted.intersects(m_list.visualRect(m_list.model()->index(row, 0))))
                shown[row] = BatchItems.at(row)->status;
        }
        return false;
    }

private:
    OwnerDrawList& m_list;
};

class PaneAndRestartTest : public UserChoicesTest {
protected:
    void TearDown() override
    {
        platform::setTrashServiceForTesting(nullptr);
        UserChoicesTest::TearDown();
    }
    // The item of every selected row of the list.
    static std::vector<BatchItemPtr> selectedItems(MainWindow& window)
    {
        std::vector<BatchItemPtr> items;
        for (int row = 0; row < window.BatchListBox->rowCount(); ++row) {
            if (window.BatchListBox->isSelected(row))
                items.push_back(BatchItems.at(row));
        }
        return items;
    }
    void startAllAndWait()
    {
        clickEntry(StartAll);
        ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 120000));
        // The names a start that made no job had reserved are let go beside
        // the window.
        ASSERT_TRUE(runEventsUntil(nothingLeftForTheNextStart, 60000));
    }
    QStringList outputs() const
    {
        return QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// The rows made again after items left the batch (a watch folder that drops
// the earlier item of a file it sends again): the row of the item the pane
// shows is selected again, and a preset picked goes to that item; when that
// item itself has gone, the last row is selected and shown, as after a
// removal. No selection ever names another item than the pane shows.
TEST_F(PaneAndRestartTest, RowsMadeAgainKeepThePaneAndTheSelectionOnOneItem)
{
    addByHand({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4")), clip(QStringLiteral("c.mp4")),
               clip(QStringLiteral("d.mp4"))});
    ASSERT_EQ(BatchItems.count(), 4);
    const BatchItemPtr a = BatchItems.at(0);
    const BatchItemPtr b = BatchItems.at(1);
    const BatchItemPtr d = BatchItems.at(3);
    clickRow(1);
    ASSERT_EQ(selectedItem(), b);

    // An item above it leaves.
    removeBatchItem(BatchItems.indexOf(a), RemovedBy::User);
    toolsHost().refreshBatchList();
    runPendingEvents();
    EXPECT_EQ(selectedItems(*window), std::vector<BatchItemPtr>{b});
    EXPECT_EQ(selectedItem(), b);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("AVI Container [.avi]"));
    EXPECT_EQ(b->EncodeContainer, QStringLiteral("AVI"));
    EXPECT_NE(BatchItems.at(1)->EncodeContainer, QStringLiteral("AVI")) << "the row below took the pick";

    // The shown item itself leaves.
    removeBatchItem(BatchItems.indexOf(b), RemovedBy::User);
    toolsHost().refreshBatchList();
    runPendingEvents();
    EXPECT_EQ(selectedItems(*window), std::vector<BatchItemPtr>{d});
    EXPECT_EQ(selectedItem(), d);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(d->EncodeContainer, QStringLiteral("MOV"));
}

// A watch folder's file sent into an empty batch (its import request, as
// the folder makes it): the window leaves the drop page for the batch list,
// so the row being encoded is seen, and the right pane asks for a row to be
// picked, since the folder's import selects none. The centre had stayed on
// "Drop Media Here" while the count below it said "1 Files".
TEST_F(PaneAndRestartTest, AWatchFolderFileIntoAnEmptyBatchShowsTheBatchList)
{
    ASSERT_TRUE(BatchItems.isEmpty());
    ASSERT_EQ(window->PagePanelCentre->selectedPanelIndex(), MainWindow::DropMediaPage);
    ImportRequest watched;
    watched.files.push_back(makeFile(clip(QStringLiteral("watched.mp4"))));
    watched.fromWatchFolder = true;
    watched.choice = NewItemChoice{QStringLiteral("MOV"), QStringLiteral("MOV Container [.mov]"),
                                   QStringLiteral("MOV Container [.mov]"), PresetSource::BuiltInPreset};
    ImportFilesToBatch(std::move(watched));
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(window->PagePanelCentre->selectedPanelIndex(), MainWindow::BatchListPage);
    EXPECT_EQ(window->BatchListBox->rowCount(), 1);
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    EXPECT_TRUE(window->PagePanelRight->isVisibleTo(window));
    // The folder's job starts at once: its start shows the busy page until
    // the line is made (longer on a busy machine), then the pane's own.
    ASSERT_TRUE(
        runEventsUntil([&] { return window->PagePanelRight->selectedPanelIndex() != MainWindow::BusyPage; }, 60000));
    EXPECT_EQ(window->PagePanelRight->selectedPanelIndex(), MainWindow::NoSelectionPage);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 60000));
    EXPECT_TRUE(BatchItems.at(0)->IsConverted) << BatchItems.at(0)->EncodeTerminalOutput.right(600).toStdString();
    EXPECT_EQ(window->PagePanelCentre->selectedPanelIndex(), MainWindow::BatchListPage);
}

// A source that became a named pipe after it was added is told on its row,
// with nothing to answer, and the batch goes on with the rows after it.
TEST_F(PaneAndRestartTest, ASourceThatBecameAPipeIsToldOnItsRowAndTheBatchGoesOn)
{
    addByHand({clip(QStringLiteral("p1.mp4")), clip(QStringLiteral("p2.mp4")), clip(QStringLiteral("p3.mp4"))});
    ASSERT_EQ(BatchItems.count(), 3);
    const QString piped = dir.filePath(QStringLiteral("p2.mp4"));
    ASSERT_TRUE(QFile::remove(piped));
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped).constData(), 0600), 0);
    messages.clear();
    startAllAndWait();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(BatchItems.at(0)->IsConverted);
    EXPECT_TRUE(BatchItems.at(2)->IsConverted);
    const BatchItem& refused = *BatchItems.at(1);
    EXPECT_FALSE(refused.IsConverted);
    ASSERT_TRUE(refused.failure.isSet());
    EXPECT_TRUE(refused.failure.reason().contains(QStringLiteral("named pipe")))
        << refused.failure.reason().toStdString();
    const QStringList written = outputs();
    ASSERT_EQ(written.size(), 2) << written.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(written[0].startsWith(QLatin1String("p1.")));
    EXPECT_TRUE(written[1].startsWith(QLatin1String("p3.")));
}

// After a batch whose sources went to the trash, Start All starts none of
// those rows again: each says where its source went, nothing is written
// beside its output. A source put back is started as any other.
TEST_F(PaneAndRestartTest, RowsWhoseSourcesWentToTheTrashAreNotStartedAgain)
{
    QTemporaryDir trashFolder;
    MovingTrash trash(trashFolder.path());
    platform::setTrashServiceForTesting(&trash);
    prefs().PrefSendtoTrash = true;
    addByHand({clip(QStringLiteral("t1.mp4")), clip(QStringLiteral("t2.mp4"))});
    ASSERT_EQ(BatchItems.count(), 2);
    startAllAndWait();
    ASSERT_EQ(trash.moved().size(), 2);
    const QStringList firstOutputs = outputs();
    for (const BatchItemPtr& item : BatchItems) {
        ASSERT_TRUE(item->IsConverted);
        EXPECT_TRUE(item->sourceInTrash);
        EXPECT_TRUE(rowSourceNotice(*item).startsWith(engine::sourceInTrashText()))
            << rowSourceNotice(*item).toStdString();
    }

    messages.clear();
    {
        // Each row is painted again as it is once its start gave up: none
        // is left showing "Queued".
        RowPaints paints(*window->BatchListBox);
        startAllAndWait();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (int row = 0; row < BatchItems.count(); ++row)
            EXPECT_EQ(paints.shown[row], StatusIdle) << "row " << row << " still shows another state than its own";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    for (const BatchItemPtr& item : BatchItems) {
        EXPECT_TRUE(item->IsConverted);
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
        EXPECT_TRUE(rowSourceNotice(*item).startsWith(engine::sourceInTrashText()))
            << rowSourceNotice(*item).toStdString();
    }
    EXPECT_EQ(outputs(), firstOutputs);

    // t1 back from the trash: it is encoded again, t2 stays as it is.
    ASSERT_TRUE(QFile::rename(trashFolder.filePath(QStringLiteral("t1.mp4")), dir.filePath(QStringLiteral("t1.mp4"))));
    prefs().PrefSendtoTrash = false;
    startAllAndWait();
    EXPECT_TRUE(BatchItems.at(0)->IsConverted);
    EXPECT_FALSE(BatchItems.at(0)->sourceInTrash);
    EXPECT_TRUE(BatchItems.at(1)->sourceInTrash);
    EXPECT_EQ(outputs().size(), firstOutputs.size() + 1) << outputs().join(QLatin1Char(' ')).toStdString();
}

// The row's Media Information of a source the trash took after the encode
// says where it went, and of one moved away that it is not there, where
// the window stayed empty.
TEST_F(PaneAndRestartTest, MediaInformationOfASourceThatIsGoneSaysWhereItWent)
{
    QTemporaryDir trashFolder;
    MovingTrash trash(trashFolder.path());
    platform::setTrashServiceForTesting(&trash);
    prefs().PrefSendtoTrash = true;
    const QString first = clip(QStringLiteral("m1.mp4"));
    addByHand({first});
    startAllAndWait();
    ASSERT_TRUE(BatchItems.at(0)->sourceInTrash);
    // A second source, moved away by hand once added.
    const QString second = clip(QStringLiteral("m2.mp4"));
    addByHand({second});
    ASSERT_EQ(BatchItems.count(), 2);
    ASSERT_TRUE(QFile::rename(second, dir.filePath(QStringLiteral("m2.bak"))));

    // The row's "Media Information of the Source File", then the window's
    // lines.
    const auto report = [this](int row) {
        const int G = int(window->InfoButtonPosX);
        clickWidgetAt(window->BatchListBox->viewport(), QPointF(G - 350, window->BatchListBox->rowTop(row) + 150));
        runPendingEvents();
        // The report is made beside the window and listed once it is in.
        const auto shownWindows = [] {
            QList<WindowMediaInfo*> windows;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* info = qobject_cast<WindowMediaInfo*>(w); info && info->isVisible())
                    windows << info;
            }
            return windows;
        };
        EXPECT_TRUE(runEventsUntil([&] {
            const QList<WindowMediaInfo*> windows = shownWindows();
            return !windows.isEmpty()
                && std::all_of(windows.begin(), windows.end(), [](auto* info) { return info->reportShown(); });
        }));
        QStringList lines;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* info = qobject_cast<WindowMediaInfo*>(w);
            if (!info || !info->isVisible())
                continue;
            for (int r = 0; r < info->MediaInfoTable->rowCount(); ++r)
                lines << info->MediaInfoTable->item(r, 0)->text();
            info->close();
        }
        return lines;
    };
    EXPECT_EQ(report(0),
              QStringList{QStringLiteral("The source %1 was sent to the Trash after its encode. Restore it "
                                         "from the Trash to see its information.")
                              .arg(QDir::toNativeSeparators(first))});
    EXPECT_EQ(report(1),
              QStringList{QStringLiteral("%1 is not there: it was moved, renamed or deleted.")
                              .arg(QDir::toNativeSeparators(second))});
}

} // namespace
} // namespace kestrova::test
