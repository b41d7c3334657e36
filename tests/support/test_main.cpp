#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <cstdlib>
#include <string>

#ifdef KESTROVA_TEST_GUI
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Sanitizer builds: the options the tests run with, built into the test
// programs so that no environment has to carry them.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    // Child processes are started after threads exist (QProcess forks).
    return "halt_on_error=1 die_after_fork=0";
}

extern "C" const char* __tsan_default_suppressions()
{
    // Debian's Qt and GLib are not built with ThreadSanitizer: their own
    // thread pools (raster painting, image scaling, the network-status
    // query, the network's TLS thread and the OpenSSL it loads, D-Bus's
    // reader) free and reuse memory in code the sanitizer cannot see, which
    // it then reports against the next allocation.
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Network.so.6\n"
           "called_from_lib:libqopensslbackend.so\n"
           "called_from_lib:libssl.so\n"
           "called_from_lib:libcrypto.so\n"
           "called_from_lib:libQt6DBus.so.6\n"
           "called_from_lib:libdbus-1.so.3\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n"
           // GCC 12's shared_ptr checks for its last owner with one wide
           // atomic load over both counts, which the sanitizer does not pair
           // with the other thread's release of one count: freeing what the
           // last owner lets go is reported against the other thread's
           // writes, which the count did order.
           "race:_M_release_last_use\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    // Qt and fontconfig keep caches for the life of the process.
    return "detect_leaks=0";
}
#endif

namespace {

// Every test program gets a home folder of its own, so that tests running
// side by side never share (or delete) each other's per-user folders.
class PrivateHome {
public:
    PrivateHome()
    {
        std::string pattern = QDir::tempPath().toStdString() + "/kestrova-test-home-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data())) {
            m_path = QString::fromLocal8Bit(made);
            const QByteArray home = QFile::encodeName(m_path);
            qputenv("HOME", home);
            qputenv("XDG_DATA_HOME", home + "/.local/share");
            qputenv("XDG_CONFIG_HOME", home + "/.config");
            qputenv("XDG_CACHE_HOME", home + "/.cache");
            qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
            QDir().mkpath(m_path + QStringLiteral("/.runtime"));
            QFile::setPermissions(m_path + QStringLiteral("/.runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    ~PrivateHome()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    QString path() const { return m_path; }

private:
    QString m_path;
};

#ifdef KESTROVA_TEST_GUI
// A modal dialog that no test answers would wait for ever (until CTest's
// time-out ends the whole program). This one fails the running test and
// closes such a dialog once it has stood open for longer than any test
// answers one.
class ModalWatchdog {
public:
    ModalWatchdog()
    {
        m_timer.setInterval(500);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start();
    }

private:
    void check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != m_seen) {
            m_seen = modal;
            m_ticks = 0;
            return;
        }
        if (!modal || ++m_ticks < kLimitTicks)
            return;
        // On a busy machine a test may take longer to get to its answer.
        if (m_ticks < kLimitTicks * kestrova::test::machineSlowness())
            return;
        ADD_FAILURE() << "a modal window was left open with no answer: " << modal->metaObject()->className() << " \""
                      << modal->windowTitle().toStdString() << "\"";
        // The base class's done(): a window may refuse its own reject().
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->QDialog::done(QDialog::Rejected);
        else
            modal->close();
        m_seen = nullptr;
        m_ticks = 0;
    }

    static constexpr int kLimitTicks = 60; // 30 s on a quiet machine
    QTimer m_timer;
    QPointer<QWidget> m_seen;
    int m_ticks = 0;
};
#endif

} // namespace

int main(int argc, char** argv)
{
    // No test may open a real window or touch the user's own folders.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A test's child process: its home is the one the test gave it.
    if (const kestrova::test::ChildModeFunction mode = kestrova::test::childModeOf(argc, argv))
        return mode(argc, argv);
    PrivateHome home;
    // The offscreen screen is 1024 x 800, where every window opens at its
    // design size (and a first start's main window at its least width),
    // unless KESTROVA_TEST_SCREEN gives another size ("1024x600": a test
    // runs its own program again so, on a small screen).
    QByteArray screen = qgetenv("KESTROVA_TEST_SCREEN");
    if (screen.isEmpty())
        screen = "1024x800";
    const qsizetype x = screen.indexOf('x');
    const int width = screen.left(x).toInt();
    const int height = screen.mid(x + 1).toInt();
    if (x > 0 && width > 0 && height > 0 && !home.path().isEmpty()) {
        QFile config(home.path() + QStringLiteral("/offscreen.json"));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": )" + QByteArray::number(width)
                         + R"(, "height": )" + QByteArray::number(height) + "}]}");
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        }
    }
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TestApplication app(argc, argv);
        TestApplication::setApplicationName(QStringLiteral("KestrovaTests"));
#ifdef KESTROVA_TEST_GUI
        ModalWatchdog watchdog;
#endif
        result = RUN_ALL_TESTS();
    }
    return result;
}
