/*
 * Paints one item's screenshot unscaled: setItem stores a weak handle and asks for a repaint, and
 * paintEvent resolves that handle, or the selection, anew each time.
 */
#include "ui/tools/thumbnail_canvas.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "records/batch_item.h"

#include <QPainter>

namespace kestrova {

ThumbnailCanvas::ThumbnailCanvas(Placement placement, QWidget* parent) : QWidget(parent), m_placement(placement)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

QRectF ThumbnailCanvas::targetRect(const QSize& canvas, const QSize& picture, Placement placement)
{
    if (placement == Placement::TopLeft)
        return QRectF(QPointF(0, 0), QSizeF(picture));
    // On a canvas 300 wide, a picture 100 wide starts at x = 100 and one 400 wide at x = -50,
    // which cuts 50 from both sides.
    return QRectF(QPointF(0.5 * canvas.width() - 0.5 * picture.width(), 0.5 * canvas.height() - 0.5 * picture.height()),
                  QSizeF(picture));
}

void ThumbnailCanvas::setItem(const BatchItemPtr& item)
{
    m_item = item;
    m_itemGiven = true;
    update();
}

void ThumbnailCanvas::paintEvent(QPaintEvent*)
{
    // Once an item was given, its end leaves the canvas empty; the selection does not step in.
    BatchItemPtr item = m_item.lock();
    if (!m_itemGiven)
        item = selectedItem();
    if (!item)
        return;
    const QImage picture = item->screenshot.image();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(targetRect(size(), picture.size(), m_placement), picture);
}

} // namespace kestrova
