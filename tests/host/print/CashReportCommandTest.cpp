// A closed session's Z read back by the commands, as the real executable writes it: the text, the
// PDF (read by pdftotext) and the ESC/POS job printed at 32 and 48 columns.
#include "PrintListener.h"
#include "app/Shop.h"
#include "common/Json.h"
#include "common/Time.h"
#include "documents/EscPos.h"
#include "domain/Product.h"
#include "storage/LocalStorage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tilva;

namespace {

using Listener = tilva::testing::PrintListener;

// What one run of the program gave back; tilva() fills the texts only once the child has ended by
// itself or crashed, so after a failed start or a timeout they stay empty.
struct Run
{
    // Minus one stands for a child that did not start, ran out of time or crashed, so no check for
    // 0, 1 or 2 can pass on such a run.
    int exitCode = -1;
    QString out;
    QString err;
};

const domain::Cashier kAdmin{.id = "u-admin",
                             .username = "awa",
                             .email = "awa@example.com",
                             .role = "admin",
                             .businessId = "bus_1",
                             .createdAt = common::now(),
                             .updatedAt = common::now()};

// The amounts' no-break spaces as a reader of the text sees them.
QString plain(QString text)
{
    // Each character is swapped for exactly one space, so lengths and columns stay as the program
    // wrote them.
    return text.replace(QChar(0x202F), ' ').replace(QChar(0x00A0), ' ');
}

// A label and its amount on one line of `columns`, the amount on the right.
QString pair(const QString &label, const QString &amount, int columns = 48)
{
    // The amount is padded on its left to fill what the label leaves: "Espèces attendues" takes 17
    // of 48 columns, so "23 500 F CFA" is set in 31, after 19 spaces. Nothing is cut when the two
    // are too long together; the line then exceeds `columns`.
    return label + amount.rightJustified(columns - label.size());
}

} // namespace

// init() closes one till session with known figures, then each test has a child process read it
// back from the same directory. The expected amounts all follow from the numbers in init(), so a
// change there must be carried into the tests.
class CashReportCommandTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString dataDir() const { return dir->filePath("data"); }
    QString downloadDir() const { return dir->filePath("downloads"); }

    Run tilva(const QStringList &args)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TILVA_DATA_DIR", dataDir());
        // PDF reports are looked for in this directory, so they land in the temporary tree and go
        // away with it.
        env.insert("TILVA_DOWNLOAD_DIR", downloadDir());
        child.setProcessEnvironment(env);
        child.start(TILVA_EXE, args);
        Run run;
        if (!child.waitForStarted(10000)) {
            return run;
        }
        // qWaitFor keeps this process's event loop turning, which a Listener needs to take the job
        // while the child is still printing.
        if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 30000)) {
            child.kill();
            child.waitForFinished();
            return run;
        }
        // exitCode() means something only after a normal exit, so a crash is turned into -1.
        run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        run.out = QString::fromUtf8(child.readAllStandardOutput());
        run.err = QString::fromUtf8(child.readAllStandardError());
        return run;
    }

private slots:
    // Qt Test calls this before each test and before each data row, so the two roll widths also
    // start from separate, freshly filled directories.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dataDir());
        QDir().mkpath(downloadDir());
        app::Workspace workspace;
        workspace.dataDir = dataDir().toStdString();
        // The shop is a local object, gone when init() returns, so the child is later the one to
        // open this data.
        app::Shop shop(workspace);
        shop.cashierRepository()->upsert(kAdmin);
        shop.businessRepository()->save(domain::Business{
            .id = "b-awa", .name = "Boutique Awa", .phone = "0700000000", .userId = "u-admin"});
        const domain::Product rice
            = shop.productRepository()->save(domain::Product({.id = "prod_riz",
                                                              .name = "Riz",
                                                              .price = 500.0,
                                                              .stock = 100.0,
                                                              .businessId = "bus_1"}));
        domain::CashUp &cashUp = *shop.cashUp();
        cashUp.open({.openingFloat = 10000, .cashierId = "u-admin", .businessId = "bus_1"});
        // The quantity is derived from the amount at 500 each: 2500 gives 5 and 7000 gives 14. The
        // four sales add up to 16 500, of which 9 500 is cash in 2 sales.
        for (const auto &[amount, method] :
             {std::pair{2500.0, "cash"}, std::pair{7000.0, "cash"},
              std::pair{3000.0, "mobile-money"}, std::pair{4000.0, "card"}}) {
            shop.createSaleUseCase()->execute({.items = {{.productId = rice.id(),
                                                          .productName = "Riz",
                                                          .quantity = amount / 500,
                                                          .unitPrice = 500,
                                                          .subtotal = Json(amount)}},
                                               .paymentMethod = std::string(method),
                                               .cashierId = std::string("u-admin"),
                                               .businessId = std::string("bus_1")});
        }
        // Both movements are recorded while the session is open, since they count in the cash that
        // close() expects.
        cashUp.recordMovement(
            {.type = "in", .amount = 5000, .reason = "Apport de monnaie", .cashierId = "u-admin"});
        cashUp.recordMovement({.type = "out",
                               .amount = 1000,
                               .reason = "Achat / dépense",
                               .note = "Sachets",
                               .cashierId = "u-admin"});
        // Expected cash is 10 000 + 9 500 + 5 000 - 1 000 = 23 500, so counting 23 000 leaves a
        // variance of -500. Withdrawing 13 000 from the 23 000 counted keeps 10 000 as the next
        // float.
        const auto closed = cashUp.close({.countedCash = 23000,
                                          .countedMobileMoney = 3000,
                                          .withdrawn = 13000,
                                          .varianceReason = "Erreur de rendu",
                                          .cashierId = "u-admin"});
        // This comes after close(), whose result gives the session id. The corrected count equals
        // the 23 500 expected, hence the variance of 0 in the correction, while the figures above
        // it must still show -500.
        cashUp.correct(closed.session.id, 23500, "Billet de 500 retrouvé", "u-admin");
        // The child takes its user from this entry, which is how the journal comes to name awa for
        // the copy.
        shop.localStorage().setItem(
            "tilva_session",
            Json{{"user", kAdmin.toJSON()}, {"timestamp", common::toMillis(common::now())}}.dump());
    }

    void theTextHoldsTheFrozenFiguresAsACopy()
    {
        const Run run = tilva({"cash-report", "1"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString text = plain(run.out);
        // The entries made with pair() also check the padding, so they match only if the amount
        // ends exactly at column 48.
        const QStringList expected = {
            "Boutique Awa",
            "RAPPORT Z N° 1",
            "DUPLICATA",
            "Caisse 1",
            "Tickets: C1-000001 à C1-000004 (4)",
            "Espèces  2 vente(s)",
            "Mobile Money  1 vente(s)",
            "Total des ventes:",
            "16 500 F CFA",
            pair("Espèces attendues", "23 500 F CFA"),
            pair("Espèces comptées", "23 000 F CFA"),
            pair("Écart:", "-500 F CFA (Manque)"),
            "Motif: Erreur de rendu",
            pair("Fond de caisse conservé", "10 000 F CFA"),
            pair("Constaté", "3 000 F CFA"),
            "Sortie 1 000 F CFA Achat / dépense",
            "awa: 4 vente(s)",
        };
        for (const QString &line : expected) {
            QVERIFY2(text.contains(line), qPrintable(line + "\n---\n" + text));
        }
        // The size counts characters and not UTF-8 bytes, so an accented letter takes one column.
        for (const QString &line : text.split('\n')) {
            QVERIFY2(line.size() <= 48, qPrintable(line));
        }
        // The correction follows the figures, which stay as they were closed.
        QVERIFY(text.simplified().contains("par awa: espèces comptées 23 500 F CFA, écart 0 F "
                                           "CFA. Motif: Billet de 500 retrouvé"));
        QVERIFY(!text.contains("RAPPORT X"));
        // The copy is in the journal of operations.
        {
            // The child has exited before the data is opened here, and the block closes it again
            // before the next child starts.
            app::Workspace workspace;
            workspace.dataDir = dataDir().toStdString();
            app::Shop shop(workspace);
            const auto entries = shop.journal()->read({.businessId = "bus_1"});
            // One command has run on this fresh directory, so exactly one entry is due: zero would
            // mean an unrecorded copy, two a copy recorded twice.
            QCOMPARE(std::count_if(entries.begin(), entries.end(),
                                   [](const domain::JournalEntry &e) {
                                       return e.title == "Réimpression du Z"
                                              && e.detail == "Z n° 1 (DUPLICATA)"
                                              && e.userName == "awa";
                                   }),
                     1);
        }

        // Only one session was closed, so number 2 does not exist. That gives exit code 1, while
        // an unknown format gives 2.
        const Run missing = tilva({"cash-report", "2"});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.contains("Rapport Z introuvable: Z n° 2"), qPrintable(missing.err));
        QCOMPARE(tilva({"cash-report", "1", "--format", "xls"}).exitCode, 2);
    }

    void thePdfReadsBackTheSameFigures()
    {
        const Run run = tilva({"cash-report", "1", "--format", "pdf"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The name carries the till prefix seen in the ticket numbers, C1, then the Z number. The
        // command must print this full path and nothing else on its standard output.
        const QString file = QDir(downloadDir()).filePath("rapport-z-C1-1.pdf");
        QVERIFY2(run.out.trimmed() == file, qPrintable(run.out));
        QProcess reader;
        // The final "-" sends the text to standard output. pdftotext must be installed: if it
        // cannot start, the wait below returns false and the test fails.
        reader.start("pdftotext", {"-layout", file, "-"});
        QVERIFY(reader.waitForFinished(30000));
        // simplified() reduces each run of blanks to one space, so a label and its amount match
        // however far apart the PDF sets them.
        const QString text = plain(QString::fromUtf8(reader.readAllStandardOutput())).simplified();
        for (const char *words : {"RAPPORT Z N° 1", "DUPLICATA", "Espèces attendues 23 500 F CFA",
                                  "Écart: -500 F CFA (Manque)", "Motif: Erreur de rendu",
                                  "Tickets: C1-000001 à C1-000004 (4)"}) {
            QVERIFY2(text.contains(QString::fromUtf8(words)), qPrintable(text));
        }
    }

    void printsTheZAtBothWidths_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("longPair");
        // The label has 31 characters and the amount 7, which makes 38: too long for 32 columns,
        // so two lines are due. At 48 columns they share one line with 10 spaces between them.
        QTest::newRow("58 mm") << "58" << 32
                               << "Encaissements clients (espèces)\n"
                                      + QString("0 F CFA").rightJustified(32);
        QTest::newRow("80 mm") << "80" << 48 << pair("Encaissements clients (espèces)", "0 F CFA");
    }

    void printsTheZAtBothWidths()
    {
        QFETCH(QString, width);
        QFETCH(int, columns);
        QFETCH(QString, longPair);
        Listener listener;
        const Run run = tilva({"print", "--z", "1", "--printer", listener.uri(), "--width", width});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains("Rapport Z imprimé sur " + listener.uri()), qPrintable(run.out));
        // The child may exit before the listener has read everything, so the check is retried
        // until this text arrives. It is converted first because the job holds accents as single
        // CP858 bytes.
        QTRY_VERIFY(listener.received.contains(
            QByteArray::fromStdString(documents::toCp858("Imprimé le"))));
        const QByteArray received = listener.received;
        QVERIFY(received.contains(QByteArray::fromStdString(documents::toCp858("RAPPORT Z N° 1"))));
        QVERIFY(received.contains("DUPLICATA"));
        // A label and its amount that do not fit on one line go on two, the amount on the right.
        QByteArray printed;
        // Each expected line ends with its line feed, so the amount must be the last thing on the
        // line.
        for (const QString &line : longPair.split('\n')) {
            printed += QByteArray::fromStdString(documents::toCp858(line.toStdString())) + '\n';
        }
        QVERIFY(received.contains(printed));
        // Every line of text fits the roll: ESC/POS commands aside, no line is longer.
        for (const QByteArray &line : received.split('\n')) {
            QByteArray text;
            for (int i = 0; i < line.size(); ++i) {
                if (line[i] == 0x1B || line[i] == 0x1D) {
                    // With the loop's own ++i this skips three bytes: ESC or GS, the command and
                    // one argument. A longer command would have its remaining bytes counted as
                    // text.
                    i += 2; // a command and its argument
                    continue;
                }
                text += line[i];
            }
            // CP858 uses one byte for each character, so the byte count is the number of columns.
            QVERIFY2(text.size() <= columns, text.constData());
        }
    }
};

// No window is needed here: the core application already gives the event loop that qWaitFor and
// the listener rely on.
QTEST_GUILESS_MAIN(CashReportCommandTest)
#include "CashReportCommandTest.moc"
