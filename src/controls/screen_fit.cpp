#include "controls/screen_fit.h"

#include "controls/anchors.h"
#include "controls/screen_geometry.h"
#include "controls/slider_hud.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

namespace kestrova {

namespace {

const char kAreaName[] = "ScreenFitArea";
const char kContentName[] = "ScreenFitContent";

bool isFixed(const QWidget& window)
{
    return window.minimumSize() == window.maximumSize();
}

// The scroll area that holds a window's controls. It covers the window and
// keeps what the window was designed with: its size, and for a window the
// user can resize, its minimum size, below which the controls scroll.
class ScreenFitArea : public QScrollArea {
public:
    ScreenFitArea(QWidget& window, bool fixed) : QScrollArea(&window), m_window(window), m_fixed(fixed)
    {
        setObjectName(QLatin1String(kAreaName));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        // The window's own background shows through.
        viewport()->setAutoFillBackground(false);
        m_design = window.size();
        m_minimum = fixed ? m_design : window.minimumSize();

        auto* content = new QWidget;
        content->setObjectName(QLatin1String(kContentName));
        content->setAutoFillBackground(false);
        content->resize(m_design);
        setWidget(content);
        setGeometry(window.rect());
        show();
        moveControlsInto(content);
        applyDesign();
        window.installEventFilter(this);
        qApp->installEventFilter(this);
    }

    QSize design() const { return m_design; }

    void setDesign(const QSize& size)
    {
        m_design = size;
        if (m_fixed)
            m_minimum = size;
        else
            m_window.resize(size);
        applyDesign();
    }

    // The window's size within `room` (the area less the frame): the design
    // size where it fits, else the room, with a scroll bar's width more in
    // the other direction when that leaves room for it.
    void fitInto(const QSize& room)
    {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const QSize wanted = m_fixed ? m_design : m_window.size().expandedTo(m_minimum);
        QSize size = wanted.boundedTo(room);
        const bool scrollsDown = size.height() < m_minimum.height();
        const bool scrollsAcross = size.width() < m_minimum.width();
        if (scrollsDown)
            size.setWidth(qMin(room.width(), qMax(size.width(), m_minimum.width() + bar)));
        if (scrollsAcross)
            size.setHeight(qMin(room.height(), qMax(size.height(), m_minimum.height() + bar)));
        if (m_fixed) {
            m_window.setFixedSize(size);
        } else {
            m_window.setMinimumSize(m_minimum.boundedTo(size));
            m_window.resize(size);
        }
        setGeometry(m_window.rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Resize)
            setGeometry(m_window.rect());
        if (event->type() == QEvent::Wheel && watched->isWidgetType() && scrolls()
            && widget()->isAncestorOf(static_cast<QWidget*>(watched))
            && wheelWouldChangeAValue(static_cast<QWidget*>(watched))) {
            // Turning the wheel scrolls the controls, and never changes the
            // popup or the value that scrolling brings under the pointer.
            QCoreApplication::sendEvent(viewport(), event);
            return true;
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    bool scrolls() const { return verticalScrollBar()->maximum() > 0 || horizontalScrollBar()->maximum() > 0; }

    // A popup, a number field or a slider (or a part of one) that the
    // pointer is over without having the focus.
    static bool wheelWouldChangeAValue(QWidget* under)
    {
        for (QWidget* w = under; w && !w->isWindow(); w = w->parentWidget()) {
            if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)
                || (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w))
                || qobject_cast<HudSliderBase*>(w))
                return !w->hasFocus();
        }
        return false;
    }

    void moveControlsInto(QWidget* content)
    {
        const QPointer<QWidget> focused = m_window.focusWidget();
        const QObjectList children = m_window.children();
        for (QObject* child : children) {
            if (!child->isWidgetType() || child == this)
                continue;
            auto* control = static_cast<QWidget*>(child);
            if (control->isWindow())
                continue; // a dialog or tool window owned by this one
            const bool hidden = control->isHidden();
            const QRect place = control->geometry();
            control->setParent(content);
            control->setGeometry(place);
            control->setVisible(!hidden);
        }
        // A control that had the focus keeps it.
        if (focused && focused != m_window.focusWidget())
            focused->setFocus();
        Anchors::moveContainer(&m_window, content);
    }

    // The content keeps the controls' design size (a fixed window) or at
    // least the window's minimum size (one the user resizes).
    void applyDesign()
    {
        if (m_fixed)
            widget()->setFixedSize(m_design);
        else
            widget()->setMinimumSize(m_minimum);
    }

    QWidget& m_window;
    const bool m_fixed;
    QSize m_design;
    QSize m_minimum;
};

ScreenFitArea* fitAreaOf(const QWidget& window)
{
    return window.findChild<ScreenFitArea*>(QLatin1String(kAreaName), Qt::FindDirectChildrenOnly);
}

} // namespace

void fitToScreen(QWidget& window)
{
    if (!window.isWindow())
        return;
    const QRect area = availableAreaFor(window);
    if (area.isEmpty())
        return;
    const QRect frame = expectedFrame(window);
    const QSize borders = frame.size() - window.size();
    const QSize room = area.size() - borders;
    if (room.width() <= 0 || room.height() <= 0)
        return;

    if (ScreenFitArea* fit = fitAreaOf(window)) {
        fit->fitInto(room);
        return;
    }
    const QSize size = window.size();
    if (size.width() <= room.width() && size.height() <= room.height())
        return;
    const bool fixed = isFixed(window);
    if (!fixed && window.minimumSize().width() <= room.width() && window.minimumSize().height() <= room.height()) {
        // Its own layout takes the smaller size.
        window.resize(size.boundedTo(room));
        return;
    }
    if (window.layout())
        return; // a laid-out window (a message box) keeps to its layout's sizes
    auto* fit = new ScreenFitArea(window, fixed);
    fit->fitInto(room);
}

QScrollArea* screenFitArea(const QWidget& window)
{
    return fitAreaOf(window);
}

QSize designSizeOf(const QWidget& window)
{
    if (const ScreenFitArea* fit = fitAreaOf(window))
        return fit->design();
    return window.size();
}

bool setFittedDesignSize(QWidget& window, const QSize& size)
{
    ScreenFitArea* fit = fitAreaOf(window);
    if (!fit)
        return false;
    fit->setDesign(size);
    fitToScreen(window);
    return true;
}

} // namespace kestrova
