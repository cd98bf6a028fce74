/*
 * Checks that work handed to a pool thread runs away from the GUI thread, and that its result or
 * the message of its failure comes back to the GUI thread. A semaphore the work blocks on fixes
 * the order of events where timing matters. To show that something was not delivered, a test
 * queues one more job behind it and waits for that one. The callbacks write to locals of the test,
 * so the work has to be finished before the test returns.
 */
#include "ui/frame/Background.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <memory>
#include <stdexcept>

using namespace tilva::ui;

namespace {

// Work that waits until the test lets it finish.
struct Gate
{
    // Work takes its own copy of the pointer, so the semaphore lives as long as the job on the
    // pool thread. It starts at 0, so the first acquire blocks until open().
    std::shared_ptr<QSemaphore> semaphore = std::make_shared<QSemaphore>(0);
    void open() { semaphore->release(); }
};

// Delivered after everything queued before it, so once it arrives nothing older is on its way.
void drain(QObject *guard)
{
    bool done = false;
    // The gates must be open by now, or this waits forever on the blocked job.
    Background::pool()->waitForDone();
    Background::run(
        guard, [] { return 0; }, [&](int) { done = true; });
    QTRY_VERIFY(done);
}

} // namespace

class BackgroundTest : public QObject
{
    Q_OBJECT

private slots:
    void deliversTheResultOnTheGuiThread()
    {
        QObject guard;
        QThread *workThread = nullptr;
        QThread *doneThread = nullptr;
        std::vector<int> result;
        Background::run(
            &guard,
            [&workThread] {
                workThread = QThread::currentThread();
                return std::vector<int>{1, 2, 3};
            },
            [&](std::vector<int> v) {
                doneThread = QThread::currentThread();
                result = std::move(v);
            });
        // The callback sets doneThread before result, so doneThread is ready to compare once this
        // passes.
        QTRY_COMPARE(result, (std::vector<int>{1, 2, 3}));
        QCOMPARE(doneThread, QThread::currentThread());
        QVERIFY(workThread != QThread::currentThread());
    }

    void dropsTheResultWhenTheGuardIsGone()
    {
        Gate gate;
        bool delivered = false;
        bool failed = false;
        auto *guard = new QObject;
        Background::run(
            guard,
            [s = gate.semaphore] {
                s->acquire();
                return 7;
            },
            [&](int) { delivered = true; }, [&](const QString &) { failed = true; });
        // Deleted while the work is still blocked, so the result is certain to find its receiver
        // gone.
        delete guard;
        gate.open();
        // drain() needs a living guard, as its own callback would be dropped with the deleted one.
        QObject other;
        drain(&other);
        QVERIFY(!delivered);
        QVERIFY(!failed);
    }

    void aNewerRequestOfTheSameKeySupersedesTheOlder()
    {
        QObject guard;
        Gate slow;
        std::vector<QString> seen;
        Background::runLatest(
            &guard, QStringLiteral("search"),
            [s = slow.semaphore] {
                s->acquire();
                return QStringLiteral("ancienne");
            },
            [&](QString v) { seen.push_back(v); });
        Background::runLatest(
            &guard, QStringLiteral("search"), [] { return QStringLiteral("récente"); },
            [&](QString v) { seen.push_back(v); });
        // Another key is not affected.
        Background::runLatest(
            &guard, QStringLiteral("stats"), [] { return QStringLiteral("chiffres"); },
            [&](QString v) { seen.push_back(v); });
        // Both values must come while the first job still blocks, which takes a second pool
        // thread.
        QTRY_COMPARE(seen.size(), std::size_t(2));
        slow.open();
        drain(&guard);
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen,
                 (std::vector<QString>{QStringLiteral("chiffres"), QStringLiteral("récente")}));

        Background::runLatest(
            &guard, QStringLiteral("search"), [] { return QStringLiteral("annulée"); },
            [&](QString v) { seen.push_back(v); });
        // The event loop has not run since the request, so even a finished result is still
        // undelivered here.
        Background::cancel(&guard, QStringLiteral("search"));
        drain(&guard);
        QCOMPARE(seen.size(), std::size_t(2));
    }

    void failuresReachTheErrorCallbackWithTheirMessage()
    {
        QObject guard;
        QStringList errors;
        bool delivered = false;
        auto onError = [&](const QString &m) { errors << m; };
        Background::run(
            &guard, []() -> int { throw std::runtime_error("Stock insuffisant pour Riz"); },
            [&](int) { delivered = true; }, onError);
        // An int carries no message, so this one is reported as "Erreur inconnue".
        Background::run(
            &guard, [] { throw 42; }, [&] { delivered = true; }, onError);
        // Here the work succeeds and the delivery callback throws; that reaches the same error
        // callback.
        Background::run(
            &guard, [] {}, [] { throw std::invalid_argument("Prix invalide"); }, onError);
        QTRY_COMPARE(errors.size(), 3);
        QVERIFY(!delivered);
        errors.sort();
        QCOMPARE(errors,
                 (QStringList{QStringLiteral("Erreur inconnue"), QStringLiteral("Prix invalide"),
                              QStringLiteral("Stock insuffisant pour Riz")}));
    }

    void voidWorkIsDelivered()
    {
        QObject guard;
        // Written on the pool thread and read on this one, hence atomic.
        std::atomic<bool> ran = false;
        bool done = false;
        Background::run(
            &guard, [&ran] { ran = true; }, [&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(ran);
    }
};

QTEST_MAIN(BackgroundTest)
#include "BackgroundTest.moc"
