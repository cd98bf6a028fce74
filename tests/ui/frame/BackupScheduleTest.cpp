/*
 * Runs a backup schedule with delays of milliseconds over a temporary folder, once with a small
 * SQLite database in it and once with none. Both tests listen to the finished signal, whose first
 * argument tells success and whose second is the path of the copy or the error message.
 */
#include "ui/frame/BackupSchedule.h"

#include <sqlite3.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using tilva::ui::BackupSchedule;
using namespace std::chrono_literals;

class BackupScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void copiesSoonAfterTheStartThenAtEachInterval()
    {
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QDir(dir.path()).filePath("tilva.db").toUtf8().constData(), &db),
                 SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE products (id TEXT PRIMARY KEY); INSERT INTO products "
                     "VALUES ('p1')",
                     nullptr, nullptr, nullptr);
        // Closed before the schedule starts, so the test holds no connection while the copies are
        // made.
        sqlite3_close(db);
        QVERIFY(QFile::exists(QDir(dir.path()).filePath("tilva.db")));

        // First copy at once, then one each 200 ms. The folder is declared earlier and so outlives
        // the schedule.
        BackupSchedule schedule(dir.path().toStdString(), nullptr, 0ms, 200ms);
        QSignalSpy done(&schedule, &BackupSchedule::finished);
        // One signal would only prove the copy at the start; the second proves the interval.
        QTRY_VERIFY_WITH_TIMEOUT(done.size() >= 2, 10000);
        for (const auto &call : done) {
            QVERIFY2(call.at(0).toBool(), qPrintable(call.at(1).toString()));
            QVERIFY(QFile::exists(call.at(1).toString()));
        }
        // A later turn may have written its copy without having reported it yet.
        QVERIFY(QDir(dir.filePath("backups")).entryList({"tilva-*.db"}).size()
                >= static_cast<int>(done.size()));
    }

    void aMissingDatabaseIsReportedAndTriedAgain()
    {
        QTemporaryDir dir;
        BackupSchedule schedule(dir.path().toStdString(), nullptr, 0ms, 100ms);
        QSignalSpy done(&schedule, &BackupSchedule::finished);
        // The second report shows that a failure does not end the schedule.
        QTRY_VERIFY_WITH_TIMEOUT(done.size() >= 2, 10000);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QVERIFY(done.at(0).at(1).toString().startsWith("Base de données introuvable"));
    }
};

QTEST_GUILESS_MAIN(BackupScheduleTest)
#include "BackupScheduleTest.moc"
