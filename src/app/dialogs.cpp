#include "app/dialogs.h"

#include "app/file_dialogs.h"
#include "app/main_window_host.h"
#include "app/shown_title.h"
#include "platform/installed.h"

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
void openAnsweringOnce(NameShowingFileDialog* dialog, std::function<void(const QString& path)> answered)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered = std::move(answered)](int result) {
        answered(result == QDialog::Accepted ? dialog->chosenFiles().value(0) : QString());
        QMetaObject::invokeMethod(
            dialog, [dialog] { letGoOfFileDialog(dialog); }, Qt::QueuedConnection);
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

void DesktopDialogs::message(QWidget* parent, const platform::ShownText& message,
                             const platform::ShownText& explanation)
{
    OwnedMessageBox box(parentOrActive(parent));
    box.setIcon(QMessageBox::Information);
    setShownTitle(box, QApplication::applicationDisplayName());
    box.setText(message.text());
    box.setInformativeText(explanation.text());
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void DesktopDialogs::warning(QWidget* parent, const platform::ShownText& text)
{
    OwnedMessageBox box(QMessageBox::Warning, QString(), text.text(), QMessageBox::Ok, parentOrActive(parent));
    box.exec();
}

void DesktopDialogs::passingMessage(QWidget* parent, const platform::ShownText& title, const platform::ShownText& text,
                                    const platform::ShownText& explanation)
{
    auto* box = new OwnedMessageBox(QMessageBox::Information, title.text(), text.text(), QMessageBox::Ok,
                                    parentOrActive(parent));
    box->setInformativeText(explanation.text());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

int DesktopDialogs::question(QWidget* parent, const platform::ShownText& message,
                             const platform::ShownText& explanation, const QStringList& buttons, int defaultIndex,
                             int cancelIndex)
{
    OwnedMessageBox box(parentOrActive(parent));
    box.setIcon(QMessageBox::Warning);
    setShownTitle(box, QApplication::applicationDisplayName());
    box.setText(message.text());
    box.setInformativeText(explanation.text());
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

QStringList DesktopDialogs::chooseFiles(QWidget* parent, const QString& startFolder, const platform::ShownText& title,
                                        const QString& filterText, bool multiple)
{
    const HeldFileDialog<NameShowingFileDialog> held(new NameShowingFileDialog(parent, title, startFolder));
    NameShowingFileDialog& dialog = *held;
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!filterText.isEmpty())
        applyFileTypeFilter(dialog, filterText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenFiles();
}

QString DesktopDialogs::chooseFolder(QWidget* parent, const platform::ShownText& title, const QString& startFolder)
{
    const HeldFileDialog<NameShowingFileDialog> held(new NameShowingFileDialog(parent, title, startFolder));
    NameShowingFileDialog& dialog = *held;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Choose destination directory"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.chosenFiles().value(0);
}

std::optional<QString> DesktopDialogs::saveFileName(QWidget* parent, const SaveFileRequest& request)
{
    const HeldFileDialog<NameShowingFileDialog> held(new NameShowingFileDialog(parent, request.title, request.folder));
    NameShowingFileDialog& dialog = *held;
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
    dialog.proposeName(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = dialog.chosenFiles().value(0);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void DesktopDialogs::askSaveFileName(QWidget* parent, const QString& folder, const QString& name,
                                     const platform::ShownText& title,
                                     std::function<void(const QString& path)> answered)
{
    auto* dialog = new NameShowingFileDialog(parent, title, folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!name.isEmpty())
        dialog->proposeName(name);
    openAnsweringOnce(dialog, std::move(answered));
}

void DesktopDialogs::askFolder(QWidget* parent, const QString& folder, const platform::ShownText& title,
                               const platform::ShownText& accept, std::function<void(const QString& path)> answered)
{
    auto* dialog = new NameShowingFileDialog(parent, title, folder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, accept.text());
    openAnsweringOnce(dialog, std::move(answered));
}

QColor DesktopDialogs::chooseColor(QWidget* parent, const platform::ShownText& prompt, const QColor& start)
{
    const QColor chosen = QColorDialog::getColor(start, parent, prompt.text());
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
