#include "app/dialogs.h"

#include "app/file_dialogs.h"
#include "app/main_window_host.h"
#include "platform/installed.h"
#include "platform/native_names.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <memory>

namespace kestrova {

namespace {

platform::Installed<Dialogs, DesktopDialogs> g_installed;

QWidget* parentOrActive(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

// The window a message belongs to: the one that asked (its parent's), else
// the active one, else the main window; one that shows.
QWidget* ownerOf(const QWidget& box)
{
    QWidget* const candidates[] = {box.parentWidget() ? box.parentWidget()->window() : nullptr,
                                   QApplication::activeWindow(), mainWindowHost().window()};
    for (QWidget* candidate : candidates) {
        if (candidate && candidate != &box && candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// A message box over the middle of the window it belongs to. It is placed
// as it shows, once it has taken its size from its texts; the screen keeper
// then keeps it on the screen.
class OwnedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (QWidget* owner = ownerOf(*this)) {
            QRect frame = frameGeometry();
            frame.moveCenter(owner->frameGeometry().center());
            move(frame.topLeft());
        }
    }
};

// Opens the application-modal file dialog without waiting; `answered` gets
// the file or folder chosen, or an empty text when it closes without one.
void openAnsweringOnce(QFileDialog* dialog, std::function<void(const QString& path)> answered)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    auto listing = std::make_shared<platform::RawNameListing>();
    QObject::connect(dialog, &QObject::destroyed, [listing]() mutable { listing.reset(); });
    auto done = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answered, done](const QString& path) {
        *done = true;
        answered(path);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answered = std::move(answered), done](int) {
        if (!*done)
            answered(QString());
    });
    dialog->open();
}

} // namespace

Dialogs& dialogs()
{
    return g_installed.get();
}

void setDialogsForTesting(Dialogs* installed)
{
    g_installed.set(installed);
}

void DesktopDialogs::message(QWidget* parent, const QString& message, const QString& explanation)
{
    OwnedMessageBox box(parentOrActive(parent));
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(message);
    box.setInformativeText(explanation);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void DesktopDialogs::warning(QWidget* parent, const QString& text)
{
    OwnedMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parentOrActive(parent));
    box.exec();
}

void DesktopDialogs::passingMessage(QWidget* parent, const QString& title, const QString& text,
                                    const QString& explanation)
{
    auto* box = new OwnedMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parentOrActive(parent));
    box->setInformativeText(explanation);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

int DesktopDialogs::question(QWidget* parent, const QString& message, const QString& explanation,
                             const QStringList& buttons, int defaultIndex, int cancelIndex)
{
    OwnedMessageBox box(parentOrActive(parent));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(message);
    box.setInformativeText(explanation);
    QList<QPushButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == cancelIndex ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        made << box.addButton(buttons[i], role);
    }
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(made[defaultIndex]);
    if (cancelIndex >= 0 && cancelIndex < made.size())
        box.setEscapeButton(made[cancelIndex]);
    box.exec();
    const int taken = int(made.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return taken < 0 ? cancelIndex : taken;
}

QStringList DesktopDialogs::chooseFiles(QWidget* parent, const QString& startFolder, const QString& title,
                                        const QString& filterText, bool multiple)
{
    const platform::RawNameListing everyName;
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!filterText.isEmpty())
        applyFileTypeFilter(dialog, filterText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString DesktopDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    const platform::RawNameListing everyName;
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Choose destination directory"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

std::optional<QString> DesktopDialogs::saveFileName(QWidget* parent, const SaveFileRequest& request)
{
    const platform::RawNameListing everyName;
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.acceptText.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptText);
    if (!request.filterText.isEmpty())
        dialog.setNameFilter(request.filterText);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // After the filter, which would put its own extension in place of the
    // name's last one ("MP4 Container [.mp4]").
    dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void DesktopDialogs::askSaveFileName(QWidget* parent, const QString& folder, const QString& name, const QString& title,
                                     std::function<void(const QString& path)> answered)
{
    auto* dialog =
        new QFileDialog(parent, title, folder.isEmpty() && name.isEmpty() ? QString() : QDir(folder).filePath(name));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    openAnsweringOnce(dialog, std::move(answered));
}

void DesktopDialogs::askFolder(QWidget* parent, const QString& folder, const QString& title, const QString& accept,
                               std::function<void(const QString& path)> answered)
{
    auto* dialog = new QFileDialog(parent, title, folder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, accept);
    openAnsweringOnce(dialog, std::move(answered));
}

QColor DesktopDialogs::chooseColor(QWidget* parent, const QString& prompt, const QColor& start)
{
    const QColor chosen = QColorDialog::getColor(start, parent, prompt);
    return chosen.isValid() ? chosen : start;
}

void DesktopDialogs::askPrinter(std::function<void(QPrinter& printer)> print)
{
    // The printer lives as long as its dialog.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, print = std::move(print)] { print(*printer); });
    dialog->open();
}

QAction* DesktopDialogs::popupMenu(QMenu& menu, const QPoint& screenPosition)
{
    return menu.exec(screenPosition);
}

} // namespace kestrova
