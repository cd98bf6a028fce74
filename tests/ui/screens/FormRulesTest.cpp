/*
 * Checks the rules for e-mail shapes, form fields and access to screens, with no shop or database
 * behind them. The e-mail and access tests are tables: Qt Test calls each function ending in _data
 * first, then runs the function of the same name once for each row. The field tests drive real
 * widgets, and one of them shows a window because it checks keyboard focus.
 */
#include "ui/frame/AuthGuard.h"
#include "ui/frame/FormField.h"
#include "ui/frame/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace tilva::ui;

class FormRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other tests, so the widgets are created with the theme
    // already applied.
    void initTestCase() { applyTheme(*qApp); }

    void emailShapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "awa@boutique.ci" << true;
        // A domain of a single label is enough; no dot is required after the at sign.
        QTest::newRow("no domain dot") << "admin@localhost" << true;
        QTest::newRow("plus and dots") << "a.b+c@x-y.example.org" << true;
        QTest::newRow("no at") << "awa.boutique.ci" << false;
        QTest::newRow("nothing before at") << "@boutique.ci" << false;
        QTest::newRow("nothing after at") << "awa@" << false;
        QTest::newRow("two ats") << "a@b@c" << false;
        // Labels are the parts of the domain between dots: here "b-" and "ci", and the first is
        // refused for its last character.
        QTest::newRow("label ends with hyphen") << "a@b-.ci" << false;
        // Two dots in a row leave an empty label between "b" and "ci".
        QTest::newRow("empty label") << "a@b..ci" << false;
        // A space inside the address is refused, unlike the surrounding ones that the e-mail field
        // drops before checking.
        QTest::newRow("inner space") << "a wa@b.ci" << false;
        QTest::newRow("accented") << QStringLiteral("é@b.ci") << false;
    }

    void emailShapes()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(isEmailShaped(text), accepted);
    }

    // The form's own checks: required, e-mail shape, minimum length; values as typed, except
    // the e-mail field, which drops surrounding spaces.
    void fieldRules()
    {
        FormField name(QStringLiteral("Nom d'utilisateur"), FormField::Kind::Text);
        name.setRequired(true);
        // A required field is refused even before anything has been typed in it.
        QCOMPARE(name.validationMessage(), QStringLiteral("Veuillez renseigner ce champ."));
        name.edit()->setText(QStringLiteral(" awa "));
        QCOMPARE(name.value(), QStringLiteral(" awa "));
        QVERIFY(name.validationMessage().isEmpty());

        FormField email(QStringLiteral("Email"), FormField::Kind::Email);
        email.setRequired(true);
        email.edit()->setText(QStringLiteral("  awa@boutique.ci "));
        QCOMPARE(email.value(), QStringLiteral("awa@boutique.ci"));
        QVERIFY(email.validationMessage().isEmpty());
        email.edit()->setText(QStringLiteral("awa"));
        QCOMPARE(email.validationMessage(),
                 QStringLiteral("Veuillez saisir une adresse électronique valide."));

        FormField password(QStringLiteral("Mot de passe"), FormField::Kind::Password);
        password.setRequired(true);
        // The limit is inclusive: five characters are refused, with both numbers in the message,
        // and six are accepted.
        password.setMinLength(6);
        QCOMPARE(password.edit()->echoMode(), QLineEdit::Password);
        password.edit()->setText(QStringLiteral("12345"));
        QCOMPARE(password.validationMessage(),
                 QStringLiteral("Veuillez utiliser au moins 6 caractères pour ce champ (vous "
                                "utilisez actuellement 5 caractères)."));
        password.edit()->setText(QStringLiteral("123456"));
        QVERIFY(password.validationMessage().isEmpty());
    }

    // The first refused field explains itself and takes the focus; a change clears it.
    void validationStopsAtTheFirstRefusedField()
    {
        QWidget form;
        // The form is the parent of the three fields and deletes them when it goes out of scope,
        // so they are never deleted by hand.
        auto *a = new FormField(QStringLiteral("A"), FormField::Kind::Text, &form);
        auto *b = new FormField(QStringLiteral("B"), FormField::Kind::Text, &form);
        auto *c = new FormField(QStringLiteral("C"), FormField::Kind::Text, &form);
        auto *layout = new QVBoxLayout(&form);
        for (FormField *f : {a, b, c}) {
            f->setRequired(true);
            layout->addWidget(f);
        }
        form.show();
        // A widget can only take the focus in a window that is on screen, so the test waits for it
        // before validating.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // With "a" filled, "b" is the first refused field. "c" is empty too, and its missing
        // message below shows that validation stopped at "b".
        a->edit()->setText(QStringLiteral("x"));

        QVERIFY(!validateFields({a, b, c}));
        QVERIFY(a->shownError().isEmpty());
        QCOMPARE(b->shownError(), QStringLiteral("Veuillez renseigner ce champ."));
        QVERIFY(c->shownError().isEmpty());
        // Focus can arrive after a turn of the event loop, so this check is retried for a while
        // instead of being made once.
        QTRY_VERIFY(b->edit()->hasFocus());

        // The key press clears the message at once and also gives "b" a value, so filling "c" is
        // all that the last validation still needs.
        QTest::keyClick(b->edit(), Qt::Key_Y);
        QVERIFY(b->shownError().isEmpty());
        c->edit()->setText(QStringLiteral("z"));
        QVERIFY(validateFields({a, b, c}));
    }

    void guardDecisions_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("decision");
        // The decisions travel as int, a type that the test table and QCOMPARE handle without any
        // registration of the enum.
        const int show = int(GuardDecision::Show);
        const int login = int(GuardDecision::RedirectToLogin);
        const int home = int(GuardDecision::RedirectHome);
        // Loading outweighs the missing user: the same route with loading false gives the login
        // redirect in the next row.
        QTest::newRow("loading shows a guarded screen") << true << false << false << "/pos" << show;
        QTest::newRow("nobody is sent to login") << false << false << false << "/pos" << login;
        // Without a user an unknown route leads to login, while the last row shows it to a
        // logged-in one.
        QTest::newRow("unknown route without user") << false << false << false << "/nope" << login;
        QTest::newRow("login stays") << false << false << false << "/login" << show;
        QTest::newRow("login with slash stays") << false << false << false << "/login/" << show;
        QTest::newRow("logged-in user may open login")
            << false << true << false << "/login" << show;
        QTest::newRow("cashier on home") << false << true << false << "/" << show;
        // A user who is logged in but not an admin is sent home, not to login. The settings row
        // adds a final slash, which must not change the decision.
        QTest::newRow("cashier kept from cashiers")
            << false << true << false << "/cashiers" << home;
        QTest::newRow("cashier kept from settings")
            << false << true << false << "/settings/" << home;
        QTest::newRow("cashier kept from the journal")
            << false << true << false << "/journal" << home;
        QTest::newRow("admin on settings") << false << true << true << "/settings" << show;
        QTest::newRow("admin on the journal") << false << true << true << "/journal" << show;
        QTest::newRow("unknown route with user") << false << true << false << "/nope" << show;
    }

    void guardDecisions()
    {
        QFETCH(bool, loading);
        QFETCH(bool, authenticated);
        QFETCH(bool, admin);
        QFETCH(QString, route);
        QFETCH(int, decision);
        // The braces fill the guard's input by position. The first three values are all bool, so
        // swapping two of them would still compile.
        QCOMPARE(int(decideGuard({loading, authenticated, admin, route})), decision);
    }
};

QTEST_MAIN(FormRulesTest)
#include "FormRulesTest.moc"
