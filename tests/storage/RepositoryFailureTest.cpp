/*
 * Points four repositories at a database whose folder cannot be created and checks what their
 * calls do about it. Reads log one error line and answer an empty value, while writes log the same
 * kind of line and let an exception through. Both groups are tables of an expected message and a
 * lambda, run by a loop that restarts the log capture after each entry. The last test removes the
 * obstacle and goes on with the same service, so a failure must not be remembered.
 */
#include "StorageTestSupport.h"

#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/ProductRepositoryLocalImpl.h"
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
        // The base set-up goes first, because the next line writes into the data folder.
        StorageTest::SetUp();
        // The temporary stream is closed at the end of the statement, so the file is on disk
        // before any repository call. Its content does not matter, only that a regular file stands
        // where a folder is needed.
        std::ofstream(dataDir() / "file") << "x";
        captureLog(common::LogLevel::Error);
    }

    // The operation's own line, after the service's initialisation line.
    void expectLogged(const std::string &message)
    {
        // The space after the message keeps a short message from matching a longer one: "Erreur
        // récupération produit " does not match a line for "Erreur récupération produits".
        EXPECT_EQ(countLines("[ERROR] " + message + " "), 1) << message;
        // One initialisation line for each operation shows that the call tried to open the
        // database again instead of reusing the result of the earlier failure.
        EXPECT_EQ(countLines("[ERROR] Échec de l'initialisation de la base de données SQL"), 1);
        // The counts of the next operation must start from zero. Without this restart, the second
        // read would already find two initialisation lines.
        captureLog(common::LogLevel::Error);
    }

    // Declared before the repositories because members are built in this order and each repository
    // is constructed from it. It is also destroyed after them. Building it must not throw, since
    // the path leads below a file that SetUp writes only later.
    DatabaseService broken{dataDir() / "file" / "sub"};
    ProductRepositoryLocalImpl products{broken};
    SaleRepositoryLocalImpl sales{broken};
    CashierRepositoryLocalImpl cashiers{broken};
    BusinessRepositoryLocalImpl businesses{broken};
};

// Each lambda turns its answer into one boolean, true when the answer is the empty one for its
// type: an empty list, no value, false or zero. That lets calls with different return types share
// one loop.
TEST_F(RepositoryFailureTest, ReadsLogAndAnswerEmpty)
{
    // Serves as start, end and reference time alike. Its value has no influence, because no query
    // gets as far as running.
    const common::Instant t = common::now();
    struct Read
    {
        const char *message;
        std::function<bool()> answeredEmpty;
    };
    // products.remove is listed here and not with the writes because it answers false on failure
    // instead of throwing. "Erreur comptage ventes" appears twice, once for count and once for
    // getCount, which works because the log is captured afresh for each entry.
    const Read reads[] = {
        {"Erreur récupération produits", [&] { return products.findAll("b").empty(); }},
        {"Erreur récupération produit", [&] { return !products.findById("p"); }},
        {"Erreur recherche par code-barres", [&] { return !products.findByBarcode("1", "b"); }},
        {"Erreur comptage produits", [&] { return products.count("b") == 0; }},
        {"Erreur calcul valeur stock", [&] { return products.getTotalStockValue("b") == 0; }},
        {"Erreur recherche stock faible",
         [&] { return products.getLowStockProducts("b").empty(); }},
        {"Erreur récupération catégories", [&] { return products.getCategories("b").empty(); }},
        {"Erreur recherche par catégorie",
         [&] { return products.findByCategory("c", "b").empty(); }},
        {"Erreur recherche produits", [&] { return products.search("x", "b").empty(); }},
        {"Erreur findChanges produits", [&] { return products.findChanges(t, "b").empty(); }},
        {"Erreur suppression produit", [&] { return !products.remove("p"); }},
        {"Erreur récupération ventes", [&] { return sales.findAll("b").empty(); }},
        {"Erreur findChanges ventes", [&] { return sales.findChanges(t, "b").empty(); }},
        {"Erreur récupération vente", [&] { return !sales.findById("s"); }},
        {"Erreur récupération ventes par méthode de paiement",
         [&] { return sales.findByPaymentMethod("cash", "b").empty(); }},
        {"Erreur comptage ventes", [&] { return sales.count("b") == 0; }},
        {"Erreur recherche ventes par date",
         [&] { return sales.findByDateRange(t, t, "b").empty(); }},
        {"Erreur recherche ventes par caissier",
         [&] { return sales.findByCashier("c", "b").empty(); }},
        {"Erreur calcul chiffre d'affaires", [&] { return sales.getTotalRevenue("b", t, t) == 0; }},
        {"Erreur comptage ventes", [&] { return sales.getCount("b", std::nullopt, t) == 0; }},
        {"Erreur findChanges cashiers", [&] { return cashiers.findChanges(t, "b").empty(); }},
        {"Erreur récupération caissiers", [&] { return cashiers.findAll("b").empty(); }},
        {"Erreur récupération caissier", [&] { return !cashiers.findById("c"); }},
        {"Erreur récupération caissiers par business",
         [&] { return cashiers.findByBusinessId("b").empty(); }},
        {"Erreur récupération caissier par username",
         [&] { return !cashiers.findByUsername("u"); }},
        {"Erreur récupération caissier avec mdp",
         [&] { return !cashiers.findByUsernameWithPassword("u"); }},
        {"Erreur recherche caissier par email", [&] { return !cashiers.findByEmail("e"); }},
        {"Erreur vérification existence admin", [&] { return !cashiers.hasAdmin(); }},
        {"Erreur findChanges business", [&] { return businesses.findChanges(t).empty(); }},
        {"Erreur récupération business", [&] { return !businesses.get("b"); }},
        {"Erreur récupération business par userId", [&] { return !businesses.getByUserId("u"); }},
    };
    for (const Read &read : reads) {
        SCOPED_TRACE(read.message);
        // Starts as false so that a call that throws fails the next check too, instead of leaving
        // an earlier answer in place.
        bool empty = false;
        EXPECT_NO_THROW(empty = read.answeredEmpty());
        EXPECT_TRUE(empty);
        expectLogged(read.message);
    }
}

TEST_F(RepositoryFailureTest, WritesLogAndRaise)
{
    // These objects are built outside the lambdas, so an exception from building one cannot pass
    // for a failed write. The sale agrees with itself: one line of 1 x 10 gives the total of 10.
    const Product product({.id = "prod_1", .name = "Riz", .businessId = "b"});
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
        {"Erreur suppression vente", [&] { sales.remove("sale_1"); }},
        {"Erreur upsert cashier", [&] { cashiers.upsert({.id = "c", .username = "u"}); }},
        {"Erreur création caissier", [&] { cashiers.create({.username = "u"}, "mdp"); }},
        {"Erreur mise à jour caissier", [&] { cashiers.update("c", {.email = "e"}); }},
        {"Erreur suppression caissier", [&] { cashiers.remove("c"); }},
        {"Erreur upsert business", [&] { businesses.upsert(business); }},
        {"Erreur sauvegarde business", [&] { businesses.save(business); }},
        {"Erreur suppression business", [&] { businesses.remove("b"); }},
    };
    for (const Write &write : writes) {
        SCOPED_TRACE(write.message);
        // The type of the exception is left open. What ties the failure to the right operation is
        // the log line counted next.
        EXPECT_ANY_THROW(write.call());
        // Only the operation's own line is counted for writes, so expectLogged, which also wants
        // the initialisation line, is not used.
        EXPECT_EQ(countLines(std::string("[ERROR] ") + write.message + " "), 1);
        captureLog(common::LogLevel::Error);
    }
}

TEST_F(RepositoryFailureTest, TheNextCallAfterARepairedFolderWorks)
{
    // This first call has to fail, so that the service has a failed opening behind it when the
    // folder becomes possible.
    EXPECT_TRUE(products.findAll("b").empty());
    // With the regular file gone, "file" can be created as a folder with "sub" in it.
    std::filesystem::remove(dataDir() / "file");
    // A save that still failed would throw and end the test here. The count of one below then
    // shows that the row was really stored and can be read.
    products.save(Product({.id = "prod_1", .name = "Riz", .businessId = "b"}));
    EXPECT_EQ(products.findAll("b").size(), 1u);
}

} // namespace

} // namespace tilva::storage::test
