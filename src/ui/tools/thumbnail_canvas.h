#pragma once

// The picture area of the wizards: the thumbnail of the item the wizard asks
// for (the selected item's until one is given) at its own size, at the
// top-left corner or centred (a larger picture shows its middle). Nothing
// while no item or no thumbnail is there.

#include "records/records_fwd.h"

#include <QRectF>
#include <QWidget>

#include <memory>

namespace kestrova {

class ThumbnailCanvas : public QWidget {
    Q_OBJECT
public:
    enum class Placement { TopLeft, Centred };

    ThumbnailCanvas(Placement placement, QWidget* parent);

    // Where a picture of `picture` pixels goes on a canvas of `canvas`.
    static QRectF targetRect(const QSize& canvas, const QSize& picture, Placement placement);

    // The item whose thumbnail shows.
    void setItem(const BatchItemPtr& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Placement m_placement;
    std::weak_ptr<BatchItem> m_item;
    bool m_itemGiven = false;
};

} // namespace kestrova
