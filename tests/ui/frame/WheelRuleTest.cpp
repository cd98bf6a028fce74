#include "ui/frame/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>

using namespace tilva::ui;

namespace {

// One notch of the wheel down over `widget`, as the window system delivers it: given first to
// the widget under the pointer, handed to its parents while ignored.
void wheelDown(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel);
}

} // namespace

class WheelRuleTest : public QObject
{
    Q_OBJECT

private slots:
    // The rule comes with the theme, as the application applies it.
    void initTestCase() { applyTheme(*qApp); }

    // Scrolling a page over a combo or spin box scrolls the page and changes nothing; once the
    // box has the focus, the wheel is its own.
    void boxesTakeTheWheelOnlyWhenFocused_data()
    {
        QTest::addColumn<bool>("combo");
        QTest::newRow("combo box") << true;
        QTest::newRow("spin box") << false;
    }

    void boxesTakeTheWheelOnlyWhenFocused()
    {
        QFETCH(bool, combo);
        QScrollArea page;
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *other = new QPushButton(QStringLiteral("Enregistrer"), content);
        column->addWidget(other);
        QWidget *box = nullptr;
        auto value = [&box, combo] {
            return combo ? static_cast<QComboBox *>(box)->currentIndex()
                         : static_cast<QSpinBox *>(box)->value();
        };
        if (combo) {
            auto *printer = new QComboBox(content);
            printer->addItems(
                {QStringLiteral("Réseau"), QStringLiteral("Aucune"), QStringLiteral("PDF")});
            box = printer;
        } else {
            auto *port = new QSpinBox(content);
            port->setRange(1, 65535);
            port->setValue(9100);
            box = port;
        }
        column->addWidget(box);
        column->addSpacing(2000);
        page.setWidget(content);
        page.resize(400, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // A wheel passing over the box does not hand it the focus either.
        QVERIFY(box->focusPolicy() != Qt::WheelFocus);

        const int before = value();
        wheelDown(box);
        QCOMPARE(value(), before);
        QVERIFY(!box->hasFocus());
        QVERIFY(page.verticalScrollBar()->value() > 0);

        box->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(box->hasFocus());
        wheelDown(box);
        QVERIFY(value() != before);
    }
};

QTEST_MAIN(WheelRuleTest)
#include "WheelRuleTest.moc"
