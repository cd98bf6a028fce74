/*
 * Checks the two helpers that cards are painted and clicked with. cardButtonAt() turns a mouse
 * event into the index of the button under it, and is tried at the exact edges of two rectangles.
 * paintCardFrame() is compared with a plain QPainter drawing of the same card: both are painted on
 * identical canvases, under the same opacity and shift, and the largest colour difference between
 * them must stay within a small bound.
 */
#include "ui/widgets/CardPainting.h"
#include "ui/frame/Palette.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cstdlib>

using namespace tilva::ui;

namespace {

// The card as the theme draws it: a rounded path filled and stroked, a ring for the focus and a
// shadow for the pointer.
void drawReference(QPainter &painter, const QRectF &rect, bool hovered, bool focused)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half pixel inset makes the border fill whole
    // pixels. For a card at x = 20, 200 wide, the path runs from 20.5 to 219.5 and the stroke from
    // 20 to 220.
    const QRectF body = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // Painted first, so that the body covers it and only the part 2 px lower sticks out.
    if (hovered) {
        QPainterPath shadow;
        shadow.addRoundedRect(body.translated(0, 2), kCardRadius, kCardRadius);
        painter.fillPath(shadow, QColor(15, 23, 42, 18));
    }
    QPainterPath path;
    path.addRoundedRect(body, kCardRadius, kCardRadius);
    painter.fillPath(path, palette::card);
    painter.setPen(QPen(hovered ? palette::emerald500 : palette::border, 1));
    painter.drawPath(path);
    if (focused) {
        painter.setPen(QPen(palette::emerald500, 2));
        // The 2 px ring is centred 1 px inside the border's path, so its outer edge lies on that
        // path. The radius shrinks by the same 1 px to keep the corners concentric.
        painter.drawRoundedRect(body.adjusted(1, 1, -1, -1), kCardRadius - 1, kCardRadius - 1);
    }
}

QImage canvas()
{
    QImage image(260, 220, QImage::Format_ARGB32_Premultiplied);
    // An opaque ground gives the translucent shadow and the faded card something to blend with,
    // and makes comparing red, green and blue enough.
    image.fill(QColor(0xf1, 0xf5, 0xf9));
    return image;
}

} // namespace

class CardPaintingTest : public QObject
{
    Q_OBJECT

private slots:
    // Only the left button's press, release and double click reach a card's buttons, and only
    // inside one of them; a point on the edge just past a button is on none.
    void aButtonAnswersTheLeftButtonInsideIt_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("at");
        // The index of the button hit, or -1 for none.
        QTest::addColumn<int>("expected");
        const int press = QEvent::MouseButtonPress;
        const int release = QEvent::MouseButtonRelease;
        QTest::newRow("press on the first") << press << int(Qt::LeftButton) << QPoint(15, 15) << 0;
        // QRect(40, 10, 20, 20) covers x 40 to 59 and y 10 to 29, so this is its last pixel and
        // the double click below takes its first.
        QTest::newRow("release on the second")
            << release << int(Qt::LeftButton) << QPoint(59, 29) << 1;
        QTest::newRow("double click on the second")
            << int(QEvent::MouseButtonDblClick) << int(Qt::LeftButton) << QPoint(40, 10) << 1;
        QTest::newRow("right button") << press << int(Qt::RightButton) << QPoint(15, 15) << -1;
        QTest::newRow("middle button") << release << int(Qt::MiddleButton) << QPoint(45, 15) << -1;
        QTest::newRow("between them") << press << int(Qt::LeftButton) << QPoint(35, 15) << -1;
        // The first button's last column is 29, so x = 30 is already outside.
        QTest::newRow("just past the first")
            << press << int(Qt::LeftButton) << QPoint(30, 15) << -1;
        QTest::newRow("just below the second")
            << release << int(Qt::LeftButton) << QPoint(45, 30) << -1;
        QTest::newRow("pointer moving")
            << int(QEvent::MouseMove) << int(Qt::NoButton) << QPoint(15, 15) << -1;
    }

    void aButtonAnswersTheLeftButtonInsideIt()
    {
        QFETCH(int, type);
        QFETCH(int, button);
        QFETCH(QPoint, at);
        QFETCH(int, expected);
        const auto pressed = static_cast<Qt::MouseButton>(button);
        const QMouseEvent event(static_cast<QEvent::Type>(type), QPointF(at), QPointF(at), pressed,
                                pressed, Qt::NoModifier);
        const std::optional<std::size_t> hit
            = cardButtonAt(&event, {QRect(10, 10, 20, 20), QRect(40, 10, 20, 20)});
        // Index 0 is a real hit, so an empty result is turned into -1 before comparing.
        QCOMPARE(hit ? int(*hit) : -1, expected);
    }

    // The frame laid down from the pieces of a small card is the frame drawn whole, pixel for
    // pixel up to rounding, in every state, at sizes just above and well above the pieces,
    // faded as an out-of-stock card is, and on a painter that has moved.
    void theFrameIsTheCardDrawnWhole_data()
    {
        QTest::addColumn<QRect>("card");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<double>("opacity");
        QTest::newRow("plain") << QRect(20, 10, 200, 170) << false << false << 1.0;
        QTest::newRow("pointer") << QRect(20, 10, 200, 170) << true << false << 1.0;
        QTest::newRow("focus") << QRect(20, 10, 200, 170) << false << true << 1.0;
        // Odd position and size, unlike the even ones of the rows above.
        QTest::newRow("pointer and focus") << QRect(7, 3, 201, 171) << true << true << 1.0;
        QTest::newRow("smallest pieced") << QRect(30, 30, 33, 33) << true << true << 1.0;
        QTest::newRow("faded") << QRect(20, 10, 200, 170) << false << false << 0.5;
    }

    void theFrameIsTheCardDrawnWhole()
    {
        QFETCH(QRect, card);
        QFETCH(bool, hovered);
        QFETCH(bool, focused);
        QFETCH(double, opacity);
        QImage expected = canvas();
        QImage pieced = canvas();
        {
            // Each painter lives in its own block, so it has finished with its image before the
            // pixels are read.
            QPainter painter(&expected);
            painter.setOpacity(opacity);
            painter.translate(5, 4);
            drawReference(painter, card, hovered, focused);
        }
        {
            QPainter painter(&pieced);
            painter.setOpacity(opacity);
            // The shift puts a card given at (20, 10) on pixel (25, 14); pieces placed without
            // regard to it would show up as a difference.
            painter.translate(5, 4);
            paintCardFrame(&painter, card, hovered, focused);
        }
        int worst = 0;
        QPoint where;
        // The whole canvas is compared, so paint that strays outside the card counts too.
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = expected.pixel(x, y);
                const QRgb b = pieced.pixel(x, y);
                // The widest of the three channel gaps, not their sum: gaps of 2, 3 and 1 give 3,
                // which passes, while a single gap of 4 fails.
                const int d
                    = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
                if (d > worst) {
                    worst = d;
                    where = QPoint(x, y);
                }
            }
        }
        const int allowed = 3;
        QVERIFY2(
            worst <= allowed,
            qPrintable(QStringLiteral("%1 at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
    }
};

QTEST_MAIN(CardPaintingTest)
#include "CardPaintingTest.moc"
