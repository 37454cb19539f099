#include "board/BoardIcons.h"

#include "widgets/DrawnIcon.h"
#include "widgets/ReadableColour.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace BoardIcons {

namespace {

// Glyphs are drawn in the palette's text colour at the moment they are painted, so that they
// follow a light or dark theme and its changes.
QColor glyphColour()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

// A coloured mark on the row's ground, kept visible against it.
QColor markColour(const QColor& wanted)
{
    return ReadableColour::readableOn(wanted, QGuiApplication::palette().color(QPalette::Window), 3.0);
}

QIcon arrow(bool pointsUp)
{
    return drawnIcon([pointsUp](QPainter& painter) {
        QPainterPath path;
        const qreal tip = pointsUp ? 4.0 : 12.0;
        const qreal base = pointsUp ? 11.0 : 5.0;
        path.moveTo(8, tip);
        path.lineTo(13, base);
        path.lineTo(3, base);
        path.closeSubpath();
        painter.fillPath(path, glyphColour());
    });
}

} // namespace

QIcon archive()
{
    return drawnIcon([](QPainter& painter) {
        painter.setPen(QPen(QColor(0x33, 0x55, 0x99), 1.2));
        painter.setBrush(QColor(0xf4, 0xf1, 0xe0));
        // The filled sheet comes first, as it would cover the rulings.
        painter.drawRect(QRectF(2.5, 2.5, 11, 11));
        for (const qreal y : {6.0, 9.0, 12.0})
            painter.drawLine(QPointF(4, y), QPointF(12, y));
        painter.drawLine(QPointF(7, 3), QPointF(7, 13));
    });
}

QIcon chart()
{
    return drawnIcon([](QPainter& painter) {
        painter.setPen(QPen(glyphColour(), 1));
        painter.drawLine(QPointF(2.5, 2), QPointF(2.5, 13.5));
        painter.drawLine(QPointF(2.5, 13.5), QPointF(14, 13.5));
        painter.setPen(QPen(markColour(Qt::red), 1.6));
        const QPointF points[] = {{3.5, 11}, {6.5, 7}, {9, 9}, {13.5, 3.5}};
        painter.drawPolyline(points, 4);
    });
}

QIcon close()
{
    return drawnIcon([](QPainter& painter) {
        painter.setPen(QPen(glyphColour(), 2));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

QIcon up()
{
    return arrow(true);
}

QIcon down()
{
    return arrow(false);
}

} // namespace BoardIcons
