/*
 * Drives the "/cashiers" page through a real window: each test starts with a fresh DataFolder,
 * opens a Window over it, works the screen's own widgets, then checks what the screen shows and,
 * for many actions, what the repository holds. Accounts and the session go into the folder before
 * the window opens, so the first read of the list already finds them. Most tests start with
 * openAsAdmin, which sets screen_ for the other helpers. Adding and editing go through submit,
 * deleting through confirmation and answer. The administrator's work runs on after the click, so
 * results are awaited through signals or polled for.
 */
#include "../ScreenTestSupport.h"

#include "app/Shop.h"
#include "storage/DatabaseService.h"
#include "storage/PasswordHasher.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/FormField.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/screens/cashiers/CashierCardDelegate.h"
#include "ui/screens/cashiers/CashierFormDialog.h"
#include "ui/screens/cashiers/CashierListModel.h"
#include "ui/screens/cashiers/CashiersScreen.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/LoadErrorCard.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;
using ui::CashierFormDialog;
using ui::CashierListModel;
using ui::CashiersScreen;

namespace {

// Shared by the administrator and the cashiers the tests create, so that those cashiers belong in
// the administrator's list.
constexpr const char *kBusiness = "bus_1700000000000";

// Clears the field first, so the text replaces what an edit dialog has filled in. With an empty
// text no key is sent and the field stays empty, which is how a test leaves the password
// unchanged.
void type(ui::FormField *field, const QString &text)
{
    field->edit()->setFocus();
    field->edit()->clear();
    QTest::keyClicks(field->edit(), text);
}

// Checks the password against the stored hash without going through the login screen. An unknown
// name gives false before any hash is looked at.
bool logsIn(app::Shop &services, const std::string &name, const std::string &password)
{
    const auto account = services.cashierRepository()->findByUsernameWithPassword(name);
    return account
           && storage::verifyPassword(password, account->passwordHash.valueOr(std::string()));
}

} // namespace

class CashiersScreenTest : public QObject
{
    Q_OBJECT

private:
    // Declared before window_, so it is also destroyed after it: the window works on this folder
    // to the end.
    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<Window> window_;
    // Not owned. It points at the screen inside window_ and may be used only while that window
    // lives; it stays null in tests that never reach the screen.
    CashiersScreen *screen_ = nullptr;

    // Null while the router shows another screen or none, so it also answers whether the cashiers
    // screen is up.
    CashiersScreen *current() const
    {
        return qobject_cast<CashiersScreen *>(window_->window->router()->currentScreen());
    }

    // The administrator "patron" logged in on "/cashiers", the list read.
    bool openAsAdmin()
    {
        // The session is stored before the window is built, so the window finds the administrator
        // logged in when it is sent to the route.
        folder_->storeSession(folder_->createAccount("patron", "secret1", true, kBusiness));
        window_ = std::make_unique<Window>(*folder_);
        window_->window->resize(1200, 800);
        window_->open(QStringLiteral("/cashiers"));
        // Asks current() anew at each poll, because the screen does not exist until the route has
        // been entered. screen_ is set only after that.
        if (!QTest::qWaitFor([&] { return current() && current()->isLoaded(); }, 10000))
            return false;
        screen_ = current();
        return !screen_->showsLoadingView();
    }

    // Fills the dialog and submits it; true once the screen has finished with it.
    bool submit(const QString &name, const QString &password, std::initializer_list<int> boxes = {})
    {
        // Works on the dialog that openAdd or openEdit has opened just before; it opens none
        // itself.
        CashierFormDialog *dialog = screen_->dialog();
        type(dialog->usernameField(), name);
        type(dialog->passwordField(), password);
        // All seven boxes are set, not just the listed ones, so a right left over from an earlier
        // state is cleared: {5} ticks box 5 and unticks 0 to 4 and 6, and an empty list unticks
        // all.
        for (int i = 0; i < 7; ++i)
            dialog->permissionBox(i)->setChecked(std::find(boxes.begin(), boxes.end(), i)
                                                 != boxes.end());
        QSignalSpy finished(screen_, &CashiersScreen::actionFinished);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The wait counts only signals that come after it starts, so the action has to finish
        // through the event loop and not within the click. True means finished, not accepted: a
        // name already taken also gives true, with the dialog still open.
        return finished.wait(10000);
    }

    // Success is read from the dialog: it closes when the cashier is accepted and stays open when
    // refused.
    bool add(const QString &name, const QString &password, std::initializer_list<int> boxes = {})
    {
        screen_->openAdd();
        return submit(name, password, boxes) && !screen_->dialog()->isVisible();
    }

    // Polls until a visible box turns up among the screen's children. Hidden ones are passed over,
    // so a box already answered is not taken for the new one. Gives null when none appears before
    // the default timeout, so callers check the result.
    ui::ConfirmDialog *confirmation() const
    {
        ui::ConfirmDialog *box = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            for (ui::ConfirmDialog *shown : screen_->findChildren<ui::ConfirmDialog *>()) {
                if (shown->isVisible())
                    box = shown;
            }
            return box != nullptr;
        });
        return shown ? box : nullptr;
    }

    // Picks the button by its label, so the wording shown to the user is tested along with the
    // click.
    void answer(ui::ConfirmDialog *box, const QString &text)
    {
        for (QPushButton *b : {box->okButton(), box->cancelButton()}) {
            if (b->text() == text) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        // QFAIL returns from this helper only: the test is marked as failed, but its next lines
        // still run.
        QFAIL("no such button");
    }

private slots:
    // Applied once, before the first window is built, and kept for all the tests.
    void initTestCase() { ui::applyTheme(*qApp); }
    void init() { folder_ = std::make_unique<DataFolder>(); }
    // Runs after a failed test too, so a QVERIFY that returns early leaves nothing behind. The
    // window goes before the folder it works on, and screen_ is cleared because its target went
    // with the window.
    void cleanup()
    {
        window_.reset();
        folder_.reset();
        screen_ = nullptr;
    }

    void aCashierIsSentHomeWithoutSeeingTheScreen()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false, kBusiness));
        window_ = std::make_unique<Window>(*folder_);
        window_->open(QStringLiteral("/cashiers"));
        QTRY_COMPARE(window_->route(), QStringLiteral("/"));
        // The route alone could be "/" for other reasons; together with a settled login and no
        // cashiers screen it shows that the cashier was turned away.
        QVERIFY(window_->authReady());
        QVERIFY(!current());
    }

    // The count follows the list; a new cashier belongs to the administrator's business, has
    // role "cashier", no e-mail, and the rights ticked.
    void addingCashiersFillsTheList()
    {
        QVERIFY(openAsAdmin());
        // French keeps the singular for zero, so the plural starts at two: "0 caissier", "1
        // caissier", "2 caissiers".
        QCOMPARE(screen_->countLabel()->text(), QStringLiteral("0 caissier"));
        QVERIFY(screen_->showsEmptyCard());

        // Created before the action whose toast it has to catch.
        ToastLog toasts;
        QVERIFY(add(QStringLiteral("awa"), QStringLiteral("caisse1"), {0}));
        QTRY_COMPARE(screen_->countLabel()->text(), QStringLiteral("1 caissier"));
        QVERIFY(!screen_->showsEmptyCard());
        QCOMPARE(toasts.find(QStringLiteral("Succès"))->description,
                 QStringLiteral("Caissier ajouté"));

        const auto stored = window_->services->cashierRepository()->findByUsername("awa");
        QVERIFY(stored);
        QCOMPARE(stored->businessId.valueOr(std::string()), std::string(kBusiness));
        QCOMPARE(stored->role.valueOr(std::string()), std::string(domain::kRoleCashier));
        // The fallback "absent" tells a missing e-mail from an empty one: the test passes only if
        // an empty text was really stored.
        QCOMPARE(stored->email.valueOr(std::string("absent")), std::string());
        // Box 0 is the right to manage products. It was the only one ticked, so the right to edit
        // prices must be off.
        QVERIFY(stored->permissionsOrNone().canManageProducts);
        QVERIFY(!stored->permissionsOrNone().canEditPrices);
        QVERIFY(logsIn(*window_->services, "awa", "caisse1"));

        QVERIFY(add(QStringLiteral("koffi"), QStringLiteral("caisse2")));
        QTRY_COMPARE(screen_->countLabel()->text(), QStringLiteral("2 caissiers"));
        // Newest first; the administrator is never listed.
        QTRY_COMPARE(
            screen_->cashierModel()->data(screen_->cashierModel()->index(0), Qt::DisplayRole),
            QVariant(QStringLiteral("koffi")));
    }

    // The two rows lead to different messages, one for a cashier's name and one for the
    // administrator's own. Both differ from the stored name in case only, and the message quotes
    // the name as typed: "AWA", not "awa".
    void aTakenNameIsRefusedAndTheDialogKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("cashier in another case")
            << QStringLiteral("AWA")
            << QStringLiteral("Le nom d'utilisateur \"AWA\" est déjà utilisé.");
        QTest::newRow("the administrator's own name")
            << QStringLiteral("Patron")
            << QStringLiteral(
                   "Le nom \"Patron\" est déjà utilisé par votre compte administrateur.");
    }
    void aTakenNameIsRefusedAndTheDialogKeepsWhatWasTyped()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Created before the window opens, so the first read already counts it and the test starts
        // from "1 caissier".
        folder_->createAccount("awa", "secret1", false, kBusiness);
        QVERIFY(openAsAdmin());
        QCOMPARE(screen_->countLabel()->text(), QStringLiteral("1 caissier"));
        ToastLog toasts;
        screen_->openAdd();
        // True although the name is refused: submit reports that the screen is done, and the
        // checks below tell how it ended.
        QVERIFY(submit(name, QStringLiteral("caisse1")));
        const auto error = toasts.find(QStringLiteral("Erreur"));
        QVERIFY(error);
        QCOMPARE(error->description, message);
        QVERIFY(screen_->dialog()->isVisible());
        QCOMPARE(screen_->dialog()->usernameField()->edit()->text(), name);
        QCOMPARE(screen_->dialog()->passwordField()->edit()->text(), QStringLiteral("caisse1"));
        QCOMPARE(screen_->countLabel()->text(), QStringLiteral("1 caissier"));
    }

    void addingWithoutAPasswordIsStoppedByTheForm()
    {
        QVERIFY(openAsAdmin());
        screen_->openAdd();
        CashierFormDialog *dialog = screen_->dialog();
        type(dialog->usernameField(), QStringLiteral("awa"));
        // Watches the dialog's own signal, because the form has to stop the click before the
        // screen hears of it. The submit helper would not do here: it fills the password and waits
        // for the screen to finish.
        QSignalSpy sent(dialog, &CashierFormDialog::submitted);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(dialog->passwordField()->shownError(),
                 QStringLiteral("Veuillez renseigner ce champ."));
        // The refusal also moves the focus to the field that has to be filled.
        QCOMPARE(dialog->focusWidget(), dialog->passwordField()->edit());
        QVERIFY(dialog->isVisible());
        // The eye shows what is typed, and masks it again.
        QCOMPARE(dialog->passwordField()->edit()->echoMode(), QLineEdit::Password);
        dialog->eyeButton()->trigger();
        QCOMPARE(dialog->passwordField()->edit()->echoMode(), QLineEdit::Normal);
        dialog->eyeButton()->trigger();
        QCOMPARE(dialog->passwordField()->edit()->echoMode(), QLineEdit::Password);
        // Nothing may have reached the database either.
        QVERIFY(!window_->services->cashierRepository()->findByUsername("awa"));
    }

    // An empty password keeps the old one; a new one replaces it. The rights are replaced.
    void editingKeepsOrReplacesThePassword()
    {
        folder_->createAccount("awa", "secret1", false, kBusiness);
        QVERIFY(openAsAdmin());
        CashierListModel *model = screen_->cashierModel();
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(!model->data(model->index(0), CashierListModel::FinancialRole).toBool());

        ToastLog toasts;
        screen_->openEdit(0);
        // This pointer is used again after the later openEdit calls, so the test counts on the
        // screen keeping one dialog and filling it anew each time.
        CashierFormDialog *dialog = screen_->dialog();
        QCOMPARE(dialog->heading()->text(), QStringLiteral("Modifier le caissier"));
        QCOMPARE(dialog->usernameField()->edit()->text(), QStringLiteral("awa"));
        QCOMPARE(dialog->passwordField()->label()->text(),
                 QStringLiteral("Nouveau mot de passe (optionnel)"));
        // Only "Voir valeur du stock".
        QVERIFY(submit(QStringLiteral("awa"), QString(), {5}));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(toasts.find(QStringLiteral("Succès"))->description,
                 QStringLiteral("Caissier mis à jour"));
        // Polled, because the model may be read again only after the dialog has closed. Box 5
        // alone was ticked, so the financial right turns on while managing products stays off.
        QTRY_VERIFY(model->data(model->index(0), CashierListModel::FinancialRole).toBool());
        QVERIFY(!model->data(model->index(0), CashierListModel::CanManageProductsRole).toBool());
        // The old password still works, so the empty field did not overwrite the stored hash.
        QVERIFY(logsIn(*window_->services, "awa", "secret1"));

        screen_->openEdit(0);
        QVERIFY(submit(QStringLiteral("awa"), QStringLiteral("nouveau2"), {5}));
        QVERIFY(logsIn(*window_->services, "awa", "nouveau2"));
        // Both halves are needed: the new password being accepted would not show that the old one
        // has stopped working.
        QVERIFY(!logsIn(*window_->services, "awa", "secret1"));

        // A rename to another account's exact name is refused, in French, the dialog kept.
        folder_->createAccount("koffi", "secret2", false, kBusiness);
        // Row 0 has to be awa still. The account koffi was written straight to the folder, and
        // with the newest first it would take row 0 once the list is read again.
        screen_->openEdit(0);
        QVERIFY(submit(QStringLiteral("koffi"), QString(), {5}));
        QVERIFY(dialog->isVisible());
        QCOMPARE(toasts.find(QStringLiteral("Erreur"))->description,
                 QStringLiteral("Le nom d'utilisateur \"koffi\" est déjà utilisé."));
        // The account is still found under its old name, so the refused rename changed nothing.
        QVERIFY(window_->services->cashierRepository()->findByUsername("awa"));
    }

    void deletingAsksFirst()
    {
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false, kBusiness);
        QVERIFY(openAsAdmin());
        screen_->askDelete(0);
        ui::ConfirmDialog *box = confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Êtes-vous sûr de vouloir supprimer ce caissier ?"));
        // Set up before the click, since the cancelled action may finish within it.
        QSignalSpy finished(screen_, &CashiersScreen::actionFinished);
        answer(box, QStringLiteral("Annuler"));
        // Cancelling also ends with actionFinished. The count covers a signal sent during the
        // click, the wait one that comes later; a wait alone would miss the first.
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        QCOMPARE(screen_->cashierModel()->rowCount(), 1);
        QVERIFY(window_->services->cashierRepository()->findById(awa.id));

        screen_->askDelete(0);
        // Asked for again instead of reusing the old pointer, because the second question may come
        // in another box.
        box = confirmation();
        QVERIFY(box);
        answer(box, QStringLiteral("OK"));
        // The row leaves the model some time after the click, so it is polled for; the checks that
        // follow rely on that.
        QTRY_COMPARE(screen_->cashierModel()->rowCount(), 0);
        QVERIFY(screen_->showsEmptyCard());
        QCOMPARE(screen_->countLabel()->text(), QStringLiteral("0 caissier"));
        QVERIFY(!window_->services->cashierRepository()->findById(awa.id));
    }

    // A list that cannot be read is no empty list: the load error stands where the cards
    // would, with no count, until a read succeeds.
    void aFailedReadShowsTheLoadErrorUntilARetrySucceeds()
    {
        folder_->createAccount("awa", "secret1", false, kBusiness);
        folder_->storeSession(folder_->createAccount("patron", "secret1", true, kBusiness));
        window_ = std::make_unique<Window>(*folder_);
        // Starts on "/" so that the administrator is recognised while the accounts can still be
        // read. Only then is the table taken away.
        window_->open(QStringLiteral("/"));
        // The focus checks below use QApplication::focusWidget(), which is null as long as no
        // window of the application is active.
        QVERIFY(QTest::qWaitForWindowActive(window_->window.get()));
        QTRY_VERIFY(window_->authReady() && window_->frame->auth().isAdmin());
        // The live database loses the table; every read of it fails from now on.
        window_->services->database().execute("ALTER TABLE cashiers RENAME TO cashiers_away");

        ToastLog toasts;
        window_->window->navigate(QStringLiteral("/cashiers"));
        // isLoaded() is true after a failed read as well: it says that the read has ended, not
        // that it brought a list.
        QTRY_VERIFY_WITH_TIMEOUT(current() && current()->isLoaded(), 10000);
        screen_ = current();
        QVERIFY(screen_->showsLoadError());
        QVERIFY(!screen_->showsEmptyCard());
        QVERIFY(!screen_->countLabel()->isVisible());
        QCOMPARE(screen_->loadErrorCard()->messageLabel()->text(),
                 QStringLiteral("Impossible de charger les caissiers"));
        const auto error = toasts.find(QStringLiteral("Erreur"));
        QVERIFY(error);
        QCOMPARE(error->description, QStringLiteral("Impossible de charger les caissiers"));
        // The retry button takes the focus, so the keyboard can reach it at once.
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget *>(screen_->loadErrorCard()->retryButton()));

        // Renaming the table instead of dropping it kept its rows, so the retry finds awa again
        // and the count becomes "1 caissier".
        window_->services->database().execute("ALTER TABLE cashiers_away RENAME TO cashiers");
        QSignalSpy loaded(screen_, &CashiersScreen::listLoaded);
        QTest::mouseClick(screen_->loadErrorCard()->retryButton(), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QVERIFY(!screen_->showsLoadError());
        QVERIFY(screen_->countLabel()->isVisible());
        QCOMPARE(screen_->countLabel()->text(), QStringLiteral("1 caissier"));
        QCOMPARE(screen_->cashierModel()->rowCount(), 1);
        // The retry button goes away with the error, so the focus has to move on to a button that
        // is still shown.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen_->addButton()));
    }

    // A click on a card's button asks for that button's action on that card.
    void theCardButtonsOpenTheirDialogs_data()
    {
        // The buttons travel as int, a type QFETCH can read back without registering the enum, and
        // are cast back in the test.
        QTest::addColumn<int>("button");
        QTest::newRow("Modifier") << int(ui::CashierCardDelegate::Button::Edit);
        QTest::newRow("Supprimer") << int(ui::CashierCardDelegate::Button::Delete);
    }
    void theCardButtonsOpenTheirDialogs()
    {
        QFETCH(int, button);
        folder_->createAccount("awa", "secret1", false, kBusiness);
        folder_->createAccount("koffi", "secret2", false, kBusiness);
        QVERIFY(openAsAdmin());
        ui::CardGridView *grid = screen_->cashierGrid();
        // The second card, koffi's after awa's (newest first).
        const QModelIndex second = screen_->cashierModel()->index(1);
        const QRect card = grid->visualRect(second);
        // The card's buttons are not widgets of their own: the delegate works out their place
        // within the card. The click therefore goes to the grid's viewport, in the same
        // coordinates as visualRect().
        const QPoint at
            = ui::CashierCardDelegate::buttonRect(card, ui::CashierCardDelegate::Button(button))
                  .center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        // Read before anything is deleted, because the index no longer leads to this card once its
        // row is gone.
        const QString name = second.data(Qt::DisplayRole).toString();
        if (ui::CashierCardDelegate::Button(button) == ui::CashierCardDelegate::Button::Edit) {
            QTRY_VERIFY(screen_->dialog()->isVisible());
            QCOMPARE(screen_->dialog()->heading()->text(), QStringLiteral("Modifier le caissier"));
            QCOMPARE(screen_->dialog()->usernameField()->edit()->text(), name);
            return;
        }
        ui::ConfirmDialog *box = confirmation();
        QVERIFY(box);
        answer(box, QStringLiteral("OK"));
        QTRY_COMPARE(screen_->cashierModel()->rowCount(), 1);
        // The remaining card must be the other one: a click that acted on the first card would
        // also leave one row.
        QVERIFY(screen_->cashierModel()->index(0).data(Qt::DisplayRole).toString() != name);
        QVERIFY(!screen_->dialog()->isVisible());
    }

    // What the administrator changes reaches a logged-in cashier at its next auth check.
    void aCashierSeesChangesAtItsNextAuthCheck()
    {
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false, kBusiness);
        folder_->storeSession(awa);
        window_ = std::make_unique<Window>(*folder_);
        window_->open(QStringLiteral("/"));
        // Taken from the running window, so the checks below follow the login the user really has,
        // not a second controller.
        ui::AuthController &auth = window_->frame->auth();
        QTRY_VERIFY(window_->authReady() && auth.isAuthenticated());
        QVERIFY(!auth.user()->permissionsOrNone().canManageProducts);

        // Only the rights are set here, so the update carries no new name or password.
        domain::CashierChanges rights;
        domain::Permissions manage = domain::Permissions::none();
        manage.canManageProducts = true;
        rights.permissions = manage;
        window_->services->cashierRepository()->update(awa.id, rights);
        // The test asks for the check itself, since writing to the repository is not expected to
        // change the logged-in user on its own.
        auth.checkAuth();
        // The user is tested first because there may be none while the check is running.
        QTRY_VERIFY(auth.user() && auth.user()->permissionsOrNone().canManageProducts);

        window_->services->cashierRepository()->remove(awa.id);
        auth.checkAuth();
        // With the account gone, the next check ends the session and the window goes to the login
        // page.
        QTRY_VERIFY(!auth.isAuthenticated());
        QTRY_COMPARE(window_->route(), QStringLiteral("/login"));
    }
};

// The class is defined in a .cpp file, so its meta-object code has to be included below; without
// it the program does not link.
QTEST_MAIN(CashiersScreenTest)
#include "CashiersScreenTest.moc"
