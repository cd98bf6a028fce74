/*
 * Checks how a session record is judged, written, read and removed. The age rule is tested against
 * a fixed instant, without file or clock, while the other tests go through local-storage.json in
 * the test's folder. Records are built as JSON, which also allows forms that saving a user would
 * not produce, such as a missing timestamp or a bare number.
 */
#include "AccountsTestSupport.h"

#include "accounts/HybridSessionService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace tilva::accounts::test {
namespace {

class SessionStoreTest : public AccountsTest
{};

// Builds a session with the given timestamp. A discarded value means that the key is left out,
// which keeps a missing timestamp distinct from one that is null.
Json sessionWith(Json timestamp)
{
    Json session
        = Json::object({{"user", {{"id", "u-1"}, {"username", "awa"}, {"role", "cashier"}}}});
    if (!timestamp.is_discarded()) {
        session["timestamp"] = std::move(timestamp);
    }
    return session;
}

TEST_F(SessionStoreTest, ValidForLessThanSevenDays)
{
    // A fixed instant makes the limit exact to the millisecond: an age of 604,799,999 is valid and
    // 604,800,000 is not.
    const common::Instant now = common::fromMillis(1'766'198'400'000);
    const std::int64_t t = common::toMillis(now);
    struct Case
    {
        const char *what;
        Json timestamp;
        bool valid;
    };
    const Case cases[] = {
        {"just written", t, true},
        {"604 799 999 ms old", t - 604'799'999, true},
        {"exactly 7 days old", t - 604'800'000, false},
        {"older", t - 700'000'000, false},
        {"in the future", t + 3'600'000, true},
        {"no timestamp", Json(Json::value_t::discarded), false},
        {"timestamp as text", std::to_string(t), false},
        {"null timestamp", nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HybridSessionService::isSessionValid(
                      SessionRecord::fromJson(sessionWith(c.timestamp)), now),
                  c.valid);
    }
    EXPECT_FALSE(HybridSessionService::isSessionValid(std::nullopt, now));
}

TEST_F(SessionStoreTest, SavedRecordIsTheSharedJsonForm)
{
    domain::Cashier user;
    user.id = "u-1";
    user.username = "awa";
    user.role = "cashier";
    user.businessId = "bus_1";
    user.permissions = domain::Permissions::none();
    // The epoch gives a creation date whose ISO text is known in advance.
    user.createdAt = common::fromMillis(0);
    const common::Instant at = common::fromMillis(1'766'198'400'000);
    sessions().saveSession(SessionRecord::forUser(user, at));

    // The other readers of the key expect exactly this shape in local-storage.json.
    std::ifstream in(storeFile());
    const Json file = Json::parse(in);
    // The session is parsed twice because the file holds it as a string that itself contains JSON,
    // not as a nested object.
    const Json stored = Json::parse(file.at("tilva_session").get<std::string>());
    EXPECT_EQ(stored.at("timestamp"), 1'766'198'400'000);
    EXPECT_EQ(stored.at("user"), user.toJSON());
    EXPECT_EQ(stored.at("user").at("createdAt"), "1970-01-01T00:00:00.000Z");

    const auto read = sessions().getSession();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->user(), user);
    EXPECT_EQ(read->userId(), "u-1");

    sessions().clearSession();
    EXPECT_FALSE(sessions().getSession());
    EXPECT_EQ(storedSessionText(), "");
}

TEST_F(SessionStoreTest, InvalidRecordIsRemovedByGetValidSession)
{
    const std::int64_t now = common::toMillis(common::now());
    // One record is a second past the limit, one has no timestamp, and the last is valid JSON but
    // no object. Each must be removed from the store, not just ignored.
    const Json cases[] = {
        sessionWith(now - 604'800'000 - 1000),
        sessionWith(Json(Json::value_t::discarded)),
        Json(42),
    };
    for (const Json &session : cases) {
        SCOPED_TRACE(session.dump());
        storeSessionText(session.dump());
        EXPECT_FALSE(sessions().getValidSession());
        EXPECT_EQ(storedSessionText(), "");
    }

    storeSessionText(sessionWith(now - 1000).dump());
    const auto valid = sessions().getValidSession();
    ASSERT_TRUE(valid);
    // The timestamp is read as a double, which holds millisecond values of this size exactly.
    EXPECT_EQ(valid->timestamp(), static_cast<double>(now - 1000));
}

TEST_F(SessionStoreTest, TextThatIsNotJsonIsNoSession)
{
    storeSessionText("{pas du json");
    EXPECT_FALSE(sessions().getSession());
    EXPECT_TRUE(logged("[ERROR] Erreur récupération localStorage:"));
    EXPECT_FALSE(sessions().getValidSession());

    // An empty text and a JSON null both read as no session.
    storeSessionText("");
    EXPECT_FALSE(sessions().getSession());
    storeSessionText("null");
    EXPECT_FALSE(sessions().getSession());
}

TEST_F(SessionStoreTest, StoreFailuresAreLoggedNotThrown)
{
    // A data folder below a plain file: the store can be neither read nor written.
    std::ofstream(dir_ / "file") << "x";
    const HybridSessionService broken(storage::LocalStorage::inFolder(dir_ / "file" / "data"));
    EXPECT_NO_THROW(
        broken.saveSession(SessionRecord::fromJson(sessionWith(common::toMillis(common::now())))));
    EXPECT_TRUE(logged("[ERROR] Erreur sauvegarde localStorage:"));
    EXPECT_NO_THROW(broken.clearSession());
    // Reading from the unusable folder gives no session and does not throw, since an exception
    // here would fail the test.
    EXPECT_FALSE(broken.getSession());
}

} // namespace
} // namespace tilva::accounts::test
