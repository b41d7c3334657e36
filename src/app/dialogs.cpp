/*
 * Puts the program's dialogs on the desktop with Qt's widgets. A window calls dialogs() and gets
 * the implementation in use, so the same call reaches either the real dialogs or the ones a test
 * installed. Two styles live side by side: the modal calls build their dialog on the stack, wait
 * in exec() and return the answer, while the others allocate it, return at once and hand any
 * answer to a callback. Dialogs of the second kind have no owner in the calling code, so each
 * arranges its own deletion.
 */
#include "app/dialogs.h"

#include "app/file_chooser.h"
#include "app/main_window_host.h"
#include "app/shown_title.h"
#include "platform/installed.h"

#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <memory>

namespace kestrova {

namespace {

// The one piece of state here: dialogs() reads it and setDialogsForTesting() changes it.
platform::Installed<Dialogs, DesktopDialogs> g_installed;

// May still return null, when no window of the program is active; the box then has no parent and
// ownerOf() looks further when it shows.
QWidget* parentOrActive(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

// The window a message belongs to: the one that asked (its parent's), else
// the active one, else the main window; one that shows.
QWidget* ownerOf(const QWidget& box)
{
    // The asking widget may be a button or a row deep inside a window, so window() climbs to the
    // top-level one before it is considered.
    QWidget* const candidates[] = {box.parentWidget() ? box.parentWidget()->window() : nullptr,
                                   QApplication::activeWindow(), mainWindowHost().window()};
    // The order is the preference. The box itself is ruled out because it can already be the
    // active window while it shows, and centring it on itself would leave it where it is; a hidden
    // window would give a place the user cannot relate to.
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
        // The base class goes first: the frame read below must already have its final size, or the
        // centre would be worked out for another one.
        QMessageBox::showEvent(event);
        // Frame geometry is used on both sides because move() places a window by its frame. An
        // owner at (100, 100) of 800 x 600 has its centre at (499, 399), so a 400 x 200 box goes
        // to (300, 300). Without an owner the box stays where it was put.
        if (QWidget* owner = ownerOf(*this)) {
            QRect frame = frameGeometry();
            frame.moveCenter(owner->frameGeometry().center());
            move(frame.topLeft());
        }
    }
};

// Opens the application-modal chooser without waiting; `answered` gets the
// file or folder chosen, or an empty text when it closes without one.
void openAnsweringOnce(FileChooser* chooser, std::function<void(const QString& path)> answered)
{
    chooser->setWindowModality(Qt::ApplicationModal);
    // finished comes for accepting and for cancelling alike, so one connection covers both
    // answers. value(0) yields an empty text rather than failing on an empty list. The chooser is
    // emitting this very signal, hence deleteLater() and not delete.
    QObject::connect(chooser, &QDialog::finished, chooser, [chooser, answered = std::move(answered)](int result) {
        answered(result == QDialog::Accepted ? chooser->chosenFiles().value(0) : QString());
        chooser->deleteLater();
    });
    chooser->open();
}

} // namespace

// Call it anew for each dialog: a reference kept from before does not follow a later
// setDialogsForTesting().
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
    // exec() runs its own event loop, so timers and other events of the program are still handled
    // before this returns.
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
    // On the heap because the function returns while the box is still open; WA_DeleteOnClose frees
    // it when the user closes it.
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
    // An index outside the list, such as -1, sets no default button here and leaves the choice to
    // Qt.
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(made[defaultIndex]);
    // Makes Escape and the title bar's close button count as a click on the cancel button.
    if (cancelIndex >= 0 && cancelIndex < made.size())
        box.setEscapeButton(made[cancelIndex]);
    box.exec();
    // With buttons Stop and Continue and cancelIndex 1, clicking Stop gives 0, and Escape gives 1
    // through the escape button. When no button was clicked, the null pointer is not in the list,
    // indexOf() gives -1 and cancelIndex is returned as it was passed, even if it names no button.
    const int taken = int(made.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return taken < 0 ? cancelIndex : taken;
}

QStringList DesktopDialogs::chooseFiles(QWidget* parent, const QString& startFolder, const platform::ShownText& title,
                                        const QString& filterText, bool multiple)
{
    FileChooser chooser(parent, multiple ? FileChooser::Mode::OpenFiles : FileChooser::Mode::OpenFile, title,
                        startFolder);
    // An empty filter text leaves the chooser's file types untouched.
    if (!filterText.isEmpty())
        chooser.setFileTypes(filterText);
    if (chooser.exec() != QDialog::Accepted)
        return {};
    return chooser.chosenFiles();
}

QString DesktopDialogs::chooseFolder(QWidget* parent, const platform::ShownText& title, const QString& startFolder)
{
    FileChooser chooser(parent, FileChooser::Mode::Folder, title, startFolder);
    chooser.setLookInText(QStringLiteral("Choose destination directory"));
    chooser.setAcceptText(QStringLiteral("Select"));
    if (chooser.exec() != QDialog::Accepted)
        return QString();
    // An accepted dialog without a choice also gives an empty text, so callers need only one test
    // for "nothing chosen".
    return chooser.chosenFiles().value(0);
}

std::optional<QString> DesktopDialogs::saveFileName(QWidget* parent, const SaveFileRequest& request)
{
    FileChooser chooser(parent, FileChooser::Mode::Save, request.title, request.folder);
    if (!request.acceptText.isEmpty())
        chooser.setAcceptText(request.acceptText);
    if (!request.filterText.isEmpty())
        chooser.setNameFilters(request.filterText);
    chooser.setDefaultSuffix(request.defaultSuffix);
    chooser.proposeName(request.suggestedName);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = chooser.chosenFiles().value(0);
    // Accepting without a path counts as cancelling, so a caller that gets a value can rely on it
    // not being empty.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void DesktopDialogs::askSaveFileName(QWidget* parent, const QString& folder, const QString& name,
                                     const platform::ShownText& title,
                                     std::function<void(const QString& path)> answered)
{
    auto* chooser = new FileChooser(parent, FileChooser::Mode::Save, title, folder);
    if (!name.isEmpty())
        chooser->proposeName(name);
    // From here the chooser deletes itself after answering; the callback is moved along because it
    // outlives this call.
    openAnsweringOnce(chooser, std::move(answered));
}

void DesktopDialogs::askFolder(QWidget* parent, const QString& folder, const platform::ShownText& title,
                               const platform::ShownText& accept, std::function<void(const QString& path)> answered)
{
    auto* chooser = new FileChooser(parent, FileChooser::Mode::Folder, title, folder);
    chooser->setAcceptText(accept.text());
    openAnsweringOnce(chooser, std::move(answered));
}

QColor DesktopDialogs::chooseColor(QWidget* parent, const platform::ShownText& prompt, const QColor& start)
{
    const QColor chosen = QColorDialog::getColor(start, parent, prompt.text());
    // Qt reports a cancelled picker as an invalid colour. Handing back the start colour lets
    // callers apply the result without a check, but they cannot tell a cancel from picking the
    // same colour again.
    return chosen.isValid() ? chosen : start;
}

void DesktopDialogs::askPrinter(std::function<void(QPrinter& printer)> print)
{
    // The printer lives as long as its dialog.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The dialog only holds a plain pointer to the printer; the shared pointer captured by the
    // connection below keeps it alive until the dialog is destroyed, and with it the connection.
    auto* dialog = new QPrintDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Connected to accepted, not finished, so cancelling just closes and deletes the dialog.
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, print = std::move(print)] { print(*printer); });
    dialog->open();
}

QAction* DesktopDialogs::popupMenu(QMenu& menu, const QPoint& screenPosition)
{
    return menu.exec(screenPosition);
}

} // namespace kestrova
