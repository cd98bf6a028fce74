#include "host/ApplicationContext.h"
#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/Startup.h"
#include "storage/DatabaseService.h"
#include "storage/LocalStorage.h"
#include "ui/frame/Background.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <QTest>

#include <sstream>
#include <stdexcept>

using namespace tilva::host;

class HostTest : public QObject
{
    Q_OBJECT

private slots:
    void contextHoldsTheApplicationsIdentity()
    {
        ApplicationContext context;
        std::ostringstream err;
        const auto code = buildContext(context, &buildApplicationContext, err);
        QVERIFY(!code);
        QVERIFY(err.str().empty());
        QCOMPARE(context.identity.productName, QStringLiteral("Tilva"));
        QCOMPARE(context.identity.identifier, QStringLiteral("com.tilva.pos"));
        QCOMPARE(context.identity.version, QStringLiteral("1.0.4"));
        QCOMPARE(context.identity.executableVersion, QStringLiteral("0.1.0"));
        QCOMPARE(context.preload, QStringList{QStringLiteral("sqlite:tilva.db")});
    }

    void failingContextEndsWithCode101AndOneLine()
    {
        ApplicationContext context;
        std::ostringstream err;
        const auto code = buildContext(
            context, []() -> ApplicationContext { throw ContextError("no assets"); }, err);
        QCOMPARE(code, std::optional<int>(101));
        const std::string line = err.str();
        QVERIFY(line.find("application context") != std::string::npos);
        QVERIFY(line.find("no assets") != std::string::npos);
        QCOMPARE(std::count(line.begin(), line.end(), '\n'), 1);
    }

    void everyRequiredAssetIsEmbedded()
    {
        buildApplicationContext(); // registers the resources
        for (const QString &asset : requiredAssets()) {
            QVERIFY2(QFile::exists(asset), qPrintable(asset));
        }
        QVERIFY(QImage(QStringLiteral(":/appicon/tilva-256.png")).size() == QSize(256, 256));
        QVERIFY(QImage(QStringLiteral(":/appicon/tilva-16.png")).size() == QSize(16, 16));
        QVERIFY(!QImage(QStringLiteral(":/logo.png")).isNull());
    }

    void windowHasItsTitleAndSizes()
    {
        const ApplicationContext context = buildApplicationContext();
        QTemporaryDir data;
        tilva::app::Workspace workspace;
        workspace.dataDir = data.path().toStdString();
        workspace.downloadDir = workspace.dataDir;
        tilva::app::Shop shop(workspace);
        auto window = createMainWindow(context, shop);
        // The window's workers use the database: they end before it closes.
        const auto finish = qScopeGuard([&window] {
            window.reset();
            tilva::ui::Background::pool()->waitForDone();
        });
        window->show();
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Tilva - Gestion simplifiée et élégante pour votre commerce"));
        QCOMPARE(window->size(), QSize(1200, 800));
        QCOMPARE(window->minimumSize(), QSize(800, 600));
        QVERIFY(!window->isMaximized() && !window->isFullScreen());
        window->resize(500, 400);
        QCOMPARE(window->size(), QSize(800, 600));

        // The icon comes once the window has been painted.
        QSignalSpy painted(window.get(), &tilva::ui::MainWindow::firstPainted);
        QVERIFY(painted.wait());
        const QList<QSize> sizes = window->windowIcon().availableSizes();
        for (int side : {16, 24, 32, 48, 64, 256}) {
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        }
    }

    void parsesTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("nothing") << QStringList{} << true << "/"
                                 << "" << QSize();
        QTest::newRow("route") << QStringList{"/pos/"} << true << "/pos/"
                               << "" << QSize();
        QTest::newRow("screenshot")
            << QStringList{"--screenshot", "a.png", "--route", "/pos", "--size", "900x700"} << true
            << "/pos"
            << "a.png" << QSize(900, 700);
        QTest::newRow("equals forms")
            << QStringList{"--screenshot=a.png", "--size=1024x768"} << true << "/"
            << "a.png" << QSize(1024, 768);
        QTest::newRow("missing file") << QStringList{"--screenshot"} << false << ""
                                      << "" << QSize();
        QTest::newRow("bad size") << QStringList{"--size", "12x"} << false << ""
                                  << "" << QSize();
        QTest::newRow("zero size") << QStringList{"--size", "0x10"} << false << ""
                                   << "" << QSize();
        QTest::newRow("two routes") << QStringList{"/a", "--route", "/b"} << false << ""
                                    << "" << QSize();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false << ""
                                        << "" << QSize();
    }

    void parsesTheCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QString error;
        const auto options = parseWindowOptions(args, error);
        QCOMPARE(options.has_value(), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QFETCH(QString, route);
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QCOMPARE(options->route, route);
        QCOMPARE(options->screenshotFile.value_or(QString()), file);
        QCOMPARE(options->size.value_or(QSize()), size);
    }

    // The first argument names the command; the rest and the workspace reach it.
    void runsTheCommandTheFirstArgumentNames()
    {
        QTemporaryDir data;
        tilva::app::Workspace workspace;
        workspace.dataDir = data.path().toStdString();
        workspace.downloadDir = workspace.dataDir;
        struct Case
        {
            QStringList args;
            std::optional<int> code;
        };
        const Case cases[] = {
            {{}, std::nullopt},
            {{"/pos"}, std::nullopt},
            {{"exporter"}, std::nullopt},
            {{"--version"}, 0},
            {{"sync", "de-trop"}, 2},
            {{"restore"}, 2},
            {{"restore", data.filePath("absente.db")}, 1},
            {{"sync-token", "jeton-de-la-caisse"}, 0},
        };
        for (const Case &c : cases) {
            QCOMPARE(runCommand(workspace, c.args), c.code);
        }
        // The token went into the workspace's data folder.
        QCOMPARE(tilva::storage::LocalStorage::inFolder(workspace.dataDir)
                     .get(tilva::storage::LocalStorage::Key::TillToken),
                 std::optional<std::string>("jeton-de-la-caisse"));
    }

    void theHelpIsFrenchAndNamesEveryCommand()
    {
        const QString help = helpText();
        QVERIFY2(help.startsWith(QStringLiteral("Utilisation : tilva")), qPrintable(help));
        QVERIFY(!help.contains(QStringLiteral("Usage")));
        for (const QString option : {"--screenshot FICHIER.png", "--route R", "--size LxH"}) {
            QVERIFY2(help.contains(option), qPrintable(option));
        }
        for (const Command &command : commands()) {
            QVERIFY2(help.contains(QStringLiteral("  %1  ").arg(command.name)), command.name);
        }
    }
};

QTEST_MAIN(HostTest)
#include "HostTest.moc"
