/*
 * Plays a user at the login screen of a real window, typing, clicking and submitting, then checks
 * the field errors, the toasts and the stored session. openLogin() is the usual way in: it waits
 * until the screen knows whether this device already has an administrator, since that answer opens
 * or closes registration. A submission first passes the form's own checks, which answer at once,
 * and then goes to the service, during which the form is busy. A success makes the frame rebuild
 * itself at "/", so a test must not use its login pointer after that.
 */
#include "ScreenTestSupport.h"
#include "SyncServerProcess.h"

#include "accounts/HybridSessionService.h"
#include "app/Shop.h"
#include "domain/Permissions.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/FormField.h"
#include "ui/frame/Frame.h"
#include "ui/frame/GlobalHeader.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Spinner.h"
#include "ui/frame/Theme.h"
#include "ui/screens/home/HomeScreen.h"
#include "ui/screens/login/LoginScreen.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;
using tilva::testing::SyncServerProcess;
using ui::LoginScreen;

namespace {

// Null as soon as another screen is current, for example after a successful login.
LoginScreen *loginOf(const Window &w)
{
    return qobject_cast<LoginScreen *>(w.window->router()->currentScreen());
}

// Opens "/login" and waits for its administrator check.
LoginScreen *openLogin(Window &w)
{
    w.open(QStringLiteral("/login"));
    // qWaitFor() runs the event loop until the condition holds or its time is up. On a timeout the
    // caller gets null, which is why the tests verify the pointer before using it.
    if (!QTest::qWaitFor([&] { return loginOf(w) && loginOf(w)->isLoaded(); }))
        return nullptr;
    return loginOf(w);
}

// Clears the field first, so a second call replaces the text instead of adding to it. The keys are
// sent one by one, as a user would type them, so the field's own input handling runs.
void type(ui::FormField *field, const QString &text)
{
    field->edit()->setFocus();
    field->edit()->clear();
    QTest::keyClicks(field->edit(), text);
}

} // namespace

class LoginScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // The theme belongs to the application, so one call before the first window serves the whole
    // run.
    void initTestCase() { ui::applyTheme(*qApp); }
    // A registration, and the login of a name unknown here, start a synchronisation: they get
    // a real remote service that answers at once.
    void init()
    {
        folder_ = std::make_unique<DataFolder>();
        // Built after the folder, because the server's database file is placed inside it.
        server_ = std::make_unique<SyncServerProcess>(
            TILVA_SYNC_SERVER_EXE,
            std::filesystem::path(folder_->path().toStdString()) / "server.db");
        // Stored before the test builds its window, so that the window's services start with this
        // address.
        folder_->setApiUrl(server_->url());
    }

    void cleanup()
    {
        folder_.reset();
        server_.reset();
    }

    void newWorkstationOffersRegistration()
    {
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        // Three states: empty while the answer is awaited, false when no administrator was found,
        // true when there is one. Registration opens on false.
        QCOMPARE(login->adminExists(), std::optional<bool>(false));
        QVERIFY(login->registerTab()->isEnabled());
        // Asked relative to the login screen, so the result reflects the panel's own hidden state
        // and not that of the window.
        QVERIFY(!login->adminPanel()->isVisibleTo(login));
        QCOMPARE(login->currentTab(), LoginScreen::Tab::Login);
        QCOMPARE(login->loginUsername()->edit()->placeholderText(),
                 QStringLiteral("Entrez votre nom d'utilisateur"));
        QCOMPARE(login->loginPassword()->edit()->echoMode(), QLineEdit::Password);
        QCOMPARE(login->findChild<QLabel *>(QStringLiteral("LoginLogo"))->accessibleName(),
                 QStringLiteral("Tilva Logo"));
        QVERIFY(!login->findChild<QLabel *>(QStringLiteral("LoginLogo"))->pixmap().isNull());
    }

    // The name of the shown tab has the focus on opening and after a change of tab: typing
    // goes there at once.
    void theNameFieldHasTheFocus()
    {
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        // The focus arrives through the event loop once the window is active, hence the polling.
        QTRY_COMPARE(QApplication::focusWidget(), login->loginUsername()->edit());
        // Typed into whichever widget has the focus and not into the field by name; the text then
        // read from the name field proves that the two are the same.
        QTest::keyClicks(QApplication::focusWidget(), "awa");
        QCOMPARE(login->loginUsername()->edit()->text(), QStringLiteral("awa"));

        // The register tab accepts a click once the screen knows there is no administrator.
        QTRY_VERIFY(login->adminExists().has_value());
        QTest::mouseClick(login->registerTab(), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), login->registerUsername()->edit());
        QTest::mouseClick(login->loginTab(), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), login->loginUsername()->edit());
    }

    void existingAdministratorClosesRegistration()
    {
        folder_->createAccount("gerant", "secret1", true);
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        // The mirror of the new workstation: the same check found an administrator, so the tab is
        // closed and the panel gives the reason.
        QVERIFY(!login->registerTab()->isEnabled());
        QVERIFY(login->adminPanel()->isVisibleTo(login));
        QCOMPARE(login->adminPanel()->findChild<QLabel *>(QStringLiteral("AdminPanelText"))->text(),
                 QStringLiteral("La création de compte est désactivée car un administrateur est "
                                "déjà configuré sur cet appareil."));
    }

    // The smallest window still shows the whole card, amber panel and login button included,
    // without scrolling; a tall one keeps the roomy card.
    void smallestWindowShowsTheWholeLoginCard()
    {
        folder_->createAccount("gerant", "secret1", true);
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        // The window opens large enough for the roomy card, so the change seen after the resize is
        // caused by the smaller size.
        QVERIFY(!login->isCompact());
        w.window->resize(800, 600);
        QTRY_VERIFY(login->isCompact());
        QTRY_VERIFY(login->adminPanel()->isVisible());
        auto *scroll = login->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
        // Computed afresh at each poll, because the layout is still moving while the test waits.
        // The button's corner is mapped into the screen's coordinates, the same ones rect() uses.
        const auto buttonRect = [login] {
            return QRect(login->loginButton()->mapTo(login, QPoint(0, 0)),
                         login->loginButton()->size());
        };
        QTRY_VERIFY2(login->rect().contains(buttonRect()),
                     qPrintable(QStringLiteral("screen %1x%2, button at y %3 to %4")
                                    .arg(login->width())
                                    .arg(login->height())
                                    .arg(buttonRect().top())
                                    .arg(buttonRect().bottom())));

        // Growing again has to undo the compact form, so the choice follows the current size and
        // does not stick.
        w.window->resize(1200, 800);
        QTRY_VERIFY(!login->isCompact());
    }

    void wrongPasswordIsRefused()
    {
        folder_->createAccount("awa", "secret1", false);
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        ToastLog toasts;
        type(login->loginUsername(), QStringLiteral("awa"));
        type(login->loginPassword(), QStringLiteral("mauvais"));
        // Return in the password field submits the form, with no click on the button.
        QTest::keyClick(login->loginPassword()->edit(), Qt::Key_Return);
        // Checked before the event loop runs again: the key press must lock the form at once, so
        // that a second submission cannot start while the first is being answered.
        QVERIFY(login->isBusy());
        QCOMPARE(login->loginButton()->text(), QStringLiteral("Connexion..."));
        QVERIFY(login->loginButton()->isBusy());
        QVERIFY(!login->loginButton()->isEnabled());
        for (ui::FormField *field : {login->loginUsername(), login->loginPassword()})
            QVERIFY(!field->edit()->isEnabled());

        // The refusal comes from the service in the background, so it is polled. What follows it
        // is compared directly, since the form has to be unlocked by the time the toast is out.
        QTRY_VERIFY(toasts.has(QStringLiteral("Erreur de connexion")));
        const auto toast = toasts.find(QStringLiteral("Erreur de connexion"));
        QCOMPARE(toast->description, QStringLiteral("Identifiants incorrects"));
        QCOMPARE(toast->variant, ui::ToastVariant::Destructive);
        QVERIFY(!login->isBusy());
        QCOMPARE(login->loginButton()->text(), QStringLiteral("Se connecter"));
        for (ui::FormField *field : {login->loginUsername(), login->loginPassword()})
            QVERIFY(field->edit()->isEnabled());
        QVERIFY(login->loginButton()->isEnabled());
        // Both texts survive the refusal, so the user can correct a letter instead of starting
        // over.
        QCOMPARE(login->loginUsername()->edit()->text(), QStringLiteral("awa"));
        QCOMPARE(login->loginPassword()->edit()->text(), QStringLiteral("mauvais"));
        // Still the first build: a refused login must not reload the window, which would lose the
        // form.
        QCOMPARE(w.frame->buildCount(), 1);
    }

    // The name is used exactly as typed: another case, or surrounding spaces, are other names.
    void namesAreUsedAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The account made below is named " Awa " with its spaces, so this row is the only one
        // that matches it.
        QTest::newRow("exact") << " Awa " << true;
        QTest::newRow("trimmed") << "Awa" << false;
        QTest::newRow("other case") << " awa " << false;
    }

    void namesAreUsedAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        folder_->createAccount(" Awa ", "secret1", false);
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        ToastLog toasts;
        type(login->loginUsername(), typed);
        type(login->loginPassword(), QStringLiteral("secret1"));
        // Submits directly, since the subject here is the name and not the key or the button that
        // sends it.
        login->submitLogin();
        const QString expected = accepted ? QStringLiteral("Connexion réussie")
                                          : QStringLiteral("Erreur de connexion");
        QTRY_VERIFY(toasts.has(expected));
        if (accepted) {
            QCOMPARE(toasts.find(expected)->description, QStringLiteral("Bienvenue sur Tilva"));
            // The window reloads at "/" and the header shows the logged-in user's frame.
            QTRY_COMPARE(w.frame->buildCount(), 2);
            // By now the login screen has been replaced, so the checks go through the window and
            // its frame and no longer through the login pointer.
            QCOMPARE(w.route(), QStringLiteral("/"));
            QTRY_VERIFY(w.frame->auth().isAuthenticated());
            QTRY_VERIFY(w.frame->header()->isVisibleTo(w.window.get()));
            QCOMPARE(*w.frame->auth().user()->username, std::string(" Awa "));
        }
    }

    void emptyFieldsStopTheForm()
    {
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        ToastLog toasts;
        type(login->loginUsername(), QStringLiteral("awa"));
        // The name is filled in and the password left empty, so the error and the focus must land
        // on the second field.
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QCOMPARE(login->loginPassword()->shownError(),
                 QStringLiteral("Veuillez renseigner ce champ."));
        QVERIFY(login->loginPassword()->edit()->hasFocus());
        // Not busy and no toast: the form stopped by itself, before anything was asked of the
        // service.
        QVERIFY(!login->isBusy());
        QVERIFY(toasts.entries().empty());
    }

    void registrationMakesTheFirstAdministrator()
    {
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        ToastLog toasts;
        QTest::mouseClick(login->registerTab(), Qt::LeftButton);
        QCOMPARE(login->currentTab(), LoginScreen::Tab::Register);
        // The trailing space is deliberate: the account read back below must still have it.
        type(login->registerUsername(), QStringLiteral("gerant "));
        type(login->registerEmail(), QStringLiteral("gerant@boutique.ci"));
        type(login->registerPassword(), QStringLiteral("secret1"));
        type(login->registerConfirm(), QStringLiteral("secret1"));
        QTest::keyClick(login->registerConfirm()->edit(), Qt::Key_Return);
        QVERIFY(login->isBusy());
        QCOMPARE(login->registerButton()->text(), QStringLiteral("Inscription..."));

        QTRY_VERIFY(toasts.has(QStringLiteral("Inscription réussie")));
        QCOMPARE(toasts.find(QStringLiteral("Inscription réussie"))->description,
                 QStringLiteral("Votre compte a été créé."));
        QTRY_COMPARE(w.frame->buildCount(), 2);
        QCOMPARE(w.route(), QStringLiteral("/"));
        QTRY_VERIFY(w.frame->auth().isAuthenticated());

        // A copy of the user held by the reloaded frame, so these values come from the new auth
        // check and not from the form.
        const domain::Cashier user = *w.frame->auth().user();
        QCOMPARE(*user.username, std::string("gerant "));
        QCOMPARE(*user.role, std::string("admin"));
        // The first account of a device gets the administrator role with full permissions, as no
        // one else could grant them.
        QCOMPARE(user.permissionsOrNone(), domain::Permissions::all());
        // The business id is generated, so its form is checked and not its value: "bus_" followed
        // by digits and nothing else.
        QVERIFY(QRegularExpression(QStringLiteral("^bus_\\d+$"))
                    .match(QString::fromStdString(*user.businessId))
                    .hasMatch());
        // Reads the stored session through a separate service, which shows that the login was
        // saved and would outlast this window.
        const auto session
            = accounts::HybridSessionService(folder_->localStorage()).getValidSession();
        QVERIFY(session);
        QCOMPARE(session->userId().value_or(""), user.id);
        QTRY_VERIFY(qobject_cast<ui::HomeScreen *>(w.window->router()->currentScreen()));
    }

    // Submits three times, each time stopped by a later check: the address, then the password's
    // length, then the comparison of the two passwords. A field corrected in between lets the next
    // check be reached.
    void registrationRefusals()
    {
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        ToastLog toasts;
        login->setCurrentTab(LoginScreen::Tab::Register);
        type(login->registerUsername(), QStringLiteral("gerant"));
        type(login->registerEmail(), QStringLiteral("pas-une-adresse"));
        // Already too short at the first submission, yet the address error is expected there,
        // which fixes the order of the checks.
        type(login->registerPassword(), QStringLiteral("12345"));
        type(login->registerConfirm(), QStringLiteral("12345"));

        login->submitRegistration();
        QCOMPARE(login->registerEmail()->shownError(),
                 QStringLiteral("Veuillez saisir une adresse électronique valide."));
        type(login->registerEmail(), QStringLiteral("gerant@boutique.ci"));
        // The form's own minimum length stops a 5-character password.
        login->submitRegistration();
        QVERIFY(!login->registerPassword()->shownError().isEmpty());
        QVERIFY(login->registerPassword()->edit()->hasFocus());
        QVERIFY(toasts.entries().empty());

        // Six characters pass the length check that five did not, and the last digit differs, so
        // the comparison is what remains to refuse.
        type(login->registerPassword(), QStringLiteral("123456"));
        type(login->registerConfirm(), QStringLiteral("123457"));
        login->submitRegistration();
        // No polling: the comparison is made in the form itself, so the toast is there when the
        // call returns.
        QVERIFY(toasts.has(QStringLiteral("Erreur")));
        QCOMPARE(toasts.find(QStringLiteral("Erreur"))->description,
                 QStringLiteral("Les mots de passe ne correspondent pas"));
        QVERIFY(!login->isBusy());
        // After the three refusals the repository still has no administrator, so no account was
        // made along the way.
        QVERIFY(!w.services->cashierRepository()->hasAdmin());
    }

    // The form reached before the answer closed the tab: the known administrator is refused
    // first, before the passwords are compared, and the service is never called (not busy).
    void knownAdministratorRefusesRegistrationFirst()
    {
        folder_->createAccount("gerant", "secret1", true);
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        ToastLog toasts;
        // Switches the tab from code, which works although the tab is closed to clicks here. It
        // reproduces a form that was already open when the answer came.
        login->setCurrentTab(LoginScreen::Tab::Register);
        type(login->registerUsername(), QStringLiteral("second"));
        type(login->registerEmail(), QStringLiteral("second@boutique.ci"));
        type(login->registerPassword(), QStringLiteral("secret1"));
        // Different from the first password on purpose: if the passwords were compared first,
        // another toast would appear instead.
        type(login->registerConfirm(), QStringLiteral("secret2"));
        QTest::keyClick(login->registerConfirm()->edit(), Qt::Key_Return);
        QVERIFY(!login->isBusy());
        // Exactly one toast: the refusal ends the submission, and no second message about the
        // passwords follows.
        QCOMPARE(toasts.entries().size(), std::size_t(1));
        QCOMPARE(toasts.entries().front().title, QStringLiteral("Action interdite"));
        QCOMPARE(toasts.entries().front().description,
                 QStringLiteral("Un compte administrateur existe déjà sur cet appareil."));
        QCOMPARE(toasts.entries().front().variant, ui::ToastVariant::Destructive);
        QCOMPARE(login->registerConfirm()->edit()->text(), QStringLiteral("secret2"));
    }

    // An administrator made elsewhere after the screen opened: the service still refuses.
    void secondAdministratorIsRefusedByTheService()
    {
        Window w(*folder_);
        LoginScreen *login = openLogin(w);
        QVERIFY(login);
        // Created after openLogin() has returned, so the screen still holds its earlier answer
        // that there is no administrator. The form lets the submission through and the refusal has
        // to come from the service.
        folder_->createAccount("premier", "secret1", true);
        ToastLog toasts;
        login->setCurrentTab(LoginScreen::Tab::Register);
        type(login->registerUsername(), QStringLiteral("second"));
        type(login->registerEmail(), QStringLiteral("second@boutique.ci"));
        type(login->registerPassword(), QStringLiteral("secret1"));
        type(login->registerConfirm(), QStringLiteral("secret1"));
        login->submitRegistration();
        // Polled, unlike the form's own refusals, because this answer comes back from the service
        // after the form has gone busy.
        QTRY_VERIFY(toasts.has(QStringLiteral("Erreur d'inscription")));
        QCOMPARE(toasts.find(QStringLiteral("Erreur d'inscription"))->description,
                 QStringLiteral("Un administrateur existe déjà sur cette machine."));
        QVERIFY(!login->isBusy());
        // The refused registration leaves no session behind, so the next start would ask for a
        // login again.
        QVERIFY(!accounts::HybridSessionService(folder_->localStorage()).getSession());
    }

private:
    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<SyncServerProcess> server_;
};

QTEST_MAIN(LoginScreenTest)
#include "LoginScreenTest.moc"
