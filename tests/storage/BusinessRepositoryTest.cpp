/*
 * Checks how businesses are stored and read back, and how picture references are turned into
 * something to show. Calls go through the repository, while a second raw connection to the same
 * file looks at the stored columns or sets them directly. The tests separate local writes, which
 * stamp the current time and keep the owner, from upsert, which takes the record's own time and
 * deletion flag. Removing only flags a row, so it leaves the normal lookups but still appears
 * among the changes.
 */
#include "StorageTestSupport.h"

#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/ImageServiceLocal.h"
#include "storage/ImageSource.h"

#include <memory>

namespace tilva::storage::test {

namespace {

using domain::Business;
using ::testing::ElementsAre;

common::Instant at(const char *iso)
{
    return common::parseIso(iso);
}

class BusinessRepositoryTest : public StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The application's database is made ready before the raw connection opens the same file,
        // since the tests expect its tables to be there.
        database().ready();
        raw = std::make_unique<RawDb>(dbFile());
    }

    static Business business(const std::string &id, const std::string &user, const char *created)
    {
        // isDeleted is not given here, and the tests expect both save and upsert to store 0 for
        // it.
        return Business{.id = id,
                        .name = "Boutique " + id,
                        .address = "Rue 12, Abidjan",
                        .phone = "0700000000",
                        .email = nullptr,
                        .registreCommerce = "CI-ABJ-2025-B-1",
                        .userId = user,
                        .logo = "data:image/png;base64,AAAA",
                        .createdAt = at(created),
                        .updatedAt = at(created)};
    }

    std::string column(const std::string &id, const std::string &expression)
    {
        // The expression may join several columns with ||, but one NULL among them makes the whole
        // result NULL.
        return raw->scalar("SELECT " + expression + " FROM businesses WHERE id = '" + id + "'");
    }

    BusinessRepositoryLocalImpl repo{database()};
    std::unique_ptr<RawDb> raw;
};

TEST_F(BusinessRepositoryTest, SaveInsertsThenUpdatesTheDetailsKeepingTheOwner)
{
    const auto before = common::toIso(common::now());
    repo.save(business("b1", "u1", "2025-03-01T09:30:00.000Z"));
    EXPECT_EQ(
        column("b1", "created_at || '/' || typeof(is_deleted) || is_deleted || '/' || user_id"),
        "2025-03-01T09:30:00.000Z/integer0/u1");
    // The record carries a date in March 2025, yet updated_at must be the moment of the write. ISO
    // times in this fixed UTC form sort as text in time order, so strings can be compared.
    EXPECT_GE(column("b1", "updated_at"), before);

    // A different owner and creation date are passed on purpose; the row must keep u1 and the
    // first date.
    Business changed = business("b1", "u2", "2025-04-01T00:00:00.000Z");
    changed.name = "Chez Awa";
    changed.logo = nullptr;
    repo.update(changed);
    const auto found = repo.get("b1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Chez Awa");
    EXPECT_TRUE(found->logo.isNull());
    EXPECT_TRUE(found->email.isNull());
    EXPECT_EQ(found->userId, "u1");
    EXPECT_EQ(found->registreCommerce, "CI-ABJ-2025-B-1");
    EXPECT_EQ(found->createdAt, at("2025-03-01T09:30:00.000Z"));
    EXPECT_EQ(found->isDeleted, false);
    EXPECT_EQ(raw->scalar("SELECT COUNT(*) FROM businesses"), "1");
}

TEST_F(BusinessRepositoryTest, GetByUserIdAnswersTheLastCreatedAndFindChangesSpansEveryUser)
{
    repo.create(business("b1", "u1", "2025-03-01T00:00:00.000Z"));
    repo.create(business("b2", "u1", "2025-03-05T00:00:00.000Z"));
    repo.create(business("b3", "u2", "2025-03-03T00:00:00.000Z"));
    // b3 is newer than b1 but belongs to u2; of the two for u1, b2 was created last.
    EXPECT_EQ(repo.getByUserId("u1")->id, "b2");
    EXPECT_FALSE(repo.getByUserId("u9"));

    repo.remove("b2");
    EXPECT_EQ(repo.getByUserId("u1")->id, "b1");
    EXPECT_FALSE(repo.get("b2"));

    // Gives each row a known time taken from its id: b2 becomes 2025-01-02T00:00:00.000Z. The
    // expected order then follows updated_at.
    raw->exec("UPDATE businesses SET updated_at = '2025-01-0' || substr(id, 2) || "
              "'T00:00:00.000Z'");
    std::vector<std::string> ids;
    for (const auto &b : repo.findChanges(common::fromMillis(0))) {
        // An asterisk marks deleted records, so one list checks both order and flag.
        ids.push_back(b.id + (b.isDeleted.valueOr(false) ? "*" : ""));
    }
    EXPECT_THAT(ids, ElementsAre("b1", "b2*", "b3"));
}

TEST_F(BusinessRepositoryTest, UpsertWritesTheRecordsOwnTimeAndFlagEvenOverADeletedRow)
{
    repo.save(business("b1", "u1", "2025-03-01T00:00:00.000Z"));
    repo.remove("b1");

    Business remote = business("b1", "u9", "2025-06-01T00:00:00.000Z");
    remote.name = "Nom distant";
    // A flag of false from the incoming record brings the removed row back, though its owner stays
    // u1 and not u9.
    remote.isDeleted = false;
    EXPECT_NO_THROW(repo.upsert(remote));
    EXPECT_EQ(column("b1", "name || '/' || updated_at || '/' || is_deleted || '/' || user_id"),
              "Nom distant/2025-06-01T00:00:00.000Z/0/u1");
    EXPECT_TRUE(repo.get("b1"));

    remote.isDeleted = true;
    repo.upsert(remote);
    EXPECT_EQ(column("b1", "is_deleted"), "1");

    Business fresh = business("b2", "u2", "2025-02-01T00:00:00.000Z");
    repo.upsert(fresh);
    EXPECT_EQ(column("b2", "created_at || '/' || updated_at || '/' || typeof(is_deleted) || "
                           "is_deleted || '/' || user_id"),
              "2025-02-01T00:00:00.000Z/2025-02-01T00:00:00.000Z/integer0/u2");
}

TEST_F(BusinessRepositoryTest, SaveWithoutANameIsLoggedAndRaised)
{
    Business nameless = business("b1", "u1", "2025-03-01T00:00:00.000Z");
    // The name becomes "not given", which reaches the table as NULL and breaks its NOT NULL rule.
    // The error must be logged and still reach the caller.
    nameless.name = {};
    captureLog(common::LogLevel::Error);
    EXPECT_THROW(repo.save(nameless), DatabaseError);
    EXPECT_EQ(countLines("[ERROR] Erreur sauvegarde business SQLite: NOT NULL constraint failed"),
              1);
}

TEST(ImageServiceTest, PicturesAreKeptAsGivenAndShownOrReplacedByThePlaceholder)
{
    ImageServiceLocal images;
    const std::string dataUrl = "data:image/png;base64,iVBORw0KGgo=";
    EXPECT_EQ(images.saveImage(dataUrl), dataUrl);
    EXPECT_EQ(images.saveImage("https://example.com/a.png"), "https://example.com/a.png");
    EXPECT_EQ(images.saveImage(""), "");
    EXPECT_NO_THROW(images.deleteImage(dataUrl));
    EXPECT_NO_THROW(images.deleteImage("/n/existe/pas.png"));
    EXPECT_FALSE(isDesktopHost());

    struct Case
    {
        domain::Field<std::string> value;
        const char *shown;
    };
    // Empty, null and not given all lead to the placeholder; other values, including a plain path,
    // come back unchanged.
    const Case cases[] = {
        {"", "/placeholder.svg"},
        {nullptr, "/placeholder.svg"},
        {{}, "/placeholder.svg"},
        {"https://example.com/a.png", "https://example.com/a.png"},
        {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
        {"blob:xyz", "blob:xyz"},
        {"/images/img_1.png", "/images/img_1.png"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(convertImageSrc(c.value), c.shown);
    }
    EXPECT_EQ(convertImageSrc(std::string_view()), "/placeholder.svg");
}

} // namespace

} // namespace tilva::storage::test
