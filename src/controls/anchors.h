#pragma once

// Edge locks of controls. A control locked to its container's left and
// right edges widens with the container; locked right only, it moves with
// the right edge; the same for top and bottom. The container's growth since
// the last pass is handed to its locked controls, so geometry that code
// sets between two passes is kept and moved on from.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

namespace kestrova {

class Anchors : public QObject {
    Q_OBJECT
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    explicit Anchors(QObject* parent = nullptr);
    ~Anchors() override;

    // Locks `control` to the edges of its parent widget, which becomes a
    // container whose present size is the starting point. Containers are
    // handled in the order their first control was added, so add the
    // controls of an outer container before those of an inner one.
    void lock(QWidget* control, int edges);

    // lock() for a control made after its container may have been resized:
    // its geometry is where it belongs while the container is `placedFor`
    // in size. It is first moved by the growth from there to the size the
    // container's other controls are laid out for, as if it had been
    // locked at that size.
    void lockPlacedFor(QWidget* control, int edges, QSize placedFor);

    // Hands every container's growth to its locked controls. A page of a
    // page panel is first fitted to its panel. Runs on every resize of a
    // container; call it after moving or resizing a container from code.
    void apply();

    // The controls of `from` now live in `to`, a widget of the same size
    // (a window's controls moved into a scroll area, screen_fit.h): every
    // lock on `from` follows them.
    static void moveContainer(QWidget* from, QWidget* to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Locked {
        QPointer<QWidget> control;
        int edges;
    };
    struct Container {
        QPointer<QWidget> widget;
        QSize lastSize;
        QList<Locked> controls;
    };

    Container* containerFor(QWidget* widget);
    static void moveBy(QWidget* control, int edges, int dx, int dy);

    QList<Container> m_containers;
    bool m_applying = false;
};

} // namespace kestrova
