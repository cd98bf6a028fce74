/*
 * Draws a series of points as bars or as a smooth line, with a value axis, a tooltip and one
 * accessible child per point. setPoints() stores the data and derives the scale; painting, hit
 * testing and accessibility then share the same geometry, in which plotArea() is cut into equal
 * bands, one per point. The mouse and the keyboard both choose the active point through
 * setActive(), and the tooltip follows the pointer if there is one, otherwise the point. The
 * accessible children are made on demand and belong to the chart, which must delete them itself.
 */
#include "ui/widgets/LineBarChart.h"

#include "common/Format.h"
#include "ui/frame/Palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tilva::ui {

namespace {

// Margins around the plot, in pixels. The left one holds the value labels (44 wide plus a gap of
// 8), the bottom one the point labels (18 high, starting 4 below the plot).
constexpr double kLeft = 52;
constexpr double kRight = 12;
constexpr double kTop = 10;
constexpr double kBottom = 26;
constexpr double kBarRadius = 8;
constexpr double kDotRadius = 5;
const QColor kGrid(0xe5, 0xe7, 0xeb);
const QColor kAxisText(0x6b, 0x72, 0x80);

// The tangents of a monotone cubic through points at equal spacing `h` (Fritsch and Carlson, as
// the usual monotone curve does it): the line never overshoots a value between two points.
std::vector<double> monotoneTangents(const std::vector<double> &y, double h)
{
    const std::size_t n = y.size();
    std::vector<double> m(n, 0);
    if (n < 2 || h <= 0)
        return m;
    // s[i] is the slope of the straight line from point i to point i + 1.
    std::vector<double> s(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        s[i] = (y[i + 1] - y[i]) / h;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double p = (s[i - 1] + s[i]) / 2;
        // At a peak, a dip or beside a flat stretch the curve must be level, or it would pass
        // beyond the point.
        if (s[i - 1] * s[i] <= 0) {
            m[i] = 0;
        } else {
            const double sign = s[i] > 0 ? 1 : -1;
            // The result is the mean slope, held to twice the smaller neighbour. Slopes 1 and 3
            // give 2, their mean; slopes 1 and 9 have a mean of 5 but also give 2.
            m[i] = sign * std::min({std::abs(s[i - 1]), std::abs(s[i]), std::abs(p) / 2}) * 2;
        }
    }
    // The ends have a slope on one side only, so they are derived from it and the inner tangent:
    // slopes 1 and 3 give 0.5 at the start and 3.5 at the end. Two points alone make a straight
    // line.
    m[0] = n > 2 ? (3 * s[0] - m[1]) / 2 : s[0];
    m[n - 1] = n > 2 ? (3 * s[n - 2] - m[n - 2]) / 2 : s[n - 2];
    // The end tangents keep the sign of their secant, so the ends do not overshoot either.
    if (m[0] * s[0] < 0)
        m[0] = 0;
    if (m[n - 1] * s[n - 2] < 0)
        m[n - 1] = 0;
    return m;
}

// A bar whose two top corners are rounded; bars below 0 round their bottom corners instead.
QPainterPath barPath(const QRectF &bar, bool downwards)
{
    // Half the width keeps the two corners from crossing, and the height keeps them within a short
    // bar: a bar 10 wide and 3 high gets a radius of 3.
    const double r = std::min({kBarRadius, bar.width() / 2, bar.height()});
    QPainterPath path;
    if (!downwards) {
        // The path starts and ends on the side that touches the zero line, whose corners stay
        // square.
        path.moveTo(bar.bottomLeft());
        path.lineTo(bar.left(), bar.top() + r);
        path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
        path.lineTo(bar.right() - r, bar.top());
        path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
        path.lineTo(bar.bottomRight());
    } else {
        path.moveTo(bar.topLeft());
        path.lineTo(bar.left(), bar.bottom() - r);
        path.quadTo(bar.bottomLeft(), QPointF(bar.left() + r, bar.bottom()));
        path.lineTo(bar.right() - r, bar.bottom());
        path.quadTo(bar.bottomRight(), QPointF(bar.right(), bar.bottom() - r));
        path.lineTo(bar.topRight());
    }
    path.closeSubpath();
    return path;
}

// One point of a chart as assistive technologies see it: its label and value as its name.
class ChartPointAccessible final : public QAccessibleInterface
{
public:
    // QPointer needs a non-const chart, although this class only reads from it.
    ChartPointAccessible(const LineBarChart *chart, int index)
        : chart_(const_cast<LineBarChart *>(chart))
        , index_(index)
    {}

    bool isValid() const override
    {
        // An assistive tool may still hold this interface after the chart is gone, when the
        // pointer is null, or after the points have become fewer.
        return chart_ && index_ < static_cast<int>(chart_->points().size());
    }
    // A point is not a QObject, so Qt cannot end this interface along with one. The chart keeps
    // its id and deletes it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return chart_ ? QAccessible::queryAccessibleInterface(chart_) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? chart_->pointText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect band = chart_->pointBand(index_);
        // Accessible rectangles are in screen coordinates, while pointBand() answers in the
        // chart's own.
        return QRect(chart_->mapToGlobal(band.topLeft()), band.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.focused = isValid() && chart_->hasFocus() && chart_->activePoint() == index_;
        return s;
    }

private:
    QPointer<LineBarChart> chart_;
    int index_;
};

// The chart with one child per point, so that each point's label and value can be read.
class ChartAccessible final : public QAccessibleWidget
{
public:
    explicit ChartAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Chart)
    {}

    int childCount() const override { return static_cast<int>(chart()->points().size()); }
    QAccessibleInterface *child(int index) const override
    {
        return chart()->pointAccessible(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            // Comparing addresses works because pointAccessible() returns the same registered
            // interface each time for a given index.
            if (chart()->pointAccessible(i) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        // With the focus but no active point the index is -1, for which pointAccessible() returns
        // null.
        return chart()->hasFocus() ? chart()->pointAccessible(chart()->activePoint()) : nullptr;
    }

private:
    const LineBarChart *chart() const { return static_cast<const LineBarChart *>(widget()); }
};

QAccessibleInterface *chartAccessibleFactory(const QString &className, QObject *object)
{
    // Qt asks the factory about objects of other classes too. The name check is what makes the
    // static_cast in ChartAccessible::chart() valid, and null leaves the object to other
    // factories.
    if (className == QLatin1String(LineBarChart::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new ChartAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

LineBarChart::LineBarChart(Style style, const QColor &color, const QString &seriesName,
                           QWidget *parent)
    : QWidget(parent)
    , style_(style)
    , color_(color)
    , seriesName_(seriesName)
{
    // Without tracking, moves would only arrive while a mouse button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover, true);
    // A static local is initialised once, so the factory is installed with the first chart and
    // serves all later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(chartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

LineBarChart::~LineBarChart()
{
    // Qt's accessibility registry would otherwise keep the point interfaces after the chart is
    // gone.
    dropPointAccessibles();
}

void LineBarChart::dropPointAccessibles()
{
    for (const unsigned id : pointAccessibles_)
        QAccessible::deleteAccessibleInterface(id);
    pointAccessibles_.clear();
}

QAccessibleInterface *LineBarChart::pointAccessible(int index) const
{
    if (index < 0 || index >= static_cast<int>(points_.size()))
        return nullptr;
    // The list is filled from the front, so that an entry's place is its point's index: asking for
    // point 3 first registers 0, 1, 2 and 3. Callers pass through the range check above, which
    // keeps the list no longer than the points.
    while (pointAccessibles_.size() <= static_cast<std::size_t>(index)) {
        pointAccessibles_.push_back(QAccessible::registerAccessibleInterface(
            new ChartPointAccessible(this, static_cast<int>(pointAccessibles_.size()))));
    }
    return QAccessible::accessibleInterface(pointAccessibles_[static_cast<std::size_t>(index)]);
}

QRect LineBarChart::pointBand(int index) const
{
    const QRectF area = plotArea();
    const double band = area.width() / std::max<double>(1, static_cast<double>(points_.size()));
    // Rounded outwards to whole pixels, so neighbouring bands may overlap by a pixel but leave no
    // gap.
    return QRectF(area.left() + band * index, area.top(), band, area.height()).toAlignedRect();
}

void LineBarChart::setPoints(std::vector<Point> points)
{
    points_ = std::move(points);
    // Points past the new end would name nothing.
    if (pointAccessibles_.size() > points_.size()) {
        for (std::size_t i = points_.size(); i < pointAccessibles_.size(); ++i)
            QAccessible::deleteAccessibleInterface(pointAccessibles_[i]);
        pointAccessibles_.resize(points_.size());
    }
    // Both start at 0, so the bars always have their base line on the scale, even when all values
    // lie on one side of it.
    double lowest = 0;
    double highest = 0;
    for (const Point &p : points_) {
        lowest = std::min(lowest, p.value);
        highest = std::max(highest, p.value);
    }
    scale_ = chartScaleFor(lowest, highest);
    // The old index may not exist among the new points. It is cleared directly, so the description
    // that setActive() would have updated is cleared here as well.
    active_ = -1;
    setAccessibleDescription(QString());
    update();
}

QString LineBarChart::pointText(int index) const
{
    if (index < 0 || index >= static_cast<int>(points_.size()))
        return {};
    const Point &p = points_[static_cast<std::size_t>(index)];
    return p.label + QStringLiteral(", ") + seriesName_ + QStringLiteral(" : ")
           + QString::fromStdString(common::formatCurrency(p.value));
}

QSize LineBarChart::sizeHint() const
{
    return {480, kHeight};
}

QSize LineBarChart::minimumSizeHint() const
{
    return {160, kHeight};
}

QRectF LineBarChart::plotArea() const
{
    // At least 1 by 1, so that a very narrow chart still gives bands wider than 0 to divide by.
    return QRectF(kLeft, kTop, std::max(1.0, width() - kLeft - kRight),
                  std::max(1.0, height() - kTop - kBottom));
}

double LineBarChart::yOf(double value) const
{
    const QRectF area = plotArea();
    const double span = scale_.high - scale_.low;
    // Pixels grow downwards, so the value is measured up from the bottom: on a scale of 0 to 1000,
    // 250 lies a quarter of the height above it.
    return area.bottom() - (value - scale_.low) / (span > 0 ? span : 1) * area.height();
}

QPointF LineBarChart::pointPosition(int index) const
{
    const QRectF area = plotArea();
    const double n = std::max<double>(1, static_cast<double>(points_.size()));
    const double band = area.width() / n;
    const double value = index >= 0 && index < static_cast<int>(points_.size())
                             ? points_[static_cast<std::size_t>(index)].value
                             : 0;
    // Half a band in, so that the point sits in the middle of its band. An index out of range
    // counts as the value 0.
    return {area.left() + band * (index + 0.5), yOf(value)};
}

int LineBarChart::pointAt(double x) const
{
    const QRectF area = plotArea();
    if (points_.empty() || x < area.left() || x > area.right())
        return -1;
    const double band = area.width() / static_cast<double>(points_.size());
    // The right edge itself belongs to the last point: with 6 points over 300 px, 120 px in gives
    // 2, while 300 px in gives 6 and is clamped to 5.
    return std::clamp(static_cast<int>((x - area.left()) / band), 0,
                      static_cast<int>(points_.size()) - 1);
}

void LineBarChart::setActive(int index)
{
    if (index == active_)
        return;
    active_ = index;
    // For -1 pointText() is empty, which removes the description.
    setAccessibleDescription(pointText(index));
    // A change of active point is announced as a move of the focus to that child, but only when
    // the chart has the focus; hovering over it otherwise stays silent.
    if (hasFocus() && index >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void LineBarChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF area = plotArea();
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    const QFontMetricsF metrics(small);

    // The grid, dashed 3 on 3, and the value axis.
    QPen grid(kGrid, 1);
    grid.setDashPattern({3, 3});
    for (const double tick : scale_.ticks()) {
        // A 1 px line centred on a half coordinate fills one row of pixels; on a whole one,
        // antialiasing would blur it over two.
        const double y = std::round(yOf(tick)) + 0.5;
        painter.setPen(grid);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(kAxisText);
        painter.drawText(QRectF(0, y - 8, kLeft - 8, 16), Qt::AlignRight | Qt::AlignVCenter,
                         axisLabel(tick));
    }
    const int n = static_cast<int>(points_.size());
    // Without points only the grid and the value axis are drawn, and the divisions by n below are
    // not reached.
    if (n == 0)
        return;
    const double band = area.width() / n;
    painter.setPen(grid);
    for (int i = 0; i < n; ++i) {
        const double x = std::round(area.left() + band * (i + 0.5)) + 0.5;
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }

    // The labels, as many as fit side by side, counted back from the last one.
    double widest = 0;
    for (const Point &p : points_)
        widest = std::max(widest, metrics.horizontalAdvance(p.label));
    // With labels up to 52 px wide and bands of 25, (52 + 8) / 25 rounds up to 3: of 10 points,
    // those at 9, 6, 3 and 0 are labelled.
    const int every = std::max(1, static_cast<int>(std::ceil((widest + 8) / band)));
    painter.setPen(kAxisText);
    for (int i = 0; i < n; ++i) {
        if ((n - 1 - i) % every != 0)
            continue;
        const double x = area.left() + band * (i + 0.5);
        // The box spans all the bands up to the next label, so a text wider than its own band is
        // not cut.
        painter.drawText(QRectF(x - band * every / 2, area.bottom() + 4, band * every, 18),
                         Qt::AlignHCenter | Qt::AlignTop,
                         points_[static_cast<std::size_t>(i)].label);
    }

    const double zero = yOf(0);
    if (style_ == Style::Bars) {
        // 70 % of the band, between 2 and 56 px: a band of 40 gives 28, one of 100 gives 56.
        const double barWidth = std::max(2.0, std::min(band * 0.7, 56.0));
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            const double value = points_[static_cast<std::size_t>(i)].value;
            const double x = area.left() + band * (i + 0.5) - barWidth / 2;
            const double y = yOf(value);
            // Drawn before the bar so as to lie behind it, and before the test below, so that a
            // point without a visible bar is highlighted too.
            if (i == active_) {
                painter.setBrush(QColor(0xf3, 0xf4, 0xf6));
                painter.drawRect(QRectF(area.left() + band * i, area.top(), band, area.height()));
            }
            if (std::abs(y - zero) < 0.5)
                continue;
            painter.setBrush(color_);
            // The rectangle runs between the value and the zero line whichever is higher, since
            // barPath() needs a height that is not negative.
            painter.drawPath(
                barPath(QRectF(x, std::min(y, zero), barWidth, std::abs(zero - y)), value < 0));
        }
    } else {
        std::vector<double> ys;
        for (int i = 0; i < n; ++i)
            ys.push_back(pointPosition(i).y());
        // The tangents are worked out on pixel positions, with the band as spacing, because the
        // curve is drawn in pixels.
        const std::vector<double> m = monotoneTangents(ys, band);
        QPainterPath line(pointPosition(0));
        for (int i = 0; i + 1 < n; ++i) {
            const QPointF a = pointPosition(i);
            const QPointF b = pointPosition(i + 1);
            // Turns tangents into Bézier control points, each a third of the band from its end:
            // with a band of 30 and a tangent of 2, the first lies 10 px right of and 20 px below
            // its point.
            line.cubicTo(QPointF(a.x() + band / 3, a.y() + m[i] * band / 3),
                         QPointF(b.x() - band / 3, b.y() - m[i + 1] * band / 3), b);
        }
        // Drawn before the curve and the dots so that they cover it.
        if (active_ >= 0) {
            painter.setPen(QPen(QColor(0xcc, 0xcc, 0xcc), 1));
            const double x = pointPosition(active_).x();
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
        painter.setPen(QPen(color_, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        for (int i = 0; i < n; ++i) {
            const double r = i == active_ ? kDotRadius + 2 : kDotRadius;
            painter.drawEllipse(pointPosition(i), r, r);
        }
    }

    // Comes after the series so that the tooltip covers it.
    if (active_ >= 0)
        paintTooltip(painter);
    if (hasFocus()) {
        painter.setPen(QPen(palette::emerald500, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

void LineBarChart::paintTooltip(QPainter &painter) const
{
    // Reads without a range check: active_ must be a valid index, which holds because paintEvent()
    // tests for -1 and setPoints() resets it.
    const Point &p = points_[static_cast<std::size_t>(active_)];
    const QString value = seriesName_ + QStringLiteral(" : ")
                          + QString::fromStdString(common::formatCurrency(p.value));
    QFont base = font();
    base.setPixelSize(12);
    const QFontMetricsF metrics(base);
    const double w
        = std::max(metrics.horizontalAdvance(p.label), metrics.horizontalAdvance(value)) + 24;
    const double h = metrics.height() * 2 + 20;
    // The mouse position wins; after a key press or once the mouse has left, the tooltip is placed
    // by the point itself.
    const QPointF anchor = pointer_.value_or(pointPosition(active_));
    double x = anchor.x() + 12;
    // Moves to the left of the anchor when the right side is too short: in a chart 400 wide, a box
    // of 120 at anchor 300 would end at 432, so it starts at 168.
    if (x + w > width() - 2)
        x = anchor.x() - 12 - w;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow, when the box is wider than the chart.
    x = std::clamp(x, 2.0, std::max(2.0, width() - w - 2));
    const double y = std::clamp(anchor.y() - h / 2, 2.0, std::max(2.0, height() - h - 2));
    const QRectF box(x, y, w, h);
    painter.setPen(QPen(kGrid, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(base);
    painter.setPen(palette::slate900);
    painter.drawText(box.adjusted(12, 8, -12, 0), Qt::AlignLeft | Qt::AlignTop, p.label);
    painter.setPen(color_);
    painter.drawText(box.adjusted(12, 10 + metrics.height(), -12, 0), Qt::AlignLeft | Qt::AlignTop,
                     value);
}

void LineBarChart::mouseMoveEvent(QMouseEvent *event)
{
    const QRectF area = plotArea();
    const QPointF at = event->position();
    const int index = at.y() >= area.top() && at.y() <= area.bottom() ? pointAt(at.x()) : -1;
    pointer_ = index >= 0 ? std::optional<QPointF>(at) : std::nullopt;
    setActive(index);
    // setActive() returns early while the pointer stays in one band, but the tooltip must still
    // follow it.
    update();
}

void LineBarChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    pointer_.reset();
    // With the focus, the point stays active for the keyboard and only the tooltip's anchor
    // changes.
    setActive(hasFocus() ? active_ : -1);
    update();
}

void LineBarChart::keyPressEvent(QKeyEvent *event)
{
    const int n = static_cast<int>(points_.size());
    if (n == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int current = active_ < 0 ? 0 : active_;
    // Hands the tooltip from the mouse to the point that the keys select.
    pointer_.reset();
    switch (event->key()) {
    case Qt::Key_Left:
        // With no active point, either arrow starts at the first one. At the ends the selection
        // stops and does not wrap round.
        setActive(active_ < 0 ? 0 : std::max(0, current - 1));
        break;
    case Qt::Key_Right:
        setActive(active_ < 0 ? 0 : std::min(n - 1, current + 1));
        break;
    case Qt::Key_Home:
        setActive(0);
        break;
    case Qt::Key_End:
        setActive(n - 1);
        break;
    case Qt::Key_Escape:
        setActive(-1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LineBarChart::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A point already active under the mouse is kept; otherwise the first one is chosen, so that
    // arriving by Tab shows a value at once.
    if (active_ < 0 && !points_.empty())
        setActive(0);
    update();
}

void LineBarChart::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Clears the point even if the mouse is still over the chart; its next move selects one again.
    setActive(-1);
    update();
}

} // namespace tilva::ui
