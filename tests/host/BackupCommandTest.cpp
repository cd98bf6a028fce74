/*
 * Checks the backup and restore commands from outside, by running the built executable as a
 * shopkeeper would. A demo shop is created and backed up, its sales are deleted straight from the
 * file, and a restore has to bring them back. Between these steps two restores must be refused,
 * one under a running application and one from a file that is no database. Sales are counted
 * through SQLite itself, so the result does not depend on the application's own reading.
 */
#include "storage/Backup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exit code stays -1 when the process did not finish in time or crashed, so it matches none of
// the codes the test expects.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Points the process at the test's folder and away from any real data, and makes Qt draw without a
// display.
QProcessEnvironment environmentFor(const QString &dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TILVA_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

Run runTilva(const QStringList &args, const QString &dataDir)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(dataDir));
    process.start(QStringLiteral(TILVA_EXE), args);
    Run run;
    // A process still running after a minute is killed and waited for, so it cannot keep holding
    // the data folder.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The command prints a path followed by a line end; trimmed, the text can be used as a file
    // name and compared directly.
    run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Gives -1 when the file cannot be opened or the query fails, which no real count can equal.
long long count(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    long long value = -1;
    // Opened without the create flag, so a missing file is an error and not a new, empty database.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (statement && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

void execute(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // Waits up to five seconds if another connection holds a lock, instead of giving up at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

class BackupCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void backupThenRestoreBringsTheShopBack()
    {
        QTemporaryDir tmp;
        const QString data = tmp.filePath("boutique");
        QCOMPARE(runTilva({"--demo-shop", data}, data).exitCode, 0);
        const QString db = QDir(data).filePath("tilva.db");
        // The number of sales before the loss, which the restored database must reach again. It
        // has to be above 0, or the final comparison would prove nothing.
        const long long sales = count(db, "SELECT COUNT(*) FROM sales");
        QVERIFY(sales > 0);

        const Run backup = runTilva({"backup"}, data);
        QCOMPARE(backup.exitCode, 0);
        // Without a file name the command chooses one in the backups folder and prints it, and
        // that path must exist.
        QVERIFY2(backup.out.startsWith(QDir(data).filePath("backups/tilva-")),
                 qPrintable(backup.out));
        QVERIFY(QFile::exists(backup.out));
        const QString stick = tmp.filePath("cle-usb/tilva.db");
        QDir().mkpath(tmp.filePath("cle-usb"));
        const Run toStick = runTilva({"backup", stick}, data);
        QCOMPARE(toStick.exitCode, 0);
        QCOMPARE(toStick.out, stick);

        // The day's sales are lost from the live database.
        // Lost past the guard that keeps sales, as a damaged disk loses them.
        execute(db, "DROP TRIGGER sales_never_deleted; DELETE FROM sales");
        QCOMPARE(count(db, "SELECT COUNT(*) FROM sales"), 0);

        {
            // A running Tilva holds its data folder: restoring under it is refused.
            QProcess app;
            app.setProcessEnvironment(environmentFor(data));
            app.start(QStringLiteral(TILVA_EXE), {});
            QVERIFY(app.waitForStarted());
            // A started process does not hold its folder yet, so the test waits until the folder
            // is reported in use; restoring earlier could succeed. If a check fails here, leaving
            // the block destroys the QProcess, which ends the application.
            QTRY_VERIFY_WITH_TIMEOUT(tilva::storage::backup::inUse(data.toStdString()), 20000);
            const Run refused = runTilva({"restore", stick}, data);
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains("Tilva est ouvert sur ce dossier"),
                     qPrintable(refused.err));
            app.kill();
            app.waitForFinished();
        }
        // Still 0: the refused restore has not touched the database.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM sales"), 0);

        // The executable serves as a file that surely exists but is not a database.
        const Run notADatabase = runTilva({"restore", QStringLiteral(TILVA_EXE)}, data);
        QCOMPARE(notADatabase.exitCode, 1);
        QVERIFY(notADatabase.err.contains("tilva: "));

        const Run restored = runTilva({"restore", stick}, data);
        QCOMPARE(restored.exitCode, 0);
        QVERIFY(restored.out.contains("Ancienne base conservée : "));
        const QStringList kept = QDir(data).entryList({"tilva.db.before-restore-*"});
        QCOMPARE(kept.size(), 1);
        // The database that was replaced is set aside, not deleted: the one kept file is the
        // emptied one, with 0 sales.
        QCOMPARE(count(QDir(data).filePath(kept.front()), "SELECT COUNT(*) FROM sales"), 0);

        // The application starts on the restored database and finds every sale.
        const Run start = runTilva({"--screenshot", tmp.filePath("shot.png")}, data);
        QCOMPARE(start.exitCode, 0);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM sales"), sales);
    }
};

// The test only starts processes and reads files, so it needs an application object without a
// graphical part.
QTEST_GUILESS_MAIN(BackupCommandTest)
#include "BackupCommandTest.moc"
