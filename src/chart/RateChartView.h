#pragma once

#include "chart/ChartData.h"

#include <QChartView>

class QDateTimeAxis;
class QGraphicsEllipseItem;
class QLineSeries;
class QValueAxis;

// The chart `chRate`: one currency's rate over days as a red line, dates along the bottom, rates
// on the left with steps of at least 0.005, no legend. On the screen it takes the palette's
// colours (the red lightened where a dark ground needs it); printouts and saved pictures show it
// as on paper, a red line on white.
//
// Screen readers get the title as the view's name and, while no point is marked, a summary of the
// line (its first and last points, its lowest and highest rates) as its description. The point
// nearest the pointer, or the one picked with the Left and Right keys, is marked and its date and
// rate shown in a tooltip and told to screen readers as the description instead.
class RateChartView : public QChartView
{
    Q_OBJECT

public:
    static constexpr double LeftAxisIncrement = 0.005;

    explicit RateChartView(QWidget* parent = nullptr);

    // Shows these points, joined in date order, under this title.
    void setData(const QList<ChartData::Point>& points, const QString& title);
    // Removes every point (the series is detached from its data).
    void clearData();
    const QList<ChartData::Point>& points() const { return m_points; }
    QString title() const;

    // Paints the chart as pictures and printouts show it: without the marked point.
    void renderPicture(QPainter& painter);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The ground, text, grid and line colours of the chart.
    struct Colours
    {
        QColor ground;
        QColor text;
        QColor grid;
        QColor line;
        QColor marker;
    };
    static Colours screenColours(const QPalette& palette);
    static Colours paperColours();
    void applyColours(const Colours& colours);
    void applyFont();
    void fitAxes();
    // Names the view after its title and describes the line shown.
    void describeSeries();
    QString unmarkedDescription() const;
    int nearestPoint(QPointF viewportPosition) const;
    void setCurrent(int index);
    void placeMarker();
    void showPointTip();
    QPointF chartPosition(int index) const;

    QLineSeries* m_line;
    QDateTimeAxis* m_dateAxis;
    QValueAxis* m_rateAxis;
    QList<ChartData::Point> m_points;
    QGraphicsEllipseItem* m_marker;
    int m_current = -1;
    bool m_pickedByPointer = false; // whether the pointer picked the current point, not the keys
};
