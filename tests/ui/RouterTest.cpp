/*
 * Checks how routes are normalised and how the router creates, replaces and reports screens. Each
 * test registers factories on its own Router, navigates, and then looks at the current route, the
 * current screen and the signals caught by a QSignalSpy. A QPointer tells whether an old screen is
 * really gone, and it can do so only after pending deletions have been carried out. The last test
 * navigates again from within a factory.
 */
#include "ui/frame/Router.h"
#include "ui/frame/Screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using tilva::ui::normaliseRoute;
using tilva::ui::Router;
using tilva::ui::Screen;

namespace {

// A screen whose data arrive later, as a screen reading from the database would.
class SlowScreen : public Screen
{
public:
    using Screen::Screen;
    // Lets a test choose the moment at which the screen counts as loaded.
    void finish() { markLoaded(); }
};

// Destroys what deleteLater() queued, as the event loop would.
void flushDeletes()
{
    // A null receiver means the queued deletions of all objects in this thread. They have to be
    // asked for by type, because the test body does not return to an event loop that would carry
    // them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class RouterTest : public QObject
{
    Q_OBJECT

private slots:
    void normalisesLikeRequestPaths_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing slash") << "/pos/"
                                        << "/pos";
        QTest::newRow("plain") << "/pos"
                               << "/pos";
        QTest::newRow("empty") << ""
                               << "/";
        QTest::newRow("root") << "/"
                              << "/";
        // Trimming is not repeated: "/pos//" loses its last slash and stays "/pos/".
        QTest::newRow("only one slash removed") << "/pos//"
                                                << "/pos/";
        QTest::newRow("percent-decoded") << "/caf%C3%A9" << QStringLiteral("/café");
        // The raw text ends in "F", so there is no slash to trim; %2F becomes one only afterwards.
        // Decoding first would give "/a" instead.
        QTest::newRow("slash decoded after the trim") << "/a%2F"
                                                      << "/a/";
        // The byte FF cannot occur in UTF-8 and turns into the replacement character, while the
        // "x" after it survives.
        QTest::newRow("invalid utf-8") << "/%FFx" << QStringLiteral("/\uFFFDx");
        // C3 opens a two-byte sequence whose second byte is absent, so it too becomes one
        // replacement character.
        QTest::newRow("truncated utf-8") << "/caf%C3" << QStringLiteral("/caf\uFFFD");
        QTest::newRow("no leading slash") << "pos/"
                                          << "/pos";
    }

    void normalisesLikeRequestPaths()
    {
        QFETCH(QString, route);
        QFETCH(QString, expected);
        QCOMPARE(normaliseRoute(route), expected);
    }

    void createsOnEntryAndDestroysOnLeave()
    {
        Router router;
        int created = 0;
        // Registered with a trailing slash but reported and later reached as "/pos", so
        // registration has to normalise in the same way as navigation.
        router.registerRoute(QStringLiteral("/pos/"), [&](QWidget *parent) {
            ++created;
            auto *w = new QWidget(parent);
            w->setObjectName(QStringLiteral("pos"));
            return w;
        });
        router.setFallback([](QWidget *parent) {
            auto *w = new QWidget(parent);
            w->setObjectName(QStringLiteral("fallback"));
            return w;
        });
        QSignalSpy changed(&router, &Router::routeChanged);

        router.navigate(QStringLiteral("/pos/"));
        QCOMPARE(router.currentRoute(), QStringLiteral("/pos"));
        QCOMPARE(router.currentScreen()->objectName(), QStringLiteral("pos"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("/pos"));

        // The same route keeps its screen and its state.
        QPointer<QWidget> pos = router.currentScreen();
        // "/pos" and the earlier "/pos/" are one route after normalising, so the factory is not
        // called again and no signal is sent.
        router.navigate(QStringLiteral("/pos"));
        QCOMPARE(created, 1);
        QCOMPARE(router.currentScreen(), pos.data());
        QCOMPARE(changed.count(), 1);

        router.navigate(QStringLiteral("/nowhere"));
        QCOMPARE(router.currentRoute(), QStringLiteral("/nowhere"));
        QCOMPARE(router.currentScreen()->objectName(), QStringLiteral("fallback"));
        // The replaced screen may still be waiting for its deferred deletion; the pointer turns
        // null only once the object is destroyed.
        flushDeletes();
        QVERIFY(pos.isNull());

        // Coming back builds a fresh screen.
        router.navigate(QStringLiteral("/pos"));
        QCOMPARE(created, 2);
    }

    void reloadRebuildsTheCurrentScreen()
    {
        Router router;
        router.setFallback([](QWidget *parent) { return new QWidget(parent); });
        router.navigate(QStringLiteral("/x"));
        QPointer<QWidget> first = router.currentScreen();
        // Attached after the first navigation, so the single signal counted below belongs to
        // reload(), which announces the route even though it has not changed.
        QSignalSpy changed(&router, &Router::routeChanged);

        router.reload();
        flushDeletes();
        QVERIFY(first.isNull());
        QVERIFY(router.currentScreen());
        QCOMPARE(router.currentRoute(), QStringLiteral("/x"));
        QCOMPARE(changed.count(), 1);

        // The route given here is normalised as well: "/y/" is reported as "/y".
        router.reloadAt(QStringLiteral("/y/"));
        QCOMPARE(router.currentRoute(), QStringLiteral("/y"));
    }

    void reportsWhenTheScreenHasLoaded()
    {
        Router router;
        QPointer<SlowScreen> slow;
        router.registerRoute(QStringLiteral("/slow"), [&](QWidget *parent) {
            // Each call of the factory points `slow` at the newest screen, so after a reload the
            // older one can no longer be reached through it.
            slow = new SlowScreen(parent);
            return slow.data();
        });
        router.setFallback([](QWidget *parent) { return new QWidget(parent); });
        QSignalSpy loaded(&router, &Router::currentLoaded);

        // Before the first navigation there is no screen, and that counts as not loaded.
        QVERIFY(!router.isCurrentLoaded());
        router.navigate(QStringLiteral("/slow"));
        QVERIFY(!router.isCurrentLoaded());
        QCOMPARE(loaded.count(), 0);
        slow->finish();
        QVERIFY(router.isCurrentLoaded());
        QCOMPARE(loaded.count(), 1);

        // A screen left before it loads must not report for the one that replaced it.
        router.reload();
        // The reload has built a second, unfinished SlowScreen. It is remembered here, before the
        // navigation that leaves it behind. The count then goes from 1 to 2 through the plain
        // widget alone.
        QPointer<SlowScreen> stale = slow;
        router.navigate(QStringLiteral("/plain"));
        QCOMPARE(loaded.count(), 2); // the plain widget counts as loaded at once
        // The old screen may be destroyed already or still be waiting for deletion. Only in the
        // second case can it finish late, and the count must then stay at 2.
        if (stale) {
            stale->finish();
        }
        QCOMPARE(loaded.count(), 2);
    }

    void navigationFromInsideAFactoryWins()
    {
        Router router;
        router.registerRoute(QStringLiteral("/target"), [](QWidget *parent) {
            auto *w = new QWidget(parent);
            w->setObjectName(QStringLiteral("target"));
            return w;
        });
        // The inner navigation completes before this factory returns its own widget. The router
        // must notice that the route has moved on and drop that late result, or the redirect's
        // unnamed widget would replace the target's screen.
        router.registerRoute(QStringLiteral("/redirect"), [&router](QWidget *parent) {
            router.navigate(QStringLiteral("/target"));
            return new QWidget(parent);
        });

        router.navigate(QStringLiteral("/redirect"));
        QCOMPARE(router.currentRoute(), QStringLiteral("/target"));
        QCOMPARE(router.currentScreen()->objectName(), QStringLiteral("target"));
    }
};

QTEST_MAIN(RouterTest)
#include "RouterTest.moc"
