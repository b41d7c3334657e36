/*
 * Supplies the file dialogs as a table of replaceable functions, kept in one shared ToolDialogs
 * object. Callers go through toolDialogs(), and the desktop versions open a self-deleting dialog
 * and return at once. The answer arrives later through answerOnce, which turns the dialog's
 * signals into a single call of done.
 */
#include "tools/ui/tool_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace kestrova {

namespace {

// `done` gets the file chosen, or an empty text when the dialog closes
// without one.
void answerOnce(QFileDialog* dialog, std::function<void(const QString&)> done)
{
    // Both lambdas outlive this function, so the flag they share lives on the heap. A choice sets
    // it in fileSelected, before finished looks at it; on a cancel it is still false and done gets
    // the empty text.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
        *answered = true;
        done(path);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
        if (!*answered)
            done(QString());
    });
}

ToolDialogs desktopDialogs()
{
    ToolDialogs dialogs;
    dialogs.saveFile = [](QWidget* parent, const QString& folder, const QString& name, const QString& title,
                          std::function<void(const QString&)> done) {
        // The joined path gives both the starting folder and the suggested name: "/films" and
        // "a.mkv" become "/films/a.mkv".
        auto* dialog = new QFileDialog(parent, title, QDir(folder).filePath(name));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setWindowModality(Qt::ApplicationModal);
        answerOnce(dialog, std::move(done));
        dialog->open();
    };
    dialogs.chooseFolder = [](QWidget* parent, const QString& folder, const QString& title, const QString& accept,
                              std::function<void(const QString&)> done) {
        auto* dialog = new QFileDialog(parent, title, folder);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, accept);
        dialog->setWindowModality(Qt::ApplicationModal);
        answerOnce(dialog, std::move(done));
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
    // Assigns into the shared object, so references already taken from toolDialogs() stay valid.
    toolDialogs() = desktopDialogs();
}

} // namespace kestrova
