/*
 * Runs the use cases that create, change, delete, count and watch products against the fixture's
 * database, and checks what they answer together with the rows they leave. Pictures go to a
 * recording service that notes its calls in order, and low-stock warnings to a recording notifier.
 * That makes the order of validation, picture handling and writing visible: creating stores the
 * picture before the product is judged, while updating judges first. The expected French texts are
 * compared whole, so a change of wording must be made here too.
 */
#include "UseCaseTestSupport.h"

#include "domain/CheckLowStock.h"
#include "domain/CreateProductUseCase.h"
#include "domain/DeleteProductUseCase.h"
#include "domain/DomainError.h"
#include "domain/GetProductStatsUseCase.h"
#include "domain/GetProductsUseCase.h"
#include "domain/UpdateProductUseCase.h"

#include <gmock/gmock.h>

namespace tilva::domain::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds one call to the notifier. The defaulted equality lets a matcher compare title, message and
// duration at once.
struct Warning
{
    std::string title;
    std::string message;
    int durationMs;
    bool operator==(const Warning &) const = default;
};

// Keeps the warnings in the order they come instead of showing them, so a test can also see that
// none was given.
class RecordingNotifier final : public LowStockNotifier
{
public:
    void warning(const std::string &title, const std::string &message, int durationMs) override
    {
        warnings.push_back({title, message, durationMs});
    }
    std::vector<Warning> warnings;
};

class ProductUseCasesTest : public UseCaseTest
{};

TEST_F(ProductUseCasesTest, CreateWithoutImageStoresEmptyTextAndTouchesNoImage)
{
    CreateProductUseCase create(products_, images_);
    // Only the name, the price and the business are given; the category "Autre" and the stock of 0
    // checked below are the use case's own defaults.
    const Product created
        = create.execute({.name = "Riz 5 kg", .price = 4500, .businessId = kBusiness});

    EXPECT_TRUE(created.id().starts_with("prod_"));
    // The prefix "prod_" takes 5 characters and the part after it 36.
    EXPECT_EQ(created.id().size(), 5u + 36u);
    const auto stored = products_->findById(created.id());
    ASSERT_TRUE(stored);
    // The stored image is present and empty, which Field tells apart from an absent one.
    EXPECT_EQ(stored->image(), Field<std::string>(""));
    EXPECT_EQ(stored->category(), Field<std::string>("Autre"));
    EXPECT_EQ(stored->stock(), Field<double>(0));
    EXPECT_EQ(stored->businessId(), Field<std::string>(kBusiness));
    EXPECT_THAT(images_->calls(), IsEmpty());
}

TEST_F(ProductUseCasesTest, CreateRefusesNegativePriceAndWritesNothingButTheImageIsAlreadyStored)
{
    CreateProductUseCase create(products_, images_);
    try {
        create.execute({.name = "Riz",
                        .price = -1,
                        .image = "data:image/png;base64,AAAA",
                        .businessId = kBusiness});
        // Reached only when no error was thrown; FAIL then leaves the test.
        FAIL() << "no error";
    } catch (const ValidationError &error) {
        EXPECT_STREQ(error.what(), "Le prix ne peut pas être négatif");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 0);
    // The picture was saved before the price was refused, so the call is recorded although no
    // product row exists. UpdateProductUseCase works the other way round.
    EXPECT_THAT(images_->calls(), ElementsAre("save data:image/png;base64,AAAA"));

    const Product withImage
        = create.execute({.name = "Huile", .image = "photo.png", .businessId = kBusiness});
    // The recording service answers with "stored:" before the name, which proves that the product
    // keeps the service's answer and not the text it was given.
    EXPECT_EQ(products_->findById(withImage.id())->image(), Field<std::string>("stored:photo.png"));
}

TEST_F(ProductUseCasesTest, UpdateHandlesTheImageOnlyWhenGiven)
{
    // A row gives the image the product holds, the one in the request, the calls expected in
    // order, and the image left at the end.
    struct Case
    {
        const char *stored;
        Field<std::string> given;
        std::vector<std::string> calls;
        std::string image;
    };
    // An absent image leaves the old one alone, while an empty text removes it. A replacement
    // deletes the old picture and then saves the new one. When the same name is given again it is
    // saved without a delete.
    const Case cases[] = {
        {"old.png", Field<std::string>(), {}, "old.png"},
        {"", "new.png", {"save new.png"}, "stored:new.png"},
        {"old.png", "new.png", {"delete old.png", "save new.png"}, "stored:new.png"},
        {"old.png", "old.png", {"save old.png"}, "stored:old.png"},
        {"old.png", "", {"delete old.png"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " -> " + c.given.valueOr(std::string("(absent)")));
        // A new recorder for each case, so that the calls of one case are not counted in the next.
        auto images = std::make_shared<RecordingImageService>();
        UpdateProductUseCase update(products_, images, movements_, tills_, transactions_);
        const Product product = addProduct("Savon", 500, 300, 4, c.stored);

        const auto updated
            = update.execute(product.id(), {.name = "Savon de Marseille", .image = c.given});
        ASSERT_TRUE(updated);
        EXPECT_EQ(updated->name(), "Savon de Marseille");
        EXPECT_EQ(updated->image(), Field<std::string>(c.image));
        EXPECT_EQ(images->calls(), c.calls);
    }
}

TEST_F(ProductUseCasesTest, UpdateOfUnknownIdAnswersNothingAndTouchesNothing)
{
    UpdateProductUseCase update(products_, images_, movements_, tills_, transactions_);
    // An image is given on purpose: the missing product must be noticed before the picture is
    // handled. The answer is empty, not an exception.
    EXPECT_FALSE(update.execute("prod_missing", {.name = "X", .image = "a.png"}));
    EXPECT_THAT(images_->calls(), IsEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 0);
}

// Stored as given, a negative price would make the row unreadable: the product would vanish
// from every list.
TEST_F(ProductUseCasesTest, UpdateThatWouldBreakTheRecordIsRefusedBeforeAnythingIsWritten)
{
    // The product has a picture, so a delete made too early would show among the recorded calls.
    const Product product = addProduct("Sucre", 1000, 700, 8, "old.png");
    // The whole row is kept, so the comparison at the end covers its columns without naming them.
    const auto before
        = database().ready().query("SELECT * FROM products WHERE id = ?", {product.id()});
    UpdateProductUseCase update(products_, images_, movements_, tills_, transactions_);

    struct Case
    {
        ProductChanges changes;
        const char *message;
    };
    // Each case breaks one rule. The first also brings a new picture, which must not be saved, and
    // the last shows that a name made of spaces counts as missing.
    const Case cases[] = {
        {{.price = -5, .image = "new.png"}, "Le prix ne peut pas être négatif"},
        {{.cost = -1}, "Le coût ne peut pas être négatif"},
        {{.stock = -2}, "Le stock ne peut pas être négatif"},
        {{.name = "   "}, "Le nom du produit est obligatoire"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            update.execute(product.id(), c.changes);
            // Unlike FAIL, this lets the remaining cases run.
            ADD_FAILURE() << "no error";
        } catch (const ValidationError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    const auto after
        = database().ready().query("SELECT * FROM products WHERE id = ?", {product.id()});
    EXPECT_EQ(after.at(0).toJson(), before.at(0).toJson());
    EXPECT_THAT(images_->calls(), IsEmpty());
    // The product can still be read from the list after the refusals.
    ASSERT_EQ(GetProductsUseCase(products_).execute(kBusiness).size(), 1u);
}

TEST_F(ProductUseCasesTest, DeleteMarksTheProductAndRemovesItsImage)
{
    const Product withImage = addProduct("Lait", 800, 500, 3, "lait.png");
    const Product withoutImage = addProduct("Pain", 200, 100, 30);
    DeleteProductUseCase remove(products_, images_);

    // With an empty image there is nothing to remove, so the image service is not called.
    EXPECT_TRUE(remove.execute(withoutImage.id()));
    EXPECT_THAT(images_->calls(), IsEmpty());
    EXPECT_TRUE(remove.execute(withImage.id()));
    EXPECT_THAT(images_->calls(), ElementsAre("delete lait.png"));
    // Deleting an id that does not exist also answers true, and calls no image service.
    EXPECT_TRUE(remove.execute("prod_unknown"));
    EXPECT_THAT(images_->calls(), ElementsAre("delete lait.png"));

    EXPECT_THAT(GetProductsUseCase(products_).execute(kBusiness), IsEmpty());
    // Both rows remain in the table with their mark, though the list above no longer shows them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE is_deleted = 1"), 2);
}

// The figures count stock 10 as low, the warning does not.
TEST_F(ProductUseCasesTest, StatisticsAndWarningDisagreeOnStockTen)
{
    // Stocks of 0, 5, 10 and 11 stand on both sides of the two limits.
    addProduct("Allumettes", 100, 50, 0);
    addProduct("Bougies", 300, 200, 5);
    addProduct("Café", 2000, 1500, 10);
    addProduct("Dattes", 1000, 600, 11);
    // Moves one product to another category. The three others share theirs, which makes two
    // categories.
    products_->update(products_->findAll(kBusiness).at(0).id(), {.category = "Maison"});
    // Its stock of 1 would count as low in both results, so it shows that another business is left
    // out.
    addProduct("Autre commerce", 100, 50, 1, "", "bus_other");

    const ProductStats stats = GetProductStatsUseCase(products_).execute(kBusiness);
    // The value is the selling price times the stock: 300 × 5, 2000 × 10 and 1000 × 11, with
    // nothing for the product out of stock. The stocks 0, 5 and 10 are counted as low.
    EXPECT_EQ(stats, (ProductStats{.totalProducts = 4,
                                   .totalStockValue = 0 + 1500 + 20000 + 11000,
                                   .lowStockCount = 3,
                                   .categoriesCount = 2}));
    EXPECT_EQ(GetProductStatsUseCase(products_).execute("bus_empty"), ProductStats{});

    auto notifier = std::make_shared<RecordingNotifier>();
    CheckLowStock(products_, notifier).execute(kBusiness);
    // Only the stocks 0 and 5 are named; the product with 10 is missing here although the figures
    // above count it.
    EXPECT_THAT(notifier->warnings,
                ElementsAre(Warning{"Attention Stocks",
                                    "2 produits nécessitent un réapprovisionnement: Allumettes, "
                                    "Bougies ont un stock faible.",
                                    10000}));
}

TEST_F(ProductUseCasesTest, WarningForOneLowProduct)
{
    // One and zero take the singular "restant", three the plural "restants".
    const std::pair<double, const char *> cases[]
        = {{1, "(1 restant)"}, {0, "(0 restant)"}, {3, "(3 restants)"}};
    for (const auto &[stock, tail] : cases) {
        SCOPED_TRACE(tail);
        // Each case has a business of its own, so the low product of an earlier case does not turn
        // this warning into the one for several products.
        const std::string business = "bus_" + std::to_string(static_cast<int>(stock));
        addProduct("Riz", 500, 300, stock, "", business);
        // A well-stocked product beside the low one must not be named.
        addProduct("Sel", 100, 50, 40, "", business);
        auto notifier = std::make_shared<RecordingNotifier>();
        CheckLowStock(products_, notifier).execute(business);
        // A single product has its own title and wording, and a shorter duration than the warning
        // for several: 8000 against 10000 milliseconds.
        EXPECT_THAT(notifier->warnings,
                    ElementsAre(Warning{"Stock faible",
                                        std::string("Le produit \"Riz\" a un stock faible ") + tail,
                                        8000}));
    }
}

TEST_F(ProductUseCasesTest, WarningForManyLowProductsNamesTheFirstThree)
{
    auto notifier = std::make_shared<RecordingNotifier>();
    // Without a product there is no warning at all, not one with an empty text.
    CheckLowStock(products_, notifier).execute(kBusiness);
    EXPECT_THAT(notifier->warnings, IsEmpty());

    // Added out of alphabetical order, while the message names them in that order.
    for (const char *name : {"Dattes", "Bougies", "Café", "Allumettes"}) {
        addProduct(name, 100, 50, 2);
    }
    addProduct("Épices", 100, 50, 50);
    CheckLowStock(products_, notifier).execute(kBusiness);
    // Three of the four low products are named and the rest is counted: 4 − 3 gives "1 autre
    // produit", in the singular. "Épices", with 50 in stock, is in neither number.
    EXPECT_THAT(notifier->warnings,
                ElementsAre(Warning{"Attention Stocks",
                                    "4 produits nécessitent un réapprovisionnement: Allumettes, "
                                    "Bougies, Café et 1 autre produit ont un stock faible.",
                                    10000}));
}

} // namespace
} // namespace tilva::domain::test
