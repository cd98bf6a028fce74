/*
 * Shows two consecutive months side by side and lets the user pick a range of days by mouse or
 * keyboard. The first shown month, the focused day and the selection are the whole state. Painting
 * and hit testing both derive their geometry from monthRect() and the same cell sizes, so a click
 * lands on the day drawn there. Mouse presses and the Enter or Space keys meet in clickDay(),
 * which updates the selection and emits the signals; arrow and page keys go through moveFocus(),
 * which scrolls the months when needed.
 */
#include "ui/widgets/RangeCalendar.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tilva::ui {

namespace {

// Pixel sizes shared by sizeHint(), the rectangles, dayAt() and the painting; changing one moves
// all of them together.
constexpr int kCell = 36;
constexpr int kPadding = 14;
constexpr int kGap = 24;
constexpr int kHeader = 36;
constexpr int kWeekdays = 28;
constexpr int kButton = 28;

const char *const kMonths[]
    = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
       "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char *const kWeekdayNames[] = {"lu", "ma", "me", "je", "ve", "sa", "di"};

QDate firstOfMonth(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

// The Monday on or before the first of the month: the first day of its grid.
QDate gridStart(QDate month)
{
    // dayOfWeek() is 1 for Monday, so a month starting on a Thursday (4) goes back 3 days and one
    // starting on a Monday stays put.
    return month.addDays(-(month.dayOfWeek() - 1));
}

} // namespace

RangeCalendar::RangeCalendar(QWidget *parent)
    : QWidget(parent)
{
    // Without a focus policy the widget would get no key events; this one accepts focus by Tab and
    // by click.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Calendrier"));
    // Gives firstMonth_ and focused_ valid dates from the start, which the geometry and the keys
    // rely on.
    showMonthOf(QDate::currentDate());
}

QString RangeCalendar::monthTitle(QDate month)
{
    // Needs a valid date: months count from 1 and the table from 0. The names hold accents, hence
    // fromUtf8.
    return QString::fromUtf8(kMonths[month.month() - 1]) + QLatin1Char(' ')
           + QString::number(month.year());
}

void RangeCalendar::setSelection(const RangeSelection &selection)
{
    selection_ = selection;
    // Only the focused day follows the selection; the months on view stay as they are, and
    // showMonthOf() is what changes them.
    if (selection_.from.isValid())
        focused_ = selection_.from;
    update();
}

void RangeCalendar::showMonthOf(QDate day)
{
    if (!day.isValid())
        return;
    firstMonth_ = firstOfMonth(day);
    // The focused day is kept while it is in the two shown months. Going back from March-April to
    // February-March keeps 10 March, but 10 April is replaced by the day passed in, 1 February.
    if (!focused_.isValid() || focused_ < firstMonth_
        || focused_ > firstMonth_.addMonths(2).addDays(-1))
        focused_ = day;
    update();
}

QSize RangeCalendar::sizeHint() const
{
    // Comes to 556 by 308 pixels. Six rows are reserved because a 31-day month starting on a
    // Sunday fills 6 + 31 = 37 cells; the height then stays the same for every month.
    return {2 * kPadding + 2 * 7 * kCell + kGap, 2 * kPadding + kHeader + kWeekdays + 6 * kCell};
}

QRect RangeCalendar::monthRect(int which) const
{
    return QRect(kPadding + which * (7 * kCell + kGap), kPadding, 7 * kCell,
                 kHeader + kWeekdays + 6 * kCell);
}

QRect RangeCalendar::previousButtonRect() const
{
    const QRect m = monthRect(0);
    return QRect(m.left(), m.top() + (kHeader - kButton) / 2, kButton, kButton);
}

QRect RangeCalendar::nextButtonRect() const
{
    const QRect m = monthRect(1);
    // QRect::right() is left + width - 1, so the + 1 makes the button end flush with the month's
    // edge.
    return QRect(m.right() - kButton + 1, m.top() + (kHeader - kButton) / 2, kButton, kButton);
}

QRect RangeCalendar::dayRect(QDate day) const
{
    // A day outside both shown months gets an empty rectangle.
    for (int which = 0; which < 2; ++which) {
        const QDate month = firstMonth_.addMonths(which);
        if (day.year() != month.year() || day.month() != month.month())
            continue;
        // The distance from the grid's Monday gives column and row: in a month starting on a
        // Thursday, the 1st has index 3 (row 0, column 3) and the 12th index 14 (row 2, column 0).
        const qint64 index = gridStart(month).daysTo(day);
        const QRect m = monthRect(which);
        return QRect(m.left() + static_cast<int>(index % 7) * kCell,
                     m.top() + kHeader + kWeekdays + static_cast<int>(index / 7) * kCell, kCell,
                     kCell);
    }
    return {};
}

QDate RangeCalendar::dayAt(QPoint position) const
{
    for (int which = 0; which < 2; ++which) {
        const QDate month = firstMonth_.addMonths(which);
        const QRect m = monthRect(which);
        const QRect grid(m.left(), m.top() + kHeader + kWeekdays, 7 * kCell, 6 * kCell);
        // Past this test the position is inside the grid, so the divisions below give columns 0 to
        // 6 and rows 0 to 5.
        if (!grid.contains(position))
            continue;
        const int column = (position.x() - grid.left()) / kCell;
        const int row = (position.y() - grid.top()) / kCell;
        const QDate day = gridStart(month).addDays(row * 7 + column);
        // Days of the neighbouring months are not shown, so not clickable.
        return day.month() == month.month() ? day : QDate();
    }
    return {};
}

void RangeCalendar::clickDay(QDate day)
{
    // dayAt() returns an invalid date for a press that hits no day, so such presses end here
    // without a signal.
    if (!day.isValid())
        return;
    selection_.click(day);
    focused_ = day;
    update();
    // selectionChanged goes out for each click on a valid day, and rangeChosen follows it only
    // when that click leaves the selection complete.
    emit selectionChanged(selection_);
    if (selection_.isComplete())
        emit rangeChosen(selection_.from, selection_.to);
}

void RangeCalendar::moveFocus(QDate day)
{
    focused_ = day;
    // Scrolls just far enough: a day before the view becomes part of the first month, a day after
    // it part of the second. With March-April shown, moving to 1 May shows April-May.
    if (day < firstMonth_)
        firstMonth_ = firstOfMonth(day);
    else if (day >= firstMonth_.addMonths(2))
        firstMonth_ = firstOfMonth(day).addMonths(-1);
    // Puts the focused day into words for assistive technology, since the days are painted and are
    // not widgets of their own.
    setAccessibleDescription(QLocale(QLocale::French).toString(day, QLocale::LongFormat));
    update();
}

void RangeCalendar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), palette::white);
    QFont title = font();
    title.setPixelSize(14);
    title.setWeight(QFont::DemiBold);
    QFont small = font();
    small.setPixelSize(12);
    QFont dayFont = font();
    dayFont.setPixelSize(13);
    const QDate today = QDate::currentDate();

    for (int which = 0; which < 2; ++which) {
        const QDate month = firstMonth_.addMonths(which);
        const QRect m = monthRect(which);
        painter.setFont(title);
        painter.setPen(palette::slate900);
        painter.drawText(QRect(m.left(), m.top(), m.width(), kHeader), Qt::AlignCenter,
                         monthTitle(month));
        painter.setFont(small);
        painter.setPen(palette::slate500);
        for (int d = 0; d < 7; ++d) {
            painter.drawText(QRect(m.left() + d * kCell, m.top() + kHeader, kCell, kWeekdays),
                             Qt::AlignCenter, QString::fromLatin1(kWeekdayNames[d]));
        }
        painter.setFont(dayFont);
        // Starts on the 1st and stops when adding a day changes the month, so month lengths and
        // leap years need no table.
        for (QDate day = month; day.month() == month.month(); day = day.addDays(1)) {
            const QRect cell = dayRect(day).adjusted(1, 1, -1, -1);
            // The ends of the range take precedence over the other backgrounds: they get the solid
            // fill, days between them the pale one, and today's grey shows only when today is not
            // an end.
            const bool end = day == selection_.from || day == selection_.to;
            const bool inside = selection_.contains(day);
            if (inside && !end)
                painter.fillRect(cell, palette::emerald50);
            if (end) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette::emerald600);
                painter.drawRoundedRect(cell, 6, 6);
            } else if (day == today) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette::slate100);
                painter.drawRoundedRect(cell, 6, 6);
            }
            // Drawn after the backgrounds so that the outline stays visible on a selected day, and
            // only while the keys actually act on this widget.
            if (hasFocus() && day == focused_) {
                painter.setPen(QPen(palette::emerald500, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(cell, 6, 6);
            }
            painter.setPen(end ? palette::white : inside ? palette::emerald800 : palette::slate900);
            painter.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
        }
    }
    const QSize arrow(16, 16);
    for (const auto &[box, icon] : {std::pair{previousButtonRect(), Icon::ChevronLeft},
                                    std::pair{nextButtonRect(), Icon::ChevronRight}}) {
        painter.setPen(QPen(palette::slate200, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // In a 28-pixel box center() is 13, so the 16-pixel arrow starts at 6 and has 6 pixels on
        // either side.
        painter.drawPixmap(box.center() - QPoint(7, 7),
                           iconPixmap(icon, palette::slate700, arrow, devicePixelRatioF()));
    }
}

void RangeCalendar::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (previousButtonRect().contains(at)) {
        // The arrows move by one month, so one of the two months stays on view.
        showMonthOf(firstMonth_.addMonths(-1));
        return;
    }
    if (nextButtonRect().contains(at)) {
        showMonthOf(firstMonth_.addMonths(1));
        return;
    }
    clickDay(dayAt(at));
}

void RangeCalendar::keyPressEvent(QKeyEvent *event)
{
    if (!focused_.isValid())
        focused_ = firstMonth_;
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocus(focused_.addDays(-1));
        break;
    case Qt::Key_Right:
        moveFocus(focused_.addDays(1));
        break;
    case Qt::Key_Up:
        moveFocus(focused_.addDays(-7));
        break;
    case Qt::Key_Down:
        moveFocus(focused_.addDays(7));
        break;
    case Qt::Key_PageUp:
        // addMonths() keeps the day number where it can and otherwise takes the month's last day:
        // one month after 31 January is 28 or 29 February.
        moveFocus(focused_.addMonths(-1));
        break;
    case Qt::Key_PageDown:
        moveFocus(focused_.addMonths(1));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Same path as a mouse press, so the keyboard changes the selection and emits the signals
        // in the same way.
        clickDay(focused_);
        break;
    default:
        // Unhandled keys go to the base class, which lets them travel on to the parent; returning
        // here skips the accept() below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace tilva::ui
