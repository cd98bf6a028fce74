/*
 * Drives ToastService with no widget on screen: each test makes its own service, so ids start
 * again at "1", then adds, updates or dismisses toasts and reads the result back through find()
 * and the remaining times. A toast goes through three stages here: open while its duration runs,
 * closed but still listed while a removal timer runs, then gone. Handles and the Notifier act on
 * that same list. The stages advance on timers, so the tests that wait use qWait or the QTRY
 * macros, which keep the event loop running.
 */
#include "ui/frame/ToastService.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace tilva::ui;

// Lets QTest carry the optional through QVariant, which addColumn and QFETCH need for the "given"
// column below.
Q_DECLARE_METATYPE(std::optional<int>)

class ToastServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void idsCountUpAndTheListKeepsTheThreeNewest()
    {
        ToastService service;
        // The spy has to be connected before the first toast, or its signal would be missed.
        QSignalSpy changed(&service, &ToastService::toastsChanged);
        std::vector<std::string> ids;
        for (int i = 0; i < 4; ++i)
            ids.push_back(service.toast({.title = "t" + std::to_string(i)}).id());

        QCOMPARE(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
        // The fourth toast both enters and pushes out the oldest, yet it gives one signal, not
        // two.
        QCOMPARE(changed.count(), 4);
        QCOMPARE(service.toasts().size(), std::size_t(3));
        QCOMPARE(service.toasts().front().id, std::string("4"));
        QCOMPARE(service.toasts().back().id, std::string("2"));
        // The toast pushed out no longer counts down; the newest does, from 5000 ms.
        QVERIFY(!service.durationRemainingMs("1"));
        // The 500 ms of slack absorb a slow run; the value read is what is left, not the 5000 ms
        // set.
        QVERIFY(*service.durationRemainingMs("4") > 4500);
    }

    void aSecondDismissalStartsNoSecondTimer()
    {
        ToastService service;
        const ToastHandle handle = service.toast({.title = std::string("Vente enregistrée")});
        QElapsedTimer clock;
        clock.start();
        handle.dismiss();
        // Dismissing closes the toast but leaves it in the list, so find() still returns it until
        // the removal timer ends.
        QVERIFY(!service.find(handle.id())->open);
        QCOMPARE(service.pendingRemovalCount(), 1);

        // After 400 ms the first timer has about 4600 ms left, while a restarted one would show
        // nearly 5000. The limit of 4650 below tells the two apart.
        QTest::qWait(400);
        service.dismiss(handle.id());
        service.dismiss();
        QCOMPARE(service.pendingRemovalCount(), 1);
        // Still the first timer: it was not started again.
        QVERIFY(*service.removalRemainingMs(handle.id()) <= 4650);

        QTRY_VERIFY_WITH_TIMEOUT(service.find(handle.id()) == nullptr, 6000);
        // The clock started just before the dismissal, so it covers the whole removal delay. A
        // second timer replacing the first would still pass this lower bound, which is why the
        // remaining time is checked above.
        QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(service.pendingRemovalCount(), 0);
    }

    void dismissWithoutIdClosesEveryToast()
    {
        ToastService service;
        service.toast({.title = std::string("a")});
        service.toast({.title = std::string("b")});
        service.dismiss();
        for (const Toast &t : service.toasts())
            QVERIFY(!t.open);
        QCOMPARE(service.pendingRemovalCount(), 2);
        // A closed toast has no duration left to run: the optional is empty, not zero.
        QVERIFY(!service.durationRemainingMs("1"));
    }

    void notificationsMapToToasts_data()
    {
        // The enums travel as int, which QTest knows already, and are cast back in the test.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("expectedDuration");
        const int d = int(ToastVariant::Default);
        // For the Notifier a duration of 0 means none was given, so the default applies. This
        // differs from ToastProps, where 0 keeps the toast until it is dismissed.
        QTest::newRow("success, no duration")
            << int(NotificationType::Success) << 0 << d << kToastDefaultDurationMs;
        QTest::newRow("error") << int(NotificationType::Error) << 0
                               << int(ToastVariant::Destructive) << kToastDefaultDurationMs;
        QTest::newRow("warning, given duration")
            << int(NotificationType::Warning) << 8000 << d << 8000;
        QTest::newRow("info") << int(NotificationType::Info) << 0 << d << kToastDefaultDurationMs;
    }

    void notificationsMapToToasts()
    {
        QFETCH(int, type);
        QFETCH(int, duration);
        QFETCH(int, variant);
        QFETCH(int, expectedDuration);
        ToastService service;
        Notifier notifier(service);
        const Notification n = notifier.notify(NotificationType(type), QStringLiteral("Titre"),
                                               QStringLiteral("Détail é"), duration);
        QCOMPARE(n.id.size(), std::size_t(36));
        QCOMPARE(n.duration, expectedDuration);
        // The notification has an id of its own; the service knows the toast by toastId.
        const Toast *t = service.find(n.toastId);
        QVERIFY(t);
        QCOMPARE(int(t->variant), variant);
        QCOMPARE(t->duration, expectedDuration);
        QCOMPARE(t->title, std::optional<std::string>("Titre"));
        QCOMPARE(t->description, std::optional<std::string>("Détail é"));
        const int remaining = *service.durationRemainingMs(t->id);
        // The upper bound is inclusive because the time may be read before a single millisecond
        // has passed.
        QVERIFY(remaining > expectedDuration - 500 && remaining <= expectedDuration);
    }

    void aToastClosesByItselfAfterItsDurationUnlessPaused()
    {
        ToastService service;
        const auto first = service.toast({.title = std::string("court"), .duration = 150});
        QTRY_VERIFY_WITH_TIMEOUT(!service.find(first.id())->open, 2000);
        QCOMPARE(service.pendingRemovalCount(), 1);

        // Paused before the toast is added, so its count never starts: after a wait of 400 ms the
        // full 150 ms are still there. Resuming then lets it close as usual.
        service.setDurationsPaused(true);
        const auto held = service.toast({.title = std::string("tenu"), .duration = 150});
        QTest::qWait(400);
        QVERIFY(service.find(held.id())->open);
        QCOMPARE(*service.durationRemainingMs(held.id()), 150);
        service.setDurationsPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(!service.find(held.id())->open, 2000);
    }

    void updateMergesAndANewDurationCountsAfresh()
    {
        ToastService service;
        const auto handle = service.toast({.title = std::string("Synchronisation commencée..."),
                                           .description = std::string("d"),
                                           .duration = 150});
        // Fields left unset keep their value, so the description "d" survives. The new duration
        // replaces what was left of the 150 ms.
        handle.update({.title = std::string("Synchronisation terminée avec succès !"),
                       .variant = ToastVariant::Success,
                       .duration = 60000});
        const Toast *t = service.find(handle.id());
        QCOMPARE(t->title, std::optional<std::string>("Synchronisation terminée avec succès !"));
        QCOMPARE(t->description, std::optional<std::string>("d"));
        QCOMPARE(t->variant, ToastVariant::Success);
        QVERIFY(*service.durationRemainingMs(handle.id()) > 59000);

        // Closing through update() takes the same path as dismiss(): the toast stays listed and
        // one removal is pending.
        handle.update({.open = false});
        QVERIFY(!service.find(handle.id())->open);
        QCOMPARE(service.pendingRemovalCount(), 1);
    }

    // A toast that offers an action stays long enough to reach it.
    void aToastWithAnActionStaysTenSeconds_data()
    {
        // An action raises the duration to at least 10000 ms: the default 5000 and a given 6000
        // both become 10000, while 15000 is kept. A given 0 is not raised, since it already means
        // no time limit.
        QTest::addColumn<bool>("action");
        QTest::addColumn<std::optional<int>>("given");
        QTest::addColumn<int>("duration");
        QTest::newRow("no action, default") << false << std::optional<int>() << 5000;
        QTest::newRow("no action, 6 s") << false << std::optional<int>(6000) << 6000;
        QTest::newRow("action, default") << true << std::optional<int>() << 10000;
        QTest::newRow("action, 6 s") << true << std::optional<int>(6000) << 10000;
        QTest::newRow("action, 15 s") << true << std::optional<int>(15000) << 15000;
        QTest::newRow("action, until dismissed") << true << std::optional<int>(0) << 0;
    }

    void aToastWithAnActionStaysTenSeconds()
    {
        QFETCH(bool, action);
        QFETCH(std::optional<int>, given);
        QFETCH(int, duration);
        ToastService service;
        ToastProps props{.title = std::string("Vente enregistrée avec succès"), .duration = given};
        if (action)
            props.action = ToastAction{"Imprimer le reçu", [] {}};
        const ToastHandle handle = service.toast(std::move(props));
        QCOMPARE(service.find(handle.id())->duration, duration);
        // Pausing stops the count, so the reads below don't race with the timer.
        service.setDurationsPaused(true);
        QCOMPARE(service.durationRemainingMs(handle.id()).has_value(), duration > 0);
        if (duration > 0)
            QVERIFY(*service.durationRemainingMs(handle.id()) > duration - 1000);
    }

    void aToastWithoutDurationStaysUntilDismissed()
    {
        ToastService service;
        const auto handle = service.toast({.title = std::string("reste"), .duration = 0});
        QVERIFY(!service.durationRemainingMs(handle.id()));
        QVERIFY(service.find(handle.id())->open);
    }

    void aHandleOutlivingItsServiceIsHarmless()
    {
        // Declared outside the block so that it outlives the service it came from.
        ToastHandle handle;
        {
            ToastService service;
            handle = service.toast({.title = std::string("x")});
        }
        // Both calls do nothing once the service is gone. The id can still be read because the
        // handle keeps it itself.
        handle.dismiss();
        handle.update({.title = std::string("y")});
        QCOMPARE(handle.id(), std::string("1"));
    }
};

QTEST_MAIN(ToastServiceTest)
#include "ToastServiceTest.moc"
