#include "RateChartView.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MinimumLabelSpacing = 28; // pixels between two rate labels
constexpr int DateLabelWidth = 90;      // pixels a "dd.mm.yyyy" label needs

double dayPosition(QDate date)
{
    return double(date.startOfDay().toMSecsSinceEpoch());
}

// The smallest multiple of the increment from the steps 1, 2, 5, 10, 20, 50... that keeps the
// labels of `span` within `maximumLabels`.
double rateStep(double span, int maximumLabels)
{
    double step = RateChartView::LeftAxisIncrement;
    for (int i = 0; span / step > maximumLabels && i < 60; ++i)
        step *= (i % 3 == 1) ? 2.5 : 2.0;
    return step;
}

// Decimal places that show every multiple of the step exactly.
int decimalsOf(double step)
{
    int decimals = 0;
    while (decimals < 6 &&
           std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    return decimals;
}

} // namespace

RateChartView::RateChartView(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("chRate"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::white);

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("TDBChart"));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);

    Series1 = new QLineSeries;
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setPen(QPen(QColor(255, 0, 0), 2));
    Series1->setPointLabelsVisible(false);
    chart->addSeries(Series1);

    dateAxis = new QDateTimeAxis;
    dateAxis->setFormat(QStringLiteral("dd.MM.yyyy"));
    chart->addAxis(dateAxis, Qt::AlignBottom);
    Series1->attachAxis(dateAxis);

    rateAxis = new QValueAxis;
    rateAxis->setTickType(QValueAxis::TicksDynamic);
    rateAxis->setTickInterval(LeftAxisIncrement);
    chart->addAxis(rateAxis, Qt::AlignLeft);
    Series1->attachAxis(rateAxis);

    setChart(chart);
}

QString RateChartView::title() const
{
    return chart()->title();
}

void RateChartView::clearData()
{
    m_points.clear();
    Series1->clear();
}

void RateChartView::setData(const QList<ChartData::Point>& points, const QString& title)
{
    m_points = points;
    QList<QPointF> xy;
    xy.reserve(points.size());
    for (const ChartData::Point& point : points)
        xy.append(QPointF(dayPosition(point.date), point.value));
    Series1->replace(xy);
    chart()->setTitle(title);
    fitAxes();
}

void RateChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    fitAxes();
}

void RateChartView::fitAxes()
{
    if (m_points.isEmpty())
        return;
    const auto [low, high] = std::minmax_element(
        m_points.cbegin(), m_points.cend(), [](const auto& a, const auto& b) { return a.value < b.value; });
    const int maximumLabels = std::max(2, height() / MinimumLabelSpacing);
    const double step = rateStep(high->value - low->value, maximumLabels);
    double bottom = std::floor(low->value / step) * step;
    double top = std::ceil(high->value / step) * step;
    if (top - bottom < step / 2) {
        bottom -= step;
        top += step;
    }
    rateAxis->setLabelFormat(QStringLiteral("%.%1f").arg(decimalsOf(step)));
    rateAxis->setTickAnchor(bottom);
    rateAxis->setTickInterval(step);
    rateAxis->setRange(bottom, top);

    // A single day is shown in the middle of a day either side.
    QDate first = m_points.first().date;
    QDate last = m_points.last().date;
    if (first == last) {
        first = first.addDays(-1);
        last = last.addDays(1);
    }
    const int days = int(first.daysTo(last)) + 1;
    dateAxis->setTickCount(std::clamp(std::max(2, width() / DateLabelWidth), 2, std::max(2, days)));
    dateAxis->setRange(first.startOfDay(), last.startOfDay());
}
