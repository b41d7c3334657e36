/*
 * Shows the agreement in a read-only text area that fills a resizable window. The constructor
 * loads the text, and instance() shows a new window as soon as it is built, so a caller needs no
 * separate first show.
 */
#include "ui/aux/window_discl.h"

#include "app/ui_services.h"
#include "controls/anchors.h"
#include "ui/aux/aux_window.h"

#include <QPlainTextEdit>

namespace kestrova {

WindowDiscl::WindowDiscl()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    aux::setUpWindow(this, QStringLiteral("WindowDiscl"), QStringLiteral("Disclaimer"), true);
    resize(DesignWidth, DesignHeight);
    setMinimumSize(400, 300);

    auto* anchors = new Anchors(this);
    using E = Anchors::Edge;
    DisclaimerText = aux::makeTextArea(this, QStringLiteral("DisclaimerText"), true, 0, true);
    DisclaimerText->document()->setUndoRedoEnabled(false);
    // Held at all four edges, so that the text area follows the window's size.
    aux::place(*anchors, DisclaimerText, 0, 0, DesignWidth, DesignHeight, E::Left | E::Top | E::Right | E::Bottom);
    DisclaimerText->setPlainText(agreementText());

    applySecondaryWindowBackground(this);
}

WindowDiscl& WindowDiscl::instance()
{
    return reach([] {
        auto* window = new WindowDiscl;
        window->show();
        return window;
    });
}

} // namespace kestrova
