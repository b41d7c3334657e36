/*
 * Keeps controls at their distance from the container edges they are locked to. Each Anchors
 * object holds a list of containers with the size last handled; a resize seen by the event filter
 * starts apply(), which passes the difference since then to the locked controls. All objects
 * register in one list, so moveContainer() can redirect locks held by any of them.
 */
#include "controls/anchors.h"

#include <QEvent>
#include <QStackedWidget>
#include <QWidget>

namespace kestrova {

namespace {

// Every edge lock alive (main thread).
QList<Anchors*>& liveAnchors()
{
    static QList<Anchors*> live;
    return live;
}

} // namespace

Anchors::Anchors(QObject* parent) : QObject(parent)
{
    liveAnchors().append(this);
}

Anchors::~Anchors()
{
    liveAnchors().removeOne(this);
}

void Anchors::moveContainer(QWidget* from, QWidget* to)
{
    for (Anchors* anchors : std::as_const(liveAnchors())) {
        for (Container& c : anchors->m_containers) {
            if (c.widget != from)
                continue;
            c.widget = to;
            // Taking the new widget's size as the starting point keeps the switch itself from
            // counting as growth.
            c.lastSize = to->size();
            to->installEventFilter(anchors);
        }
    }
}

// Finds or creates the entry for a widget; the size is recorded and the filter installed only on
// creation. The pointer leads into m_containers, so a later append may invalidate it: use it at
// once.
Anchors::Container* Anchors::containerFor(QWidget* widget)
{
    for (Container& c : m_containers) {
        if (c.widget == widget)
            return &c;
    }
    m_containers.append(Container{widget, widget->size(), {}});
    widget->installEventFilter(this);
    return &m_containers.last();
}

void Anchors::lock(QWidget* control, int edges)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return;
    containerFor(parent)->controls.append(Locked{control, edges});
}

void Anchors::lockPlacedFor(QWidget* control, int edges, QSize placedFor)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return;
    Container* container = containerFor(parent);
    // Measured to lastSize, not the widget's present size, since apply() still has to hand out the
    // rest. Placed for 400, lastSize 500, widget now 520: a right-locked control moves 100 here
    // and 20 in the next pass.
    moveBy(control, edges, container->lastSize.width() - placedFor.width(),
           container->lastSize.height() - placedFor.height());
    container->controls.append(Locked{control, edges});
}

void Anchors::moveBy(QWidget* control, int edges, int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    QRect r = control->geometry();
    // With dx 50, a control at x 10 and 100 wide becomes 150 wide when locked left and right, but
    // moves to x 60 when locked right only. Without Right nothing changes horizontally.
    if (edges & Right) {
        if (edges & Left)
            r.setWidth(r.width() + dx);
        else
            r.moveLeft(r.left() + dx);
    }
    if (edges & Bottom) {
        if (edges & Top)
            r.setHeight(r.height() + dy);
        else
            r.moveTop(r.top() + dy);
    }
    control->setGeometry(r);
}

void Anchors::apply()
{
    // Resizing a page or an inner container below sends a resize event that leads back here
    // through the filter; the nested call must not start a second pass over the same list.
    if (m_applying)
        return;
    m_applying = true;
    for (Container& c : m_containers) {
        QWidget* container = c.widget;
        if (!container)
            continue;
        // A stacked widget lays out only its current page, so hidden pages are fitted here before
        // their growth is measured.
        if (auto* stack = qobject_cast<QStackedWidget*>(container->parentWidget()))
            container->setGeometry(stack->contentsRect());
        const QSize now = container->size();
        const int dx = now.width() - c.lastSize.width();
        const int dy = now.height() - c.lastSize.height();
        c.lastSize = now;
        if (dx == 0 && dy == 0)
            continue;
        for (const Locked& locked : c.controls) {
            if (QWidget* control = locked.control)
                moveBy(control, locked.edges, dx, dy);
        }
    }
    m_applying = false;
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        apply();
    // The base answer lets the event go on, so the container still handles its own resize.
    return QObject::eventFilter(watched, event);
}

} // namespace kestrova
