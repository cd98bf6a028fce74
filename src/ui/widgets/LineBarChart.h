#pragma once

#include "ui/widgets/ChartScale.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAccessibleInterface;

namespace tilva::ui {

// A chart of one series over labelled points, painted by hand: rounded bars or a smooth
// monotone line with dots, over a dashed grid, with the labels below and a value axis of round
// steps on the left. The pointer over a point, or the arrow keys, show a tooltip with the
// point's label and value.
class LineBarChart final : public QWidget
{
    Q_OBJECT

public:
    enum class Style { Bars, Line };

    struct Point
    {
        QString label;
        double value = 0;
    };

    static constexpr int kHeight = 200;

    // `seriesName` heads the value in the tooltip.
    LineBarChart(Style style, const QColor &color, const QString &seriesName,
                 QWidget *parent = nullptr);
    ~LineBarChart() override;

    void setPoints(std::vector<Point> points);
    const std::vector<Point> &points() const { return points_; }
    const ChartScale &scale() const { return scale_; }

    // The point the tooltip shows, or -1.
    int activePoint() const { return active_; }
    // "label, series : value" of a point, as the tooltip and the accessibility read it.
    QString pointText(int index) const;
    // The centre of a point's bar or dot, for the pointer and the tests.
    QPointF pointPosition(int index) const;
    // The band of a point, in the chart's coordinates.
    QRect pointBand(int index) const;
    // The accessible interface of a point: a child of the chart's, named by pointText().
    QAccessibleInterface *pointAccessible(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRectF plotArea() const;
    double yOf(double value) const;
    int pointAt(double x) const;
    void setActive(int index);
    void paintTooltip(QPainter &painter) const;
    void dropPointAccessibles();

    Style style_;
    QColor color_;
    QString seriesName_;
    std::vector<Point> points_;
    ChartScale scale_;
    int active_ = -1;
    // Where the pointer is while it shows a point; the keys show it beside the point instead.
    std::optional<QPointF> pointer_;
    // The points' accessible interfaces, made when first asked for, by the accessibility
    // cache's ids.
    mutable std::vector<unsigned> pointAccessibles_;
};

} // namespace tilva::ui
