/*
 * Builds, sizes and positions the parts the auxiliary windows have in common. setUpWindow settles
 * a window's identity and what closing does to it, and contentBelowMenuBar returns the widget its
 * controls belong on. Controls are placed there while it still has its design size, because place
 * sets the geometry and locks the edges in one step. No state is kept between calls; everything
 * set here lives in the widgets.
 */
#include "ui/aux/aux_window.h"

#include "app/appearance.h"
#include "app/fonts.h"
#include "app/main_window_host.h"
#include "app/shown_title.h"
#include "controls/anchors.h"
#include "controls/mini_menu_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrova::aux {

QFont systemFont(int pixelSize)
{
    return designFont(QStringLiteral("System"), pixelSize);
}

void place(Anchors& anchors, QWidget* control, int left, int top, int width, int height, int edges)
{
    control->setGeometry(left, top, width, height);
    anchors.lock(control, edges);
}

QPlainTextEdit* makeTextArea(QWidget* parent, const QString& name, bool readOnly, int pixelSize, bool border)
{
    auto* area = new QPlainTextEdit(parent);
    area->setObjectName(name);
    area->setReadOnly(readOnly);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setTabChangesFocus(true);
    area->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
    area->setFont(pixelSize > 0 ? systemFont(pixelSize) : QApplication::font());
    // Black on white in either appearance, as designed. The selection keeps
    // the desktop's colours.
    QPalette palette = area->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    area->setPalette(palette);
    return area;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(systemFont(14));
    // In a QDialog a push button is auto-default unless told otherwise, and Enter would then press
    // it when it has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QPushButton* placeButton(Anchors& anchors, QWidget* parent, const QString& name, const QString& caption,
                         const QRect& box, int edges)
{
    QPushButton* button = makeButton(parent, name, caption);
    place(anchors, button, box.x(), box.y(), box.width(), box.height(), edges);
    return button;
}

void setTabChain(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        // Links neighbours pairwise from front to back: A, B, C becomes A to B, then B to C. A
        // list of one control links nothing.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void setUpWindow(QWidget* window, const QString& name, const QString& title, bool endsOnClose)
{
    window->setObjectName(name);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // With endsOnClose a plain pointer to the window dangles after the close; OneOpenWindow holds
    // a QPointer for that reason.
    window->setAttribute(Qt::WA_DeleteOnClose, endsOnClose);
    setShownTitle(*window, title);
    window->setMaximumSize(32000, 32000);
}

QWidget* contentBelowMenuBar(QWidget* window, QSize designSize, QSize minimumSize)
{
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new MiniMenuBar(window);
    bar->setObjectName(QStringLiteral("MiniMenuBar"));
    layout->setMenuBar(bar);
    auto* content = new QWidget(window);
    content->setObjectName(QStringLiteral("Content"));
    // Sized by hand, as the layout does not set the geometry until it is activated; controls can
    // thus be placed at design coordinates as soon as this returns.
    content->resize(designSize);
    content->setMinimumSize(minimumSize);
    layout->addWidget(content);
    const int barHeight = bar->sizeHint().height();
    // The bar's height is added on top: a 600 by 400 design under a bar of 24 gives a window of
    // 600 by 424.
    window->resize(designSize.width(), designSize.height() + barHeight);
    return content;
}

void setDesignTextColour(QWidget* label, const QColor& colour, bool link)
{
    QPalette palette = label->palette();
    // Read from the application's palette and not the label's, whose WindowText an earlier call
    // may have set to the design colour.
    const QColor dark = QApplication::palette().color(link ? QPalette::Link : QPalette::WindowText);
    palette.setColor(QPalette::WindowText, isDarkAppearance() ? dark : colour);
    label->setPalette(palette);
}

void hideUnlessQuitting(QWidget* window, QCloseEvent* event)
{
    // The title bar's close button closes spontaneously; the program's own
    // close requests (the application quitting) are not spontaneous.
    if (event->spontaneous()) {
        window->hide();
        // An accepted close event would let Qt go on closing the window, and destroy it if it has
        // WA_DeleteOnClose.
        event->ignore();
        return;
    }
    event->accept();
}

QWidget* ownerWindow()
{
    return mainWindowHost().window();
}

void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() takes the corner of the outer frame, so the frame is what gets centred. A 400 by 300
    // frame in an available area of 1920 by 1040 at the origin goes to 760, 370.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void centreOver(QWidget* window, QWidget* over)
{
    // ownerWindow() may be null and can still be passed straight in; the window then stays where
    // it is.
    if (!over)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(over->frameGeometry().center());
    window->move(frame.topLeft());
}

} // namespace kestrova::aux
