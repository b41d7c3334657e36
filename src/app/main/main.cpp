#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(QStringLiteral("5.3.0"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrova"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
