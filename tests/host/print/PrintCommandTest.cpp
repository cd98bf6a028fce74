/*
 * Runs the real executable's print command against a local listener and compares the bytes
 * received with a job built in this process from the same stored data. init() fills a new
 * directory with an admin, a shop and sales of two businesses, then tilva() starts the child on it
 * and gathers its exit code and texts. Storage opened by a test is closed before the child needs
 * it, and the test's event loop must run during the child's life for the listener to take the job.
 * Refused requests are checked by their exit code and by the reason on standard error.
 */
#include "PrintListener.h"
#include "common/Json.h"
#include "common/Time.h"
#include "documents/EscPos.h"
#include "documents/PrinterTarget.h"
#include "documents/RefundSlip.h"
#include "domain/CreateRefundUseCase.h"
#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/DatabaseService.h"
#include "storage/DatabaseTransactionRunner.h"
#include "storage/LocalStorage.h"
#include "storage/RefundRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "storage/StockMovementRepositoryLocalImpl.h"
#include "storage/TillRepositoryLocalImpl.h"
#include "ui/screens/history/ReceiptText.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tilva;

namespace {

using Listener = tilva::testing::PrintListener;

struct Run
{
    // Keeps its -1 when the child does not start, is killed after the time limit or crashes, so it
    // cannot be taken for the 0 or 1 the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// The businessId decides which sales this user can reach: those saved under bus_1 can be printed,
// those under bus_2 must be reported as not found.
const domain::Cashier kAdmin{.id = "u-admin",
                             .username = "awa",
                             .email = "awa@example.com",
                             .role = "admin",
                             .businessId = "bus_1",
                             .createdAt = common::now(),
                             .updatedAt = common::now()};

// A sale id as the till makes it; the screens show it in capitals, its last 12 characters as
// the reference.
constexpr const char *kUuidSale = "sale_e816cdf4-5a2b-4c1d-9e3f-0123456789ab";

} // namespace

// Tests with a _data method run once for each row of its table, each time on a directory that
// init() has just filled.
class PrintCommandTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString dataDir() const { return dir->filePath("data"); }

    // The child runs while this loop serves the listener.
    Run tilva(const QStringList &args)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TILVA_DATA_DIR", dataDir());
        child.setProcessEnvironment(env);
        // The subcommand is added here, so the tests pass only what follows it.
        child.start(TILVA_EXE, QStringList{"print"} + args);
        Run run;
        if (!child.waitForStarted(10000)) {
            return run;
        }
        if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 30000)) {
            // After the kill, the wait lets the process really end before its QProcess object is
            // destroyed.
            child.kill();
            child.waitForFinished();
            return run;
        }
        // A crash has no meaningful exit code and is reported as -1.
        run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        run.out = QString::fromUtf8(child.readAllStandardOutput());
        run.err = QString::fromUtf8(child.readAllStandardError());
        return run;
    }

    // Each call opens the file anew, so a test can change the settings or the session between two
    // runs and the next child reads them from disk.
    storage::LocalStorage store() const
    {
        return storage::LocalStorage(std::filesystem::path(dataDir().toStdString())
                                     / "local-storage.json");
    }

    // Opens the database again on each call, so the answer is what is stored after the child has
    // ended.
    std::optional<domain::Sale> storedSale(const std::string &id)
    {
        storage::DatabaseService database(dataDir().toStdString());
        return storage::SaleRepositoryLocalImpl(database).findById(id);
    }

    // Builds the job from the stored sale and shop with the program's own layout code, always as a
    // duplicate since the sale was made earlier. The id must be one that init() saved, because the
    // sale is used without checking that it was found. Tests compare the whole job byte for byte.
    QByteArray expectedJob(documents::RollWidth width, const std::string &saleId = "sale_s01-first")
    {
        storage::DatabaseService database(dataDir().toStdString());
        const auto sale = storage::SaleRepositoryLocalImpl(database).findById(saleId);
        const auto shop = storage::BusinessRepositoryLocalImpl(database).getByUserId("u-admin");
        return QByteArray::fromStdString(documents::escPosJob(documents::layoutReceipt(
            documents::textLines(ui::receiptText(*sale, shop, ui::ReceiptCopy::Duplicate)),
            width)));
    }

private slots:
    void init()
    {
        // The new directory is made first, then the previous one is deleted with its contents as
        // the pointer is replaced.
        dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dataDir());
        storage::DatabaseService database(dataDir().toStdString());
        storage::CashierRepositoryLocalImpl(database).upsert(kAdmin);
        // The shop is tied to the admin by userId, the key expectedJob() looks it up by, and not
        // by bus_1, which is the business the sales carry.
        storage::BusinessRepositoryLocalImpl(database).save(domain::Business{
            .id = "b-awa", .name = "Boutique Awa", .phone = "0700000000", .userId = "u-admin"});
        storage::SaleRepositoryLocalImpl sales(database);
        // The ids are chosen for the lookup tests: two sales of bus_1 end with the same 12
        // characters, 000111222333, and two belong to bus_2 to check that they stay out of reach.
        for (const auto &[id, business] :
             {std::pair{"sale_s01-first", "bus_1"}, std::pair{"sale_o01-other", "bus_2"},
              std::pair{kUuidSale, "bus_1"}, std::pair{"sale_o02-f00dcafe0123", "bus_2"},
              std::pair{"sale_a9000111222333", "bus_1"},
              std::pair{"sale_b9000111222333", "bus_1"}}) {
            // Two bags at 4500 make the total of 9000 that the failure tests read back.
            sales.save(domain::Sale(
                {.id = id,
                 .items = {domain::SaleLine{"prod_riz", "Riz parfumé 5 kg", 2, 4500, 9000}},
                 .total = 9000,
                 .paymentMethod = "cash",
                 .cashierId = "u-admin",
                 .businessId = business,
                 .createdAt = common::fromLocal(2026, 3, 1, 10)}));
        }
        // Signs the admin in for the child; testPageNeedsNoSession() removes this entry again.
        store().setItem(
            "tilva_session",
            Json{{"user", kAdmin.toJSON()}, {"timestamp", common::toMillis(common::now())}}.dump());
    }

    void printsASaleOnTheGivenOrStoredPrinter()
    {
        Listener listener;
        Run run = tilva({"sale_s01-first", "--printer", listener.uri()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Reçu imprimé sur " + listener.uri()), qPrintable(run.out));
        // Retried because the child can exit before the listener has read the last bytes. Once the
        // whole job matches, the checks after it need no waiting.
        QTRY_COMPARE(listener.received, expectedJob(documents::RollWidth::Mm80));
        QVERIFY(listener.received.contains("Boutique Awa"));
        // The sale was made before: this is a copy, and says so.
        QVERIFY(listener.received.contains("==========\nDUPLICATA\n"));

        // Without --printer: the choice of the settings, its width overridden by --width.
        Listener stored;
        // A second listener is stored as the chosen printer, so a job arriving there proves the
        // setting was used. The stored width is 80 mm, yet 58 mm is expected below because the
        // option wins.
        store().setItem(
            documents::PrinterChoice::kStorageKey,
            documents::PrinterChoice{documents::PrinterTarget::parse(stored.uri().toStdString()),
                                     documents::RollWidth::Mm80}
                .toStoredText());
        run = tilva({"sale_s01-first", "--width", "58"});
        QCOMPARE(run.exitCode, 0);
        QTRY_COMPARE(stored.received, expectedJob(documents::RollWidth::Mm58));
    }

    // A sale named as people read it on the screens and receipts.
    void findsTheSaleAsTheScreensShowIt_data()
    {
        // The first column is what a person types, the second the stored id it must lead to. Case
        // and a leading # make no difference, for the full id as for the reference.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sale");
        QTest::newRow("capitals") << "SALE_E816CDF4-5A2B-4C1D-9E3F-0123456789AB" << kUuidSale;
        QTest::newRow("with #") << "#SALE_E816CDF4-5A2B-4C1D-9E3F-0123456789AB" << kUuidSale;
        QTest::newRow("mixed case") << "Sale_E816cdf4-5a2b-4C1D-9e3f-0123456789aB" << kUuidSale;
        // These are the last 12 characters of the id, which is enough because no other sale of the
        // business ends with them.
        QTest::newRow("reference") << "0123456789AB" << kUuidSale;
        QTest::newRow("reference with #") << "#0123456789ab" << kUuidSale;
        QTest::newRow("short id") << "SALE_S01-FIRST"
                                  << "sale_s01-first";
    }

    void findsTheSaleAsTheScreensShowIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sale);
        Listener listener;
        const Run run = tilva({typed, "--printer", listener.uri()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QTRY_COMPARE(listener.received,
                     expectedJob(documents::RollWidth::Mm80, sale.toStdString()));
    }

    // A reference is the sale's only when one sale of the business ends with it, and another
    // business's sale stays out of reach whatever its spelling.
    void aReferenceMustNameOneSaleOfTheBusiness_data()
    {
        // The reason tells the two refusals apart: several matches are ambiguous, while no match
        // and a match in another business give the same answer.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("two sales end with it") << "000111222333"
                                               << "Référence ambiguë";
        QTest::newRow("another shop's reference") << "F00DCAFE0123"
                                                  << "Vente introuvable";
        QTest::newRow("another shop's id in capitals") << "SALE_O01-OTHER"
                                                       << "Vente introuvable";
        // These characters stand in the middle of an id, and a reference counts only at its end.
        QTest::newRow("part of an id") << "E816CDF4"
                                       << "Vente introuvable";
        // Without its # nothing is left, and every id ends with an empty text, so this must be
        // refused rather than matched.
        QTest::newRow("a lone #") << "#"
                                  << "Vente introuvable";
    }

    void aReferenceMustNameOneSaleOfTheBusiness()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        Listener listener;
        const Run run = tilva({typed, "--printer", listener.uri()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // The name has to be refused before anything is sent, so the printer gets not even an
        // empty job.
        QVERIFY(listener.received.isEmpty());
    }

    // A refund's number prints its slip, as a copy; another business's refund is unknown.
    void printsARefundSlipByItsNumber()
    {
        // Declared outside the block so that it outlives it: the block closes the database before
        // the child opens it.
        std::string number;
        {
            storage::DatabaseService database(dataDir().toStdString());
            auto sales = std::make_shared<storage::SaleRepositoryLocalImpl>(database);
            // All the repositories and the transaction runner are built on the same database
            // object, so the refund is written through one connection.
            domain::CreateRefundUseCase refund(
                sales, std::make_shared<storage::RefundRepositoryLocalImpl>(database),
                std::make_shared<storage::TillRepositoryLocalImpl>(database),
                std::make_shared<storage::StockMovementRepositoryLocalImpl>(database),
                std::make_shared<storage::DatabaseTransactionRunner>(database));
            // Refunds one of the two bags through the real use case and returns the number it was
            // given. The false in the line means the article does not go back into stock, which
            // the slip must state.
            const auto make = [&](const char *saleId) {
                return refund
                    .execute({.saleId = saleId,
                              .kind = std::string(domain::kRefundRefund),
                              .lines = {{"prod_riz", 1, false}},
                              .reason = "Article défectueux",
                              .cashierId = std::string("u-admin"),
                              .userHasRight = true})
                    .refund.number();
            };
            // The order matters: the first refund must get C1-AV-000001, and the one made on the
            // bus_2 sale is the C1-AV-000002 asked for at the end.
            number = make("sale_s01-first");
            make("sale_o01-other");
        }
        QCOMPARE(QString::fromStdString(number), QStringLiteral("C1-AV-000001"));
        Listener listener;
        const Run run
            = tilva({QString::fromStdString(number), "--printer", listener.uri(), "--width", "58"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Avoir imprimé sur " + listener.uri()), qPrintable(run.out));
        // Opened only after the child has ended, to rebuild the slip from the refund as it was
        // stored. The true given to refundSlipOf() asks for the copy, marked DUPLICATA.
        storage::DatabaseService database(dataDir().toStdString());
        storage::SaleRepositoryLocalImpl sales(database);
        storage::CashierRepositoryLocalImpl cashiers(database);
        const auto held = storage::RefundRepositoryLocalImpl(database).findByNumber(number);
        QVERIFY(held);
        const auto shop = storage::BusinessRepositoryLocalImpl(database).getByUserId("u-admin");
        const auto expected
            = QByteArray::fromStdString(documents::escPosJob(documents::layoutReceipt(
                documents::textLines(documents::refundSlipText(
                    documents::refundSlipOf(*held, sales, cashiers, true), shop)),
                documents::RollWidth::Mm58)));
        QTRY_COMPARE(listener.received, expected);
        // The printer's code page holds the degree sign; the rest is plain ASCII.
        QVERIFY(listener.received.contains(" C1-AV-000001\nDUPLICATA\n"));
        // Follows from the false in the refunded line; a restocked article would not carry this
        // note.
        QVERIFY(listener.received.contains("non remis en stock"));

        // The refund exists but belongs to bus_2, so its number gets the same answer as an unknown
        // sale.
        const Run other = tilva({"C1-AV-000002", "--printer", listener.uri()});
        QCOMPARE(other.exitCode, 1);
        QVERIFY2(other.err.contains("Vente introuvable: C1-AV-000002"), qPrintable(other.err));
    }

    void testPageNeedsNoSession()
    {
        // Undoes what init() stored, so the child runs with nobody signed in. The printer is given
        // in the "--printer=" form, which must work like the two separate words used elsewhere.
        store().removeItem("tilva_session");
        Listener listener;
        const Run run = tilva({"--test", "--printer=" + listener.uri()});
        QCOMPARE(run.exitCode, 0);
        QTRY_VERIFY(listener.received.contains("TEST D'IMPRESSION"));
        // Each accent must arrive as a single byte of the printer's code page, so text sent as
        // UTF-8 would fail. The space after an escape also ends it, since C++ hex escapes take
        // every hex digit that follows.
        QVERIFY(listener.received.contains("Accents: \x85 \x83 \x87 \x82"));
    }

    void failuresExitOneWithTheReason_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // Port 0 lets the system pick a free port; closing the server then leaves an address where
        // nothing listens, so a connection is refused. The table is built once and its rows share
        // this address.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const QString closed = QString("tcp://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        QTest::newRow("refused") << QStringList{"sale_s01-first", "--printer", closed}
                                 << "connexion refusée";
        QTest::newRow("no device")
            << QStringList{"sale_s01-first", "--printer", "file:/nonexistent/lp0"}
            << "Périphérique introuvable";
        // The printer here would refuse the connection, yet the reason expected is the sale: it is
        // looked up before the printer is contacted. The bad width and the missing sale below rely
        // on the same order.
        QTest::newRow("other shop's sale")
            << QStringList{"sale_o01-other", "--printer", closed} << "Vente introuvable";
        QTest::newRow("bad uri") << QStringList{"sale_s01-first", "--printer", "lp0"}
                                 << "Adresse d'imprimante invalide";
        QTest::newRow("bad width")
            << QStringList{"sale_s01-first", "--printer", closed, "--width", "57"}
            << "Largeur de rouleau invalide";
        // No option is given and init() stores no printer choice, so there is nothing to fall back
        // on.
        QTest::newRow("no printer")
            << QStringList{"sale_s01-first"} << "Aucune imprimante n'est choisie";
        QTest::newRow("no sale") << QStringList{"--printer", closed} << "Indiquez l'identifiant";
    }

    void failuresExitOneWithTheReason()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const Run run = tilva(args);
        QCOMPARE(run.exitCode, 1);
        // The prefix is common to all failures and the reason is specific, so both are needed to
        // show that the run failed for the cause in the row.
        QVERIFY2(run.err.contains("Impression impossible: ") && run.err.contains(reason),
                 qPrintable(run.err));
        // The sale is recorded before any print and stays so.
        const auto sale = storedSale("sale_s01-first");
        QVERIFY(sale);
        // A missing total would read as 0 and fail the comparison.
        QCOMPARE(sale->total().valueOr(0.0), 9000.0);
    }
};

// Provides the application object whose event loop serves the listener and qWaitFor.
QTEST_MAIN(PrintCommandTest)
#include "PrintCommandTest.moc"
