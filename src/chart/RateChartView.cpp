#include "chart/RateChartView.h"

#include "widgets/ReadableColour.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QFocusEvent>
#include <QGraphicsEllipseItem>
#include <QGraphicsLayout>
#include <QKeyEvent>
#include <QLineSeries>
#include <QLocale>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double MarkerRadius = 4.5;
constexpr double MarkerZValue = 1000; // above the series and the axes
const QColor MarkerColour(0, 0, 160);
const QColor LineColour(255, 0, 0);
// Lines and marks keep this contrast against the ground at least.
constexpr double GraphicContrast = 3.0;

const QString DefaultName = QStringLiteral("Диаграмма курса");

QString noPointDescription()
{
    return QStringLiteral("Клавиши «влево» и «вправо» выбирают точку диаграммы");
}

// The horizontal coordinate of a day: local midnight in milliseconds, the unit of QDateTimeAxis.
// The axis range is set from `startOfDay()` as well, so points and range agree.
double dayPosition(QDate date)
{
    return double(date.startOfDay().toMSecsSinceEpoch());
}

// The smallest multiple of the increment from the steps 1, 2, 5, 10, 20, 50... that keeps the
// labels of `span` within `maximumLabels`.
double rateStep(double span, int maximumLabels)
{
    // The factors 2, 2.5, 2 repeat, giving 0.005, 0.01, 0.025, 0.05, 0.1, 0.25... A span of 1.3
    // with at most 10 labels stops at 0.25, since 1.3 / 0.1 = 13 is too many and 1.3 / 0.25 = 5.2
    // fits. The bound on `i` ends the loop even for an infinite span.
    double step = RateChartView::LeftAxisIncrement;
    for (int i = 0; span / step > maximumLabels && i < 60; ++i)
        step *= (i % 3 == 1) ? 2.5 : 2.0;
    return step;
}

// Decimal places that show every multiple of the step exactly.
int decimalsOf(double step)
{
    // A step of 0.025 becomes 0.25, 2.5 and then 25, so it needs three places. The tolerance
    // absorbs binary rounding, without which a decimal step might never look whole.
    int decimals = 0;
    while (decimals < 6 &&
           std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    return decimals;
}

// "01.03.2024: 0,9010", the date and rate of a point as the tooltip shows them.
QString pointText(const ChartData::Point& point)
{
    // Four decimals as the service quotes; small ratios keep four significant digits.
    int decimals = 4;
    // For 0.0123 the logarithm rounds down to -2, so 3 + 2 = 5 places give 0.01230. Zero and
    // negative values are kept out because they have no logarithm.
    if (point.value > 0 && point.value < 1)
        decimals = std::min(10, 3 - int(std::floor(std::log10(point.value))));
    return point.date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(": ") +
           QLocale().toString(point.value, 'f', decimals);
}

// What the whole line shows, for those who cannot see it: its ends and its extremes.
QString seriesSummary(const QList<ChartData::Point>& points)
{
    // The list must not be empty: both iterators are dereferenced and `first()` and `last()` are
    // read below.
    const auto [low, high] = std::minmax_element(
        points.cbegin(), points.cend(), [](const auto& a, const auto& b) { return a.value < b.value; });
    return QStringLiteral("Точек: %1; первая %2; последняя %3; наименьший курс %4; наибольший %5.")
        .arg(points.size())
        .arg(pointText(points.first()), pointText(points.last()), pointText(*low), pointText(*high));
}

} // namespace

RateChartView::RateChartView(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("chRate"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    setAccessibleName(DefaultName);
    setAccessibleDescription(noPointDescription());
    // The drawing surface passes the focus on to the view; screen readers that walk down to it
    // hear what it is.
    viewport()->setAccessibleName(DefaultName);

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("TDBChart"));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setPlotAreaBackgroundVisible(true);

    Series1 = new QLineSeries;
    Series1->setObjectName(QStringLiteral("Series1"));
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

    // The view made a chart of its own, and setChart only gives it up: it is deleted here.
    std::unique_ptr<QChart> made(this->chart());
    setChart(chart);

    m_marker =
        new QGraphicsEllipseItem(-MarkerRadius, -MarkerRadius, 2 * MarkerRadius, 2 * MarkerRadius, chart);
    m_marker->setZValue(MarkerZValue);
    applyColours(screenColours(palette()));
    applyFont();
    m_marker->hide();
    // The point moves on the screen whenever the plot area or the axes change.
    connect(chart, &QChart::plotAreaChanged, this, &RateChartView::placeMarker);
    connect(dateAxis, &QDateTimeAxis::rangeChanged, this, &RateChartView::placeMarker);
    connect(rateAxis, &QValueAxis::rangeChanged, this, &RateChartView::placeMarker);
}

QString RateChartView::title() const
{
    return chart()->title();
}

void RateChartView::clearData()
{
    // Unmarks while the old points are still there, so that `m_current` never refers to a list it
    // was not chosen from.
    setCurrent(-1);
    m_points.clear();
    Series1->clear();
    describeSeries();
}

void RateChartView::setData(const QList<ChartData::Point>& points, const QString& title)
{
    setCurrent(-1);
    // `m_points` and the series are filled in the same order. The axes are fitted after that
    // because their ranges come from `m_points`, and the description comes last because it uses
    // the new title and points.
    m_points = points;
    QList<QPointF> xy;
    xy.reserve(points.size());
    for (const ChartData::Point& point : points)
        xy.append(QPointF(dayPosition(point.date), point.value));
    Series1->replace(xy);
    chart()->setTitle(title);
    fitAxes();
    describeSeries();
}

void RateChartView::describeSeries()
{
    setAccessibleName(m_points.isEmpty() ? DefaultName : title());
    // While a point is marked, its own text is the description and must not be overwritten by the
    // summary.
    if (m_current < 0)
        setAccessibleDescription(unmarkedDescription());
}

QString RateChartView::unmarkedDescription() const
{
    if (m_points.isEmpty())
        return noPointDescription();
    return seriesSummary(m_points) + u' ' + noPointDescription();
}

// The number of labels that fit depends on the size of the view, so the steps are chosen anew.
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
    // Two lines of the axis font from one rate label to the next, so that none is cut.
    const QRectF plot = chart()->plotArea();
    const int labelSpacing = 2 * QFontMetrics(rateAxis->labelsFont()).height();
    const int maximumLabels = std::max(2, (plot.height() > 0 ? int(plot.height()) : height()) / labelSpacing);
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
    // A "dd.mm.yyyy" label in the axis font, with room between two labels.
    const int labelWidth =
        QFontMetrics(dateAxis->labelsFont()).horizontalAdvance(QStringLiteral("00.00.0000")) * 3 / 2;
    const int plotWidth = plot.width() > 0 ? int(plot.width()) : width();
    dateAxis->setTickCount(std::clamp(std::max(2, plotWidth / labelWidth + 1), 2, std::max(2, days)));
    dateAxis->setRange(first.startOfDay(), last.startOfDay());
}

void RateChartView::renderPicture(QPainter& painter)
{
    const bool marked = m_marker->isVisible();
    m_marker->hide();
    applyColours(paperColours());
    render(&painter);
    applyColours(screenColours(palette()));
    m_marker->setVisible(marked);
}

RateChartView::Colours RateChartView::screenColours(const QPalette& palette)
{
    const QColor ground = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    QColor grid = ground;
    // A grid a third of the way from the ground to the text: seen, yet quieter than the line.
    grid.setRgbF(ground.redF() + (text.redF() - ground.redF()) / 3,
                 ground.greenF() + (text.greenF() - ground.greenF()) / 3,
                 ground.blueF() + (text.blueF() - ground.blueF()) / 3);
    return {ground, text, grid, ReadableColour::readableOn(LineColour, ground, GraphicContrast),
            ReadableColour::readableOn(MarkerColour, ground, GraphicContrast)};
}

RateChartView::Colours RateChartView::paperColours()
{
    return {Qt::white, Qt::black, QColor(0xd0, 0xd0, 0xd0), LineColour, MarkerColour};
}

void RateChartView::applyColours(const Colours& colours)
{
    setBackgroundBrush(colours.ground);
    chart()->setBackgroundBrush(colours.ground);
    chart()->setPlotAreaBackgroundBrush(colours.ground);
    chart()->setTitleBrush(colours.text);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(dateAxis), static_cast<QAbstractAxis*>(rateAxis)}) {
        axis->setLabelsBrush(colours.text);
        axis->setLinePenColor(colours.text);
        axis->setGridLineColor(colours.grid);
    }
    Series1->setPen(QPen(colours.line, 2));
    m_marker->setPen(QPen(colours.ground, 1.5));
    m_marker->setBrush(colours.marker);
}

void RateChartView::applyFont()
{
    // The chart speaks in the desktop's font, as the rest of the window does.
    QFont titleFont = font();
    titleFont.setBold(true);
    chart()->setTitleFont(titleFont);
    dateAxis->setLabelsFont(font());
    rateAxis->setLabelsFont(font());
    fitAxes();
}

void RateChartView::changeEvent(QEvent* event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours(screenColours(palette()));
    else if (event->type() == QEvent::FontChange)
        applyFont();
}

void RateChartView::mouseMoveEvent(QMouseEvent* event)
{
    QChartView::mouseMoveEvent(event);
    // Set before the search and even when no point is near: from here on `focusOutEvent()` leaves
    // the mark to the pointer.
    m_pickedByPointer = true;
    setCurrent(nearestPoint(event->position()));
}

void RateChartView::leaveEvent(QEvent* event)
{
    QChartView::leaveEvent(event);
    setCurrent(-1);
}

void RateChartView::keyPressEvent(QKeyEvent* event)
{
    const int last = int(m_points.size()) - 1;
    // Stays -1 for keys that pick nothing, which then go to the base class.
    int next = -1;
    if (last >= 0 && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
            // With nothing marked, Left starts at the latest point and Right at the earliest. At
            // either end the index stays put instead of wrapping round.
            next = m_current < 0 ? last : std::max(0, m_current - 1);
            break;
        case Qt::Key_Right:
            next = m_current < 0 ? 0 : std::min(last, m_current + 1);
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = last;
            break;
        default:
            break;
        }
    }
    if (next < 0) {
        QChartView::keyPressEvent(event);
        return;
    }
    m_pickedByPointer = false;
    setCurrent(next);
    event->accept();
}

void RateChartView::focusInEvent(QFocusEvent* event)
{
    QChartView::focusInEvent(event);
    // Reached with Tab, the chart starts on its latest point, so that something is marked and read.
    if (m_current < 0 && !m_points.isEmpty() &&
        (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
        m_pickedByPointer = false;
        setCurrent(int(m_points.size()) - 1);
    }
}

void RateChartView::focusOutEvent(QFocusEvent* event)
{
    QChartView::focusOutEvent(event);
    // A point the pointer rests on stays marked; one picked with the keys goes with the focus.
    if (!m_pickedByPointer)
        setCurrent(-1);
}

void RateChartView::hideEvent(QHideEvent* event)
{
    // The tooltip is a window of its own, so it is taken down together with the mark.
    setCurrent(-1);
    QChartView::hideEvent(event);
}

bool RateChartView::viewportEvent(QEvent* event)
{
    // The scene's own help would hide the point's tooltip when the pointer rests.
    if (event->type() == QEvent::ToolTip) {
        if (m_current >= 0)
            showPointTip();
        else
            QToolTip::hideText();
        return true;
    }
    return QChartView::viewportEvent(event);
}

// Returns the index of the point closest in date to the pointer, or -1 when there are no points or
// the pointer is off the plot. Only the horizontal distance counts; the height of the pointer over
// the line does not.
int RateChartView::nearestPoint(QPointF viewportPosition) const
{
    if (m_points.isEmpty())
        return -1;
    const QPointF inChart = chart()->mapFromScene(mapToScene(viewportPosition.toPoint()));
    // The points on the edges of the plot are reached from just outside it too.
    const double margin = 2 * MarkerRadius;
    if (!chart()->plotArea().adjusted(-margin, -margin, margin, margin).contains(inChart))
        return -1;
    const double x = chart()->mapToValue(inChart, Series1).x();
    // Finds the first point not earlier than the pointer's date by binary search. That point or
    // the one before it is the nearest.
    const auto after = std::lower_bound(
        m_points.cbegin(), m_points.cend(), x,
        [](const ChartData::Point& point, double position) { return dayPosition(point.date) < position; });
    int index = int(after - m_points.cbegin());
    if (index == m_points.size())
        return index - 1;
    // With points on 1 and 4 March and the pointer at 2 March, one day is less than two, so the
    // earlier point wins. An exact tie goes to the later one.
    if (index > 0 && x - dayPosition(m_points.at(index - 1).date) < dayPosition(after->date) - x)
        --index;
    return index;
}

void RateChartView::setCurrent(int index)
{
    // Mouse moves that stay nearest to the same point end here, without showing the tooltip again
    // each time.
    if (index == m_current)
        return;
    // Must be set first, since `placeMarker()` and `showPointTip()` read it.
    m_current = index;
    placeMarker();
    if (index < 0) {
        QToolTip::hideText();
        setAccessibleDescription(unmarkedDescription());
        return;
    }
    setAccessibleDescription(pointText(m_points.at(index)));
    showPointTip();
}

// Runs on a new choice and also on changes of the plot area or the axis ranges, hence its own
// check that the index is valid.
void RateChartView::placeMarker()
{
    if (m_current < 0 || m_current >= m_points.size()) {
        m_marker->hide();
        return;
    }
    m_marker->setPos(chartPosition(m_current));
    m_marker->show();
}

// Needs a marked point. The position goes from chart to scene to viewport to screen, the last
// being what QToolTip expects.
void RateChartView::showPointTip()
{
    const QPoint inViewport = mapFromScene(chart()->mapToScene(chartPosition(m_current)));
    QToolTip::showText(viewport()->mapToGlobal(inViewport), pointText(m_points.at(m_current)), this);
}

QPointF RateChartView::chartPosition(int index) const
{
    const ChartData::Point& point = m_points.at(index);
    return chart()->mapToPosition(QPointF(dayPosition(point.date), point.value), Series1);
}
