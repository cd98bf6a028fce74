/*
 * Checks how cashier accounts are stored in SQLite, from two sides of one database file: the
 * repository under test makes the calls, while a separate raw connection seeds rows and reads
 * columns back, so the stored row is checked apart from the answered record. The set-up must open
 * the database before the raw connection can use its tables. Deleting an account marks its row
 * instead of erasing it, which is why many tests look at a deleted account beside a live one. Log
 * capture is switched on before the call whose error line is to be counted.
 */
#include "StorageTestSupport.h"

#include "domain/DomainError.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/PasswordHasher.h"
#include "storage/ReadError.h"

#include <memory>
#include <regex>

namespace tilva::storage::test {

namespace {

using domain::Cashier;
using domain::Permissions;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class CashierRepositoryTest : public StorageTest
{
protected:
    // The order matters: ready() creates the schema, and the raw connection's INSERT statements
    // need the cashiers table to be there.
    void SetUp() override
    {
        StorageTest::SetUp();
        database().ready();
        raw = std::make_unique<RawDb>(dbFile());
    }

    // A stored account written directly, with a hash that no password matches.
    void insert(const std::string &id, const std::string &username, const std::string &role,
                int deleted = 0, const std::string &created = "2025-03-01T09:30:00.000Z",
                const std::string &business = "bus_1")
    {
        // The username doubles as the name and the creation time as the update time, so a seeded
        // row's place in a list of changes follows the created argument.
        raw->exec("INSERT INTO cashiers (id, username, password_hash, name, role, business_id, "
                  "created_at, updated_at, is_deleted) VALUES ('"
                  + id + "', '" + username + "', '', '" + username + "', '" + role + "', '"
                  + business + "', '" + created + "', '" + created + "', " + std::to_string(deleted)
                  + ")");
    }

    // The expression goes into the SELECT as SQL, so a test can join several columns with || or
    // ask for typeof() and compare one string. There is no filter on is_deleted: deleted rows are
    // read too.
    std::string column(const std::string &id, const std::string &expression)
    {
        return raw->scalar("SELECT " + expression + " FROM cashiers WHERE id = '" + id + "'");
    }

    // A missing username becomes "?" instead of being dropped, so the list keeps its length and
    // the gap shows in a failed comparison.
    static std::vector<std::string> usernames(const std::vector<Cashier> &cashiers)
    {
        std::vector<std::string> out;
        for (const auto &c : cashiers) {
            out.push_back(c.username.valueOr(std::string("?")));
        }
        return out;
    }

    // Built with the fixture, before SetUp calls ready(), so constructing the repository must not
    // need the schema.
    CashierRepositoryLocalImpl repo{database()};
    // A pointer, because the connection can be opened only once SetUp has run.
    std::unique_ptr<RawDb> raw;
};

TEST_F(CashierRepositoryTest, CreateRefusesANameHeldUpToCaseSayingWhose)
{
    // The three rows lead to three different refusals: a live administrator, a deleted account and
    // a live cashier. A deleted account still holds its name.
    insert("a1", "admin", "admin");
    insert("c1", "paul", "cashier", 1);
    insert("c2", "marie", "cashier");
    struct Case
    {
        const char *username;
        const char *message;
    };
    // The messages quote the name as it was asked for, not as stored: "MARIE" is refused because
    // of the row "marie".
    const Case cases[] = {
        {"Admin", "Le nom \"Admin\" est déjà utilisé par votre compte administrateur."},
        {"Paul",
         "Le nom \"Paul\" appartient à un ancien compte supprimé. Choisissez un autre nom."},
        {"MARIE", "Le nom d'utilisateur \"MARIE\" est déjà utilisé."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.username);
        captureLog(common::LogLevel::Error);
        try {
            repo.create({.username = c.username, .businessId = "bus_1"}, "secret123");
            // Reached only when create returns. An exception of another type is not caught below
            // and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const domain::ValidationError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(countLines(std::string("[ERROR] Erreur création caissier ") + c.message), 1);
    }
    // Still the three seeded rows: no refused creation left one behind.
    EXPECT_EQ(raw->scalar("SELECT COUNT(*) FROM cashiers"), "3");
    // The same names are not found by the exact lookup.
    EXPECT_FALSE(repo.findByUsername("Marie"));
    EXPECT_TRUE(repo.findByUsername("marie"));
}

TEST_F(CashierRepositoryTest, CreateRequiresAPasswordAndANameBeforeWritingAnything)
{
    captureLog(common::LogLevel::Error);
    // One case for an empty password, then two for the name: only spaces, and not given at all.
    EXPECT_THROW(repo.create({.username = "awa"}, ""), domain::ValidationError);
    EXPECT_THROW(repo.create({.username = "  "}, "secret123"), domain::ValidationError);
    EXPECT_THROW(repo.create({}, "secret123"), domain::ValidationError);
    EXPECT_EQ(raw->scalar("SELECT COUNT(*) FROM cashiers"), "0");
    // Counted once, since the two later calls do bring a password and fail on the name.
    EXPECT_EQ(countLines("[ERROR] Erreur création caissier Le mot de passe est obligatoire"), 1);
}

TEST_F(CashierRepositoryTest, CreateStoresAHashAndAnswersTheDataWithItsNewFields)
{
    // One permission is set and the others keep their default, so the stored JSON below must show
    // one true among seven false.
    Permissions permissions;
    permissions.canManageProducts = true;
    const Cashier data{.username = "Awa",
                       .email = "awa@example.com",
                       .businessId = "bus_1",
                       .permissions = permissions};
    // A lower bound for the creation time. The comparison allows equality, as both instants may
    // fall in the same tick of the clock.
    const auto before = common::now();
    const Cashier created = repo.create(data, "Caisse#2025");

    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    EXPECT_TRUE(std::regex_match(
        created.id,
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // No role was given, so this is the default that create fills in.
    EXPECT_EQ(created.role, "cashier");
    EXPECT_EQ(created.username, "Awa");
    EXPECT_EQ(created.permissions, permissions);
    ASSERT_TRUE(created.createdAt.hasValue());
    EXPECT_GE(*created.createdAt, before);
    EXPECT_EQ(created.updatedAt, created.createdAt);
    // The answer leaves the flag as the caller passed it, not given, although the row stores 0.
    EXPECT_FALSE(created.isDeleted.isGiven());

    // SQLite can keep a text in a numeric column, so typeof() proves that the flag went in as a
    // number. The name column is filled from the username.
    EXPECT_EQ(column(created.id, "name || '/' || role || '/' || typeof(is_deleted) || is_deleted"),
              "Awa/cashier/integer0");
    // Compared as text, so the order of the members counts too; it is not alphabetical, with
    // canViewStockValue ahead of canViewRevenue.
    EXPECT_EQ(column(created.id, "permissions"),
              R"({"canDeleteSales":false,"canEditPrices":false,"canManageProducts":true,)"
              R"("canViewCostPrices":false,"canViewMargins":false,"canViewStockValue":false,)"
              R"("canViewRevenue":false,"canSellOnCredit":false})");
    const std::string hash = column(created.id, "password_hash");
    // A bcrypt hash has 60 characters: 7 for the version and cost prefix, 22 for the salt and 31
    // for the digest.
    EXPECT_EQ(hash.size(), 60u);
    EXPECT_EQ(hash.substr(0, 7), "$2b$10$");
    EXPECT_TRUE(verifyPassword("Caisse#2025", hash));

    // The lookup for signing in is exact: "Awa" is found and "awa" is not, although create would
    // refuse "awa" as already taken.
    const auto withPassword = repo.findByUsernameWithPassword("Awa");
    ASSERT_TRUE(withPassword);
    EXPECT_EQ(withPassword->passwordHash, hash);
    EXPECT_EQ(withPassword->cashier, repo.findById(created.id));
    EXPECT_FALSE(repo.findByUsernameWithPassword("awa"));
    // The record's JSON form never carries the hash.
    EXPECT_EQ(withPassword->cashier.toJSON().dump().find("$2b$"), std::string::npos);

    // A role that is given is kept, and permissions that are not given are stored as NULL instead
    // of a JSON object of false values.
    const Cashier admin = repo.create({.username = "patron", .role = "admin"}, "x");
    EXPECT_EQ(admin.role, "admin");
    EXPECT_TRUE(column(admin.id, "permissions IS NULL") == "1");
}

TEST_F(CashierRepositoryTest, RowsWithNullsMapToTheirDefaults)
{
    // The statement leaves out is_deleted, so the column's default applies and reads as false.
    raw->exec("INSERT INTO cashiers (id, username, name, email, role, business_id, permissions, "
              "created_at, updated_at) VALUES ('c1', NULL, 'Fatou', NULL, NULL, NULL, NULL, "
              "'2025-03-01T09:30:00.000Z', NULL)");
    const auto found = repo.findById("c1");
    ASSERT_TRUE(found);
    // A null username falls back on the name column.
    EXPECT_EQ(found->username, "Fatou");
    EXPECT_EQ(found->role, "cashier");
    // A null business reads as an empty string, whereas a null email or update time stays null.
    EXPECT_EQ(found->businessId, "");
    EXPECT_EQ(found->permissions, Permissions::none());
    EXPECT_TRUE(found->email.isNull());
    EXPECT_EQ(found->createdAt, common::parseIso("2025-03-01T09:30:00.000Z"));
    EXPECT_TRUE(found->updatedAt.isNull());
    EXPECT_EQ(found->isDeleted, false);
}

TEST_F(CashierRepositoryTest, ListsLeaveOutDeletedAccountsAndFindAllLeavesOutAdministrators)
{
    // The creation days rise from row to row, so the expected orders below can be told apart.
    insert("a1", "patron", "admin", 0, "2025-03-01T00:00:00.000Z");
    insert("c1", "ancien", "cashier", 0, "2025-03-02T00:00:00.000Z");
    insert("c2", "recent", "cashier", 0, "2025-03-03T00:00:00.000Z");
    insert("c3", "parti", "cashier", 1, "2025-03-04T00:00:00.000Z");
    insert("c4", "ailleurs", "cashier", 0, "2025-03-05T00:00:00.000Z", "bus_2");
    raw->exec("UPDATE cashiers SET email = 'r@example.com' WHERE id = 'c2'");

    // Newest first: the account of 3 March comes before that of 2 March.
    EXPECT_THAT(usernames(repo.findAll("bus_1")), ElementsAre("recent", "ancien"));
    EXPECT_THAT(usernames(repo.findByBusinessId("bus_1")),
                UnorderedElementsAre("patron", "ancien", "recent"));
    // The list of changes runs the other way, oldest first, and includes the administrator and the
    // deleted account, so that a deletion can be passed on. The other business stays out.
    EXPECT_THAT(usernames(repo.findChanges(common::fromMillis(0), "bus_1")),
                ElementsAre("patron", "ancien", "recent", "parti"));
    EXPECT_EQ(repo.findByEmail("r@example.com")->id, "c2");
    EXPECT_FALSE(repo.findById("c3"));
    EXPECT_FALSE(repo.findByUsername("parti"));
}

TEST_F(CashierRepositoryTest, HasAdminCountsOnlyLiveAdministrators)
{
    EXPECT_FALSE(repo.hasAdmin());
    insert("c1", "marie", "cashier");
    EXPECT_FALSE(repo.hasAdmin());
    insert("a1", "patron", "admin");
    EXPECT_TRUE(repo.hasAdmin());
    // Removing the last live administrator turns the answer back to false while the row itself
    // remains, marked with the number 1.
    repo.remove("a1");
    EXPECT_FALSE(repo.hasAdmin());
    EXPECT_EQ(column("a1", "typeof(is_deleted) || is_deleted"), "integer1");
}

TEST_F(CashierRepositoryTest, UpdateWritesOnlyNonEmptyChangesAndReplacesThePassword)
{
    const Cashier created = repo.create(
        {.username = "awa", .email = "awa@example.com", .businessId = "bus_1"}, "ancien-mdp");
    const std::string oldHash = column(created.id, "password_hash");

    // An empty string counts as no change, so a field left blank does not wipe the stored value.
    // No password is given here, so the hash must stay the same to the byte.
    const auto kept = repo.update(created.id, {.username = "", .email = ""});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->email, "awa@example.com");
    EXPECT_EQ(kept->username, "awa");
    EXPECT_EQ(column(created.id, "password_hash"), oldHash);

    Permissions all = Permissions::all();
    const auto changed = repo.update(
        created.id, {.username = "awa.d", .permissions = all, .password = "nouveau-mdp"});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->username, "awa.d");
    EXPECT_EQ(changed->permissions, all);
    EXPECT_EQ(changed->role, "cashier");
    // The name column follows the username on an update, as it does on creation.
    EXPECT_EQ(column(created.id, "name"), "awa.d");
    const std::string newHash = column(created.id, "password_hash");
    EXPECT_FALSE(verifyPassword("ancien-mdp", newHash));
    EXPECT_TRUE(verifyPassword("nouveau-mdp", newHash));

    // The row is still in the table, but update treats a deleted account as not found and raises,
    // where the product repository's update answers none.
    repo.remove(created.id);
    captureLog(common::LogLevel::Error);
    try {
        repo.update(created.id, {.email = "x@example.com"});
        ADD_FAILURE() << "updated a deleted account";
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "Caissier non trouvé");
    }
    EXPECT_EQ(countLines("[ERROR] Erreur mise à jour caissier Caissier non trouvé"), 1);
}

TEST_F(CashierRepositoryTest, UpsertInsertsWithAnEmptyHashAndKeepsAnExistingOne)
{
    const Cashier local = repo.create({.username = "awa", .businessId = "bus_1"}, "mdp-awa");
    const std::string hash = column(local.id, "password_hash");

    // The record type has no hash to offer, so an upsert over an existing account must leave that
    // column alone or the password would be lost.
    Cashier remote{.id = local.id,
                   .username = "awa2",
                   .email = "awa@example.com",
                   .role = "cashier",
                   .businessId = "bus_1",
                   .permissions = Permissions::all(),
                   .createdAt = common::parseIso("2024-01-01T00:00:00.000Z"),
                   .updatedAt = common::parseIso("2025-06-01T00:00:00.000Z"),
                   .isDeleted = true};
    EXPECT_EQ(repo.upsert(remote), remote);
    EXPECT_EQ(column(local.id, "password_hash"), hash);
    // The update time is the record's own, not the time of the call, and the deletion mark is
    // applied with the other fields.
    EXPECT_EQ(column(local.id, "username || '/' || name || '/' || updated_at || '/' || is_deleted"),
              "awa2/awa2/2025-06-01T00:00:00.000Z/1");

    remote.id = "c-remote";
    remote.username = "binta";
    // A flag that is not given is stored as 0, as the inserted row shows.
    remote.isDeleted = {};
    repo.upsert(remote);
    // The empty part before the first bar is the hash. A NULL in any joined column would turn the
    // whole expression into NULL, so this also shows that the hash is an empty text.
    EXPECT_EQ(column("c-remote", "password_hash || '|' || created_at || '|' || is_deleted"),
              "|2024-01-01T00:00:00.000Z|0");
    const auto withPassword = repo.findByUsernameWithPassword("binta");
    ASSERT_TRUE(withPassword);
    EXPECT_EQ(withPassword->passwordHash, "");
    // An empty hash matches no password, not even an empty one, so an account received this way
    // cannot be entered by leaving the password blank.
    EXPECT_FALSE(verifyPassword("", *withPassword->passwordHash));
}

TEST_F(CashierRepositoryTest, PermissionsThatAreNotJsonHideOnlyThatAccount)
{
    insert("c1", "marie", "cashier");
    insert("c2", "paul", "cashier");
    raw->exec("UPDATE cashiers SET permissions = '{canEdit' WHERE id = 'c1'");
    captureLog(common::LogLevel::Error);
    // One broken row must not cost the caller the whole list: it is skipped and logged with its
    // table and id.
    EXPECT_THAT(usernames(repo.findAll("bus_1")), ElementsAre("paul"));
    EXPECT_EQ(countLines("[ERROR] Ligne illisible ignorée (table cashiers, id c1)"), 1);
    // A lookup of that single account raises instead of answering none, so the caller can tell a
    // broken account from an unknown one.
    EXPECT_THROW(repo.findById("c1"), ReadError);
    EXPECT_EQ(countLines("[ERROR] Erreur récupération caissier "), 1);
}

} // namespace

} // namespace tilva::storage::test
