/*
 * Draws the check box of item views by hand, as a frame in the palette's text colour filled with
 * its base colour, and passes other primitives on to the proxied style.
 */
#include "widgets/ItemCheckStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

// Passing the style's name makes the proxy create its own instance; given the application's style
// object, it would take ownership of it.
ItemCheckStyle::ItemCheckStyle(QObject* parent) : QProxyStyle(QApplication::style()->name())
{
    setParent(parent);
}

void ItemCheckStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element != PE_IndicatorItemViewItemCheck) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QColor ink = option->palette.color(QPalette::Text);
    // A 20 × 16 rectangle gives a side of 14, centred with 3 units free left and right and 1 above
    // and below.
    const int side = std::min(option->rect.width(), option->rect.height()) - 2;
    const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                     option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ink, 1));
    painter->setBrush(option->palette.base());
    // The pen straddles the outline, so half a unit inwards keeps the stroke inside the box.
    painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    if (option->state & State_On) {
        // The tick thickens with the box: 2 units at a side of 14, and never under 1.5.
        painter->setPen(QPen(ink, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{box.left() + side * 0.22, box.top() + side * 0.52},
                                {box.left() + side * 0.42, box.top() + side * 0.72},
                                {box.left() + side * 0.78, box.top() + side * 0.28}};
        painter->drawPolyline(tick, 3);
    }
    painter->restore();
}
