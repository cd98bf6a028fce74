/*
 * Drives the printer settings panel inside a real main window and checks where it sits, what it
 * stores and what a test print sends. Each test starts from a fresh data folder holding a
 * signed-in account, opens the settings route, fills the form through its widgets and clicks its
 * buttons. Results are read back from local storage, from the panel's signals, from toasts and
 * from a local TCP listener standing in for a printer. Widgets are looked up by their French
 * labels, so rewording the interface breaks these lookups.
 */
#include "../ScreenTestSupport.h"
#include "PrintListener.h"

#include "documents/PrinterTarget.h"
#include "storage/LocalStorage.h"
#include "ui/frame/FormField.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Spinner.h"
#include "ui/frame/Theme.h"
#include "ui/screens/settings/PrinterPanel.h"
#include "ui/screens/settings/SettingsScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;
using documents::PrinterChoice;
using documents::PrinterTarget;
using ui::PrinterPanel;

namespace {

using Listener = tilva::testing::PrintListener;

// Returns the first descendant of type T whose accessible name or "text" property equals the given
// string, or nullptr when none does. Most callers dereference the result at once, so a missing
// label crashes the test instead of failing a check.
template<typename T>
T *named(QWidget *root, const QString &accessibleName)
{
    for (T *child : root->findChildren<T *>()) {
        if (child->accessibleName() == accessibleName || child->property("text") == accessibleName)
            return child;
    }
    return nullptr;
}

} // namespace

class PrinterPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFolder> folder_;
    // Declared after folder_ so that it is destroyed first: the window is built on a reference to
    // that folder.
    std::unique_ptr<Window> window_;

    // Loading is asynchronous, so this polls for up to ten seconds until both the screen and its
    // panel report loaded, and returns nullptr on timeout. Calling it again replaces the window
    // but keeps the folder, which is how a test simulates a restart.
    PrinterPanel *open()
    {
        window_ = std::make_unique<Window>(*folder_);
        window_->window->resize(1200, 800);
        window_->open(QStringLiteral("/settings"));
        PrinterPanel *panel = nullptr;
        const bool ready = QTest::qWaitFor(
            [&] {
                auto *screen = qobject_cast<ui::SettingsScreen *>(
                    window_->window->router()->currentScreen());
                panel
                    = screen && screen->isLoaded() ? screen->findChild<PrinterPanel *>() : nullptr;
                return panel && panel->isLoaded();
            },
            10000);
        return ready ? panel : nullptr;
    }

    // Only fills the form; nothing is saved. The address is taken to be the panel's first
    // FormField, so adding one before it would redirect the text.
    static void chooseNetwork(PrinterPanel *panel, const QString &address, int port)
    {
        auto *kind = named<QComboBox>(panel, "Imprimante");
        kind->setCurrentIndex(kind->findText("Imprimante thermique (réseau)"));
        auto *field = panel->findChildren<ui::FormField *>().value(0);
        field->edit()->setText(address);
        named<QSpinBox>(panel, "Port")->setValue(port);
    }

    std::optional<std::string> storedChoice() const
    {
        return folder_->localStorage().getItem(PrinterChoice::kStorageKey);
    }

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }
    void init()
    {
        folder_ = std::make_unique<DataFolder>();
        const auto admin = folder_->createAccount("patron", "secret1", true);
        folder_->storeSession(admin);
    }
    void cleanup()
    {
        // The window goes before the folder it refers to.
        window_.reset();
        folder_.reset();
    }

    void standsAfterTheShopDetailsBeforeTheDangerZone()
    {
        PrinterPanel *panel = open();
        QVERIFY(panel);
        auto *screen = panel->window()->findChild<ui::SettingsScreen *>();
        QLabel *danger = nullptr;
        for (QLabel *label : screen->findChildren<QLabel *>()) {
            if (label->text() == "Zone de danger")
                danger = label;
        }
        QVERIFY(danger);
        // Both positions are mapped into the screen's coordinates, since y values relative to
        // different parents can't be compared.
        const int top = panel->mapTo(screen, QPoint(0, 0)).y();
        QVERIFY(top > screen->saveButton()->mapTo(screen, QPoint(0, 0)).y());
        QVERIFY(top + panel->height() <= danger->mapTo(screen, QPoint(0, 0)).y());
        // Nothing chosen yet: no test to print, and only the fields of the choice show.
        QVERIFY(!named<QPushButton>(panel, "Imprimer un test")->isEnabled());
        // isVisibleTo ignores whether the window itself is shown, so this tests the field's own
        // hidden state.
        QVERIFY(!panel->findChildren<ui::FormField *>().value(0)->isVisibleTo(panel));
    }

    void savesTheChoiceAndShowsItAgain()
    {
        PrinterPanel *panel = open();
        QVERIFY(panel);
        chooseNetwork(panel, "", 9100);
        auto *save = named<QPushButton>(panel, "Enregistrer l'imprimante");
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(panel->findChildren<ui::FormField *>().value(0)->shownError(),
                 QStringLiteral("Veuillez renseigner ce champ."));
        // An address containing a space gives no form choice. The empty storage also proves that
        // the earlier click with an empty address saved nothing.
        chooseNetwork(panel, "caisse 1", 9100);
        QVERIFY(!panel->formChoice());
        QVERIFY(!storedChoice());

        chooseNetwork(panel, "192.168.1.60", 9101);
        auto *width = named<QComboBox>(panel, "Largeur du rouleau");
        width->setCurrentIndex(width->findText("58 mm"));
        // wait() counts only signals emitted after it starts, so this relies on the save finishing
        // after the click returns.
        QSignalSpy saved(panel, &PrinterPanel::saved);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(saved.wait(10000));
        const PrinterChoice expected{PrinterTarget::parse("tcp://192.168.1.60:9101"),
                                     documents::RollWidth::Mm58};
        QCOMPARE(PrinterChoice::fromStoredText(storedChoice()), expected);

        panel = open();
        QVERIFY(panel);
        QCOMPARE(named<QComboBox>(panel, "Imprimante")->currentText(),
                 QStringLiteral("Imprimante thermique (réseau)"));
        QCOMPARE(panel->findChildren<ui::FormField *>().value(0)->edit()->text(),
                 QStringLiteral("192.168.1.60"));
        QCOMPARE(named<QSpinBox>(panel, "Port")->value(), 9101);
        QCOMPARE(named<QComboBox>(panel, "Largeur du rouleau")->currentText(),
                 QStringLiteral("58 mm"));
    }

    void testPageGoesToTheFormsPrinterAndFailuresAreToasted()
    {
        PrinterPanel *panel = open();
        QVERIFY(panel);
        ToastLog toasts;
        Listener listener;
        chooseNetwork(panel, "127.0.0.1", listener.server.serverPort());
        QSignalSpy finished(panel, &PrinterPanel::testFinished);
        QTest::mouseClick(named<QPushButton>(panel, "Imprimer un test"), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        // The panel may finish before the listener has read the bytes, so this retries while
        // events are processed.
        QTRY_VERIFY(listener.received.contains("TEST D'IMPRESSION"));
        QVERIFY(toasts.has("Page de test imprimée"));
        // The test does not save the choice.
        QVERIFY(!storedChoice());

        // Listening on port 0 lets the system pick a free port; closing the server leaves nothing
        // there, so connecting is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 closed = probe.serverPort();
        probe.close();
        chooseNetwork(panel, "127.0.0.1", closed);
        QTest::mouseClick(named<QPushButton>(panel, "Imprimer un test"), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        // The first result was removed by takeFirst, so this reads the second run's.
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        const auto failure = toasts.find("Impression impossible");
        QVERIFY(failure);
        QVERIFY2(failure->description.contains("connexion refusée"),
                 qPrintable(failure->description));
    }
};

QTEST_MAIN(PrinterPanelTest)
#include "PrinterPanelTest.moc"
