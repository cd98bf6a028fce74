/*
 * Checks how the repositories behave while their database cannot be opened: which calls raise,
 * what they log, and that they recover. The fixture's four repositories share one DatabaseService
 * whose folder lies below a regular file written in SetUp. Two of the tests walk a table of
 * messages and calls, and the log capture starts over after a checked call, so the counts belong
 * to that call alone. The last test takes the file away and goes on with the same objects.
 */
#include "StorageTestSupport.h"

#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/ReadError.h"
#include "storage/SaleRepositoryLocalImpl.h"

#include <fstream>
#include <functional>

namespace tilva::storage::test {

namespace {

using domain::Product;
using domain::Sale;
using domain::SaleLine;

// A data folder below a regular file can never be created, so every call fails to open the
// database until the file goes.
class RepositoryFailureTest : public StorageTest
{
protected:
    void SetUp() override
    {
        // The members below are built before SetUp runs, so the service gets its path before the
        // file is there; what matters is that the file stands before the first repository call.
        // The capture starts last, so that it holds the lines of the test's own calls.
        StorageTest::SetUp();
        std::ofstream(dataDir() / "file") << "x";
        captureLog(common::LogLevel::Error);
    }

    // The operation's own line, after the service's initialisation line.
    void expectLogged(const std::string &message)
    {
        // The space after the message closes its last word: without it "Erreur récupération
        // produit" would also be met by the line for "produits".
        EXPECT_EQ(countLines("[ERROR] " + message + " "), 1) << message;
        // A count of 1 per checked call means that the service tries to open the database again
        // each time instead of remembering the first failure.
        EXPECT_EQ(countLines("[ERROR] Échec de l'initialisation de la base de données SQL"), 1);
        // Without a fresh capture the second row with the same message, as with the two "Erreur
        // comptage ventes", would count 2.
        captureLog(common::LogLevel::Error);
    }

    // Declared before the repositories because they take it as they are built, and members are
    // built in the order of their declaration.
    DatabaseService broken{dataDir() / "file" / "sub"};
    ProductRepositoryLocalImpl products{broken};
    SaleRepositoryLocalImpl sales{broken};
    CashierRepositoryLocalImpl cashiers{broken};
    BusinessRepositoryLocalImpl businesses{broken};
};

// A failed read is never told as an empty list, no record or 0: it raises its own message,
// logged once.
TEST_F(RepositoryFailureTest, ReadsLogOnceAndRaise)
{
    const common::Instant t = common::now();
    struct Read
    {
        const char *message;
        std::function<void()> call;
    };
    const Read reads[] = {
        {"Erreur récupération produits", [&] { products.findAll("b"); }},
        {"Erreur récupération produit", [&] { products.findById("p"); }},
        {"Erreur recherche par code-barres", [&] { products.findByBarcode("1", "b"); }},
        {"Erreur comptage produits", [&] { products.count("b"); }},
        {"Erreur calcul valeur stock", [&] { products.getTotalStockValue("b"); }},
        {"Erreur recherche stock faible", [&] { products.getLowStockProducts("b"); }},
        {"Erreur récupération catégories", [&] { products.getCategories("b"); }},
        {"Erreur recherche par catégorie", [&] { products.findByCategory("c", "b"); }},
        {"Erreur recherche produits", [&] { products.search("x", "b"); }},
        {"Erreur findChanges produits", [&] { products.findChanges(t, "b"); }},
        {"Erreur récupération ventes", [&] { sales.findAll("b"); }},
        {"Erreur findChanges ventes", [&] { sales.findChanges(t, "b"); }},
        {"Erreur récupération vente", [&] { sales.findById("s"); }},
        {"Erreur récupération ventes par méthode de paiement",
         [&] { sales.findByPaymentMethod("cash", "b"); }},
        {"Erreur comptage ventes", [&] { sales.count("b"); }},
        {"Erreur recherche ventes par date", [&] { sales.findByDateRange(t, t, "b"); }},
        {"Erreur recherche ventes par caissier", [&] { sales.findByCashier("c", "b"); }},
        {"Erreur calcul chiffre d'affaires", [&] { sales.getTotalRevenue("b", t, t); }},
        {"Erreur comptage ventes", [&] { sales.getCount("b", std::nullopt, t); }},
        {"Erreur récupération ventes", [&] { sales.findFirst("b", t, t, 10); }},
        {"Erreur récupération ventes", [&] { sales.findKeys("b", std::nullopt, t); }},
        {"Erreur récupération ventes", [&] { sales.findByKeys({1}); }},
        {"Erreur findChanges cashiers", [&] { cashiers.findChanges(t, "b"); }},
        {"Erreur récupération caissiers", [&] { cashiers.findAll("b"); }},
        {"Erreur récupération caissier", [&] { cashiers.findById("c"); }},
        {"Erreur récupération caissiers par business", [&] { cashiers.findByBusinessId("b"); }},
        {"Erreur récupération caissier par username", [&] { cashiers.findByUsername("u"); }},
        {"Erreur récupération caissier avec mdp",
         [&] { cashiers.findByUsernameWithPassword("u"); }},
        {"Erreur recherche caissier par email", [&] { cashiers.findByEmail("e"); }},
        {"Erreur vérification existence admin", [&] { cashiers.hasAdmin(); }},
        {"Erreur findChanges business", [&] { businesses.findChanges(t); }},
        {"Erreur récupération business", [&] { businesses.get("b"); }},
        {"Erreur récupération business par userId", [&] { businesses.getByUserId("u"); }},
    };
    for (const Read &read : reads) {
        SCOPED_TRACE(read.message);
        // A plain try is used because the text of the error is compared too. ADD_FAILURE does not
        // leave the loop, so a call that raises nothing is noted and the rows after it still run.
        try {
            read.call();
            ADD_FAILURE() << "no error";
        } catch (const ReadError &error) {
            EXPECT_STREQ(error.what(), read.message);
        }
        expectLogged(read.message);
    }
}

// Deleting a product answers its failure instead of raising it.
TEST_F(RepositoryFailureTest, AFailedProductDeletionAnswersFalse)
{
    // Starts as true, so the false checked below can come from the call alone.
    bool removed = true;
    EXPECT_NO_THROW(removed = products.remove("p"));
    EXPECT_FALSE(removed);
    expectLogged("Erreur suppression produit");
}

// Any type of exception is accepted here, while the reads must raise ReadError; the message is
// looked for in the log instead of in the error.
TEST_F(RepositoryFailureTest, WritesLogAndRaise)
{
    const Product product({.id = "prod_1", .name = "Riz", .businessId = "b"});
    // 1 × 10 gives both the subtotal and the total, so the sale's own figures are no cause for an
    // error.
    const Sale sale({.id = "sale_1", .items = {SaleLine{"prod_1", "Riz", 1, 10, 10}}, .total = 10});
    const domain::Business business{.id = "b", .name = "Boutique", .userId = "u"};
    struct Write
    {
        const char *message;
        std::function<void()> call;
    };
    const Write writes[] = {
        {"Erreur sauvegarde produit", [&] { products.save(product); }},
        {"Erreur mise à jour produit", [&] { products.update("prod_1", {.name = "x"}); }},
        {"Erreur mise à jour stock", [&] { products.updateStock("prod_1", 3); }},
        {"Erreur upsert produit", [&] { products.upsert(product); }},
        {"Erreur upsert vente", [&] { sales.upsert(sale); }},
        {"Erreur sauvegarde vente", [&] { sales.save(sale); }},
        {"Erreur upsert cashier", [&] { cashiers.upsert({.id = "c", .username = "u"}); }},
        {"Erreur création caissier", [&] { cashiers.create({.username = "u"}, "mdp"); }},
        // Its first step reads the account: the failed read is the one logged, never told as
        // an unknown account.
        {"Erreur récupération caissier", [&] { cashiers.update("c", {.email = "e"}); }},
        {"Erreur suppression caissier", [&] { cashiers.remove("c"); }},
        {"Erreur upsert business", [&] { businesses.upsert(business); }},
        {"Erreur sauvegarde business", [&] { businesses.save(business); }},
        {"Erreur suppression business", [&] { businesses.remove("b"); }},
    };
    for (const Write &write : writes) {
        SCOPED_TRACE(write.message);
        EXPECT_ANY_THROW(write.call());
        EXPECT_EQ(countLines(std::string("[ERROR] ") + write.message + " "), 1);
        captureLog(common::LogLevel::Error);
    }
}

// The same service and repositories serve before and after the repair, so a failed opening must
// leave nothing behind that blocks the next one.
TEST_F(RepositoryFailureTest, TheNextCallAfterARepairedFolderWorks)
{
    EXPECT_THROW(products.findAll("b"), ReadError);
    // With the file gone its name is free for a folder, so file/sub can be created when save opens
    // the database.
    std::filesystem::remove(dataDir() / "file");
    products.save(Product({.id = "prod_1", .name = "Riz", .businessId = "b"}));
    EXPECT_EQ(products.findAll("b").size(), 1u);
}

} // namespace

} // namespace tilva::storage::test
