/*
 * Runs the same drawing callback once per resolution and gathers the results in one icon.
 */
#include "platform/widgets/DrawnIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * scale);
        // Set before painting, so draw works in 16 × 16 units on the 32-pixel pixmap too.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}
