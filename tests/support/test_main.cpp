#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <cstdlib>
#include <string>

#ifdef KESTROVA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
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

private:
    QString m_path;
};

} // namespace

int main(int argc, char** argv)
{
    // No test may open a real window or touch the user's own folders.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PrivateHome home;
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TestApplication app(argc, argv);
        TestApplication::setApplicationName(QStringLiteral("KestrovaTests"));
        result = RUN_ALL_TESTS();
    }
    return result;
}
