#include "tools/ui/tool_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace kestrova {

namespace {

ToolDialogs desktopDialogs()
{
    ToolDialogs dialogs;
    dialogs.saveFile = [](QWidget* parent, const QString& folder, const QString& name, const QString& title,
                          std::function<void(const QString&)> done) {
        auto* dialog = new QFileDialog(parent, title, QDir(folder).filePath(name));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setWindowModality(Qt::ApplicationModal);
        auto answered = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
            *answered = true;
            done(path);
        });
        QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
            if (!*answered)
                done(QString());
        });
        dialog->open();
    };
    return dialogs;
}

} // namespace

ToolDialogs& toolDialogs()
{
    static ToolDialogs dialogs = desktopDialogs();
    return dialogs;
}

void resetToolDialogs()
{
    toolDialogs() = desktopDialogs();
}

} // namespace kestrova
