/*
 * Opens each listed screen from the home screen in a real window and checks which widget ends up
 * with the keyboard focus, by its accessible name. Each row gets a fresh folder and window, with
 * an admin session stored beforehand so that no login is needed. Every step waits for loading to
 * end before the next one.
 */
#include "../ScreenTestSupport.h"

#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Screen.h"
#include "ui/frame/Theme.h"

#include <QApplication>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;

// Coming from the home screen, each screen puts the focus where its user types first, not on
// the header's "Synchroniser".
class ArrivalFocusTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<Window> window_;

    bool currentLoaded() const
    {
        // False also while the router has no screen or one that is not a ui::Screen, so it can be
        // polled at any moment.
        const auto *screen = qobject_cast<ui::Screen *>(window_->window->router()->currentScreen());
        return screen && screen->isLoaded();
    }

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }
    void init() { folder_ = std::make_unique<DataFolder>(); }
    void cleanup()
    {
        // The window goes first: its shop works in the folder.
        window_.reset();
        folder_.reset();
    }

    void theFocusWaitsWhereTheUserTypesFirst_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("focused");
        QTest::newRow("products") << QStringLiteral("/products")
                                  << QStringLiteral("Rechercher un produit");
        QTest::newRow("settings") << QStringLiteral("/settings")
                                  << QStringLiteral("Nom du commerce *");
        QTest::newRow("cashiers") << QStringLiteral("/cashiers")
                                  << QStringLiteral("Ajouter un caissier");
    }
    void theFocusWaitsWhereTheUserTypesFirst()
    {
        QFETCH(QString, route);
        QFETCH(QString, focused);
        folder_->storeSession(folder_->createAccount("patron", "secret1", true));
        window_ = std::make_unique<Window>(*folder_);
        window_->window->resize(1366, 768);
        window_->open(QStringLiteral("/"));
        QVERIFY(QTest::qWaitForWindowActive(window_->window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window_->authReady() && currentLoaded(), 10000);

        window_->window->navigate(route);
        QTRY_VERIFY_WITH_TIMEOUT(currentLoaded(), 10000);
        QCOMPARE(window_->route(), route);
        // The focus may arrive after loading. A null focus widget must be waited out here, because
        // the next line dereferences it.
        QTRY_VERIFY(QApplication::focusWidget());
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), focused);
        // What is typed lands there.
        QWidget *field = QApplication::focusWidget();
        QVERIFY(window_->window->router()->currentScreen()->isAncestorOf(field));
    }
};

QTEST_MAIN(ArrivalFocusTest)
#include "ArrivalFocusTest.moc"
