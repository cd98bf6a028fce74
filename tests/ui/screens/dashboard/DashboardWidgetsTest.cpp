/*
 * Checks the pieces a dashboard is drawn from: the scale and labels of a value axis, the rules by
 * which clicks make a date range, a two-month calendar and a bar chart. The axis and range tests
 * call functions and compare values. The calendar and chart tests drive real widgets by mouse and
 * keyboard, and there each step starts from the state the previous one left, so the steps cannot
 * be reordered. A test with a matching _data slot runs once per row of it.
 */
#include "common/Format.h"
#include "ui/widgets/ChartScale.h"
#include "ui/widgets/LineBarChart.h"
#include "ui/widgets/RangeCalendar.h"
#include "ui/widgets/RangeSelection.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace tilva;
using namespace tilva::ui;

class DashboardWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void theValueAxisHasRoundSteps_data()
    {
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("step");
        // An empty range still gets an axis with some height: 0 to 1 in one step.
        QTest::newRow("nothing") << 0.0 << 0.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("under four francs") << 0.0 << 3.0 << 0.0 << 3.0 << 1.0;
        // The top is rounded up to a whole number of steps: 194300 gives four steps of 50000, so
        // 200000.
        QTest::newRow("sales") << 0.0 << 194300.0 << 0.0 << 200000.0 << 50000.0;
        QTest::newRow("small") << 0.0 << 7.0 << 0.0 << 8.0 << 2.0;
        QTest::newRow("two and a half") << 0.0 << 9000.0 << 0.0 << 10000.0 << 2500.0;
        QTest::newRow("exact") << 0.0 << 40000.0 << 0.0 << 40000.0 << 10000.0;
        // With a loss the bottom is rounded down as the top is rounded up: -1200 gives -2000 and
        // 3400 gives 4000, so the ticks are -2000, 0, 2000 and 4000, with zero on one of them.
        QTest::newRow("a loss") << -1200.0 << 3400.0 << -2000.0 << 4000.0 << 2000.0;
    }

    void theValueAxisHasRoundSteps()
    {
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, step);
        const ChartScale scale = chartScaleFor(lowest, highest);
        // QCOMPARE forgives a tiny relative error between doubles, but next to 0 that leaves no
        // margin, so a bound or tick expected at 0 must be exactly 0.
        QCOMPARE(scale.low, low);
        QCOMPARE(scale.high, high);
        QCOMPARE(scale.step, step);
        QCOMPARE(scale.ticks().front(), low);
        QCOMPARE(scale.ticks().back(), high);
    }

    // Whatever the values, each tick of the axis reads differently from the others.
    void theValueAxisNeverRepeatsALabel_data()
    {
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        // The values stand on both sides of the changes of unit (999 and 1000, 999999 and 1e6) and
        // include fractions. Labels keep one decimal at most, so steps that are too fine would
        // collide: 1.25 and 1.3 million would both read "1,3 M".
        const double highs[]
            = {0,     0.4,   1,      2,   3,     5,     7,      999,       1000, 1250, 2600,
               10001, 99999, 999999, 1e6, 1.2e6, 2.6e6, 1.05e7, 123456789, 0.5,  1.5};
        for (const double high : highs)
            QTest::addRow("0 to %g", high) << 0.0 << high;
        QTest::newRow("a small loss") << -2.0 << 1.0;
        QTest::newRow("a loss only") << -1300.0 << 0.0;
        QTest::newRow("a loss and millions") << -250000.0 << 1.3e6;
    }

    void theValueAxisNeverRepeatsALabel()
    {
        QFETCH(double, lowest);
        QFETCH(double, highest);
        const ChartScale scale = chartScaleFor(lowest, highest);
        QStringList labels;
        for (const double tick : scale.ticks())
            labels << axisLabel(tick);
        // A single label could never repeat, so at least two are required before the check below
        // means anything.
        QVERIFY2(labels.size() >= 2, qPrintable(labels.join(QStringLiteral(" | "))));
        // removeDuplicates returns how many entries it took out, so 0 means that all the labels
        // differ.
        QCOMPARE(labels.removeDuplicates(), 0);
    }

    void anEmptyAxisReadsZeroToOne()
    {
        QStringList labels;
        for (const double tick : chartScaleFor(0, 0).ticks())
            labels << axisLabel(tick);
        QCOMPARE(labels, (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    }

    void axisLabelsAreShortFrench()
    {
        QCOMPARE(axisLabel(0), QStringLiteral("0"));
        QCOMPARE(axisLabel(750), QStringLiteral("750"));
        QCOMPARE(axisLabel(2500), QStringLiteral("2,5 k"));
        QCOMPARE(axisLabel(150000), QStringLiteral("150 k"));
        // One decimal is kept, after a comma, and 1.25 is rounded up to 1,3. Whole values such as
        // 150 k show no decimal.
        QCOMPARE(axisLabel(1250000), QStringLiteral("1,3 M"));
        QCOMPARE(axisLabel(-2000), QStringLiteral("-2 k"));
    }

    void clicksBuildARange()
    {
        const QDate a(2025, 12, 5);
        const QDate b(2025, 12, 19);
        RangeSelection s;
        s.click(b);
        // After one click the end is an invalid date, and of the two days only the one clicked is
        // in the range.
        QCOMPARE(s, (RangeSelection{b, QDate()}));
        QVERIFY(s.contains(b) && !s.contains(a));
        s.click(a); // before the start: the two are put in order
        QCOMPARE(s, (RangeSelection{a, b}));
        QVERIFY(s.contains(a.addDays(3)) && !s.contains(b.addDays(1)));
        s.click(b); // a third click starts again
        QCOMPARE(s, (RangeSelection{b, QDate()}));
        s.click(b); // the same day twice: one day
        QCOMPARE(s, (RangeSelection{b, b}));
    }

    void theCalendarShowsTwoFrenchMonthsFromMonday()
    {
        RangeCalendar calendar;
        // The calendar is never shown here, so it is given its size by hand before day rectangles
        // are asked for.
        calendar.resize(calendar.sizeHint());
        calendar.showMonthOf(QDate(2025, 12, 19));
        QCOMPARE(RangeCalendar::monthTitle(calendar.firstMonth()), QStringLiteral("décembre 2025"));
        QCOMPARE(RangeCalendar::monthTitle(calendar.firstMonth().addMonths(1)),
                 QStringLiteral("janvier 2026"));
        // 1 December 2025 is a Monday: the first column; 1 January 2026, a Thursday: the fourth.
        const QRect dec1 = calendar.dayRect(QDate(2025, 12, 1));
        const QRect dec7 = calendar.dayRect(QDate(2025, 12, 7));
        const QRect jan1 = calendar.dayRect(QDate(2026, 1, 1));
        // 7 December 2025 is the Sunday of the week that starts on the 1st: same row, six columns
        // further right.
        QCOMPARE(dec7.top(), dec1.top());
        QCOMPARE(dec7.left() - dec1.left(), 6 * dec1.width());
        // The two months stand side by side, so their first weeks are level.
        QCOMPARE(jan1.top(), dec1.top());
        // A day outside the two months shown has an empty rectangle.
        QVERIFY(calendar.dayRect(QDate(2026, 2, 1)).isEmpty());

        QSignalSpy chosen(&calendar, &RangeCalendar::rangeChosen);
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, dec7.center());
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, jan1.center());
        // The first click only sets the start. The signal comes once, with both ends, when the
        // second click completes the range, here across two months.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.front().at(0).toDate(), QDate(2025, 12, 7));
        QCOMPARE(chosen.front().at(1).toDate(), QDate(2026, 1, 1));
        // The keyboard: a week down, then Enter starts a new range there; next month's arrow.
        calendar.setFocus();
        QTest::keyClick(&calendar, Qt::Key_Down);
        // The focused day follows the last click, 1 January, so Down leads to the 8th.
        QCOMPARE(calendar.focusedDay(), QDate(2026, 1, 8));
        QTest::keyClick(&calendar, Qt::Key_Return);
        QCOMPARE(calendar.selection(), (RangeSelection{QDate(2026, 1, 8), QDate()}));
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.nextButtonRect().center());
        // The arrow moves on by one month, not by the two on show: December and January become
        // January and February.
        QCOMPARE(calendar.firstMonth(), QDate(2026, 1, 1));
    }

    void theChartShowsAPointUnderThePointerOrTheKeys()
    {
        LineBarChart chart(LineBarChart::Style::Bars, Qt::darkGreen, QStringLiteral("sales"));
        chart.resize(600, LineBarChart::kHeight);
        chart.setPoints({{QStringLiteral("0h"), 0},
                         {QStringLiteral("3h"), 1500},
                         {QStringLiteral("6h"), 12500}});
        QCOMPARE(chart.activePoint(), -1);
        chart.show();
        // The pointer is moved only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTest::mouseMove(&chart, chart.pointPosition(1).toPoint() + QPoint(0, -1));
        // The move is handled through the event loop, so the result is polled for.
        QTRY_COMPARE(chart.activePoint(), 1);
        QCOMPARE(chart.pointText(1), QStringLiteral("3h, sales : ")
                                         + QString::fromStdString(common::formatCurrency(1500)));
        chart.setFocus();
        QTest::keyClick(&chart, Qt::Key_Right);
        QCOMPARE(chart.activePoint(), 2);
        QCOMPARE(chart.accessibleDescription(), chart.pointText(2));
        QTest::keyClick(&chart, Qt::Key_Right);
        // Right on the last point stays there and does not wrap round to the first.
        QCOMPARE(chart.activePoint(), 2);
        QTest::keyClick(&chart, Qt::Key_Home);
        QCOMPARE(chart.activePoint(), 0);
        // Each point is a child of the chart's accessible interface, named by its label and value.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&chart);
        QVERIFY(accessible);
        QCOMPARE(accessible->childCount(), 3);
        QCOMPARE(accessible->child(2)->text(QAccessible::Name), chart.pointText(2));
        QCOMPARE(accessible->indexOfChild(accessible->child(1)), 1);
        // Home made point 0 active, so it is the focused child. Pointers are compared here: asking
        // twice for the same index must return the same interface object.
        QCOMPARE(accessible->focusChild(), accessible->child(0));
        chart.setPoints({{QStringLiteral("lun."), 10}});
        // The interface obtained before the change is used again, so it must count the chart's
        // present points and not those it started with.
        QCOMPARE(accessible->childCount(), 1);
        // The tallest bar reaches the top of the scale.
        QCOMPARE(chart.scale().high, 10.0);
    }
};

// QTEST_MAIN supplies the application object the widgets need. The .moc include below is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(DashboardWidgetsTest)
#include "DashboardWidgetsTest.moc"
