/*
 * Exercises the header's sync button inside a real window, from the click through the run to the
 * toast and the state it leaves. init() starts a separate server process, points the data folder
 * at it and leaves one unsent business behind, so a window opened on that folder has something to
 * synchronise. The tests then take the success path, a server that has stopped, answers nested too
 * deeply, and the button's life as routes change. A run works in the background, so what the click
 * changes at once is checked directly and its outcome is polled.
 */
#include "FixedAnswerServer.h"
#include "ScreenTestSupport.h"

#include "SyncServerProcess.h"
#include "sync/ApiTransportError.h"

#include "app/Shop.h"
#include "domain/Business.h"
#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/DatabaseService.h"
#include "sync/ApiClient.h"
#include "ui/frame/Frame.h"
#include "ui/frame/GlobalHeader.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/SyncButton.h"
#include "ui/frame/Theme.h"
#include "ui/screens/home/HomeScreen.h"

#include <QApplication>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;
using Status = ui::SyncButton::Status;
using tilva::testing::SyncServerProcess;

class HeaderSyncTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }

    // The order counts: the server keeps its database inside the folder, its address is known once
    // it has started, and that address has to be stored before a test builds its window.
    void init()
    {
        folder_ = std::make_unique<DataFolder>();
        server_ = std::make_unique<SyncServerProcess>(
            TILVA_SYNC_SERVER_EXE,
            std::filesystem::path(folder_->path().toStdString()) / "server.db");
        folder_->setApiUrl(server_->url());

        const domain::Cashier admin = folder_->createAccount("gerant", "secret1", true);
        // A business changed since the last run (there was none): a change is waiting.
        domain::Business shop;
        shop.id = "shop-1";
        shop.name = std::string("Boutique Awa");
        shop.userId = admin.id;
        // A connection local to this function, closed on return and so before the window opens the
        // same data.
        storage::DatabaseService database(folder_->workspace().dataDir);
        storage::BusinessRepositoryLocalImpl(database).create(shop);
        folder_->storeSession(admin);
    }

    void cleanup()
    {
        // The server goes first because its database file lies in the folder that is removed next.
        server_.reset();
        folder_.reset();
    }

    void successfulRunClearsThePendingDot()
    {
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        ui::SyncButton *button = nullptr;
        // The assignment inside the condition is intended: each poll fetches the button again, and
        // it stays null until the auth check has found a user. The extra parentheses keep
        // compilers from warning about it.
        QTRY_VERIFY((button = w.frame->header()->syncButton()));
        QCOMPARE(button->status(), Status::Idle);
        QTRY_VERIFY(button->hasPending());
        QVERIFY(button->isDotShown());
        QCOMPARE(button->label(), QStringLiteral("Synchroniser"));

        ToastLog toasts;
        QTest::mouseClick(button, Qt::LeftButton);
        // No waiting from here to the first toast: the click itself must disable the button, start
        // the spinner, change the label and hide the dot before control returns to the event loop.
        QVERIFY(button->isSyncing());
        QVERIFY(!button->isEnabled());
        QVERIFY(button->isIconSpinning());
        QCOMPARE(button->label(), QStringLiteral("Sync..."));
        QVERIFY(!button->isDotShown());
        QVERIFY(toasts.has(QStringLiteral("Synchronisation commencée...")));

        QTRY_VERIFY(toasts.has(QStringLiteral("Synchronisation terminée avec succès !")));
        QCOMPARE(button->status(), Status::Success);
        QVERIFY(!button->isSyncing());
        QVERIFY(button->isEnabled());
        QVERIFY(!button->hasPending());
        // The green check for 3 s, then idle again; nothing is pending any more.
        QTRY_COMPARE_WITH_TIMEOUT(button->status(), Status::Idle, 6000);
        button->checkPending();
        // A dot that does not come back has no event to wait for, so the test gives the pending
        // check a fixed 200 ms to answer.
        QTest::qWait(200);
        QVERIFY(!button->isDotShown());
    }

    void failedRunShowsTheAlertUntilTheNextClick()
    {
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        ui::SyncButton *button = nullptr;
        QTRY_VERIFY((button = w.frame->header()->syncButton()));
        // Stopped once the button exists, so the click is the first thing here that requires the
        // server to be gone.
        server_->stop();

        ToastLog toasts;
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!button->isSyncing(), 20000);
        QCOMPARE(button->status(), Status::Error);
        // The reason in plain French, naming the server that did not answer.
        const QString expected
            = QStringLiteral("Erreur de synchro: Sync failed: serveur injoignable (%1)")
                  .arg(QString::fromStdString(sync::hostAndPort(server_->url())));
        // Looks up the whole entry and not just its title, because the variant has to be checked
        // too. The end iterator is ruled out before the entry is read.
        const auto failure
            = std::find_if(toasts.entries().begin(), toasts.entries().end(),
                           [&expected](const ToastLog::Entry &e) { return e.title == expected; });
        QVERIFY2(failure != toasts.entries().end(), qPrintable(expected));
        QCOMPARE(failure->variant, ui::ToastVariant::Destructive);
        QVERIFY(!toasts.has(QStringLiteral("Synchronisation terminée avec succès !")));
        QVERIFY(button->isEnabled());

        // The alert stays past the 3 s a success would have lasted; a click clears it.
        QTest::qWait(ui::SyncButton::kSuccessShownMs + 200);
        QCOMPARE(button->status(), Status::Error);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->status(), Status::Idle);
        // Lets a run begun by this click end before the window is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!button->isSyncing(), 20000);
    }

    // The header's button runs the pull inside the window's own process: an answer nested past
    // the limit must fail the run with its message, never take the till down.
    void deepAnswersFailTheRunAndLeaveTheWindowWorking()
    {
        FixedAnswerServer deep;
        // Replaces the address set by init(), and does so before the window is built on this
        // folder.
        folder_->setApiUrl(deep.url());
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        ui::SyncButton *button = nullptr;
        QTRY_VERIFY((button = w.frame->header()->syncButton()));
        const QString refused = QStringLiteral("Erreur de synchro: Sync failed: Réponse du serveur "
                                               "refusée : données imbriquées sur plus de 64 "
                                               "niveaux");
        // 64 is the last depth accepted and 65 the first refused, which fixes the boundary. A
        // million levels is far more than a parser recursing once per level could hold on its
        // stack.
        for (const int depth : {64, 65, 1000000}) {
            // The checks share their lines over three passes, so the message has to say which
            // depth failed.
            const QString trace = QStringLiteral("depth %1").arg(depth);
            deep.setBody(tilva::testing::deepAnswer("products", depth));
            ToastLog toasts;
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY2_WITH_TIMEOUT(!button->isSyncing(), qPrintable(trace), 20000);
            const bool accepted = depth <= sync::ApiClient::kMaxAnswerDepth;
            QVERIFY2(toasts.has(QStringLiteral("Synchronisation terminée avec succès !"))
                         == accepted,
                     qPrintable(trace));
            QVERIFY2(toasts.has(refused) == !accepted, qPrintable(trace));
            QCOMPARE(button->status(), accepted ? Status::Success : Status::Error);
            domain::ProductRepository &products = *w.services->productRepository();
            // The answer carries a product with this id: it is in the repository after an accepted
            // answer, and a refused one must store nothing of it. Removing it below lets the next
            // pass start without it.
            QCOMPARE(products.findById("prod_deep").has_value(), accepted);
            products.remove("prod_deep");
            // After a success the next pass waits for the green check to go. An error passes at
            // once, since its alert stays until the next click.
            QTRY_VERIFY_WITH_TIMEOUT(button->status() != Status::Success, 6000);
        }
    }

    // The header, and its pending checks, exist only for a logged-in user off the login route.
    void headerStartsAfreshEachTimeItIsShown()
    {
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        QTRY_VERIFY(w.frame->header()->syncButton());
        // A QPointer turns null when its object is deleted. A plain pointer could equal the new
        // button if that one were allocated at the same address, and the comparison below would
        // then mislead.
        QPointer<ui::SyncButton> first = w.frame->header()->syncButton();
        w.window->navigate(QStringLiteral("/login"));
        QVERIFY(!w.frame->header()->syncButton());
        QVERIFY(!w.frame->header()->isVisibleTo(w.window.get()));
        w.window->navigate(QStringLiteral("/"));
        QVERIFY(w.frame->header()->syncButton());
        QVERIFY(w.frame->header()->syncButton() != first);
        QCOMPARE(w.frame->header()->syncButton()->status(), Status::Idle);
    }

private:
    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<SyncServerProcess> server_;
};

QTEST_MAIN(HeaderSyncTest)
#include "HeaderSyncTest.moc"
