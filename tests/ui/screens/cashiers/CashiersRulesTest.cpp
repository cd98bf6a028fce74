/*
 * Checks the cashiers screen's rules as plain functions, with no window, database or event loop:
 * the count text, the financial line, the column count, who may change cashiers, and how the form
 * becomes a set of changes. Each test feeds values in and compares the direct result.
 */
#include "ui/screens/cashiers/CashierRules.h"

#include <QTest>

using namespace tilva;
using namespace tilva::ui;

class CashiersRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void theCountIsPluralAboveOne_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // In French zero takes the singular, so the plural starts at 2, not at every number other
        // than 1.
        QTest::newRow("none") << 0 << QStringLiteral("0 caissier");
        QTest::newRow("one") << 1 << QStringLiteral("1 caissier");
        QTest::newRow("two") << 2 << QStringLiteral("2 caissiers");
    }
    void theCountIsPluralAboveOne()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(cashierCountText(count), text);
    }

    // Each financial right alone lights the line; the three others never do.
    void anyFinancialRightLightsTheLine()
    {
        // The order matters: the loop expects false for the first three entries and true from
        // index 3 on. canManageProducts, at 2, must not light the line; canViewCostPrices, at 3,
        // must. A new right has to go on the proper side of that limit.
        bool domain::Permissions::*flags[] = {
            &domain::Permissions::canDeleteSales,    &domain::Permissions::canEditPrices,
            &domain::Permissions::canManageProducts, &domain::Permissions::canViewCostPrices,
            &domain::Permissions::canViewMargins,    &domain::Permissions::canViewStockValue,
            &domain::Permissions::canViewRevenue,
        };
        for (std::size_t i = 0; i < std::size(flags); ++i) {
            // Starts from no rights on each pass, so one flag is tested at a time.
            domain::Permissions p = domain::Permissions::none();
            p.*flags[i] = true;
            QCOMPARE(hasFinancialRights(p), i >= 3);
        }
        QVERIFY(!hasFinancialRights(domain::Permissions::none()));
    }

    void theGridHasOneTwoOrThreeColumns()
    {
        // The pairs sit on both sides of each limit: 767 still gives one column and 768 two, 1023
        // still two and 1024 three.
        const std::pair<int, int> cases[] = {{600, 1}, {767, 1}, {768, 2}, {1023, 2}, {1024, 3}};
        for (const auto &[width, columns] : cases)
            QCOMPARE(cashierColumnsForWidth(width), columns);
    }

    void onlyAnAdministratorMayChangeCashiers()
    {
        domain::Cashier admin;
        admin.id = "a";
        admin.role = std::string(domain::kRoleAdmin);
        // Copied from the administrator with only the role changed, so the role alone explains the
        // different answers.
        domain::Cashier cashier = admin;
        cashier.role = std::string(domain::kRoleCashier);
        for (CashierAction action :
             {CashierAction::Add, CashierAction::Change, CashierAction::Delete})
            QVERIFY(!refusalFor(action, admin));
        const std::pair<CashierAction, QString> refused[] = {
            {CashierAction::Add,
             QStringLiteral("Seuls les administrateurs peuvent ajouter des caissiers")},
            {CashierAction::Change,
             QStringLiteral("Seuls les administrateurs peuvent modifier des caissiers")},
            {CashierAction::Delete,
             QStringLiteral("Seuls les administrateurs peuvent supprimer des caissiers")},
        };
        for (const auto &[action, message] : refused) {
            // A missing refusal becomes an empty text, which matches no message and fails the
            // comparison.
            QCOMPARE(refusalFor(action, cashier).value_or(QString()), message);
            // With nobody logged in, the answer is the same refusal as for a cashier.
            QCOMPARE(refusalFor(action, std::nullopt).value_or(QString()), message);
        }
    }

    void anEmptyPasswordLeavesTheOldOne()
    {
        CashierForm form{.username = QStringLiteral("Awa"), .password = QString()};
        form.permissions.canEditPrices = true;
        const domain::CashierChanges kept = cashierChanges(form);
        QCOMPARE(kept.username.valueOr(std::string()), std::string("Awa"));
        QVERIFY(kept.permissions.hasValue() && kept.permissions->canEditPrices);
        // Empty must mean "not given", not "given as empty", or saving the form would overwrite
        // the password.
        QVERIFY(!kept.password.isGiven());
        form.password = QStringLiteral("nouveau1");
        QCOMPARE(cashierChanges(form).password.valueOr(std::string()), std::string("nouveau1"));
    }
};

// No application object is created, which is enough because no widget is used here.
QTEST_APPLESS_MAIN(CashiersRulesTest)
#include "CashiersRulesTest.moc"
