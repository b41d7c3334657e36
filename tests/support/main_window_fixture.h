#pragma once

// The program's real main window for a test: made when the test asks (it
// installs the hosts of the program's windows as it is made), shown, files
// added through the import as Add Files adds them, a row selected; at the
// end the window goes and the batch is emptied. The fixtures of the window
// tests derive from it and add the program state and the answered services
// they need; one whose base is another fixture takes it as
// MainWindowFixtureOn<that fixture>.

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/screen_geometry.h"
#include "records/batch_item.h"
#include "support/import_files.h"
#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <QStringList>

#include <vector>

namespace kestrova::test {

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

    MainWindow* window = nullptr;
};

using MainWindowFixture = MainWindowFixtureOn<::testing::Test>;

} // namespace kestrova::test
