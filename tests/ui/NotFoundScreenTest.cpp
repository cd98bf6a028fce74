/*
 * Checks the screen shown for an unknown route, first through a MainWindow whose router falls back
 * to it, then as a bare widget under light and dark palettes. The window tests set the fallback,
 * navigate to a path with no screen of its own, and take the resulting screen from the router. The
 * theme tests change the palette of the whole application, so they put the original back on every
 * way out.
 */
#include "ui/screens/notfound/NotFoundScreen.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/screens/Screens.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using tilva::ui::MainWindow;
using tilva::ui::NotFoundScreen;

namespace {

// These greys differ on purpose from the pure black and white the tests expect: a screen that
// merely painted the palette's own 30 or 230 would fail.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    return palette;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class NotFoundScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void unknownRouteShowsTheNotFoundTexts()
    {
        MainWindow window(tilva::ui::WindowSettings{QStringLiteral("Titre"), {}, {}, {}});
        // What the host hands the frame for an unknown route.
        window.router()->setFallback(tilva::ui::applicationScreens().notFound);
        window.navigate(QStringLiteral("/nulle-part"));
        window.show();

        // The cast gives null for a screen of another class, so the next check proves that the
        // fallback was used.
        auto *screen = qobject_cast<NotFoundScreen *>(window.router()->currentScreen());
        QVERIFY(screen);
        QVERIFY(window.isScreenLoaded());
        auto *heading = screen->findChild<QLabel *>(QStringLiteral("notFoundHeading"));
        auto *message = screen->findChild<QLabel *>(QStringLiteral("notFoundMessage"));
        auto *rule = screen->findChild<QFrame *>(QStringLiteral("notFoundRule"));
        QVERIFY(heading && message && rule);
        QCOMPARE(heading->text(), QStringLiteral("404"));
        QCOMPARE(message->text(), QStringLiteral("This page could not be found."));
        QCOMPARE(rule->width(), 1);
        // isVisible() is true only when the ancestors are shown too, hence the show() above.
        QVERIFY(heading->isVisible() && message->isVisible());
        // The window keeps its own title on this screen.
        QCOMPARE(window.windowTitle(), QStringLiteral("Titre"));

        // Centred: the row sits in the middle of the window, heading left of the rule.
        const QPoint headingAt = heading->mapTo(screen, QPoint(0, 0));
        const QPoint messageEnd = message->mapTo(screen, QPoint(message->width(), 0));
        // The middle of the row is halfway between the heading's left edge and the message's right
        // edge: from 300 to 500 in a screen 800 wide, both sides give 400. Two pixels absorb the
        // integer divisions.
        QVERIFY(qAbs((headingAt.x() + messageEnd.x()) / 2 - screen->width() / 2) <= 2);
        QVERIFY(qAbs(headingAt.y() + heading->height() / 2 - screen->height() / 2) <= 2);
        QVERIFY(rule->mapTo(screen, QPoint(0, 0)).x() > headingAt.x());
    }

    // No dead end: the back arrow, Escape and Alt+Left all lead to "/".
    void everyWayBackLeadsHome_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("back arrow") << "click";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Alt+Left") << "alt-left";
    }

    void everyWayBackLeadsHome()
    {
        QFETCH(QString, how);
        MainWindow window(tilva::ui::WindowSettings{QStringLiteral("Titre"), {}, {}, {}});
        // What the host hands the frame for an unknown route.
        window.router()->setFallback(tilva::ui::applicationScreens().notFound);
        window.navigate(QStringLiteral("/nulle-part"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The keys are sent to the window itself, not to the button, and shortcuts are matched
        // against the active window.
        window.activateWindow();
        auto *screen = qobject_cast<NotFoundScreen *>(window.router()->currentScreen());
        QVERIFY(screen);
        QVERIFY(screen->backButton()->isVisible());
        QCOMPARE(screen->backButton()->mapTo(screen, QPoint(0, 0)).x() < screen->width() / 4, true);
        if (how == "click")
            QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
        // Retries while events are processed, so a navigation that is queued counts as well.
        QTRY_COMPARE(window.router()->currentRoute(), QStringLiteral("/"));
    }

    void followsTheSystemTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        // This row sets no palette and so relies on the application starting with a light one.
        QTest::newRow("light") << false << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("dark") << true << QColor(Qt::black) << QColor(Qt::white);
    }

    void followsTheSystemTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        const QPalette original = QApplication::palette();
        // A failing QCOMPARE or QVERIFY returns from the function at once; the guard restores the
        // palette then too, or later tests would run dark.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
        if (dark) {
            QApplication::setPalette(darkPalette());
        }

        NotFoundScreen screen;
        screen.resize(400, 300);
        const QImage image = screen.grab().toImage();
        QCOMPARE(image.pixelColor(5, 5), background);
        auto *heading = screen.findChild<QLabel *>(QStringLiteral("notFoundHeading"));
        QVERIFY(heading);
        // Polishing normally comes with the first show, and this screen is never shown; without it
        // the label's palette might not yet hold the styled colour.
        heading->ensurePolished();
        QCOMPARE(heading->palette().color(QPalette::WindowText), text);
    }

    void switchesThemeWhileShown()
    {
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
        NotFoundScreen screen;
        screen.resize(400, 300);
        screen.show();
        QApplication::setPalette(darkPalette());
        // Each retry grabs the screen again, leaving time for the palette change to reach it.
        QTRY_COMPARE(screen.grab().toImage().pixelColor(5, 5), QColor(Qt::black));
    }
};

QTEST_MAIN(NotFoundScreenTest)
#include "NotFoundScreenTest.moc"
