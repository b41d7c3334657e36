#pragma once

// The picture area of the wizards: the selected item's thumbnail at its own
// size, at the top-left corner or centred (a larger picture shows its
// middle). Nothing while no item or no thumbnail is there.

#include <QRectF>
#include <QWidget>

namespace kestrova {

class ThumbnailCanvas : public QWidget {
    Q_OBJECT
public:
    enum class Placement { TopLeft, Centred };

    ThumbnailCanvas(Placement placement, QWidget* parent);

    // Where a picture of `picture` pixels goes on a canvas of `canvas`.
    static QRectF targetRect(const QSize& canvas, const QSize& picture, Placement placement);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Placement m_placement;
};

} // namespace kestrova
