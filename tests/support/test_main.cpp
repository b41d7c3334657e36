#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QtGlobal>

#ifdef KESTROVA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    // No test may open a real window or touch the user's own folders.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("KestrovaTests"));
    return RUN_ALL_TESTS();
}
