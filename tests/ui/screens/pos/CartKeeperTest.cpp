#include "ui/screens/pos/CartKeeper.h"

#include <QTest>

#include <mutex>
#include <string>
#include <vector>

using namespace tilva;
using namespace tilva::ui;

namespace {

domain::HeldCart cartOf(const std::string &userId, double quantity)
{
    return {.userId = userId,
            .kind = std::string(domain::HeldCart::kCurrent),
            .items = {{.productId = "p1", .quantity = quantity}}};
}

// What the writes and jobs did, in the order they ran on the workers.
class Journal
{
public:
    void add(std::string entry)
    {
        const std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const
    {
        const std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

} // namespace

class CartKeeperTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Journal> journal;
    std::unique_ptr<CartKeeper> keeper;
    QObject guard;

private slots:
    void init()
    {
        journal = std::make_unique<Journal>();
        keeper = std::make_unique<CartKeeper>(
            [journal = journal.get()](const domain::HeldCart &cart) {
                journal->add(cart.userId + ":" + std::to_string(int(cart.items.front().quantity)));
            },
            nullptr);
    }

    void cleanup()
    {
        QTRY_VERIFY(keeper->idle());
        keeper.reset();
        journal.reset();
    }

    // Changes in a row make one write, of the last of them.
    void changesInARowMakeOneWrite()
    {
        for (int quantity = 1; quantity <= 5; ++quantity)
            keeper->changed(cartOf("awa", quantity));
        QVERIFY(!keeper->idle());
        QTRY_VERIFY(keeper->idle());
        QCOMPARE(journal->entries(), (std::vector<std::string>{"awa:5"}));
    }

    // A job asked for while a cart waits runs first; the waiting cart, being the newer state,
    // is written after it, so an emptied cart never comes back.
    void aWaitingCartIsWrittenAfterTheJobs()
    {
        keeper->changed(cartOf("awa", 2));
        bool done = false;
        keeper->after(
            &guard,
            [journal = journal.get()] {
                journal->add("sale");
                return true;
            },
            [&done](Background::Guarded<bool> outcome) { done = outcome.value.value_or(false); });
        QTRY_VERIFY(keeper->idle());
        QVERIFY(done);
        QCOMPARE(journal->entries(), (std::vector<std::string>{"sale", "awa:2"}));
    }

    // Another user's change never replaces the waiting cart of the first.
    void eachUsersLastChangeIsWritten()
    {
        keeper->changed(cartOf("awa", 1));
        keeper->changed(cartOf("moussa", 3));
        QTRY_VERIFY(keeper->idle());
        QCOMPARE(journal->entries(), (std::vector<std::string>{"awa:1", "moussa:3"}));
    }

    // A job's answer reaches only a living guard; the writes after it still run.
    void aGoneGuardGetsNoAnswer()
    {
        auto shortLived = std::make_unique<QObject>();
        bool answered = false;
        keeper->after(
            shortLived.get(), [] { return 1; },
            [&answered](Background::Guarded<int>) { answered = true; });
        shortLived.reset();
        keeper->changed(cartOf("awa", 4));
        QTRY_VERIFY(keeper->idle());
        QVERIFY(!answered);
        QCOMPARE(journal->entries(), (std::vector<std::string>{"awa:4"}));
    }
};

QTEST_MAIN(CartKeeperTest)
#include "CartKeeperTest.moc"
