#include "LogCapture.h"

#include "ui/frame/SyncButton.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"

#include <QApplication>
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

using namespace tilva;
using Status = ui::SyncButton::Status;

namespace {

const ui::Toast *newestToast(const ui::ToastService &toasts)
{
    return toasts.toasts().empty() ? nullptr : &toasts.toasts().front();
}

} // namespace

// The button's own failure paths: the real synchronisation service reports failures as
// results, so these are reached only when an operation throws.
class SyncButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }

    void failedPendingCheckIsLoggedAndLeavesTheButtonUsable()
    {
        testing::LogCapture log(common::LogLevel::Error);
        ui::ToastService toasts;
        auto checks = std::make_shared<std::atomic<int>>(0);
        ui::SyncButton button({.hasPendingChanges = [checks]() -> bool {
                                   ++*checks;
                                   throw std::runtime_error("base verrouillée");
                               },
                               .sync =
                                   [] {
                                       return ui::SyncOutcome{true, QString()};
                                   }},
                              toasts);
        button.show();
        QTRY_VERIFY(log.hasContaining("Failed to check pending changes"));
        QVERIFY(log.hasContaining("base verrouillée"));
        QCOMPARE(checks->load(), 1);
        QVERIFY(!button.hasPending());
        QVERIFY(!button.isDotShown());
        QVERIFY(toasts.toasts().empty());

        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(button.status(), Status::Success);
        QVERIFY(!button.isSyncing());
    }

    void throwingRunShowsTheUnexpectedErrorAndAllowsAnotherClick()
    {
        testing::LogCapture log(common::LogLevel::Error);
        ui::ToastService toasts;
        auto fail = std::make_shared<std::atomic<bool>>(true);
        ui::SyncButton button({.hasPendingChanges = [] { return true; },
                               .sync =
                                   [fail] {
                                       if (*fail)
                                           throw std::runtime_error("disque plein");
                                       return ui::SyncOutcome{true, QString()};
                                   }},
                              toasts);
        button.show();
        QTRY_VERIFY(button.hasPending());

        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(button.status(), Status::Error);
        QVERIFY(!button.isSyncing());
        QVERIFY(button.isEnabled());
        QVERIFY(log.hasContaining("Erreur inattendue lors de la synchronisation"));
        const ui::Toast *toast = newestToast(toasts);
        QVERIFY(toast);
        QCOMPARE(toast->title.value_or(std::string()),
                 std::string("Erreur inattendue lors de la synchronisation"));
        QCOMPARE(toast->variant, ui::ToastVariant::Destructive);
        // The pending dot waits: nothing was sent.
        QVERIFY(button.hasPending());

        *fail = false;
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(button.status(), Status::Success);
        QVERIFY(!button.hasPending());
        QCOMPARE(newestToast(toasts)->title.value_or(std::string()),
                 std::string("Synchronisation terminée avec succès !"));
    }
};

QTEST_MAIN(SyncButtonTest)
#include "SyncButtonTest.moc"
