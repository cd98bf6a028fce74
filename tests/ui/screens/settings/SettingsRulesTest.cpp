/*
 * Checks the rules behind the settings form as plain functions, with no window or storage: the
 * size limit of a logo, the record made for a new shop and its change on saving, and when saving
 * is allowed. Times are passed in, so dates can be compared exactly.
 */
#include "ui/screens/settings/SettingsRules.h"

#include <QRegularExpression>
#include <QTest>

using namespace tilva;
using namespace tilva::ui;

class SettingsRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void theLogoLimitIsTwoMebibytes()
    {
        QVERIFY(!isLogoTooLarge(0));
        // 2 x 1024 x 1024 = 2097152 bytes is still accepted; one byte more is refused.
        QVERIFY(!isLogoTooLarge(2097152));
        QVERIFY(isLogoTooLarge(2097153));
    }

    void aShopNotStoredYetIsTheUsersWithAFreshId()
    {
        domain::Cashier admin;
        admin.id = "3f0c3a6e-6b3b-4c1e-9a57-0f7d1a3b2c4d";
        admin.email = std::string("awa@boutique.ci");
        const common::Instant now = common::fromMillis(1766198400000);
        const domain::Business a = newBusinessForm(admin, now);
        const domain::Business b = newBusinessForm(admin, now);
        // The fixed 4 and the [89ab] group demand a random (version 4) UUID in lowercase. Two
        // forms built from the same input must still get different ids.
        static const QRegularExpression uuid(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY(uuid.match(QString::fromStdString(a.id)).hasMatch());
        QVERIFY(a.id != b.id);
        QCOMPARE(a.userId.valueOr(std::string()), admin.id);
        QCOMPARE(a.email.valueOr(std::string()), std::string("awa@boutique.ci"));
        // The fallback "absent" tells an empty name, which is expected here, from a missing one.
        QCOMPARE(a.name.valueOr(std::string("absent")), std::string());
        QVERIFY(a.logo.isAbsent());
        QCOMPARE(*a.createdAt, now);

        // The user id passed in replaces the one in the form, and only the update time moves by
        // the hour; the creation time stays.
        const domain::Business saved = businessToSave(a, "other", now + std::chrono::hours(1));
        QCOMPARE(saved.userId.valueOr(std::string()), std::string("other"));
        QCOMPARE(*saved.updatedAt, now + std::chrono::hours(1));
        QCOMPARE(*saved.createdAt, now);
    }

    void saveWorksWithANameAndNoSaveRunning_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false << false;
        // Spaces are not trimmed: three of them count as a name, and only an empty text blocks
        // saving.
        QTest::newRow("spaces") << QStringLiteral("   ") << false << true;
        QTest::newRow("name") << QStringLiteral("Chez Awa") << false << true;
        QTest::newRow("saving") << QStringLiteral("Chez Awa") << true << false;
    }
    void saveWorksWithANameAndNoSaveRunning()
    {
        QFETCH(QString, name);
        QFETCH(bool, saving);
        QFETCH(bool, enabled);
        QCOMPARE(canSaveBusiness(name, saving), enabled);
    }
};

// No application object is needed, as nothing here uses widgets or an event loop.
QTEST_APPLESS_MAIN(SettingsRulesTest)
#include "SettingsRulesTest.moc"
