/*
 * Checks that the stock settings panel shows what local storage holds and writes back what the
 * user changes. The test writes a choice before any window exists, opens the settings over it,
 * edits and saves, then reads the storage again without going through the panel. The session is
 * stored during set-up, so the window opens signed in.
 */
#include "../ScreenTestSupport.h"

#include "storage/LocalStorage.h"
#include "storage/StockSettings.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/screens/settings/SettingsScreen.h"
#include "ui/screens/settings/StockSettingsPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;
using ui::StockSettingsPanel;

class StockSettingsPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<Window> window_;

    StockSettingsPanel *open()
    {
        window_ = std::make_unique<Window>(*folder_);
        window_->window->resize(1200, 800);
        window_->open(QStringLiteral("/settings"));
        StockSettingsPanel *panel = nullptr;
        // The panel is looked up again on each poll and stays null until the screen has loaded. An
        // enabled save button is the sign that it is ready for use.
        const bool ready = QTest::qWaitFor(
            [&] {
                auto *screen = qobject_cast<ui::SettingsScreen *>(
                    window_->window->router()->currentScreen());
                panel = screen && screen->isLoaded() ? screen->findChild<StockSettingsPanel *>()
                                                     : nullptr;
                return panel && panel->saveButton()->isEnabled();
            },
            10000);
        return ready ? panel : nullptr;
    }

    // Makes a new handle on the same folder at each call, so a read after saving does not depend
    // on the panel's own handle.
    storage::LocalStorage store() const
    {
        return storage::LocalStorage::inFolder(folder_->path().toStdString());
    }

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }
    void init()
    {
        folder_ = std::make_unique<DataFolder>();
        folder_->storeSession(folder_->createAccount("patron", "secret1", true));
    }
    void cleanup()
    {
        window_.reset();
        folder_.reset();
    }

    void theStoredChoiceIsShownAndAChangeIsKept()
    {
        // Only the cap is given; the cost method keeps its default, shown below as "Moyen
        // pondéré".
        storage::StockSettings{.discountCap = 12}.write(store());
        StockSettingsPanel *panel = open();
        QVERIFY(panel);
        QCOMPARE(panel->costMethod()->currentText(), QStringLiteral("Moyen pondéré"));
        QCOMPARE(panel->discountCap()->value(), 12);

        // Index 1 is the last-price method, as the comparison at the end confirms.
        panel->costMethod()->setCurrentIndex(1);
        panel->discountCap()->setValue(5);
        QSignalSpy saved(panel, &StockSettingsPanel::saved);
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        QVERIFY(saved.wait(10000));
        // The extra parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(storage::StockSettings::read(store()),
                 (storage::StockSettings{.costMethod = domain::CostMethod::LastPrice,
                                         .discountCap = 5}));
    }
};

QTEST_MAIN(StockSettingsPanelTest)
#include "StockSettingsPanelTest.moc"
