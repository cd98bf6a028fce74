#include "ui/frame/OfflineIndicator.h"
#include "ui/frame/Connectivity.h"
#include "ui/frame/Theme.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tilva::ui;
using State = OfflineIndicator::State;

namespace {

struct Frame
{
    QWidget host;
    Connectivity connectivity;
    OfflineIndicator *banner = nullptr;

    // `started`: the event loop has run once, so that later changes count as events.
    explicit Frame(bool onlineAtStart, bool started = true)
    {
        connectivity.forceOnline(onlineAtStart);
        host.resize(1000, 700);
        banner = new OfflineIndicator(connectivity, &host);
        host.show();
        if (started)
            QCoreApplication::processEvents();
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

    void onlineAtStartShowsNothing()
    {
        Frame f(true);
        QCOMPARE(f.banner->state(), State::Hidden);
        QVERIFY(f.banner->isHidden());
    }

    void goingOfflineShowsTheAmberStripAcrossTheTop()
    {
        Frame f(true);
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

    // Offline from the start, whether known at once or reported as the system's status is
    // attached in the first turn of the event loop: coming online only hides the strip.
    void offlineAtStartThenOnlineOnlyHides_data()
    {
        QTest::addColumn<bool>("reportedOnAttach");
        QTest::newRow("known at once") << false;
        QTest::newRow("reported as the status attaches") << true;
    }

    void offlineAtStartThenOnlineOnlyHides()
    {
        QFETCH(bool, reportedOnAttach);
        Frame f(reportedOnAttach, false);
        QSignalSpy offline(f.banner, &OfflineIndicator::appOffline);
        QSignalSpy online(f.banner, &OfflineIndicator::appOnline);
        if (reportedOnAttach)
            f.connectivity.forceOnline(false);
        QCoreApplication::processEvents();
        QCOMPARE(f.banner->state(), State::Offline);
        QVERIFY(f.banner->isVisible());
        QCOMPARE(offline.count(), 0);

        f.connectivity.forceOnline(true);
        QCOMPARE(f.banner->state(), State::Hidden);
        QVERIFY(f.banner->isHidden());
        QCOMPARE(online.count(), 0);
        QVERIFY(!f.banner->restoredRemainingMs());
    }

    void theCrossHidesUntilTheNextChange()
    {
        Frame f(false);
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
