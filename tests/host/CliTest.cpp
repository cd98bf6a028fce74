/*
 * Checks the command line of the built executable: what it prints, its exit code and the files it
 * leaves behind. Each test runs a separate process through runTilva, with a data folder under one
 * temporary directory and the display variables removed. The accepted commands must end normally
 * with their output or picture, while refused arguments must end before a database is created. A
 * run that does not end in time is killed and reported as unfinished, which is how a window opened
 * by mistake shows.
 */
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Keeps "did not end in time" apart from the exit code, because a killed process and a crashed one
// both give -1.
struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built executable with its own data folder and no display of any kind.
Run runTilva(const QStringList &args, const QString &dataDir, bool offscreenEnv = true)
{
    QProcess process;
    // Starts from the system's environment, which the executable may need to run at all, and
    // changes only the data folder and the display settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TILVA_DATA_DIR"), dataDir);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (offscreenEnv) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // Removed and not just left alone, since the variable may already be set where the tests
        // run and would hide what the program chooses by itself.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TILVA_EXE), args);
    Run run;
    // Thirty seconds is the limit after which the process counts as staying open.
    run.finished = process.waitForFinished(30000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    // The exit code has a meaning only after a normal end; a crash or a kill becomes -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT

private:
    // One directory for all the tests of the class. Tests that expect no database therefore use a
    // "refused" folder, apart from the "data" folder where others create one.
    QTemporaryDir tmp_;

private slots:
    // Qt Test calls this before each test function, so none runs without a usable directory.
    void init() { QVERIFY(tmp_.isValid()); }

    void versionPrintsTheApplicationVersion()
    {
        const Run run = runTilva({QStringLiteral("--version")}, tmp_.filePath("data"));
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // The whole output is compared, line end included. The number is written out here and has
        // to change together with the application's version.
        QCOMPARE(run.out, QStringLiteral("1.0.4\n"));
    }

    void screenshotWritesAPictureOfTheRequestedSize()
    {
        const QString picture = tmp_.filePath("shot.png");
        const QString dataDir = tmp_.filePath("data");
        // No platform asked for: the screenshot mode must choose offscreen by itself.
        const Run run = runTilva({QStringLiteral("--screenshot"), picture,
                                  QStringLiteral("--route"), QStringLiteral("/nulle-part"),
                                  QStringLiteral("--size"), QStringLiteral("1000x700")},
                                 dataDir, false);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        const QImage image(picture);
        QCOMPARE(image.size(), QSize(1000, 700));
        // Without a session the guard has moved the window to the login screen: something
        // dark (its texts) is drawn in the middle of the picture.
        bool inked = false;
        // Searches only the middle, x from 300 to 700 and y from 150 to 550 of a picture of 1000
        // by 700, and stops at the first dark pixel. Every second row is enough to meet the
        // strokes of a text.
        for (int y = 150; y < 550 && !inked; y += 2) {
            for (int x = 300; x < 700 && !inked; ++x) {
                inked = image.pixelColor(x, y).lightness() < 128;
            }
        }
        QVERIFY(inked);
        // The screenshot run uses the given data folder, so its database must now exist there.
        QVERIFY(QFileInfo(dataDir + QStringLiteral("/tilva.db")).isFile());
    }

    void unwritableDataFolderEndsTheProcessWithoutAWindow()
    {
        // A plain file stands where a parent folder is needed, so creating the data folder fails
        // whatever rights the user has, which removing write permission would not ensure for an
        // administrator.
        QFile blocker(tmp_.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString dataDir = blocker.fileName() + QStringLiteral("/com.tilva.pos");

        // A window would keep the process running; it has to end on its own, in failure.
        const Run run = runTilva({}, dataDir);
        QVERIFY2(run.finished, "the process kept running");
        QVERIFY(run.exitCode != 0);
        // The file's path, then the reason.
        const QRegularExpression reason(QRegularExpression::escape(dataDir)
                                        + QStringLiteral("/tilva\\.db: \\S+"));
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));

        const QString picture = tmp_.filePath("never.png");
        // The same failure in screenshot mode, which has to end with an error and leave no
        // picture.
        const Run shot = runTilva({QStringLiteral("--screenshot"), picture}, dataDir);
        QVERIFY(shot.finished);
        QVERIFY(shot.exitCode != 0);
        QVERIFY(!QFileInfo::exists(picture));
    }

    // Each command's refusals, read once for the whole line, keep their words and exit codes,
    // and nothing is created for them.
    void refusedArgumentsKeepTheirUsageAndExitCode_data()
    {
        // The column names and types must match the QFETCH lines of the test function, which runs
        // once for each row.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup of two files")
            << QStringList{"backup", "a.db", "b.db"} << 2 << "usage: tilva backup [FICHIER]\n";
        // An unknown option must not be taken for the name of the file to write.
        QTest::newRow("backup with an option")
            << QStringList{"backup", "--vite"} << 2 << "usage: tilva backup [FICHIER]\n";
        QTest::newRow("restore of nothing")
            << QStringList{"restore"} << 2 << "usage: tilva restore FICHIER\n";
        QTest::newRow("sync with an argument")
            << QStringList{"sync", "maintenant"} << 2 << "usage: tilva sync\n";
        QTest::newRow("token missing") << QStringList{"sync-token"} << 2
                                       << "usage : tilva sync-token JETON | tilva sync-token "
                                          "--clear\n";
        QTest::newRow("demo shop without a folder")
            << QStringList{"--demo-shop"} << 2 << "usage: tilva --demo-shop DIR\n";
        // The folder given is valid, so the extra argument alone causes the refusal; the test then
        // checks that the folder was not created.
        QTest::newRow("demo shop with a route")
            << QStringList{"--demo-shop", tmp_.filePath("boutique"), "/pos"} << 2
            << "usage: tilva --demo-shop DIR\n";
        QTest::newRow("export's unknown option") << QStringList{"export", "products", "--vite"} << 2
                                                 << "tilva export: Option inconnue: --vite\n";
        // The one row with exit code 1: print reports this refusal as a failed print, where the
        // other commands answer 2.
        QTest::newRow("print's flag given a value")
            << QStringList{"print", "--test=oui"} << 1
            << "tilva print: Impression impossible: L'option --test n'attend pas de valeur\n";
    }

    void refusedArgumentsKeepTheirUsageAndExitCode()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run run = runTilva(args, tmp_.filePath("refused"));
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, exitCode);
        // Looks for the message inside the error output, which may hold other lines too; standard
        // output, in contrast, must stay empty.
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // All rows share this folder, so a database created by one row would make the following
        // ones fail as well.
        QVERIFY(!QFileInfo::exists(tmp_.filePath("refused/tilva.db")));
        QVERIFY(!QFileInfo::exists(tmp_.filePath("boutique")));
    }

    void helpIsFrenchOnStandardOutput()
    {
        const Run run = runTilva({QStringLiteral("--help")}, tmp_.filePath("data"));
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // The help goes to standard output with exit code 0, since it was asked for; the usage
        // lines of refused commands go to the error output.
        QVERIFY2(run.out.startsWith(QStringLiteral("Utilisation : tilva")), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("  --version  ")));
    }

    void badOptionIsRefused()
    {
        const Run run = runTilva({QStringLiteral("--bogus")}, tmp_.filePath("refused"));
        QVERIFY(run.finished);
        // The same exit code as the other usage errors, and the message names the option that was
        // not understood.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains(QStringLiteral("--bogus")));
        // Refused before the database is opened.
        QVERIFY(!QFileInfo::exists(tmp_.filePath("refused/tilva.db")));
    }
};

QTEST_MAIN(CliTest)
#include "CliTest.moc"
