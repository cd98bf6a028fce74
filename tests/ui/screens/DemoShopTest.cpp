/*
 * Runs the program with --demo-shop in a child process, then opens the same folder in this process
 * to check what the run stored. The printed passwords link the two halves: they are read out of
 * the child's output and used to log in, and those logins give the business id that scopes the
 * product and sale queries after them.
 */
#include "ScreenTestSupport.h"

#include "accounts/AuthServiceLocal.h"
#include "app/Shop.h"
#include "common/Time.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <set>

using namespace tilva;
using namespace tilva::testing;

namespace {

struct Run
{
    // Stays -1 after a timeout, a failed start or a crash, so it can match none of the expected
    // codes 0, 1 and 2.
    int exitCode = -1;
    QString out;
    QString err;
};

Run demoShop(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit this variable from the shell that runs the tests, and its
    // result could change from one machine to another.
    env.remove(QStringLiteral("TILVA_DATA_DIR"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TILVA_EXE), QStringList{QStringLiteral("--demo-shop")} + args);
    Run run;
    // After the kill, the second wait lets the child end before the QProcess is destroyed. The
    // caller then gets empty output and exit code -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString passwordOf(const QString &out, const QString &username)
{
    // The username goes into the pattern unescaped, so it must hold no regular expression
    // characters. The password is the unbroken run of non-space characters after the label; with
    // no match the result is empty and fails the caller's length check.
    const QRegularExpression line(QStringLiteral(": %1\\s+mot de passe : (\\S+)").arg(username));
    return line.match(out).captured(1);
}

} // namespace

class DemoShopTest : public QObject
{
    Q_OBJECT

private slots:
    // The shop is made through the application's own services, and its printed logins work.
    void fillsAFolderWithAShop()
    {
        DataFolder folder;
        const QString dir = folder.path();
        const Run run = demoShop({dir});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        app::Shop services(folder.workspace());
        accounts::AuthServiceLocal &auth = services.authService();
        QVERIFY(services.cashierRepository()->hasAdmin());
        std::string businessId;
        for (const char *name : {"admin", "awa", "koffi"}) {
            const QString password = passwordOf(run.out, QString::fromLatin1(name));
            QVERIFY2(password.size() >= 12, name);
            const auto login = auth.login({name, password.toStdString()});
            QVERIFY2(login, name);
            // Each login overwrites the id, so the queries below use the one from koffi, the last
            // name.
            businessId = *login->user.businessId;
        }
        QVERIFY(!auth.login({"admin", "admin"}));
        // The scope that the sync server's tokens and "tilva export --business" take.
        QVERIFY2(
            run.out.contains(
                QStringLiteral("Entreprise     : %1\n").arg(QString::fromStdString(businessId))),
            qPrintable(run.out));

        const auto products = services.productRepository()->findAll(businessId);
        QCOMPARE(products.size(), std::size_t(300));
        QCOMPARE(services.productRepository()->getCategories(businessId).size(), std::size_t(12));
        const auto low = services.productRepository()->getLowStockProducts(businessId);
        QVERIFY(low.size() >= 5 && low.size() <= 30);

        const auto sales = services.saleRepository()->findAll(businessId);
        QVERIFY(sales.size() > 1500);
        std::set<std::string> days;
        std::set<int> hours;
        const common::Instant now = common::now();
        for (const domain::Sale &sale : sales) {
            const common::Instant at = *sale.createdAt();
            QVERIFY(at <= now);
            // A sale made 90 days and 23 hours ago passes; one made exactly 91 days ago does not.
            QVERIFY(now - at < std::chrono::days(91));
            // The first ten characters of an ISO time are its date, so the set counts distinct
            // days and the check below tolerates a few without sales.
            days.insert(common::toIso(at).substr(0, 10));
            hours.insert(common::toLocal(at).hour);
        }
        QVERIFY(days.size() >= 88);
        QVERIFY(hours.size() >= 12);

        // A second run over the same folder refuses instead of mixing two shops.
        const Run again = demoShop({dir});
        // The same count of 300 afterwards shows that the refused run added no products to this
        // business.
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(services.productRepository()->findAll(businessId).size(), std::size_t(300));
    }

    void needsAFolder() { QCOMPARE(demoShop({}).exitCode, 2); }
};

QTEST_MAIN(DemoShopTest)
#include "DemoShopTest.moc"
