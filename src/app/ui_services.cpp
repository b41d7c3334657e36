#include "app/ui_services.h"

#include "app/appearance.h"
#include "app/file_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace kestrova {

namespace {

QuestionHandler g_question;
FileChooserHandler g_chooser;
std::function<void(const QString&)> g_opener;

} // namespace

int AskQuestion(QWidget* parent, const QString& message, const QString& explanation, const QStringList& buttons,
                int defaultIndex, int cancelIndex)
{
    if (g_question)
        return g_question(message, explanation, buttons);
    QMessageBox box(parent ? parent : QApplication::activeWindow());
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

void setQuestionHandlerForTesting(QuestionHandler handler)
{
    g_question = std::move(handler);
}

QStringList ChooseFiles(QWidget* parent, const QString& startFolder, const QString& title, const QString& filterText,
                        bool multiple)
{
    if (g_chooser)
        return g_chooser(startFolder, title, filterText, multiple);
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!filterText.isEmpty())
        applyFileTypeFilter(dialog, filterText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void setFileChooserForTesting(FileChooserHandler handler)
{
    g_chooser = std::move(handler);
}

void OpenWebPage(const QString& address)
{
    if (g_opener) {
        g_opener(address);
        return;
    }
    QDesktopServices::openUrl(QUrl(address));
}

void setWebPageOpenerForTesting(std::function<void(const QString&)> handler)
{
    g_opener = std::move(handler);
}

void ApplySecondaryWindowBackground(QWidget* window)
{
    if (!window)
        return;
    if (IsDarkAppearance()) {
        window->setAutoFillBackground(false);
        window->setPalette(QPalette());
        return;
    }
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

} // namespace kestrova
