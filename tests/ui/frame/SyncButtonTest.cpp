/*
 * Drives the synchronisation button with two hand-made operations, one that looks for pending
 * changes and one that synchronises, and makes them throw in turn. Their outcome shows in the
 * button's status, its pending dot, the log and the toasts. Showing the button leads to the
 * pending check and a click leads to the synchronisation; both answer later, so the tests wait for
 * them with the event loop running. Counters and flags used by the operations are atomic and
 * shared by pointer, so they can be used from another thread and do not depend on the test's
 * locals.
 */
#include "LogCapture.h"

#include "ui/frame/SyncButton.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

using namespace tilva;
using Status = ui::SyncButton::Status;

namespace {

// Newest toasts come first, so the front is the latest; null when there is none. The pointer leads
// into the service's list, so ask again after another toast has been added.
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

    // The pending dot pulses only while its window is on display and not minimised, and each
    // frame repaints the dot alone.
    void thePulseRestsWhenTheWindowIsOutOfSight()
    {
        ui::ToastService toasts;
        QWidget window;
        auto *button = new ui::SyncButton({.hasPendingChanges = [] { return true; },
                                           .sync =
                                               [] {
                                                   return ui::SyncOutcome{true, QString()};
                                               }},
                                          toasts, &window);
        // Records the area of each repaint the button receives.
        struct PaintLog : QObject
        {
            std::vector<QRect> rects;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    rects.push_back(static_cast<QPaintEvent *>(event)->rect());
                // The event goes on to the button, which still paints itself.
                return false;
            }
        } paints;
        button->installEventFilter(&paints);
        window.resize(800, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The dot waits for the answer of the pending check, which comes after the window is
        // shown.
        QTRY_VERIFY(button->isDotShown());
        QVERIFY(button->isPulsing());

        // Frames of the pulse: nothing but the dot is drawn again.
        paints.rects.clear();
        // The first paints, which cover the whole button, were cleared above. Two new ones show
        // that the animation goes on.
        QTRY_VERIFY(paints.rects.size() >= 2);
        // rect() bounds all that is to be repainted, so a frame that touched another part of the
        // button would reach outside dotRect().
        for (const QRect &rect : paints.rects)
            QVERIFY2(button->dotRect().contains(rect), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(rect.x())
                                                                      .arg(rect.y())
                                                                      .arg(rect.width())
                                                                      .arg(rect.height())));

        // Minimising and hiding are tested apart, as a minimised window is not hidden. Each has to
        // stop the pulse, and each return has to start it again.
        window.showMinimized();
        QTRY_VERIFY(!button->isPulsing());
        window.showNormal();
        QTRY_VERIFY(button->isPulsing());
        window.hide();
        QTRY_VERIFY(!button->isPulsing());
        window.show();
        QTRY_VERIFY(button->isPulsing());
    }

    void failedPendingCheckIsLoggedAndLeavesTheButtonUsable()
    {
        testing::LogCapture log(common::LogLevel::Error);
        ui::ToastService toasts;
        auto checks = std::make_shared<std::atomic<int>>(0);
        // The body only throws, so the return type has to be written out to give a bool.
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
        // The failed check is not repeated while the log is awaited.
        QCOMPARE(checks->load(), 1);
        QVERIFY(!button.hasPending());
        QVERIFY(!button.isDotShown());
        // This failure goes to the log alone; the user is not told.
        QVERIFY(toasts.toasts().empty());

        // A click must still run the synchronisation, though the state of the pending changes is
        // unknown.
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
        // Waits for the dot first, so that finding it still there after the failure means
        // something.
        QTRY_VERIFY(button.hasPending());

        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(button.status(), Status::Error);
        // Left as syncing or disabled, the button could not take the second click below.
        QVERIFY(!button.isSyncing());
        QVERIFY(button.isEnabled());
        QVERIFY(log.hasContaining("Erreur inattendue lors de la synchronisation"));
        const ui::Toast *toast = newestToast(toasts);
        QVERIFY(toast);
        // A toast without a title compares as an empty string and fails here.
        QCOMPARE(toast->title.value_or(std::string()),
                 std::string("Erreur inattendue lors de la synchronisation"));
        QCOMPARE(toast->variant, ui::ToastVariant::Destructive);
        // The pending dot waits: nothing was sent.
        QVERIFY(button.hasPending());

        *fail = false;
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(button.status(), Status::Success);
        // The pending operation would still answer true, so it is the success that clears the dot.
        QVERIFY(!button.hasPending());
        QCOMPARE(newestToast(toasts)->title.value_or(std::string()),
                 std::string("Synchronisation terminée avec succès !"));
    }
};

QTEST_MAIN(SyncButtonTest)
#include "SyncButtonTest.moc"
