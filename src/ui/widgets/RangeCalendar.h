#pragma once

#include "ui/widgets/RangeSelection.h"

#include <QDate>
#include <QWidget>

namespace tilva::ui {

// Two months side by side, in French with weeks starting on Monday, for choosing a range of
// days: a click starts the range, a second ends it. The arrows of the header turn the months;
// the keyboard moves a focused day with the arrows (Page Up / Page Down turn a month) and
// Enter or Space clicks it.
class RangeCalendar final : public QWidget
{
    Q_OBJECT

public:
    explicit RangeCalendar(QWidget *parent = nullptr);

    void setSelection(const RangeSelection &selection);
    const RangeSelection &selection() const { return selection_; }
    // Shows the month of `day` on the left and the next one on the right.
    void showMonthOf(QDate day);
    QDate firstMonth() const { return firstMonth_; }
    QDate focusedDay() const { return focused_; }

    // "janvier 2026"
    static QString monthTitle(QDate month);
    // Where a day shown is drawn; empty when it is not shown.
    QRect dayRect(QDate day) const;
    QRect previousButtonRect() const;
    QRect nextButtonRect() const;

    void clickDay(QDate day);

    QSize sizeHint() const override;

signals:
    // At every click, complete or not.
    void selectionChanged(const tilva::ui::RangeSelection &selection);
    // When a click completes a range.
    void rangeChosen(QDate from, QDate to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect monthRect(int which) const;
    QDate dayAt(QPoint position) const;
    void moveFocus(QDate day);

    RangeSelection selection_;
    QDate firstMonth_;
    QDate focused_;
};

} // namespace tilva::ui
