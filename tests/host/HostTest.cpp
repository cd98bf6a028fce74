/*
 * Checks what happens between the program's start and its first window or command: building the
 * application context, the embedded resources, the window's sizes and icon, the reading of the
 * command line, and the French texts. Most command-line cases stop at the Invocation that
 * readCommandLine returns; one slot hands it on to runCommand over a temporary workspace. The two
 * table-driven slots take their rows from the slot of the same name ending in _data. The default
 * locale and the registered resources belong to the whole process, so a slot that changes the
 * locale has to put it back.
 */
#include "host/ApplicationContext.h"
#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/QtTranslations.h"
#include "host/Startup.h"
#include "storage/DatabaseService.h"
#include "storage/LocalStorage.h"
#include "ui/frame/Background.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <QTest>

#include <sstream>
#include <stdexcept>

using namespace tilva::host;

// Qt Test runs the private slots in the order they are declared. A failed QVERIFY or QCOMPARE
// returns from its slot at once, so clean-up that must happen on failure too sits in scope guards
// or destructors.
class HostTest : public QObject
{
    Q_OBJECT

private slots:
    void contextHoldsTheApplicationsIdentity()
    {
        ApplicationContext context;
        std::ostringstream err;
        // An empty result means the start may go on; a value is the exit code to end with, as the
        // next slot's 101 shows.
        const auto code = buildContext(context, &buildApplicationContext, err);
        QVERIFY(!code);
        QVERIFY(err.str().empty());
        QCOMPARE(context.identity.productName, QStringLiteral("Tilva"));
        QCOMPARE(context.identity.identifier, QStringLiteral("com.tilva.pos"));
        // The two versions are separate values and differ here, so mixing them up fails one of
        // these lines.
        QCOMPARE(context.identity.version, QStringLiteral("1.0.4"));
        QCOMPARE(context.identity.executableVersion, QStringLiteral("0.1.0"));
        // StartupTest passes this same string to databaseFilePath, which maps it to tilva.db
        // inside the data folder.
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
        // Exactly one newline keeps the whole report, context and cause together, to a single
        // line.
        QCOMPARE(std::count(line.begin(), line.end(), '\n'), 1);
    }

    void everyRequiredAssetIsEmbedded()
    {
        buildApplicationContext(); // registers the resources
        for (const QString &asset : requiredAssets()) {
            QVERIFY2(QFile::exists(asset), qPrintable(asset));
        }
        // Comparing the size also proves that the image decodes: a QImage that fails to load is
        // null and measures 0x0.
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
        // Both folders lie in the temporary one, which is declared before the shop and the window
        // and so is removed after they are gone.
        workspace.downloadDir = workspace.dataDir;
        tilva::app::Shop shop(workspace);
        auto window = createMainWindow(context, shop);
        // The window's workers use the database: they end before it closes.
        const auto finish = qScopeGuard([&window] {
            // The window goes before the wait, so that it can queue no more work once the pool has
            // been drained. The guard is declared after the shop and therefore runs before the
            // shop is destroyed, also when a check fails half-way.
            window.reset();
            tilva::ui::Background::pool()->waitForDone();
        });
        window->show();
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Tilva - Gestion simplifiée et élégante pour votre commerce"));
        QCOMPARE(window->size(), QSize(1200, 800));
        QCOMPARE(window->minimumSize(), QSize(800, 600));
        QVERIFY(!window->isMaximized() && !window->isFullScreen());
        // Asks for less than the minimum in both directions; the window must stop at 800x600
        // instead of taking 500x400.
        window->resize(500, 400);
        QCOMPARE(window->size(), QSize(800, 600));

        // The icon comes once the window has been painted.
        QSignalSpy painted(window.get(), &tilva::ui::MainWindow::firstPainted);
        // The wait runs the event loop until the signal comes, for five seconds by default. A spy
        // counts only what is emitted after it was made, so no event loop may run between show()
        // and the spy.
        QVERIFY(painted.wait());
        const QList<QSize> sizes = window->windowIcon().availableSizes();
        // The sizes listed are those of the pictures the icon holds, so a missing side is not
        // hidden by scaling a larger one.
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
        // QSize() is invalid, -1 by -1, and stands for no --size given: the test falls back to the
        // same value when the optional is empty.
        QTest::addColumn<QSize>("size");
        QTest::newRow("nothing") << QStringList{} << true << "/"
                                 << "" << QSize();
        // The route is kept as typed at this stage, with its trailing slash.
        QTest::newRow("route") << QStringList{"/pos/"} << true << "/pos/"
                               << "" << QSize();
        QTest::newRow("screenshot")
            << QStringList{"--screenshot", "a.png", "--route", "/pos", "--size", "900x700"} << true
            << "/pos"
            << "a.png" << QSize(900, 700);
        QTest::newRow("equals forms")
            << QStringList{"--screenshot=a.png", "--size=1024x768"} << true << "/"
            << "a.png" << QSize(1024, 768);
        // Rows marked false end at the error check in the test, so their route, file and size are
        // not compared.
        QTest::newRow("missing file") << QStringList{"--screenshot"} << false << ""
                                      << "" << QSize();
        QTest::newRow("bad size") << QStringList{"--size", "12x"} << false << ""
                                  << "" << QSize();
        // Both numbers are there, but a width of 0 is refused like a malformed size.
        QTest::newRow("zero size") << QStringList{"--size", "0x10"} << false << ""
                                   << "" << QSize();
        // Each route would be accepted alone; the positional form and --route together are refused
        // instead of one winning.
        QTest::newRow("two routes") << QStringList{"/a", "--route", "/b"} << false << ""
                                    << "" << QSize();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false << ""
                                        << "" << QSize();
        // The toolkit's own options pass the reading; the application object takes them.
        QTest::newRow("toolkit options")
            << QStringList{"-platform", "offscreen", "/pos", "-style=Fusion", "-reverse"} << true
            << "/pos"
            << "" << QSize();
        // A command's name counts as one when it is the first argument. After --size, "sync" is
        // read as the route and a window is opened.
        QTest::newRow("a command word after an option")
            << QStringList{"--size", "900x700", "sync"} << true << "sync"
            << "" << QSize(900, 700);
    }

    void parsesTheCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        const Invocation invocation = readCommandLine(args);
        // Refused window arguments still give Kind::Window: the refusal travels in windowError,
        // not in a kind of its own.
        QCOMPARE(invocation.kind, Invocation::Kind::Window);
        QCOMPARE(!invocation.windowError.has_value(), ok);
        if (!ok) {
            QVERIFY(!invocation.windowError->isEmpty());
            return;
        }
        QFETCH(QString, route);
        QFETCH(QString, file);
        QFETCH(QSize, size);
        const WindowOptions &options = invocation.window;
        QCOMPARE(options.route, route);
        QCOMPARE(options.screenshotFile.value_or(QString()), file);
        QCOMPARE(options.size.value_or(QSize()), size);
        // Of the rows above, the toolkit one alone names -platform. Its value "offscreen" must be
        // skipped along with it, or it would be taken for the route and "/pos" for a second one.
        QCOMPARE(options.platformNamed, args.contains(QStringLiteral("-platform")));
    }

    // What each command is handed: its positional arguments and options, or why they were
    // refused; --help and --version are the parser's own.
    void readsEachCommandsArguments_data()
    {
        using Kind = ArgumentError::Kind;
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("positional");
        // The options read, flattened into name=value pairs with a space between them; the names
        // carry no dashes.
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("culprit");
        // Stands for a reading without error; the other rows hold the int value of an
        // ArgumentError::Kind.
        const int none = -1;
        QTest::newRow("help") << QStringList{"--help"} << "" << QStringList{} << "" << none << "";
        // --version wins although a route stands before it.
        QTest::newRow("version after a route")
            << QStringList{"/pos", "--version"} << "" << QStringList{} << "" << none << "";
        // The two spellings, a value after a space and a value after an equals sign, must come out
        // the same.
        QTest::newRow("export") << QStringList{"export", "sales", "--from", "2026-03-01",
                                               "--to=2026-03-02"}
                                << "export" << QStringList{"sales"}
                                << "from=2026-03-01 to=2026-03-02" << none << "";
        QTest::newRow("export unknown option")
            << QStringList{"export", "products", "-x"} << "export" << QStringList{} << ""
            << int(Kind::UnknownOption) << "-x";
        QTest::newRow("export value missing")
            << QStringList{"export", "sales", "--from"} << "export" << QStringList{} << ""
            << int(Kind::MissingValue) << "--from";
        // Two spellings of one option still count as a repeat, and the culprit is named without
        // its value.
        QTest::newRow("export option twice")
            << QStringList{"export", "products", "--business=a", "--business", "b"} << "export"
            << QStringList{} << "" << int(Kind::RepeatedOption) << "--business";
        // --test is a flag, recorded with nothing after the equals sign; the next row shows that
        // giving it a value is an error.
        QTest::newRow("print test page")
            << QStringList{"print", "--test", "--width", "58"} << "print" << QStringList{}
            << "test= width=58" << none << "";
        QTest::newRow("print flag with a value")
            << QStringList{"print", "--test=oui"} << "print" << QStringList{} << ""
            << int(Kind::UnexpectedValue) << "--test";
        QTest::newRow("backup into a file") << QStringList{"backup", "cle.db"} << "backup"
                                            << QStringList{"cle.db"} << "" << none << "";
        QTest::newRow("backup two files") << QStringList{"backup", "a.db", "b.db"} << "backup"
                                          << QStringList{} << "" << int(Kind::Count) << "";
        // A lone dash is refused as an unknown option and not taken as a file name.
        QTest::newRow("backup to a dash") << QStringList{"backup", "-"} << "backup" << QStringList{}
                                          << "" << int(Kind::UnknownOption) << "-";
        QTest::newRow("restore nothing")
            << QStringList{"restore"} << "restore" << QStringList{} << "" << int(Kind::Count) << "";
        // For sync-token a leading dash does not make an option: "-Ab_c" is taken whole as the
        // token, where backup above refuses even a lone dash.
        QTest::newRow("token that begins with a dash")
            << QStringList{"sync-token", "-Ab_c"} << "sync-token" << QStringList{"-Ab_c"} << ""
            << none << "";
        // Spelled like an option, yet looked up as a command's name, so the kind is Command and
        // the folder is its positional argument.
        QTest::newRow("demo shop") << QStringList{"--demo-shop", "/tmp/awa"} << "--demo-shop"
                                   << QStringList{"/tmp/awa"} << "" << none << "";
        QTest::newRow("demo shop without its folder")
            << QStringList{"--demo-shop"} << "--demo-shop" << QStringList{} << ""
            << int(Kind::Count) << "";
        QTest::newRow("demo shop and a route")
            << QStringList{"--demo-shop", "/tmp/awa", "/pos"} << "--demo-shop" << QStringList{}
            << "" << int(Kind::Count) << "";
    }

    void readsEachCommandsArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, command);
        QFETCH(QStringList, positional);
        QFETCH(QString, options);
        QFETCH(int, error);
        QFETCH(QString, culprit);
        const Invocation invocation = readCommandLine(args);
        if (command.isEmpty()) {
            QCOMPARE(invocation.kind, args.contains(QStringLiteral("--help"))
                                          ? Invocation::Kind::Help
                                          : Invocation::Kind::Version);
            return;
        }
        // Wrong arguments do not change the kind: the command is still found, and the error sits
        // in its arguments for the caller to report.
        QCOMPARE(invocation.kind, Invocation::Kind::Command);
        QCOMPARE(QString::fromUtf8(invocation.command->name), command);
        const CommandArguments &read = invocation.arguments;
        QCOMPARE(read.error ? int(read.error->kind) : -1, error);
        if (read.error) {
            // After an error the positional arguments and options are left unchecked, so the empty
            // lists in those rows promise nothing about them.
            QCOMPARE(read.error->option, culprit);
            return;
        }
        QCOMPARE(read.positional, positional);
        QStringList given;
        // The pairs are joined in the container's own order, which the rows have to follow: from
        // before to, test before width.
        for (const auto &[name, value] : read.options) {
            given << name + QLatin1Char('=') + value;
        }
        QCOMPARE(given.join(QLatin1Char(' ')), options);
    }

    // The first argument names the command; the rest and the workspace reach it.
    void runsTheCommandTheFirstArgumentNames()
    {
        QTemporaryDir data;
        tilva::app::Workspace workspace;
        workspace.dataDir = data.path().toStdString();
        workspace.downloadDir = workspace.dataDir;
        // A case without a code is a window start, where no command runs.
        struct Case
        {
            QStringList args;
            std::optional<int> code;
        };
        // "exporter" resembles a command but is none, so it goes to the window. Code 2 is for a
        // wrong number of arguments, code 1 for a well-formed command that fails, here on an
        // absent file. The last row leaves behind the token that is read back after the loop.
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
            const Invocation invocation = readCommandLine(c.args);
            const std::optional<int> code
                = invocation.kind == Invocation::Kind::Command ? std::optional(
                      runCommand(workspace, *invocation.command, invocation.arguments))
                  : invocation.kind == Invocation::Kind::Version ? std::optional(0)
                                                                 : std::nullopt;
            QCOMPARE(code, c.code);
        }
        // The token went into the workspace's data folder.
        QCOMPARE(tilva::storage::LocalStorage::inFolder(workspace.dataDir)
                     .get(tilva::storage::LocalStorage::Key::TillToken),
                 std::optional<std::string>("jeton-de-la-caisse"));
    }

    // Qt's own dialogs speak French even on a system set to English.
    void qtsOwnTextsAreFrench()
    {
        // With English as the default, the French below can come only from the installed
        // translations and not from the machine's own language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        // Installed before the dialogs are built, so that their button texts are looked up in
        // French from the start.
        QVERIFY(installQtTranslations(*qApp));

        QMessageBox box(QMessageBox::Question, QStringLiteral("Tilva"), QStringLiteral("?"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Save);
        // Drops the ampersand that marks a button's keyboard shortcut and is no part of the word
        // compared.
        const auto text
            = [](const QAbstractButton *button) { return button->text().remove(QLatin1Char('&')); };
        QCOMPARE(text(box.button(QMessageBox::Cancel)), QStringLiteral("Annuler"));
        QCOMPARE(text(box.button(QMessageBox::Save)), QStringLiteral("Enregistrer"));

        QFileDialog dialog(nullptr, QStringLiteral("Sauvegarder la base de données"));
        // A native dialog would not consist of Qt widgets, and the findChild calls below would
        // have nothing to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QCOMPARE(text(buttons->button(QDialogButtonBox::Cancel)), QStringLiteral("Annuler"));
        QCOMPARE(text(buttons->button(QDialogButtonBox::Save)), QStringLiteral("Enregistrer"));
        // This name and lookInLabel are internal to Qt's own dialog. A null result may therefore
        // mean that Qt renamed the label, not that a translation is missing.
        auto *nameLabel = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
        QVERIFY(nameLabel);
        QVERIFY2(!nameLabel->text().contains(QStringLiteral("File")),
                 qPrintable(nameLabel->text()));
        auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QVERIFY2(!lookIn->text().contains(QStringLiteral("Look")), qPrintable(lookIn->text()));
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
            // The two spaces on each side make the name an entry of its own in the list: "
            // sync-token  " does not count as a mention of sync.
            QVERIFY2(help.contains(QStringLiteral("  %1  ").arg(command.name)), command.name);
        }
        for (const QString option : {"--help  ", "--version  "}) {
            QVERIFY2(help.contains(option), qPrintable(option));
        }
    }
};

QTEST_MAIN(HostTest)
#include "HostTest.moc"
