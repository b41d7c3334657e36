#pragma once

// The auxiliary windows' tests: the main window on a clean program state
// (its hosts installed, the outside services answered by the test), with
// the save and printer dialogs, the browser and the network status
// answered here too, and a real ffmpeg import of a generated clip.

#include "records/batch_item.h"
#include "ui/main/frame_fixture.h"

#include "batch/batch_list.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "platform/network_status.h"
#include "platform/web_browser.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "ui/aux/aux_services.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

// Qt's window-system entry for a close request (its platform plugins call
// it when the title bar's close button is pressed); the header is not
// installed, the function is exported.
class QWindowSystemInterface {
public:
    struct SynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

namespace kestrova::test {

class AuxTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        platform::setNetworkStatusForTesting(&network);
        platform::setWebBrowserForTesting(&browser);
    }
    void TearDown() override
    {
        // Jobs still running end before the windows go.
        runEventsUntil([] {
            return std::none_of(BatchItems.begin(), BatchItems.end(),
                                [](const BatchItemPtr& item) { return item->Engine != nullptr; });
        });
        closeTopLevelWindows();
        platform::setNetworkStatusForTesting(nullptr);
        platform::setWebBrowserForTesting(nullptr);
        FrameTest::TearDown();
    }

    // Deletes the windows of earlier steps that no owner deletes (those
    // without a parent and without an item).
    static void closeTopLevelWindows()
    {
        // Deleting one window deletes the pop-up lists of its popups, which
        // are top-level widgets of their own: each is looked at only while
        // it is still there.
        QList<QPointer<QWidget>> widgets;
        for (QWidget* widget : QApplication::topLevelWidgets())
            widgets << widget;
        for (const QPointer<QWidget>& widget : widgets) {
            if (!widget || widget->objectName() == QLatin1String("TerminalWindow") || widget == MainWindow::existing())
                continue;
            if (widget->objectName().startsWith(QLatin1String("Window")))
                delete widget.data();
        }
    }

    // The windows of a class (by object name), in no particular order.
    static QList<QWidget*> windowsNamed(const QString& name)
    {
        QList<QWidget*> found;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->isWindow() && widget->objectName() == name)
                found << widget;
        }
        return found;
    }

    // The title bar's close button: a close request that comes from the
    // window system (a spontaneous one, unlike QWidget::close). True when
    // the window let it close.
    static bool userCloses(QWidget* window)
    {
        QWindow* handle = window->windowHandle();
        return handle && QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(handle);
    }

    static bool haveFFmpeg()
    {
        return !findTool(QStringLiteral("ffmpeg")).isEmpty() && !findTool(QStringLiteral("ffprobe")).isEmpty();
    }

    // The main window with ffmpeg registered, outputs to "out".
    MainWindow& windowWithFFmpeg()
    {
        makeWindow();
        applyStartupChoices();
        if (!ffmpegCapabilities().CurrentFFmpegExecutable) {
            EXPECT_TRUE(
                registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg")).registered);
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        workingFolders().OutputPath = makeFile(m_dir.filePath(QStringLiteral("out")));
        prefs().PrefAfterFinished = 0;
        return *window;
    }

    // Generates an H.264 + AAC clip of that name and imports it with the
    // defaults; null when that failed.
    BatchItemPtr importClip(const QString& name, double seconds = 1.0)
    {
        windowWithFFmpeg();
        const QString source = m_dir.filePath(name);
        if (!makeTestClip(
                source, seconds, true,
                {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac")})) {
            ADD_FAILURE() << "could not generate " << source.toStdString();
            return nullptr;
        }
        return importFile(source);
    }

    // Waits until the item's job has ended.
    static bool waitForJobEnd(const BatchItemPtr& item, int timeoutMs = 60000)
    {
        return runEventsUntil([&] { return item->status == StatusIdle && !item->IsConverting && !item->Engine; },
                              timeoutMs);
    }

    QTemporaryDir m_dir;
    platform::FakeNetworkStatus network{true};
    platform::FakeWebBrowser browser;
    QStringList& openedPages = browser.opened;
    QString& saveAnswer = fakeDialogs.savedFile; // the file the save dialog picks; empty cancels
    int& saveDialogs = fakeDialogs.saveDialogs;
    QString& printAnswer = fakeDialogs.printTo; // the PDF file the printer dialog prints to; empty cancels
    int& printDialogs = fakeDialogs.printDialogs;
};

} // namespace kestrova::test
