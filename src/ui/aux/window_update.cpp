/*
 * Starts the request for the version file and puts the outcome before the user, in one reused
 * window or in a message box. A check begins in requestVersionFile; what it brought goes to
 * reportUpdateAnswer, which turns to reportUpdateFailure when the answer could not be read.
 * Reaching for WindowUpdate::instance() is what makes the window appear, so these functions settle
 * whether a silent check may show something before they call it. An open window is filled again,
 * so the code that fills it sets the button and both texts anew.
 */
#include "ui/aux/window_update.h"

#include "app/messages.h"
#include "app/ui_services.h"
#include "platform/http_socket.h"
#include "prefs/preferences.h"
#include "prefs/update_check.h"
#include "ui/aux/aux_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace kestrova {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& name, bool bold)
{
    auto* label = new QLabel(QStringLiteral("You have version "), parent);
    label->setObjectName(name);
    // The version text comes from the server: shown as text, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = aux::systemFont(14);
    font.setBold(bold);
    label->setFont(font);
    aux::setDesignTextColour(label, Qt::black);
    return label;
}

} // namespace

WindowUpdate::WindowUpdate(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    aux::setUpWindow(this, QStringLiteral("WindowUpdate"), QStringLiteral("Software Update"), true);
    setFixedSize(DesignWidth, DesignHeight);

    DownloadSiteButton =
        aux::makeButton(this, QStringLiteral("DownloadSiteButton"), QStringLiteral("Go to Download Site"));
    // 371 + 193 leaves 20 of the 584 design pixels free on the right, and 68 + 26 leaves 20 of the
    // 114 below.
    DownloadSiteButton->setGeometry(371, 68, 193, 26);
    UpdateHeadlineLabel = makeLabel(this, QStringLiteral("UpdateHeadlineLabel"), true);
    UpdateHeadlineLabel->setGeometry(20, 8, 527, 21);
    UpdateVersionLabel = makeLabel(this, QStringLiteral("UpdateVersionLabel"), false);
    UpdateVersionLabel->setGeometry(20, 34, 527, 21);
    connect(DownloadSiteButton, &QPushButton::clicked, this, &WindowUpdate::DownloadSiteButton_Action);

    applySecondaryWindowBackground(this);
}

WindowUpdate& WindowUpdate::instance()
{
    // The lambda builds the window when a new one is needed. It is centred before show(), so that
    // it does not appear elsewhere first and then jump.
    return reach([] {
        QWidget* owner = aux::ownerWindow();
        auto* window = new WindowUpdate(owner);
        aux::centreOver(window, owner);
        window->show();
        return window;
    });
}

void WindowUpdate::DownloadSiteButton_Action()
{
    const QString address = prefs().DownloadPageAddress;
    // An address that fails this test opens no page, yet the window still closes.
    if (isSecureAddress(address))
        openWebPage(address);
    close();
}

void WindowUpdate::keyPressEvent(QKeyEvent* event)
{
    // Escape presses the button, while it shows.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() runs DownloadSiteButton_Action through the clicked signal, so Escape closes the
        // window too. While the button is hidden the key is accepted and does nothing.
        if (DownloadSiteButton->isVisible())
            DownloadSiteButton->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void showNoUpdateCheck()
{
    WindowUpdate& window = WindowUpdate::instance();
    window.DownloadSiteButton->setVisible(false);
    window.UpdateHeadlineLabel->setText(QStringLiteral("Kestrova %1 checks for no updates.").arg(ownVersionText()));
    window.UpdateVersionLabel->setText(
        QStringLiteral("Built without an update address, it asks nothing of the network."));
}

bool requestVersionFile(HttpSocket& socket, bool silent)
{
    if (!updateCheckHasAddress()) {
        if (!silent)
            showNoUpdateCheck();
        return false;
    }
    const QString address = prefs().UpdateVersionFileAddress;
    // The || stops at an address that fails the test, so socket.get is not called for it.
    if (!isSecureAddress(address) || !socket.get(QUrl(address))) {
        reportUpdateFailure(QStringLiteral("The address of the version file is not an https address: ") + address,
                            silent);
        return false;
    }
    return true;
}

void reportUpdateAnswer(const UpdateAnswer& answer, bool silent)
{
    if (!answer.read) {
        reportUpdateFailure(answer.reason, silent);
        return;
    }
    if (isNewerThanOwn(answer)) {
        WindowUpdate& window = WindowUpdate::instance();
        // An earlier check may have hidden the button in a window that is still open.
        window.DownloadSiteButton->setVisible(true);
        window.UpdateHeadlineLabel->setText(QStringLiteral("A new version of Kestrova is available!"));
        window.UpdateVersionLabel->setText(QStringLiteral("Kestrova ") + answer.version
                                           + QStringLiteral(" is now available -- you have version ")
                                           + ownVersionText());
        return;
    }
    // This has to come before instance(), which would open the window for a check that should stay
    // quiet.
    if (silent)
        return;
    WindowUpdate& window = WindowUpdate::instance();
    window.DownloadSiteButton->setVisible(false);
    window.UpdateHeadlineLabel->setText(QStringLiteral("You're up-to-date!"));
    window.UpdateVersionLabel->setText(QStringLiteral("Kestrova ") + ownVersionText()
                                       + QStringLiteral(" is currently the newest version available."));
}

// Callers pass `silent` on without testing it: this is where a failure of a silent check is held
// back.
void reportUpdateFailure(const QString& reason, bool silent)
{
    if (silent)
        return;
    showMessageBox(QStringLiteral("The update check failed.\n\n") + reason, QString(), aux::ownerWindow());
}

} // namespace kestrova
