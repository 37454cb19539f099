#pragma once

#include "ChartData.h"

#include <QChartView>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// The chart `chRate`: one currency's rate over days as a red line on a white ground, dates along
// the bottom, rates on the left with steps of at least 0.005, no legend. It paints the screen,
// the printer and the saved pictures alike.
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

    QLineSeries* Series1;
    QDateTimeAxis* dateAxis;
    QValueAxis* rateAxis;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitAxes();

    QList<ChartData::Point> m_points;
};
