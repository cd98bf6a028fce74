// A till closing its drawer loses its power again and again, at whatever point the close has
// reached: what the next start finds is sessions open, or closed whole with their number and
// report, and Z numbers without a gap.
#include "UseCaseTestSupport.h"

#include "domain/CashUp.h"
#include "storage/CashRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>

namespace tilva::domain::test {
namespace {

// Also the least number of closes expected at the end, because each round waits for one close
// before it kills.
constexpr int kKills = 200;
// The kill falls between 0 and 4 ms after the first close of a round, so it can land in any step
// of the ones that follow.
constexpr int kLongestDelayMicroseconds = 4000;

class CashCloseKillTest : public UseCaseTest
{
protected:
    // Opens the file itself, as a till starting up does, and opens, moves and closes until
    // killed, writing one byte to `done` after each close.
    [[noreturn]] void closeUntilKilled(int done)
    {
        // This runs in a forked copy of the test process. An exception or a return would carry on
        // with the parent's test in the child, so every way out is _exit, which also skips the
        // destructors and exit handlers copied from the parent.
        try {
            storage::DatabaseService own(dir_);
            CashUp cashUp(std::make_shared<storage::CashRepositoryLocalImpl>(own),
                          std::make_shared<storage::TillRepositoryLocalImpl>(own),
                          std::make_shared<storage::CashierRepositoryLocalImpl>(own),
                          std::make_shared<storage::DatabaseTransactionRunner>(own));
            for (;;) {
                // A kill in an earlier round may have left a session open; it is taken up again,
                // since a second one cannot be opened beside it.
                if (!cashUp.openSession()) {
                    cashUp.open({.openingFloat = 1000, .businessId = kBusiness});
                }
                cashUp.recordMovement({.type = "in", .amount = 500, .reason = "Apport de monnaie"});
                // The count is always short, so a motif is needed: a new session expects 1000 +
                // 500 = 1500 against 1000 counted, and a resumed one that already held the
                // movement expects 2000.
                cashUp.close({.countedCash = 1000, .varianceReason = "Compté trop vite"});
                const char byte = 1;
                if (write(done, &byte, 1) != 1) {
                    _exit(2);
                }
            }
        } catch (const std::exception &error) {
            std::fprintf(stderr, "close failed: %s\n", error.what());
        }
        _exit(1);
    }
};

TEST_F(CashCloseKillTest, KillsDuringClosesLeaveEverySessionOpenOrClosedWhole)
{
    // Seeded anew on each run, so the points of the kills differ from one run to the next.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, kLongestDelayMicroseconds);
    for (int round = 0; round < kKills; ++round) {
        // An SQLite connection must not be carried across a fork, so the parent lets go of its own
        // before each child starts.
        database().close();
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            closeUntilKilled(done[1]);
        }
        // Without this the parent would itself hold a write end, and the read below would wait
        // forever, instead of returning 0, if the child died before its first close.
        close(done[1]);
        char byte = 0;
        const bool closed = read(done[0], &byte, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(done[0]);
        // Checked only after waitpid, so that a failing round still leaves no child running.
        ASSERT_TRUE(closed) << "round " << round << ": the child closed nothing";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child ended on its own, status " << status;
    }

    storage::DatabaseService &db = database().ready();
    EXPECT_EQ(db.query("PRAGMA integrity_check").front()["integrity_check"].text(), "ok");
    EXPECT_LE(scalar("SELECT COUNT(*) FROM cash_sessions WHERE status = 'open'"), 1);
    // An open session holds nothing of a close.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_sessions WHERE status = 'open' AND (z_number IS "
                     "NOT NULL OR summary IS NOT NULL OR closed_at IS NOT NULL)"),
              0);
    const storage::DbRows closes = db.query("SELECT z_number, summary, counted_cash FROM "
                                            "cash_sessions WHERE status = 'closed' ORDER BY "
                                            "z_number");
    ASSERT_GE(closes.size(), static_cast<std::size_t>(kKills));
    // Ordered by number, row i must hold i + 1: a gap or a duplicate shows at the first row out of
    // step. The frozen report must agree with the columns of its own row, which shows both were
    // written together.
    for (std::size_t i = 0; i < closes.size(); ++i) {
        ASSERT_EQ(closes[i]["z_number"].toInt(), static_cast<std::int64_t>(i + 1));
        const CashSummary summary = summaryFromJson(Json::parse(closes[i]["summary"].text()));
        ASSERT_EQ(summary.zNumber, static_cast<std::int64_t>(i + 1));
        ASSERT_EQ(summary.countedCash, closes[i]["counted_cash"].toDouble());
    }
    // A counter ahead of the closes would mean that a killed close had kept its number.
    EXPECT_EQ(scalar("SELECT last FROM till_counters WHERE sequence = 'z'"),
              static_cast<std::int64_t>(closes.size()));
}

} // namespace
} // namespace tilva::domain::test
