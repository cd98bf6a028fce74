#include "ui/frame/OfflineIndicator.h"
#include "ui/frame/Connectivity.h"
#include "ui/frame/Theme.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace tilva::ui;
using State = OfflineIndicator::State;

namespace {

// The system's status as a test sets it, reported when it changes.
class FakeSystem final : public Connectivity
{
public:
    bool online = true;
    int attached = 0;

    void report(bool isOnline)
    {
        online = isOnline;
        systemChanged();
    }

protected:
    void attachSystem() override
    {
        ++attached;
        systemChanged();
    }
    bool systemOnline() const override { return online; }
};

struct Frame
{
    QWidget host;
    Connectivity connectivity;
    OfflineIndicator *banner = nullptr;
    bool following = false; // the system's first answer has come

    // `started`: the system's status is followed, so that later changes count as events.
    explicit Frame(bool onlineAtStart, bool started = true)
    {
        connectivity.forceOnline(onlineAtStart);
        host.resize(1000, 700);
        banner = new OfflineIndicator(connectivity, &host);
        host.show();
        if (started) {
            connectivity.watchSystem();
            following = QTest::qWaitFor([this] { return connectivity.hasStarted(); });
        }
    }
};

} // namespace

class OfflineIndicatorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(*qApp); }

    void connectivityReportsChangesOnly()
    {
        Connectivity c;
        c.forceOnline(true);
        QSignalSpy changed(&c, &Connectivity::onlineChanged);
        c.forceOnline(true);
        QCOMPARE(changed.count(), 0);
        c.forceOnline(false);
        c.forceOnline(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QVERIFY(!c.isOnline());
    }

    // The real system side: its module loads on the status thread, and each window's
    // connectivity gets the system's answer from it later, on its own thread; one made after the
    // first answer (a reload) gets it too, and one that goes before its answer is left out.
    void systemAnswersReachEveryFollower()
    {
        auto gone = std::make_unique<Connectivity>();
        gone->watchSystem();
        gone.reset();

        Connectivity first;
        QVERIFY(first.isOnline());
        first.watchSystem();
        QVERIFY(first.isWatchingSystem());
        QVERIFY(!first.hasStarted());
        QTRY_VERIFY(first.hasStarted());
        QCOMPARE(Connectivity::systemModuleError(), QString());

        Connectivity second;
        second.watchSystem();
        QVERIFY(!second.hasStarted());
        QTRY_VERIFY(second.hasStarted());
        QCOMPARE(second.isOnline(), first.isOnline());
    }

    void onlineAtStartShowsNothing()
    {
        Frame f(true);
        QVERIFY(f.following);
        QCOMPARE(f.banner->state(), State::Hidden);
        QVERIFY(f.banner->isHidden());
    }

    void goingOfflineShowsTheAmberStripAcrossTheTop()
    {
        Frame f(true);
        QVERIFY(f.following);
        // A window resized while the strip was hidden: it shows across the new width.
        f.host.resize(900, 650);
        QSignalSpy offline(f.banner, &OfflineIndicator::appOffline);
        f.connectivity.forceOnline(false);
        QCOMPARE(f.banner->state(), State::Offline);
        QCOMPARE(f.banner->text(), QStringLiteral("Mode hors ligne"));
        QCOMPARE(f.banner->property("state").toString(), QStringLiteral("offline"));
        QVERIFY(f.banner->isVisible());
        QCOMPARE(offline.count(), 1);
        QCOMPARE(f.banner->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(f.banner->width(), f.host.width());

        f.host.resize(700, 600);
        QTRY_COMPARE(f.banner->width(), 700);
    }

    void comingBackShowsTheGreenStripForFiveSeconds()
    {
        Frame f(true);
        QVERIFY(f.following);
        QSignalSpy online(f.banner, &OfflineIndicator::appOnline);
        f.connectivity.forceOnline(false);
        f.connectivity.forceOnline(true);
        QCOMPARE(f.banner->state(), State::Restored);
        QCOMPARE(f.banner->text(), QStringLiteral("Connexion rétablie"));
        QCOMPARE(f.banner->property("state").toString(), QStringLiteral("restored"));
        QVERIFY(f.banner->isVisible());
        QCOMPARE(online.count(), 1);
        const int remaining = f.banner->restoredRemainingMs().value_or(0);
        QVERIFY2(remaining > 4500 && remaining <= OfflineIndicator::kRestoredMs,
                 qPrintable(QString::number(remaining)));

        QTRY_VERIFY_WITH_TIMEOUT(f.banner->isHidden(), 6000);
        QCOMPARE(f.banner->state(), State::Hidden);
    }

    // Offline from the start, whether known when the banner is made, set before the system's
    // status is followed, or what the system reports as it starts being followed: coming online
    // only hides the strip.
    void offlineAtStartThenOnlineOnlyHides_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("known at once") << "known";
        QTest::newRow("set before the status is followed") << "set";
        QTest::newRow("reported as the status is followed") << "system";
    }

    void offlineAtStartThenOnlineOnlyHides()
    {
        QFETCH(QString, how);
        QWidget host;
        host.resize(1000, 700);
        FakeSystem system;
        system.online = how != "system";
        if (how == "known")
            system.forceOnline(false);
        auto *banner = new OfflineIndicator(system, &host);
        host.show();
        QSignalSpy offline(banner, &OfflineIndicator::appOffline);
        QSignalSpy online(banner, &OfflineIndicator::appOnline);
        if (how == "set")
            system.forceOnline(false);
        QVERIFY(system.isOnline() == (how == "system"));
        system.watchSystem();
        QCOMPARE(system.attached, 1);
        QVERIFY(system.hasStarted());
        QCOMPARE(banner->state(), State::Offline);
        QVERIFY(banner->isVisible());
        QCOMPARE(offline.count(), 0);

        if (how == "system")
            system.report(true);
        else
            system.forceOnline(true);
        QCOMPARE(banner->state(), State::Hidden);
        QVERIFY(banner->isHidden());
        QCOMPARE(online.count(), 0);
        QVERIFY(!banner->restoredRemainingMs());

        // From then on the system's changes are events.
        system.clearForced();
        system.report(false);
        QCOMPARE(offline.count(), 1);
        system.report(true);
        QCOMPARE(banner->state(), State::Restored);
        QCOMPARE(online.count(), 1);
        system.watchSystem();
        QCOMPARE(system.attached, 1);
    }

    void theCrossHidesUntilTheNextChange()
    {
        Frame f(false);
        QVERIFY(f.following);
        auto *close = f.banner->findChild<QToolButton *>("OfflineIndicatorClose");
        QCOMPARE(close->accessibleName(), QStringLiteral("Fermer"));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(f.banner->isHidden());

        f.connectivity.forceOnline(true);
        f.connectivity.forceOnline(false);
        QVERIFY(f.banner->isVisible());
        QCOMPARE(f.banner->text(), QStringLiteral("Mode hors ligne"));
    }
};

QTEST_MAIN(OfflineIndicatorTest)
#include "OfflineIndicatorTest.moc"
