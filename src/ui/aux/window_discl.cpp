#include "ui/aux/window_discl.h"

#include "ffmpeg/ui/ui_services.h"
#include "ui/aux/aux_window.h"
#include "ui/main/anchors.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>

namespace kestrova {

namespace {
QPointer<WindowDiscl> g_window;
}

WindowDiscl::WindowDiscl()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WindowDiscl"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Disclaimer"));
    resize(DesignWidth, DesignHeight);
    setMinimumSize(400, 300);
    setMaximumSize(32000, 32000);

    auto* anchors = new Anchors(this);
    using E = Anchors::Edge;
    TextArea1 = aux::makeTextArea(this, QStringLiteral("TextArea1"), true, 0, true);
    // The system font at its own size.
    TextArea1->setFont(QApplication::font());
    TextArea1->document()->setUndoRedoEnabled(false);
    aux::place(*anchors, TextArea1, 0, 0, DesignWidth, DesignHeight, E::Left | E::Top | E::Right | E::Bottom);
    TextArea1->setPlainText(agreementText());

    ApplySecondaryWindowBackground(this);
}

WindowDiscl& WindowDiscl::instance()
{
    if (!g_window) {
        g_window = new WindowDiscl;
        g_window->show();
    }
    return *g_window;
}

WindowDiscl* WindowDiscl::existing()
{
    return g_window.data();
}

} // namespace kestrova
