#include "host/Startup.h"
#include "host/ApplicationContext.h"
#include "host/PaintedMark.h"
#include "host/WindowPlacement.h"
#include "storage/DatabaseService.h"
#include "ui/frame/Background.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Theme.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>

using namespace tilva::host;
using tilva::ui::fittedGeometry;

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

tilva::app::Workspace workspaceIn(const QString &dataDir)
{
    tilva::app::Workspace workspace;
    workspace.dataDir = dataDir.toStdString();
    workspace.downloadDir = workspace.dataDir;
    return workspace;
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tilva::ui::applyTheme(*qApp); }

    // One process opens the database once: the bridge keeps its connection for the process.
    void databaseExistsBeforeTheWindowShows()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString dataDir = root.filePath(QStringLiteral("profile/com.tilva.pos"));
        const tilva::app::Workspace workspace = workspaceIn(dataDir);

        const QString database = dataDir + QStringLiteral("/tilva.db");
        QCOMPARE(databaseFilePath(QStringLiteral("sqlite:tilva.db"), workspace.dataDir), database);
        ShowWatcher watcher(database);
        qApp->installEventFilter(&watcher);

        const ApplicationContext context = buildApplicationContext();
        const auto shop = openShop(context, workspace);
        auto window = openMainWindow(*shop, context, QStringLiteral("/caf%C3%A9/"));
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

    // The first window on a laptop's screen less its panel, on a small screen and on a large
    // one: whole inside the free area with its frame, as large as wanted where it fits.
    void theFirstWindowFitsTheScreensFreeArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768 less a top panel") << QRect(0, 32, 1366, 736) << QSize(1200, 705);
        QTest::newRow("1366x768 less a bottom panel") << QRect(0, 0, 1366, 720) << QSize(1200, 689);
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << QSize(798, 569);
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1040) << QSize(1200, 800);
        QTest::newRow("a second screen on the right")
            << QRect(1920, 0, 1280, 1024) << QSize(1200, 800);
    }

    void theFirstWindowFitsTheScreensFreeArea()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        const QMargins frame(1, 30, 1, 1);
        const QRect client = fittedGeometry(QSize(1200, 800), QSize(800, 600), available, frame);
        QCOMPARE(client.size(), size);
        QVERIFY(available.contains(client.marginsAdded(frame)));
        const QPoint offset = client.marginsAdded(frame).center() - available.center();
        QVERIFY(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1);
    }

    // Opened on this screen, the window is whole inside its free area; its size, position and
    // maximised state come back at the next start over the same data folder.
    void theWindowIsWholeOnScreenAndRemembered()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const tilva::app::Workspace workspace = workspaceIn(root.filePath(QStringLiteral("data")));
        ApplicationContext context = buildApplicationContext();
        // Room to be given a size of its own on this small screen.
        context.window.minimumSize = QSize(400, 300);
        const auto shop = openShop(context, workspace);
        auto window = openMainWindow(*shop, context, QStringLiteral("/login"));
        const auto finish = qScopeGuard([&window] {
            window.reset();
            tilva::ui::Background::pool()->waitForDone();
        });
        const QRect available = window->screen()->availableGeometry();
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));

        const QRect moved(available.topLeft() + QPoint(40, 30), QSize(640, 480));
        window->setGeometry(moved);
        QTRY_COMPARE(window->geometry(), moved);
        rememberPlacement(*window, workspace.dataDir);
        window.reset();
        window = openMainWindow(*shop, context, QStringLiteral("/login"));
        QTRY_COMPARE(window->geometry().size(), moved.size());
        QCOMPARE(window->geometry().topLeft(), moved.topLeft());
        QVERIFY(!window->isMaximized());

        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        rememberPlacement(*window, workspace.dataDir);
        window.reset();
        window = openMainWindow(*shop, context, QStringLiteral("/login"));
        QTRY_VERIFY(window->isMaximized());
    }

    // The start the benchmark times: the mark is written after the screen has settled and been
    // painted, and the event loop ends by itself. Without the variable the start is left alone.
    void markedStartEndsAfterItsFirstSettledFrame()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString markFile = root.filePath(QStringLiteral("painted"));
        const ApplicationContext context = buildApplicationContext();
        const auto shop = openShop(context, workspaceIn(root.filePath(QStringLiteral("data"))));
        auto window = openMainWindow(*shop, context, QStringLiteral("/login"));
        const auto finish = qScopeGuard([&window] {
            window.reset();
            tilva::ui::Background::pool()->waitForDone();
        });
        QVERIFY(!endAfterFirstSettledFrame(*window, QString()));

        auto *frame = qobject_cast<tilva::ui::Frame *>(window->centralWidget());
        QVERIFY(frame);
        qint64 settledAt = 0;
        connect(frame, &tilva::ui::Frame::settleChanged, this, [&] {
            if (frame->isSettled() && !settledAt) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                settledAt = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
            }
        });
        QVERIFY(!frame->isSettled());
        QVERIFY(endAfterFirstSettledFrame(*window, markFile));
        QTimer guard; // a start that never ends fails instead of hanging
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(20000);
        QCOMPARE(QApplication::exec(), 0);

        QVERIFY(frame->isSettled());
        QFile mark(markFile);
        QVERIFY(mark.open(QIODevice::ReadOnly));
        bool number = false;
        const qint64 paintedAt = mark.readAll().toLongLong(&number);
        QVERIFY(number);
        QVERIFY(settledAt > 0 && paintedAt > settledAt);
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
