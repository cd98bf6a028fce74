/*
 * Runs UpdateBusinessUseCase against the local repository and a recording image service. The first
 * save creates the record if it has a name and an owner, and later saves merge the given fields
 * over the stored ones. A logo goes to the image service only when it is a new picture, and the
 * recorded calls show what was saved or deleted. Results are mostly checked twice, in the returned
 * record and in a fresh read from the repository.
 */
#include "UseCaseTestSupport.h"

#include "domain/GetBusiness.h"
#include "domain/UpdateBusinessUseCase.h"
#include "storage/BusinessRepositoryLocalImpl.h"

#include <gmock/gmock.h>

namespace tilva::domain::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two different pictures in data URL form, the form that a newly chosen logo has in these tests.
constexpr const char *kLogoA = "data:image/png;base64,QUFB";
constexpr const char *kLogoB = "data:image/png;base64,QkJC";

class BusinessUseCasesTest : public UseCaseTest
{
protected:
    void SetUp() override
    {
        // The base class has to be set up first, because the lines below use its database and
        // image service.
        UseCaseTest::SetUp();
        businesses_ = std::make_shared<storage::BusinessRepositoryLocalImpl>(database());
        // The use case receives the image service at construction. A test that puts another one in
        // images_ has to build the use case again.
        update_ = std::make_unique<UpdateBusinessUseCase>(businesses_, images_);
    }

    // The form of the settings screen for a shop not stored yet.
    static Business form(const std::string &name, const std::string &userId = "user-1")
    {
        Business b;
        b.id = "biz-1";
        b.name = name;
        // Empty text is a given value, unlike a field never set, so saving this form over a record
        // overwrites the address. The logo is left unset.
        b.address = std::string();
        b.phone = std::string();
        b.email = std::string("awa@boutique.ci");
        b.registreCommerce = std::string();
        b.userId = userId;
        // A moment far in the past, so that a test can tell whether the save replaced it.
        b.createdAt = common::fromMillis(1000);
        b.updatedAt = common::now();
        return b;
    }

    std::shared_ptr<storage::BusinessRepositoryLocalImpl> businesses_;
    std::unique_ptr<UpdateBusinessUseCase> update_;
};

TEST_F(BusinessUseCasesTest, WithoutAStoredRecordANameAndAnOwnerAreNeeded)
{
    // The cases share one database and one id. The two refused ones come first because they expect
    // to find no record, and the last one leaves a record behind.
    const struct
    {
        const char *label;
        Business business;
        bool stored;
    } cases[] = {
        {"empty name", form(""), false},
        {"empty owner", form("Chez Awa", ""), false},
        {"name of spaces", form("   "), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A refused save gives an empty result and does not throw.
        const std::optional<Business> result = update_->execute(c.business);
        EXPECT_EQ(result.has_value(), c.stored);
        const std::optional<Business> read = businesses_->get("biz-1");
        ASSERT_EQ(read.has_value(), c.stored);
        if (read) {
            // Only an empty name is refused. Three spaces pass and are stored untrimmed.
            EXPECT_EQ(read->name.valueOr(std::string()), *c.business.name);
            EXPECT_EQ(read->userId.valueOr(std::string()), "user-1");
        }
    }
}

TEST_F(BusinessUseCasesTest, TheFirstSaveCreatesTheRecordThatGetBusinessFinds)
{
    // Taken before the save as a lower bound. The form's own creation time lies far below it and
    // would fail the check.
    const common::Instant before = common::now();
    const std::optional<Business> created = update_->execute(form("Chez Awa"));
    ASSERT_TRUE(created);
    // Created now, not when the form was opened.
    EXPECT_GE(*created->createdAt, before);
    EXPECT_EQ(created->createdAt, created->updatedAt);

    const std::optional<Business> found = GetBusiness(businesses_).execute("user-1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "biz-1");
    EXPECT_EQ(found->name.valueOr(std::string()), "Chez Awa");
    EXPECT_EQ(found->email.valueOr(std::string()), "awa@boutique.ci");
    EXPECT_EQ(*found->createdAt, *created->createdAt);
    // The lookup goes by owner, so another user finds nothing.
    EXPECT_FALSE(GetBusiness(businesses_).execute("user-2"));
}

TEST_F(BusinessUseCasesTest, ASaveMergesTheGivenFieldsOverTheStoredRecord)
{
    ASSERT_TRUE(update_->execute(form("Chez Awa")));
    // Sets just the id and two fields. The rest stay absent, which the merge must tell apart from
    // empty.
    Business change;
    change.id = "biz-1";
    change.name = std::string("Chez Awa & Fils");
    change.phone = std::string("+225 07 00 00 00");
    const std::optional<Business> merged = update_->execute(change);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->name.valueOr(std::string()), "Chez Awa & Fils");
    // Fields not given keep their stored values.
    EXPECT_EQ(merged->email.valueOr(std::string()), "awa@boutique.ci");
    EXPECT_EQ(merged->userId.valueOr(std::string()), "user-1");

    const std::optional<Business> read = businesses_->get("biz-1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name.valueOr(std::string()), "Chez Awa & Fils");
    EXPECT_EQ(read->phone.valueOr(std::string()), "+225 07 00 00 00");
    EXPECT_EQ(read->email.valueOr(std::string()), "awa@boutique.ci");
}

TEST_F(BusinessUseCasesTest, OnlyANewlyChosenLogoGoesThroughTheImageService)
{
    Business first = form("Chez Awa");
    first.logo = std::string(kLogoA);
    ASSERT_TRUE(update_->execute(first));
    const std::string storedA = std::string("stored:") + kLogoA;
    // The recording service answers a save with "stored:" and the original text, so the prefix
    // proves that the record holds the service's answer and not the raw picture.
    EXPECT_EQ(businesses_->get("biz-1")->logo.valueOr(std::string()), storedA);
    EXPECT_THAT(images_->calls(), ElementsAre(std::string("save ") + kLogoA));

    // The cases run in order on the same record, each starting from the logo that the previous one
    // left: picture A, then B, then B again by reference, then none. Reordering them changes the
    // expected calls.
    const struct
    {
        const char *label;
        std::string logo;
        std::vector<std::string> calls;
        std::string stored;
    } cases[] = {
        // Another picture replaces the stored one, whose image is removed first.
        {"new picture",
         kLogoB,
         {"delete " + storedA, std::string("save ") + kLogoB},
         std::string("stored:") + kLogoB},
        // A stored reference goes on as it is.
        {"stored reference", std::string("stored:") + kLogoB, {}, std::string("stored:") + kLogoB},
        // The cross leaves empty text and keeps the image of the old logo.
        {"removed", "", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh recorder for each case keeps earlier calls out of the list, and the use case is
        // rebuilt to use it.
        images_ = std::make_shared<RecordingImageService>();
        update_ = std::make_unique<UpdateBusinessUseCase>(businesses_, images_);
        Business change = form("Chez Awa");
        change.logo = c.logo;
        const std::optional<Business> result = update_->execute(change);
        ASSERT_TRUE(result);
        EXPECT_EQ(images_->calls(), c.calls);
        // The fallback "absent" separates a logo stored as empty text from one that is missing.
        EXPECT_EQ(result->logo.valueOr(std::string("absent")), c.stored);
        EXPECT_EQ(businesses_->get("biz-1")->logo.valueOr(std::string("absent")), c.stored);
    }
}

TEST_F(BusinessUseCasesTest, AFailedWriteReachesTheCaller)
{
    // The id exists only as a deleted row: it is not found, and the insert is refused.
    ASSERT_TRUE(update_->execute(form("Chez Awa")));
    // Removal hides the row but keeps its id taken, so the save below tries to create the record
    // and collides with it.
    businesses_->remove("biz-1");
    captureLog(common::LogLevel::Error);
    EXPECT_ANY_THROW(update_->execute(form("Chez Awa")));
    // The failed save must not bring the deleted business back.
    EXPECT_FALSE(GetBusiness(businesses_).execute("user-1"));
    EXPECT_THAT(images_->calls(), IsEmpty());
}

} // namespace
} // namespace tilva::domain::test
