/*
 * Checks the settings panel where the till's name and code are edited, with good input and with
 * refused input. Each test signs in an admin over a new data folder, opens the settings, fills the
 * two fields and clicks save. The panel then answers with either its saved or its refused signal.
 * What is stored is read back through the window's use case, so a message on screen is never the
 * only proof.
 */
#include "../ScreenTestSupport.h"

#include "app/Shop.h"
#include "domain/Till.h"
#include "domain/TillRepository.h"
#include "domain/UpdateTillUseCase.h"
#include "ui/frame/FormField.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/screens/settings/SettingsScreen.h"
#include "ui/screens/settings/TillPanel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;
using ui::TillPanel;

namespace {

const std::string kBusiness = "bus_1700000000000";

// Finds a field by the beginning of its label, so text after the name does not matter. Returns
// null if there is none, and callers use the result unchecked, so a changed label crashes the test
// instead of failing a check.
ui::FormField *field(QWidget *root, const QString &label)
{
    for (auto *candidate : root->findChildren<ui::FormField *>()) {
        if (candidate->label()->text().startsWith(label))
            return candidate;
    }
    return nullptr;
}

} // namespace

class TillPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<Window> window_;

    // Returns null if the panel has not loaded within ten seconds. Opening again destroys the
    // previous window, so panel pointers from an earlier call are no longer valid.
    TillPanel *open()
    {
        window_ = std::make_unique<Window>(*folder_);
        window_->window->resize(1200, 800);
        window_->open(QStringLiteral("/settings"));
        TillPanel *panel = nullptr;
        const bool ready = QTest::qWaitFor(
            [&] {
                auto *screen = qobject_cast<ui::SettingsScreen *>(
                    window_->window->router()->currentScreen());
                panel = screen && screen->isLoaded() ? screen->findChild<TillPanel *>() : nullptr;
                return panel && panel->isLoaded();
            },
            10000);
        return ready ? panel : nullptr;
    }

    // Replaces both texts in one go, without key events, so it works the same on empty and filled
    // fields.
    static void type(TillPanel *panel, const QString &label, const QString &code)
    {
        field(panel, "Nom de la caisse")->edit()->setText(label);
        field(panel, "Code de la caisse")->edit()->setText(code);
    }

    // Takes the first push button in the panel. Another one added before it would be picked
    // instead.
    static QPushButton *saveButton(TillPanel *panel) { return panel->findChild<QPushButton *>(); }

    // Asks the open window's services, so it can be called only while a window is there.
    domain::Till stored() const { return window_->services->updateTillUseCase()->current(); }

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }
    void init()
    {
        folder_ = std::make_unique<DataFolder>();
        const auto admin = folder_->createAccount("patron", "secret1", true, kBusiness);
        folder_->storeSession(admin);
    }
    void cleanup()
    {
        window_.reset();
        folder_.reset();
    }

    // No test code stores a till: "Caisse 1" with code C1 has to exist simply because the window
    // was started on a new folder.
    void showsTheTillMadeAtFirstStart()
    {
        TillPanel *panel = open();
        QVERIFY(panel);
        QCOMPARE(field(panel, "Nom de la caisse")->value(), QStringLiteral("Caisse 1"));
        QCOMPARE(field(panel, "Code de la caisse")->value(), QStringLiteral("C1"));
        QVERIFY(saveButton(panel)->isEnabled());
    }

    void savesTheNameAndCodeAndShowsThemAgain()
    {
        TillPanel *panel = open();
        QVERIFY(panel);
        ToastLog toasts;
        QSignalSpy saved(panel, &TillPanel::saved);
        // The spaces around the name are there on purpose: "  Caisse du fond " must be stored as
        // "Caisse du fond".
        type(panel, "  Caisse du fond ", "C2");
        QTest::mouseClick(saveButton(panel), Qt::LeftButton);
        QVERIFY(saved.wait(10000));
        QVERIFY(toasts.has("Caisse enregistrée"));
        QCOMPARE(toasts.find("Caisse enregistrée")->description,
                 QStringLiteral("Les prochaines ventes seront numérotées C2-…"));
        QCOMPARE(stored().label(), std::string("Caisse du fond"));
        QCOMPARE(stored().code(), std::string("C2"));
        // The form has no field for the business, so saving must carry it over from the stored
        // till.
        QCOMPARE(stored().businessId(), kBusiness);

        // A new window over the same database reads what was written.
        panel = open();
        QVERIFY(panel);
        QCOMPARE(field(panel, "Nom de la caisse")->value(), QStringLiteral("Caisse du fond"));
        QCOMPARE(field(panel, "Code de la caisse")->value(), QStringLiteral("C2"));
    }

    // Qt Test pairs this table with the test of the same name by the _data suffix and runs that
    // test once per row, each time with a new folder. A row holds the two texts to type, the field
    // that must complain and its message.
    void refusesUnderTheFieldAndKeepsTheStoredTill_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("refusedField");
        QTest::addColumn<QString>("message");
        // Spaces alone count as no name, since the name is trimmed. The code is valid here, so
        // only the name can be refused.
        QTest::newRow("blank name") << "   "
                                    << "C2"
                                    << "Nom de la caisse"
                                    << "Le nom de la caisse est requis";
        // Small letters are refused, not turned into capitals.
        QTest::newRow("small letters") << "Caisse 2"
                                       << "c2"
                                       << "Code de la caisse"
                                       << "Le code de la caisse doit compter 1 à 4 lettres "
                                          "capitales ou chiffres";
        QTest::newRow("empty code") << "Caisse 2"
                                    << ""
                                    << "Code de la caisse"
                                    << "Le code de la caisse doit compter 1 à 4 lettres "
                                       "capitales ou chiffres";
        QTest::newRow("punctuation") << "Caisse 2"
                                     << "C-2"
                                     << "Code de la caisse"
                                     << "Le code de la caisse doit compter 1 à 4 lettres "
                                        "capitales ou chiffres";
        // C7 is well formed, so this row gets past the check on letters and digits and is refused
        // only because another till has the code.
        QTest::newRow("another till's code") << "Caisse 2"
                                             << "C7"
                                             << "Code de la caisse"
                                             << "Le code C7 est déjà celui d'une autre caisse";
    }
    void refusesUnderTheFieldAndKeepsTheStoredTill()
    {
        QFETCH(QString, label);
        QFETCH(QString, code);
        QFETCH(QString, refusedField);
        QFETCH(QString, message);
        TillPanel *panel = open();
        QVERIFY(panel);
        // Another till of the shop, as a pull brings it.
        const common::Instant at = common::now();
        // Added after the panel has loaded, so the clash is found only if the codes are looked up
        // when saving and not remembered from opening. It is there in every row, though just one
        // row types its code.
        window_->services->tillRepository()->upsert(
            domain::Till(domain::TillInit{.id = "6f1c2b3a-4d5e-4f60-8a71-92b3c4d5e6f7",
                                          .businessId = kBusiness,
                                          .label = "Caisse du marché",
                                          .code = "C7",
                                          .createdAt = at,
                                          .updatedAt = at}));
        ToastLog toasts;
        QSignalSpy refused(panel, &TillPanel::refused);
        type(panel, label, code);
        QTest::mouseClick(saveButton(panel), Qt::LeftButton);
        QVERIFY(refused.wait(10000));
        QCOMPARE(field(panel, refusedField)->shownError(), message);
        // Only the field at fault may show a message; the others must stay clear.
        for (auto *other : panel->findChildren<ui::FormField *>()) {
            if (other != field(panel, refusedField))
                QVERIFY(other->shownError().isEmpty());
        }
        QVERIFY(!toasts.has("Caisse enregistrée"));
        // A refusal must leave the button usable, or the input could not be corrected and sent
        // again.
        QVERIFY(saveButton(panel)->isEnabled());
        QCOMPARE(stored().label(), std::string("Caisse 1"));
        QCOMPARE(stored().code(), std::string("C1"));

        // Mended, the same form saves and the message goes.
        QSignalSpy saved(panel, &TillPanel::saved);
        // C2 is free, as the other till has C7, so the same panel can now save without being
        // opened again.
        type(panel, "Caisse 2", "C2");
        QTest::mouseClick(saveButton(panel), Qt::LeftButton);
        QVERIFY(saved.wait(10000));
        QVERIFY(field(panel, refusedField)->shownError().isEmpty());
        QCOMPARE(stored().code(), std::string("C2"));
    }
};

QTEST_MAIN(TillPanelTest)
#include "TillPanelTest.moc"
