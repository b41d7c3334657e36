#pragma once

// The program's real main window for a test: made when the test asks (it
// installs the hosts of the program's windows as it is made), shown, files
// added through the import as Add Files adds them, a row selected; at the
// end the window goes and the batch is emptied. The fixtures of the window
// tests derive from it and add the program state and the answered services
// they need; one whose base is another fixture takes it as
// MainWindowFixtureOn<that fixture>.

#include "app/file_types.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/screen_geometry.h"
#include "engine/batch_scheduler.h"
#include "records/batch_item.h"
#include "support/import_files.h"
#include "support/menu_helpers.h"
#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace kestrova::test {

// Drags the urls over `target` to `at` and drops them there, as a file
// manager's drag does.
inline void dropUrls(QWidget* target, const QList<QUrl>& urls, QPoint at)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
}

// A left-button click at `at` as the widget receives it: a pointer move
// there first (unless `withMove` is false), a press and a release.
inline void clickWidgetAt(QWidget* widget, const QPointF& at, bool withMove = true)
{
    const QPointF global = widget->mapToGlobal(at);
    if (withMove) {
        QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Runs the event loop for a moment (pending posted calls and 0 ms timers).
inline void runPendingEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

template <class Base>
class MainWindowFixtureOn : public Base {
protected:
    void TearDown() override
    {
        deleteMainWindow();
        BatchItems.clear();
        setAvailableAreaForTesting({});
        Base::TearDown();
    }

    // Room for windows larger than the test's screen, until the test ends.
    // A window that shows larger than its screen's area is fitted to it as
    // it shows and again a moment later: one made larger after its show
    // would otherwise change its size under the test's reads.
    static void roomForLargeWindows() { setAvailableAreaForTesting(QRect(0, 0, 4000, 4000)); }

    // The main window, made when there is none.
    MainWindow& makeWindow()
    {
        window = &MainWindow::instance();
        return *window;
    }
    void showWindow() { window->show(); }
    // Deletes the main window, this test's or one an earlier test left.
    void deleteMainWindow()
    {
        delete MainWindow::existing();
        window = nullptr;
    }
    // The program as a fresh start has it: no main window, every module's
    // state, the scheduler, the theme and the file types as they begin.
    void freshProgramState()
    {
        deleteMainWindow();
        initialiseModuleState();
        batchScheduler().reset();
        resetThemeForTesting();
        resetFileTypesForTesting();
        BuildLutFileTypes();
        BuildMediaFileTypes();
        BuildExecutableFileType();
    }

    // The files added as Add Files adds them: the items made, in order, or
    // none (a failure) when the import did not make one per file.
    static std::vector<BatchItemPtr> importFiles(const QStringList& paths) { return importFilesAndWait(paths); }
    static BatchItemPtr importFile(const QString& path) { return importFileAndWait(path); }

    // The row selected in the batch list and the window's clicked row.
    void selectRow(qint64 row)
    {
        batchListView().SelectedBatchIndex = row;
        window->ClickedRow = row;
    }

    // A click on a row of the batch list, away from its buttons.
    void clickRow(int row)
    {
        clickWidgetAt(window->BatchListBox->viewport(), QPointF(260, window->BatchListBox->rowTop(row) + 40));
        runPendingEvents();
    }
    // The presets menu opened from the right pane's preset selector.
    QMenu* openPresetMenu()
    {
        clickWidgetAt(window->CanvasPresetSelectorLeftPage, QPointF(20, 10));
        for (QMenu* menu : window->findChildren<QMenu*>()) {
            if (menu->isVisible() && !menu->parentWidget()->inherits("QMenu"))
                return menu;
        }
        return nullptr;
    }
    // Chooses an entry of the presets menu as the user does.
    void pickPreset(const QString& title, const QString& key)
    {
        QPointer<QMenu> menu = openPresetMenu();
        ASSERT_NE(menu, nullptr);
        QMenu* submenu = submenuOf(menu, title);
        ASSERT_NE(submenu, nullptr) << title.toStdString();
        QAction* action = entryWithKey(submenu, key);
        ASSERT_NE(action, nullptr) << key.toStdString();
        action->trigger();
        if (menu)
            menu->close();
        runPendingEvents();
    }

    MainWindow* window = nullptr;
};

using MainWindowFixture = MainWindowFixtureOn<::testing::Test>;

} // namespace kestrova::test
