/*
 * Passes questions, file choices and web addresses straight on to the dialogs and browser objects,
 * and sets a window's background itself through its palette.
 */
#include "app/ui_services.h"

#include "app/appearance.h"
#include "app/dialogs.h"
#include "platform/web_browser.h"

#include <QPalette>
#include <QWidget>

namespace kestrova {

int askQuestionBox(QWidget* parent, const QString& message, const QString& explanation, const QStringList& buttons,
                   int defaultIndex, int cancelIndex)
{
    return dialogs().question(parent, message, explanation, buttons, defaultIndex, cancelIndex);
}

QStringList chooseFilesToOpen(QWidget* parent, const QString& startFolder, const QString& title,
                              const QString& filterText, bool multiple)
{
    return dialogs().chooseFiles(parent, startFolder, title, filterText, multiple);
}

void openWebPage(const QString& address)
{
    platform::webBrowser().open(address);
}

// Can be called again after the appearance changes, since each branch sets both the palette and
// the fill flag. A null window is ignored.
void applySecondaryWindowBackground(QWidget* window)
{
    if (!window)
        return;
    if (isDarkAppearance()) {
        window->setAutoFillBackground(false);
        // An empty palette drops the white that an earlier light call may have set.
        window->setPalette(QPalette());
        return;
    }
    // Starts from the window's own palette so that only the Window role changes.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

} // namespace kestrova
