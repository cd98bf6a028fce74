/*
 * Follows a connectivity change from its source, a forced value or a report of the system, to the
 * strip shown at the top of a window. The strip moves between Hidden, Offline and Restored, and
 * signals appOffline and appOnline. The order of calls decides what counts as an event: until
 * startFrom() has given the first answer, a change only sets the starting state, and after it the
 * same change is announced. A forced value wins over what the system says until clearForced().
 */
#include "ui/frame/OfflineIndicator.h"
#include "common/Logger.h"
#include "ui/frame/Connectivity.h"
#include "ui/frame/Theme.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

using namespace tilva::ui;
using State = OfflineIndicator::State;

namespace {

using Reachability = Connectivity::Reachability;

// A window with its banner, brought to the point where changes count as events. The banner is a
// child of host and is deleted with it.
struct Frame
{
    QWidget host;
    Connectivity connectivity;
    OfflineIndicator *banner = nullptr;
    bool following = false; // the system's first answer has come

    // The system's status is followed from then on, so that later changes count as events.
    explicit Frame(bool onlineAtStart)
    {
        // Forced before the banner is made, so the banner finds its starting state at once. It
        // also outlasts the Online given to startFrom() below: Frame(false) stays offline.
        connectivity.forceOnline(onlineAtStart);
        host.resize(1000, 700);
        banner = new OfflineIndicator(connectivity, &host);
        host.show();
        connectivity.startFrom(Reachability::Online);
        // A failed check in here would only leave the constructor, so the answer is kept for each
        // test to verify first.
        following = connectivity.hasStarted();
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
        // Pins the state before the spy listens, so the next call repeats a known value.
        c.forceOnline(true);
        QSignalSpy changed(&c, &Connectivity::onlineChanged);
        c.forceOnline(true);
        QCOMPARE(changed.count(), 0);
        c.forceOnline(false);
        // A repeat of the line above: two calls, one signal.
        c.forceOnline(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QVERIFY(!c.isOnline());
    }

    // Only a system that says it is disconnected makes the workstation offline; one that cannot
    // tell leaves it online and says so in the log, once.
    void reachabilityDecidesTheState_data()
    {
        QTest::addColumn<Reachability>("reachability");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("logged");
        QTest::newRow("online") << Reachability::Online << true << 0;
        QTest::newRow("site") << Reachability::Site << true << 0;
        QTest::newRow("local network") << Reachability::Local << true << 0;
        QTest::newRow("disconnected") << Reachability::Disconnected << false << 0;
        QTest::newRow("cannot tell") << Reachability::Unknown << true << 1;
    }

    void reachabilityDecidesTheState()
    {
        QFETCH(Reachability, reachability);
        QFETCH(bool, online);
        QFETCH(int, logged);
        std::vector<std::string> lines;
        tilva::common::logger().setSink(
            [&lines](tilva::common::LogLevel, const std::string &line) { lines.push_back(line); });
        // The logger is shared by the whole process and its sink writes to the local lines. This
        // also runs when a check fails and returns early, and before lines is destroyed, since it
        // was declared later.
        const auto restore = qScopeGuard([] { tilva::common::logger().setSink({}); });

        Connectivity c;
        c.systemReported(Reachability::Disconnected); // not followed yet: ignored
        QVERIFY(c.isOnline());
        QVERIFY(!c.hasStarted());
        c.startFrom(reachability);
        QVERIFY(c.hasStarted());
        QCOMPARE(c.isOnline(), online);
        // Leaves the row's state and comes back to it, so the answer is tested as a later report
        // too. For "cannot tell", startFrom() logs one line and the second Unknown must add none:
        // the count stays 1.
        c.systemReported(Reachability::Online);
        c.systemReported(reachability);
        QCOMPARE(c.isOnline(), online);
        QCOMPARE(int(lines.size()), logged);
        // front() needs a line to read, and the rows with 0 have none.
        if (logged)
            QVERIFY(lines.front().find("considéré en ligne") != std::string::npos);
    }

    // The system's own backend, loaded in the process: every window's connectivity starts from
    // its answer at once, the second one finding it loaded.
    void theSystemsBackendGivesTheFirstAnswer()
    {
        Connectivity first;
        QVERIFY(first.isOnline());
        // The checks below follow without the event loop running, so the first answer has to be
        // there when watchSystem() returns.
        first.watchSystem();
        QVERIFY(first.isWatchingSystem());
        QVERIFY(first.hasStarted());
        // Null when no backend could be loaded; that counts as online, as an unknown state does.
        const QNetworkInformation *system = QNetworkInformation::instance();
        const bool disconnected
            = system && system->reachability() == QNetworkInformation::Reachability::Disconnected;
        QCOMPARE(first.isOnline(), !disconnected);

        Connectivity second;
        second.watchSystem();
        QVERIFY(second.hasStarted());
        // Same pointer as before: the second window did not load another backend.
        QCOMPARE(QNetworkInformation::instance(), system);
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
        // The strip follows a resize of its host through an event, so the loop gets time to
        // deliver it.
        QTRY_COMPARE(f.banner->width(), 700);
    }

    void comingBackShowsTheGreenStripForFiveSeconds()
    {
        Frame f(true);
        QVERIFY(f.following);
        QSignalSpy online(f.banner, &OfflineIndicator::appOnline);
        // The drop has to come first: only a return after an announced loss shows the green strip.
        f.connectivity.forceOnline(false);
        f.connectivity.forceOnline(true);
        QCOMPARE(f.banner->state(), State::Restored);
        QCOMPARE(f.banner->text(), QStringLiteral("Connexion rétablie"));
        QCOMPARE(f.banner->property("state").toString(), QStringLiteral("restored"));
        QVERIFY(f.banner->isVisible());
        QCOMPARE(online.count(), 1);
        // With no countdown running this gives 0, which fails the range below. The lower bound
        // leaves time for the checks made since the strip appeared.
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
        Connectivity system;
        // The three rows differ in when the state turns offline: before the banner exists, between
        // its making and startFrom(), or by startFrom() itself.
        if (how == "known")
            system.forceOnline(false);
        auto *banner = new OfflineIndicator(system, &host);
        host.show();
        QSignalSpy offline(banner, &OfflineIndicator::appOffline);
        QSignalSpy online(banner, &OfflineIndicator::appOnline);
        if (how == "set")
            system.forceOnline(false);
        // Only the "system" row is still online here, as nothing has been forced and the system
        // has not answered.
        QVERIFY(system.isOnline() == (how == "system"));
        // In the two forced rows the system answers Online and the strip must still show Offline,
        // because the forced value wins.
        system.startFrom(how == "system" ? Reachability::Disconnected : Reachability::Online);
        QVERIFY(system.hasStarted());
        QCOMPARE(banner->state(), State::Offline);
        QVERIFY(banner->isVisible());
        // Being offline from the start is a state, not an event, so nothing is announced.
        QCOMPARE(offline.count(), 0);

        // Each row comes back by the way it went offline; a report alone would not lift a forced
        // value.
        if (how == "system")
            system.systemReported(Reachability::Online);
        else
            system.forceOnline(true);
        QCOMPARE(banner->state(), State::Hidden);
        QVERIFY(banner->isHidden());
        QCOMPARE(online.count(), 0);
        // No countdown, unlike a return after an announced loss.
        QVERIFY(!banner->restoredRemainingMs());

        // From then on the system's changes are events; a second start changes nothing.
        system.clearForced();
        // With the forced value cleared above, this report gets through in all three rows and is
        // the first loss to be announced.
        system.systemReported(Reachability::Disconnected);
        QCOMPARE(offline.count(), 1);
        // Were this second start obeyed, Online would take the strip out of Offline.
        system.startFrom(Reachability::Online);
        QCOMPARE(banner->state(), State::Offline);
        system.systemReported(Reachability::Online);
        QCOMPARE(banner->state(), State::Restored);
        QCOMPARE(online.count(), 1);
    }

    void theCrossHidesUntilTheNextChange()
    {
        Frame f(false);
        QVERIFY(f.following);
        auto *close = f.banner->findChild<QToolButton *>("OfflineIndicatorClose");
        QCOMPARE(close->accessibleName(), QStringLiteral("Fermer"));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(f.banner->isHidden());

        // The cross hides the strip but leaves the connectivity offline, so it takes a return and
        // a new loss to bring the strip back.
        f.connectivity.forceOnline(true);
        f.connectivity.forceOnline(false);
        QVERIFY(f.banner->isVisible());
        QCOMPARE(f.banner->text(), QStringLiteral("Mode hors ligne"));
    }
};

QTEST_MAIN(OfflineIndicatorTest)
#include "OfflineIndicatorTest.moc"
