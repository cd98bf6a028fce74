// Receptions, adjustments and counts: each writes its movements and its document in one
// transaction, numbered on the till's own sequences, and the history reads the movements back.
#include "UseCaseTestSupport.h"

#include "common/Format.h"
#include "domain/AdjustStockUseCase.h"
#include "domain/CountStockUseCase.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/DomainError.h"
#include "domain/Identifiers.h"
#include "domain/ReceiveGoodsUseCase.h"
#include "domain/StockCount.h"
#include "domain/StockHistory.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/StockDocumentRepositoryLocalImpl.h"

#include <gmock/gmock.h>

namespace tilva::domain::test {
namespace {

class StockDocumentsTest : public UseCaseTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, as the document repository is built on the database that it
        // prepares.
        UseCaseTest::SetUp();
        documents_ = std::make_shared<storage::StockDocumentRepositoryLocalImpl>(database());
    }

    ReceiveGoodsUseCase receptions()
    {
        return ReceiveGoodsUseCase(products_, movements_, documents_, tills_, transactions_);
    }
    // Takes no document repository: an adjustment gives back the movement it wrote, not a numbered
    // document as a reception or a count does.
    AdjustStockUseCase adjustments()
    {
        return AdjustStockUseCase(movements_, tills_, transactions_);
    }
    CountStockUseCase counts()
    {
        return CountStockUseCase(products_, movements_, documents_, tills_, transactions_);
    }

    // The supplier is given with blanks around it on purpose, as the name is stored trimmed.
    // Receptions made through this helper and those that write the name otherwise then share one
    // supplier.
    ReceptionResult receive(const Product &product, double quantity, double unitCost,
                            CostMethod method = CostMethod::WeightedAverage)
    {
        return receptions().execute({.supplier = "  SOCOCE  ",
                                     .reference = "BL-118",
                                     .lines = {{product.id(), quantity, unitCost}},
                                     .businessId = kBusiness,
                                     .cashierId = "admin-1",
                                     .costMethod = method});
    }

    // Sells at 100 a unit whatever the product's own price, since these tests look at stock and
    // not at takings.
    void sell(const Product &product, double quantity)
    {
        CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_)
            .execute({.items = {{.productId = product.id(),
                                 .productName = product.name(),
                                 .quantity = quantity,
                                 .unitPrice = 100,
                                 .subtotal = Json(100 * quantity)}},
                      .paymentMethod = "cash",
                      .cashierId = "cashier-1",
                      .businessId = kBusiness});
    }

    // Reads the product again, because the copy held by a test keeps the cost it had before the
    // reception. The product must still be live and have a cost, as both are dereferenced
    // unchecked.
    double costOf(const Product &product) { return *products_->findById(product.id())->cost(); }

    std::shared_ptr<storage::StockDocumentRepositoryLocalImpl> documents_;
};

// One reception on a product with a known stock and cost, and the cost it must leave.
struct CostCase
{
    const char *name;
    double stockBefore;
    double costBefore;
    double quantity;
    double unitCost;
    CostMethod method;
    double expected;
};

TEST_F(StockDocumentsTest, AReceptionSetsTheWeightedAverageCost)
{
    // The plain average is (10 × 1000 + 10 × 1200) / 20 = 1100. With no stock or a negative one
    // the new cost is taken as it is: averaging over -2 units would give (-1400 + 5000) / 3 =
    // 1200, above both prices. The last case gives 7004 / 7 = 1000.57, rounded to 1001.
    const CostCase cases[] = {
        {"10 à 1 000 + 10 à 1 200", 10, 1000, 10, 1200, CostMethod::WeightedAverage, 1100},
        {"0 à 900 + 5 à 1 000", 0, 900, 5, 1000, CostMethod::WeightedAverage, 1000},
        {"-2 + 5 à 1 000", -2, 700, 5, 1000, CostMethod::WeightedAverage, 1000},
        {"dernier prix: 10 à 1 000 + 1 à 1 300", 10, 1000, 1, 1300, CostMethod::LastPrice, 1300},
        {"arrondi au franc: 3 à 1 000 + 4 à 1 001", 3, 1000, 4, 1001, CostMethod::WeightedAverage,
         1001},
    };
    for (const CostCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The product opens at 0 when the case asks for a negative stock, and the adjustment below
        // then brings it under zero.
        const Product product
            = addProduct(c.name, 5000, c.costBefore, std::max(c.stockBefore, 0.0));
        if (c.stockBefore < 0) {
            // Two tills sold the last units: the computed stock went below zero.
            adjustments().execute({.productId = product.id(),
                                   .quantity = -c.stockBefore,
                                   .motif = "Perte",
                                   .businessId = kBusiness});
            ASSERT_EQ(stockOf(product.id()), c.stockBefore);
        }
        receive(product, c.quantity, c.unitCost, c.method);
        EXPECT_EQ(costOf(product), c.expected);
        // The stock is a plain sum even from below zero: -2 + 5 leaves 3, so the missing units are
        // made up first.
        EXPECT_EQ(stockOf(product.id()), c.stockBefore + c.quantity);
    }
}

TEST_F(StockDocumentsTest, AReceptionIsNumberedAndWritesOneMovementPerLine)
{
    const Product rice = addProduct("Riz 25 kg", 15000, 12000, 4);
    const Product oil = addProduct("Huile 1 L", 1000, 800, 0);
    // The rice stands on two lines with the oil between them, to show that lines of one product
    // are neither merged nor averaged together.
    const ReceptionResult first = receptions().execute(
        {.supplier = "  SOCOCE ",
         .reference = "BL-118",
         .lines = {{rice.id(), 6, 13000}, {oil.id(), 12, 1000}, {rice.id(), 10, 13000}},
         .businessId = kBusiness,
         .cashierId = "admin-1"});
    const StockDocument &doc = first.document;
    EXPECT_EQ(doc.number, "C1-R-000001");
    EXPECT_EQ(doc.supplier, "SOCOCE");
    EXPECT_EQ(doc.lines.size(), 3u);
    // 78 000 + 12 000 + 130 000 = 220 000, from the quantities and costs of the lines and not from
    // the new average costs.
    EXPECT_EQ(doc.total(), 6 * 13000 + 12 * 1000 + 10 * 13000);
    EXPECT_EQ(stockOf(rice.id()), 20);
    EXPECT_EQ(stockOf(oil.id()), 12);
    // The second line of rice averages over the stock the first left: (10 × 12 600 + 10 ×
    // 13 000) / 20.
    EXPECT_EQ(costOf(rice), 12800);
    // The oil's price no longer covers its cost; its price stays as it was.
    const std::string price = common::formatCurrency(1000);
    // The warning already comes when cost and price are equal: the oil had no stock, so its cost
    // becomes 1000, the same as its price. The rice costs 12 800 against a price of 15 000 and
    // gives no warning.
    EXPECT_THAT(first.warnings,
                ::testing::ElementsAre("Le prix de vente de Huile 1 L (" + price
                                       + ") ne couvre plus son coût (" + price + ")"));
    EXPECT_EQ(*products_->findById(oil.id())->price(), 1000);

    std::vector<std::string> receipts;
    // Filtered by kind, as the opening stock is a movement of the product too. Each receipt points
    // to the document through its source id and keeps the cost paid, not the average.
    for (const StockMovement &m : movements_->findByProduct(rice.id())) {
        if (m.kind() == "receipt") {
            EXPECT_EQ(m.fields().sourceId, Field<std::string>(doc.id));
            EXPECT_EQ(m.fields().unitCost, Field<double>(13000.0));
            receipts.push_back(std::to_string(static_cast<int>(m.delta())));
        }
    }
    EXPECT_THAT(receipts, ::testing::UnorderedElementsAre("6", "10"));
    EXPECT_EQ(documents_->findById(doc.id), doc);

    // A refused reception writes nothing and takes no number.
    const std::int64_t movements = scalar("SELECT COUNT(*) FROM stock_movements");
    // In both receptions the first line is good and the second is not, once for a quantity of 0
    // and once for an unknown product. The good line must not be written alone.
    EXPECT_THROW(receptions().execute(
                     {.lines = {{rice.id(), 2, 100}, {oil.id(), 0, 100}}, .businessId = kBusiness}),
                 ValidationError);
    EXPECT_THROW(receptions().execute({.lines = {{rice.id(), 2, 100}, {"prod_gone", 1, 100}},
                                       .businessId = kBusiness}),
                 ValidationError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements"), movements);
    EXPECT_EQ(stockOf(rice.id()), 20);
    // The number follows the first one directly although two receptions were refused in between.
    EXPECT_EQ(receive(oil, 1, 900).document.number, "C1-R-000002");
    receptions().execute({.supplier = "Brasseries du Congo",
                          .lines = {{oil.id(), 1, 900}},
                          .businessId = kBusiness});
    // SOCOCE was given twice, with different blanks around it, and is listed once.
    EXPECT_THAT(documents_->suppliers(kBusiness),
                ::testing::ElementsAre("Brasseries du Congo", "SOCOCE"));
}

TEST_F(StockDocumentsTest, SalesMadeWhileCountingGiveNoFalseDifference)
{
    const Product rice = addProduct("Riz", 500, 300, 10);
    const Product oil = addProduct("Huile", 1000, 700, 5);
    StockCount count;
    // The count takes the theoretical stock from the product passed in, so the product is read
    // again at the moment of counting.
    count.count(*products_->findById(rice.id()), 9);
    count.count(*products_->findById(oil.id()), 5);
    // Sold after its line was counted: the sale stays as it is.
    sell(rice, 2);
    const StockDocument doc = counts().execute(
        {.lines = count.lines(), .businessId = kBusiness, .cashierId = "admin-1"});
    // The count applies its difference and does not set the stock to the counted figure: 10
    // counted as 9 gives -1, and 10 - 2 sold - 1 leaves 7. Setting it to 9 would bring the sold
    // units back.
    EXPECT_EQ(stockOf(rice.id()), 7);
    EXPECT_EQ(stockOf(oil.id()), 5);
    EXPECT_EQ(doc.number, "C1-I-000001");
    EXPECT_EQ(doc.differences(), 1);
    // The document keeps the stock seen when the line was counted, not the 8 left after the sale.
    EXPECT_EQ(doc.lines.front().theoretical, 10);
    EXPECT_EQ(doc.lines.front().difference(), -1);
    // Only the line with an écart moved the stock.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE kind = 'count'"), 1);
    // Its sequence is its own: the reception after it is still the first.
    EXPECT_EQ(receive(rice, 1, 300).document.number, "C1-R-000001");
}

TEST_F(StockDocumentsTest, UncountedProductsOfTheCategoryGoToZeroOnlyWhenAsked)
{
    // Saves a product with a category, which the rules about uncounted products depend on.
    const auto product = [&](const std::string &name, const std::string &category, double stock) {
        return products_->save(Product({.id = newProductId(),
                                        .name = name,
                                        .price = 500,
                                        .cost = 200,
                                        .stock = stock,
                                        .category = category,
                                        .businessId = kBusiness}));
    };
    const Product soap = product("Savon", "Hygiène", 8);
    const Product paste = product("Dentifrice", "Hygiène", 3);
    const Product rice = product("Riz", "Épicerie", 40);
    StockCount count;
    count.count(soap, 6);
    // Without zeroUncounted, a product of the category that was not counted keeps its stock.
    counts().execute({.lines = count.lines(), .category = "Hygiène", .businessId = kBusiness});
    EXPECT_EQ(stockOf(paste.id()), 3);

    // Counting the soap again replaces its line, this time against the stock of 6 that the first
    // count left. Its difference is now 0. The old line would have taken out another 2.
    count.count(*products_->findById(soap.id()), 6);
    const StockDocument doc = counts().execute({.lines = count.lines(),
                                                .zeroUncounted = true,
                                                .category = "Hygiène",
                                                .businessId = kBusiness});
    EXPECT_EQ(stockOf(soap.id()), 6);
    EXPECT_EQ(stockOf(paste.id()), 0);
    // The rice was not counted either, but it belongs to another category and is left alone.
    EXPECT_EQ(stockOf(rice.id()), 40);
    EXPECT_EQ(doc.number, "C1-I-000002");
    // One line for the soap and one added for the uncounted toothpaste. The added line goes from 3
    // to 0 and takes its unit cost from the product.
    EXPECT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines.back().difference(), -3);
    EXPECT_EQ(doc.lines.back().unitCost, 200);
}

TEST_F(StockDocumentsTest, AnAdjustmentTakesAMotifOfItsDirection)
{
    const Product rice = addProduct("Riz", 500, 300, 10);
    struct Case
    {
        const char *name;
        bool adding;
        double quantity;
        const char *motif;
        const char *note;
        const char *reason; // nullptr when refused
    };
    // "Correction" needs a note, and a note made of blanks counts as none. The note is trimmed and
    // joined to the motif in the stored reason. A motif that belongs to adding stock is refused
    // when taking it out, and so is a quantity of 0.
    const Case cases[] = {
        {"casse", false, 2, "Casse", "", "Casse"},
        {"retrouvé", true, 1, "Stock retrouvé", "", "Stock retrouvé"},
        {"correction notée", true, 3, "Correction", "  recompté au dépôt ",
         "Correction : "
         "recompté au dépôt"},
        {"correction sans note", false, 1, "Correction", "  ", nullptr},
        {"motif de l'autre sens", false, 1, "Stock retrouvé", "", nullptr},
        {"quantité nulle", false, 0, "Perte", "", nullptr},
    };
    // Follows the stock from case to case: 10 - 2 + 1 + 3 = 12. The refused cases that come after
    // leave it there.
    double expected = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StockAdjustmentInput input{.productId = rice.id(),
                                         .adding = c.adding,
                                         .quantity = c.quantity,
                                         .motif = c.motif,
                                         .note = c.note,
                                         .businessId = kBusiness,
                                         .cashierId = "admin-1"};
        if (!c.reason) {
            EXPECT_THROW(adjustments().execute(input), ValidationError);
        } else {
            const StockMovement m = adjustments().execute(input);
            expected += c.adding ? c.quantity : -c.quantity;
            EXPECT_EQ(m.fields().reason, Field<std::string>(c.reason));
            EXPECT_EQ(m.kind(), "adjustment");
        }
        // Checked after refusals as well, so a refused adjustment that still moved the stock would
        // show.
        EXPECT_EQ(stockOf(rice.id()), expected);
    }
    EXPECT_THROW(
        adjustments().execute(
            {.productId = "prod_gone", .quantity = 1, .motif = "Perte", .businessId = kBusiness}),
        ValidationError);
}

TEST_F(StockDocumentsTest, TheHistoryReadsEveryMovementWithTheStockItLeft)
{
    const auto cashiers = std::make_shared<storage::CashierRepositoryLocalImpl>(database());
    const Product rice = addProduct("Riz", 500, 300, 10);
    receive(rice, 5, 300);
    sell(rice, 2);
    adjustments().execute(
        {.productId = rice.id(), .quantity = 1, .motif = "Vol", .businessId = kBusiness});
    StockCount count;
    // Counted at 10 when the stock stands at 12, which gives the last movement of -2.
    count.count(*products_->findById(rice.id()), 10);
    counts().execute({.lines = count.lines(), .businessId = kBusiness});

    std::vector<std::string> seen;
    for (const StockHistoryRow &row :
         StockHistory(movements_, documents_, sales_, cashiers).forProduct(rice.id())) {
        // Each movement becomes one text with its type, quantity, stock after it and document
        // number, so a single comparison covers them all.
        seen.push_back(row.type + " " + std::to_string(static_cast<int>(row.delta)) + " → "
                       + std::to_string(static_cast<int>(row.stockAfter)) + " " + row.number);
    }
    // Newest first. Read from the end, the stock goes 10, 15, 13, 12 and 10. The adjustment and
    // the opening have no number, so their texts end with a blank. Sales, receptions and counts
    // each start at 1 on their own sequence.
    EXPECT_THAT(seen, ::testing::ElementsAre("Inventaire -2 → 10 C1-I-000001",
                                             "Ajustement -1 → 12 ", "Vente -2 → 13 C1-000001",
                                             "Réception 5 → 15 C1-R-000001", "Ouverture 10 → 10 "));
}

TEST_F(StockDocumentsTest, AStoredDocumentIsNeverChangedNorDeleted)
{
    const Product rice = addProduct("Riz", 500, 300, 10);
    const StockDocument doc = receive(rice, 5, 300).document;
    // Written straight in SQL to show that the database itself refuses the change, whatever the
    // repository does.
    EXPECT_ANY_THROW(database().ready().execute(
        "UPDATE stock_documents SET supplier = 'X' WHERE id = ?", {doc.id}));
    EXPECT_ANY_THROW(database().ready().execute("DELETE FROM stock_documents"));
    // A pulled copy of a document already held changes nothing.
    StockDocument other = doc;
    other.supplier = "Autre";
    // The copy has the same id but another supplier. Unlike the SQL above, upsert raises no error:
    // it keeps the stored document and drops the new one.
    documents_->upsert(other);
    EXPECT_EQ(documents_->findById(doc.id)->supplier, "SOCOCE");
}

} // namespace
} // namespace tilva::domain::test
