/*
 * Turns a drawing function into a QIcon by way of an icon engine that runs the function again for
 * each picture requested. paint() asks pixmap() for a picture in device pixels, and pixmap()
 * limits it to the square that actualSize() allows, scales the painter so that the function works
 * in grid units, and leaves the disabled and selected looks to QIcon.
 */
#include "widgets/DrawnIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace {

class DrawnIconEngine : public QIconEngine
{
public:
    DrawnIconEngine(std::function<void(QPainter&)> draw, int grid) : m_draw(std::move(draw)), m_grid(grid) {}

    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("DrawnIconEngine"); }
    bool isNull() override { return false; }

    // The picture is square: it takes the largest square that fits.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(0, std::min(size.width(), size.height()));
        return {side, side};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize side = actualSize(size, mode, state);
        // An empty or negative size ends here: a painter cannot draw on a null pixmap.
        if (side.isEmpty())
            return {};
        QPixmap drawn(side);
        drawn.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is returned or handed to QIcon.
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            // With a grid of 16 and a side of 32 the factor is 2, so grid point (8, 8) lands on
            // pixel (16, 16).
            painter.scale(qreal(side.width()) / m_grid, qreal(side.height()) / m_grid);
            m_draw(painter);
        }
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return drawn;
        // Disabled and selected pictures look as the style makes them from the drawn one.
        return QIcon(drawn).pixmap(side, 1.0, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Asking for device pixels and then setting the ratio keeps the picture sharp. A 20 × 16
        // rectangle at ratio 2 asks for 40 × 32, gets a square of 32, and shows it as 16 × 16,
        // moved 2 units right to sit in the middle.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        const QSizeF shown = drawn.deviceIndependentSize();
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                                    rect.y() + (rect.height() - shown.height()) / 2),
                            drawn);
    }

private:
    std::function<void(QPainter&)> m_draw;
    int m_grid;
};

} // namespace

QIcon drawnIcon(const std::function<void(QPainter&)>& draw, int grid)
{
    return QIcon(new DrawnIconEngine(draw, grid));
}
