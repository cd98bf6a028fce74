/*
 * Drives the till screen as a cashier would, by keys and clicks, from opening a session through
 * cash movements to its closing and Z report. The screen's dialogs block in exec(), so a test must
 * queue its answer with onNextDialog before the key or click that brings the dialog up. Results
 * are then awaited through the screen's signals, and some are read again from the cash-up service
 * to check what was recorded.
 */
#include "../pos/ScreenTestShop.h"

#include "app/Shop.h"
#include "ui/screens/caisse/CaisseScreen.h"
#include "ui/screens/caisse/CashMovementDialog.h"
#include "ui/screens/caisse/CloseSessionDialog.h"
#include "ui/screens/caisse/ZReportDialog.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/NumberField.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

using namespace tilva;
using namespace tilva::ui;
using namespace std::chrono_literals;
using tilva::ui::test::ScreenTestShop;

namespace {

// Runs `act` on the next modal dialog of that class once it is up: the screen's dialogs block
// in exec(). A timer looks for it without blocking, so that the dialog before it can end.
template<typename Dialog = QDialog>
void onNextDialog(std::function<void(QWidget *)> act)
{
    // Owned by the application, so it outlives the calling function and keeps polling until a
    // matching dialog appears.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        // The class matters when one dialog opens another: a wait for the inner one skips the
        // outer one while that is still the active modal widget.
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            // Stopped before `act`, which may open a further dialog with its own event loop; a
            // running timer would fire again there. Deletion is deferred, so the callback that is
            // running stays alive.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

} // namespace

class CaisseScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenTestShop> shop;
    std::unique_ptr<CaisseScreen> screen;

    // A dialog closed hands the activation back; the screen's keys need it.
    void activate()
    {
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    }

    void showScreen()
    {
        screen = std::make_unique<CaisseScreen>(shop->services(), shop->toasts());
        screen->resize(800, 600);
        // Watching starts before setUser() and show(), so that a state shown early is not missed
        // by the wait at the end.
        QSignalSpy shown(screen.get(), &CaisseScreen::stateShown);
        screen->setUser(shop->user());
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // The screen's keys answer in the active window.
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
    }

    // Presses the keys on the screen and waits for the state read after what they did.
    void pressAndWait(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // The spy must exist before the key: when the key opens a modal dialog, keyClick returns
        // only after that dialog has ended, and the state may have been shown by then.
        QSignalSpy shown(screen.get(), &CaisseScreen::stateShown);
        QTest::keyClick(target, key, modifiers);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
    }

private slots:
    void init() { shop = std::make_unique<ScreenTestShop>(); }

    void cleanup()
    {
        // The screen holds the shop's services and toasts, so it goes first.
        screen.reset();
        shop.reset();
    }

    void theKeyboardOpensMovesAndClosesTheTillAt800x600()
    {
        QVERIFY(shop->logIn("admin"));
        showScreen();
        QCOMPARE(screen->headingLine()->text(), QStringLiteral("Caisse 1 · Caisse fermée"));
        // A button's geometry is relative to its parent, so it is moved by the parent's origin on
        // the screen before being compared with the 800 x 600 area.
        for (QPushButton *button : {screen->openButton(), screen->historyButton()}) {
            QVERIFY(button->isVisible());
            QVERIFY(screen->rect().contains(button->geometry().translated(
                button->parentWidget()->mapTo(screen.get(), QPoint()))));
        }

        // Open: the float typed over the prefilled 0, Enter.
        onNextDialog([](QWidget *dialog) {
            auto *field = dialog->findChild<NumberField *>();
            field->selectAll();
            QTest::keyClicks(field, "10000");
            QTest::keyClick(field, Qt::Key_Return);
        });
        screen->openButton()->setFocus();
        pressAndWait(screen->openButton(), Qt::Key_Space);
        // The heading is polled because the state awaited above need not be the one that follows
        // the opening.
        QTRY_VERIFY(screen->headingLine()->text().startsWith("Caisse 1 · Session ouverte depuis"));
        QVERIFY(!screen->openButton()->isVisible());
        QVERIFY(screen->closeButton()->isVisible());

        // Ctrl+E: an entry of 5 000.
        activate();
        // The drawer held 10 000, so this entry brings the expected cash to 15 000. Nothing is
        // selected first, unlike for the float, whose field came prefilled.
        onNextDialog([](QWidget *dialog) {
            auto *amount = dialog->findChild<NumberField *>();
            QTest::keyClicks(amount, "5000");
            QTest::keyClick(amount, Qt::Key_Return);
        });
        screen->cashInButton()->setFocus();
        pressAndWait(screen->cashInButton(), Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(shop->toast("Mouvement enregistré").has_value());
        QVERIFY(screen->figures()->toPlainText().contains(QString::fromUtf8("Espèces attendues")));

        // Ctrl+Shift+C: 14 000 counted, a shortfall of 1 000, its motif asked before closing.
        bool askedMotif = false;
        QString zText;
        activate();
        onNextDialog([&askedMotif, &zText](QWidget *widget) {
            auto *dialog = qobject_cast<CloseSessionDialog *>(widget);
            QVERIFY(dialog);
            QVERIFY(dialog->showsExpected());
            QTest::keyClicks(dialog->countedField(), "14000");
            QVERIFY(dialog->varianceLabel()->text().contains("Manque"));
            QTest::keyClick(dialog->countedField(), Qt::Key_Return);
            // The first Enter must not close the session: with 1 000 missing the dialog stays up
            // and moves the focus to the motif.
            askedMotif = dialog->isVisible() && dialog->reasonField()->hasFocus();
            // Queued before the motif is confirmed, since that Enter closes the session and leads
            // to the Z report. The named class keeps this handler from taking the closing dialog,
            // still open while the motif is typed.
            onNextDialog<ZReportDialog>([&zText](QWidget *z) {
                zText = qobject_cast<ZReportDialog *>(z)->text()->toPlainText();
                QTest::keyClick(z, Qt::Key_Escape);
            });
            QTest::keyClicks(dialog->reasonField(), "Erreur de rendu");
            QTest::keyClick(dialog->reasonField(), Qt::Key_Return);
        });
        // Closing is awaited through its own signal, whose first argument is the Z number; the
        // same 1 is then looked up with findZ().
        QSignalSpy closed(screen.get(), &CaisseScreen::sessionClosed);
        QTest::keyClick(screen->cashInButton(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), 10000);
        QCOMPARE(closed.front().front().toLongLong(), 1);
        QVERIFY(askedMotif);
        QTRY_VERIFY(!zText.isEmpty());
        QVERIFY(zText.contains(QString::fromUtf8("RAPPORT Z N° 1")));
        QVERIFY(zText.contains("Erreur de rendu"));
        // The report shown at the closing itself carries no duplicate mark.
        QVERIFY(!zText.contains("DUPLICATA"));
        QTRY_COMPARE(screen->headingLine()->text(), QStringLiteral("Caisse 1 · Caisse fermée"));
        const auto stored = shop->services().cashUp()->findZ(1);
        QVERIFY(stored);
        QCOMPARE(*stored->countedCash, 14000.0);
        // Counted less expected: 14 000 - (10 000 + 5 000) = -1 000, so a shortfall is negative.
        QCOMPARE(domain::CashUp::summaryOf(*stored).variance(), -1000.0);
        // The next opening offers the float kept.
        QCOMPARE(screen->state()->keptFloat, 14000.0);
    }

    void aCashierWithoutTheRightCountsBlind()
    {
        QVERIFY(shop->logIn("cashier"));
        // Opened through the service, not the screen, so the session is there before the screen
        // first reads its state.
        shop->services().cashUp()->open(
            {.openingFloat = 5000, .cashierId = shop->user().id, .businessId = "bus_test"});
        showScreen();
        QVERIFY(!screen->figures()->toPlainText().contains(QString::fromUtf8("attendues")));
        QVERIFY(!screen->xButton()->isVisible());
        QVERIFY(!screen->historyButton()->isVisible());

        // Shown without exec(), so the test can work it line by line and needs no onNextDialog. It
        // starts with the expected cash and the close button hidden.
        CloseSessionDialog dialog(shop->services().cashUp()->currentReport(), true);
        dialog.show();
        QVERIFY(!dialog.showsExpected());
        QVERIFY(!dialog.expectedLabel()->isVisible());
        QVERIFY(!dialog.closeButton()->isVisible());
        // Counting by notes and coins fills the counted cash: two 2 000 notes and a 500 coin.
        QTest::mouseClick(dialog.countByPiecesButton(), Qt::LeftButton);
        // The boxes go by position: 2 is the 2 000 note and 5 the 500 coin, so 2 x 2 000 + 500 = 4
        // 500.
        dialog.pieceBox(2)->setValue(2);
        dialog.pieceBox(5)->setValue(1);
        QCOMPARE(dialog.countedField()->value(), std::optional<double>(4500));
        // Validating reveals the expected 5 000 and locks the count in the same step, so the count
        // cannot be adjusted to match. 4 500 against 5 000 leaves 500 missing.
        QTest::mouseClick(dialog.validateCountButton(), Qt::LeftButton);
        QVERIFY(dialog.showsExpected());
        QVERIFY(dialog.expectedLabel()->isVisible());
        QVERIFY(dialog.countedField()->isReadOnly());
        QVERIFY(dialog.varianceLabel()->text().contains("Manque"));
    }

    void anExitBeyondTheDrawerIsAskedAndRecordedOnOk()
    {
        QVERIFY(shop->logIn("admin"));
        shop->services().cashUp()->open(
            {.openingFloat = 0, .cashierId = shop->user().id, .businessId = "bus_test"});
        showScreen();
        QString asked;
        onNextDialog<CashMovementDialog>([&asked](QWidget *widget) {
            auto *dialog = qobject_cast<CashMovementDialog *>(widget);
            // Queued from inside the first handler, before the Enter that raises the question: the
            // confirmation blocks within that key press, over the movement dialog.
            onNextDialog<ConfirmDialog>([&asked](QWidget *confirm) {
                asked = qobject_cast<ConfirmDialog *>(confirm)->text();
                QTest::mouseClick(qobject_cast<ConfirmDialog *>(confirm)->okButton(),
                                  Qt::LeftButton);
            });
            QTest::keyClicks(dialog->amountField(), "500");
            QTest::keyClick(dialog->amountField(), Qt::Key_Return);
        });
        QSignalSpy shown(screen.get(), &CaisseScreen::stateShown);
        QTest::mouseClick(screen->cashOutButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        // Narrow and ordinary no-break spaces become plain ones, so the comparison does not depend
        // on which of them the currency format uses.
        QCOMPARE(asked.replace(QChar(0x202F), ' ').replace(QChar(0x00A0), ' '),
                 QString::fromUtf8(
                     "Les espèces attendues deviendraient négatives (-500 F CFA). Continuer ?"));
        // The exit is recorded although the drawer goes below zero: 0 - 500 = -500.
        QCOMPARE(shop->services().cashUp()->currentReport().figures.expectedCash(), -500.0);
    }

    void aSessionOpenForADayShowsTheAmberLine()
    {
        QVERIFY(shop->logIn("admin"));
        const domain::CashSession session = shop->services().cashUp()->open(
            {.openingFloat = 0, .cashierId = shop->user().id, .businessId = "bus_test"});
        showScreen();
        QVERIFY(!screen->warningLine()->isVisible());
        // A fixed clock stands in for waiting a day. The line is checked straight after the call,
        // so setClock() must refresh it at once. At 24 h 1 min it shows and at 23 h it is hidden
        // again; the exact limit between the two is not pinned.
        screen->setClock([at = session.openedAt] { return at + 24h + 1min; });
        QVERIFY(screen->warningLine()->isVisible());
        QVERIFY(screen->warningLine()->text().startsWith("Caisse ouverte depuis le "));
        QVERIFY(screen->warningLine()->text().endsWith(". Pensez à la clôturer."));
        screen->setClock([at = session.openedAt] { return at + 23h; });
        QVERIFY(!screen->warningLine()->isVisible());
    }
};

QTEST_MAIN(CaisseScreenTest)
#include "CaisseScreenTest.moc"
