/*
 * Paints the archive's tool icons in code instead of loading pictures. Each function hands
 * drawnIcon() a callback that draws with the painter it is given, on coordinates that stay between
 * 0 and 16. Shapes share the fixed Ink and Paper colours, while marks that must stand out from the
 * tool bar pass through mark().
 */
#include "archive/ArchiveIcons.h"

#include "widgets/DrawnIcon.h"
#include "widgets/ReadableColour.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace ArchiveIcons {

namespace {

const QColor Ink(0x30, 0x30, 0x30);
const QColor Paper(0xfc, 0xfc, 0xf4);

// A coloured mark kept visible on the tool bar's ground of the theme in use when it is painted.
QColor mark(const QColor& wanted)
{
    return ReadableColour::readableOn(wanted, QGuiApplication::palette().color(QPalette::Window), 3.0);
}

void sheet(QPainter& painter, const QRectF& rect)
{
    painter.setPen(QPen(Ink, 1));
    painter.setBrush(Paper);
    painter.drawRect(rect);
    // Rules start 3 below the top edge and stop short of the bottom: a sheet from 1.5 to 11.5 gets
    // them at 4.5, 7 and 9.5.
    for (qreal y = rect.top() + 3; y < rect.bottom() - 1; y += 2.5)
        painter.drawLine(QPointF(rect.left() + 2, y), QPointF(rect.right() - 2, y));
}

} // namespace

QIcon copy()
{
    return drawnIcon([](QPainter& painter) {
        sheet(painter, QRectF(1.5, 1.5, 8, 10));
        // Drawn second, so its filled paper covers the corner of the first sheet where they
        // overlap.
        sheet(painter, QRectF(6.5, 4.5, 8, 10));
    });
}

QIcon selectAll()
{
    return drawnIcon([](QPainter& painter) {
        painter.setPen(QPen(Ink, 1));
        painter.setBrush(mark(QColor(0x33, 0x55, 0x99)));
        // Bars 3 high start 4 apart; with the outline's width they cover 2 to 6, 6 to 10 and 10 to
        // 14, touching without overlapping.
        for (const qreal y : {2.5, 6.5, 10.5})
            painter.drawRect(QRectF(2.5, y, 11, 3));
    });
}

QIcon edit()
{
    return drawnIcon([](QPainter& painter) {
        QPainterPath pencil;
        pencil.moveTo(2, 14);
        pencil.lineTo(3, 10.5);
        pencil.lineTo(11, 2.5);
        pencil.lineTo(13.5, 5);
        pencil.lineTo(5.5, 13);
        pencil.closeSubpath();
        painter.setPen(QPen(Ink, 1));
        painter.setBrush(QColor(0xf0, 0xc0, 0x30));
        painter.drawPath(pencil);
        // Joins two corners of the outline to set the tip apart; it has to follow the path, whose
        // fill would cover it.
        painter.drawLine(QPointF(3, 10.5), QPointF(5.5, 13));
    });
}

QIcon remove()
{
    return drawnIcon([](QPainter& painter) {
        painter.setPen(QPen(mark(QColor(0xc0, 0x10, 0x10)), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

QIcon save()
{
    return drawnIcon([](QPainter& painter) {
        painter.setPen(QPen(Ink, 1));
        painter.setBrush(mark(QColor(0x33, 0x55, 0x99)));
        painter.drawRect(QRectF(1.5, 1.5, 13, 13));
        // The body comes first because both panels are painted over it, one sharing its top edge
        // at 1.5, the other its bottom edge at 14.5.
        painter.setBrush(Paper);
        painter.drawRect(QRectF(4.5, 1.5, 7, 5));
        painter.setBrush(QColor(0xd8, 0xd8, 0xd8));
        painter.drawRect(QRectF(3.5, 9.5, 9, 5));
    });
}

} // namespace ArchiveIcons
