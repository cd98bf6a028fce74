#include "host/Startup.h"
#include "host/ApplicationContext.h"
#include "storage/DatabaseService.h"
#include "ui/frame/Background.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace tilva::host;

namespace {

// Records, at the moment a top-level window is first shown, whether the database file exists.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QString file)
        : file_(std::move(file))
    {}

    int shows = 0;
    bool databaseExistedAtShow = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow() && shows++ == 0) {
                databaseExistedAtShow = QFileInfo(file_).isFile();
            }
        }
        return false;
    }

private:
    QString file_;
};

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    // One process opens the database once: the bridge keeps its connection for the process.
    void databaseExistsBeforeTheWindowShows()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString dataDir = root.filePath(QStringLiteral("profile/com.tilva.pos"));
        qputenv("TILVA_DATA_DIR", dataDir.toUtf8());

        const QString database = dataDir + QStringLiteral("/tilva.db");
        QCOMPARE(databaseFilePath(QStringLiteral("sqlite:tilva.db")), database);
        ShowWatcher watcher(database);
        qApp->installEventFilter(&watcher);

        const ApplicationContext context = buildApplicationContext();
        const auto databases = openDatabases(context);
        auto window = openMainWindow(*databases, context, QStringLiteral("/caf%C3%A9/"));
        // The window's workers use the database: they end before it closes.
        const auto finish = qScopeGuard([&window] {
            window.reset();
            tilva::ui::Background::pool()->waitForDone();
        });
        qApp->removeEventFilter(&watcher);

        QCOMPARE(watcher.shows, 1);
        QVERIFY(watcher.databaseExistedAtShow);
        QVERIFY(window->isVisible());
        // Read before the events run: without a session the guard then moves to "/login".
        QCOMPARE(window->currentRoute(), QStringLiteral("/café"));
        QTRY_VERIFY(window->isActiveWindow());
        QCOMPARE(window->objectName(), QStringLiteral("main"));

        const QPointF offset = QRectF(window->frameGeometry()).center()
                               - QRectF(window->screen()->availableGeometry()).center();
        // Within the width of a window frame: window systems place decorations their own way.
        QVERIFY2(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
