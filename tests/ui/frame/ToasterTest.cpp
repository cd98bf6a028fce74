/*
 * Shows a Toaster over a real window and checks where the cards stand, how they are drawn and how
 * mouse, keyboard and focus act on them. The tests put toasts into the ToastService, the Toaster
 * builds a card for each, and input on a card comes back as a change in the service, which is
 * where most results are read. Cards slide into place, so a test that aims at a position first
 * waits for the card to reach kPadding. Events sent to the window handle let Qt choose the
 * receiver; those sent to a widget skip that choice.
 */
#include "ui/frame/Toaster.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tilva::ui;

namespace {

// A main window whose central area hosts the toasts, as in the application.
struct Frame
{
    // Members are destroyed in reverse order: the service goes first, then the window, which
    // deletes central and with it the button and the toaster. The Toaster's destructor therefore
    // runs when the service no longer exists.
    QMainWindow window;
    QWidget *central = new QWidget;
    QPushButton *content = nullptr;
    ToastService service;
    Toaster *toaster = nullptr;

    explicit Frame(QSize size)
    {
        window.setCentralWidget(central);
        // Created before the toaster, so it starts out beneath it in the stacking order.
        content = new QPushButton(QStringLiteral("Contenu"), central);
        toaster = new Toaster(service, central);
        window.resize(size);
        // Shown last, so that the children made above appear with the window.
        window.show();
    }
};

} // namespace

class ToasterTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this once before the other slots, so the cards are measured with the theme's
    // style in place.
    void initTestCase() { applyTheme(*qApp); }

    void placementFollowsTheWidth_data()
    {
        // The rows lie on either side of two limits: between 600 and 700 px the stack moves from
        // the top to the corner, and between 700 and 1200 px it goes from full width to a column
        // of 420 px.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("corner");
        QTest::addColumn<int>("viewportWidth");
        QTest::newRow("1200 px: bottom right, 420 px") << 1200 << true << 420;
        QTest::newRow("700 px: bottom right, full width") << 700 << true << 700;
        QTest::newRow("600 px: along the top") << 600 << false << 600;
    }

    void placementFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, corner);
        QFETCH(int, viewportWidth);
        Frame f(QSize(width, 700));
        f.service.toast({.title = std::string("Premier"), .description = std::string("un")});
        f.service.toast({.title = std::string("Second"), .description = std::string("deux")});
        QTRY_VERIFY(f.toaster->isVisible());

        // The toaster is a child of central, so its geometry and central's rect use the same
        // coordinates and can be compared directly.
        const QRect host = f.central->rect();
        const QRect area = f.toaster->geometry();
        QCOMPARE(area.width(), viewportWidth);
        QCOMPARE(area.right(), host.right());
        if (corner) {
            QCOMPARE(area.bottom(), host.bottom());
        } else {
            QCOMPARE(area.top(), 0);
            QCOMPARE(area.left(), 0);
        }
        // The area is only as high as its cards need; it does not cover the whole host.
        QVERIFY(area.height() < host.height() / 2);

        const auto cards = f.toaster->visibleCards();
        QCOMPARE(cards.size(), std::size_t(2));
        // Padding is taken from both sides, so a card in the 420 px column is 420 - 2 * kPadding
        // wide.
        QCOMPARE(cards[0]->width(), viewportWidth - 2 * Toaster::kPadding);
        // Newest first at the corner; along the top the newest sits nearest the content.
        QWidget *newest = f.toaster->cardFor("2");
        QCOMPARE(corner ? cards.front() : cards.back(), newest);
    }

    void theStackFollowsResizesAndFloatsAboveTheContent()
    {
        Frame f(QSize(1200, 800));
        f.service.toast({.title = std::string("Produit ajouté")});
        QTRY_VERIFY(f.toaster->isVisible());
        QVERIFY(f.toaster->parentWidget() == f.central);
        QVERIFY(!f.toaster->isWindow());
        // A screen put in later still goes under the toasts.
        auto *screen = new QWidget(f.central);
        screen->setGeometry(f.central->rect());
        screen->show();
        // Qt keeps child widgets in stacking order, the topmost last. The screen was added after
        // the toaster and would be last, had the toaster not raised itself again.
        QCOMPARE(f.central->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).last(), f.toaster);

        // 620 px is narrow enough to change the placement, so this checks a move from the corner
        // to the top and not just a new size.
        f.window.resize(620, 700);
        QTRY_COMPARE(f.toaster->geometry().top(), 0);
        QCOMPARE(f.toaster->width(), f.central->width());
    }

    // A click on the toast area outside the cards reaches what lies beneath; on a card it is
    // the card's.
    void clicksBesideTheCardsGoThrough()
    {
        Frame f(QSize(1200, 700));
        f.service.toast({.title = std::string("Premier"), .description = std::string("un")});
        f.service.toast({.title = std::string("Second"), .description = std::string("deux")});
        QTRY_VERIFY(f.toaster->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const auto cards = f.toaster->visibleCards();
        QCOMPARE(cards.size(), std::size_t(2));
        // Waits for the slide-in to end; points taken from a card still moving would miss it
        // later.
        QTRY_COMPARE(cards[0]->x(), Toaster::kPadding);
        const QRect area = f.toaster->geometry();
        // Four pixels in from the corner of the area, which is inside the padding and left of the
        // first card.
        const QPoint padding = area.topLeft() + QPoint(4, 4);
        // Halfway between the bottom of the upper card and the top of the lower one. Card geometry
        // is relative to the toaster, hence area.top() to bring the point into central's
        // coordinates.
        const QPoint gap(area.center().x(),
                         (cards[0]->geometry().bottom() + cards[1]->geometry().top()) / 2
                             + area.top());
        const QPoint onCard = area.topLeft() + cards[0]->geometry().center();
        // The button is laid exactly under the toast area, so a click that passes through has to
        // land on it.
        f.content->setGeometry(area);

        QSignalSpy clicked(f.content, &QPushButton::clicked);
        for (const QPoint at : {padding, gap}) {
            QCOMPARE(f.central->childAt(at), static_cast<QWidget *>(f.content));
            // The click goes to the window and not to a widget, so Qt's own search for the
            // receiver is part of what is tested.
            QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {},
                              f.central->mapTo(&f.window, at));
        }
        QCOMPARE(clicked.count(), 2);
        QVERIFY(f.central->childAt(onCard) != f.content);
        QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {},
                          f.central->mapTo(&f.window, onCard));
        // Still 2: the click on the card did not reach the button beneath.
        QCOMPARE(clicked.count(), 2);
    }

    // A widget marked to be kept clear pushes the stack off it: above it at the corner, below
    // it along the top; and the stack follows it when it moves.
    void theStackKeepsClearOfMarkedActions_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("corner") << 1200;
        QTest::newRow("top") << 600;
    }

    void theStackKeepsClearOfMarkedActions()
    {
        QFETCH(int, width);
        Frame f(QSize(width, 700));
        auto *pay = new QPushButton(QStringLiteral("Finaliser la vente"), f.central);
        Toaster::keepClear(pay);
        const bool corner = Toaster::placementFor(width) == Toaster::Placement::BottomRight;
        // Both rectangles lie where the stack would stand. At 1200 px the button spans x 900 to
        // 1179, inside the 420 px column that begins at 780; at 600 px it spans the full width
        // from y 10 to 69.
        pay->setGeometry(corner ? QRect(width - 300, 600, 280, 80) : QRect(0, 10, width, 60));
        pay->show();
        f.service.toast({.title = std::string("Vente enregistrée avec succès")});
        QTRY_VERIFY(f.toaster->isVisible());
        QVERIFY(!f.toaster->geometry().intersects(pay->geometry()));
        // QRect::bottom() is the last row inside the rectangle, so touching without overlap means
        // a difference of 1: the stack ends at 599 above a button at 600, or starts at 70 below
        // one that ends at 69.
        if (corner)
            QCOMPARE(f.toaster->geometry().bottom(), pay->geometry().top() - 1);
        else
            QCOMPARE(f.toaster->geometry().top(), pay->geometry().bottom() + 1);

        // Moves the button into the place the stack has just taken: up by 100 px at the corner,
        // down by 30 px along the top.
        pay->move(pay->x(), corner ? 500 : 40);
        QTRY_VERIFY(!f.toaster->geometry().intersects(pay->geometry()));
    }

    void variantsAndTextsAreDrawn()
    {
        Frame f(QSize(1000, 700));
        Notifier notifier(f.service);
        const auto n
            = notifier.error(QStringLiteral("Erreur"), QStringLiteral("Stock insuffisant"));
        f.service.toast({.title = std::string("Ok"), .variant = ToastVariant::Success});
        // The notification's toast was the first in this service, so the one added after it has id
        // "2".
        QWidget *card = f.toaster->cardFor(n.toastId);
        QVERIFY(card);
        QCOMPARE(card->property("toastVariant").toString(), QStringLiteral("destructive"));
        QCOMPARE(f.toaster->cardFor("2")->property("toastVariant").toString(),
                 QStringLiteral("success"));
        QStringList texts;
        // isVisibleTo() asks whether the label would show if the card did, so labels hidden inside
        // the card are left out even while the card itself is not yet on screen.
        for (auto *label : card->findChildren<QLabel *>())
            if (label->isVisibleTo(card))
                texts << label->text();
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("Erreur"), QStringLiteral("Stock insuffisant")}));
    }

    void aFourthToastDropsTheOldestCardAtOnce()
    {
        Frame f(QSize(1000, 700));
        for (int i = 0; i < 3; ++i)
            f.service.toast({.title = "t" + std::to_string(i)});
        // Cards are looked up with no wait, since the toaster builds and drops them during the
        // call to toast(). The one pushed out does not stay for a closing slide.
        QVERIFY(f.toaster->cardFor("1"));
        f.service.toast({.title = std::string("t3")});
        QVERIFY(!f.toaster->cardFor("1"));
        QCOMPARE(f.toaster->visibleCards().size(), std::size_t(3));
    }

    void closeButtonActionAndSwipeDismiss()
    {
        Frame f(QSize(1000, 700));
        bool acted = false;
        const auto a = f.service.toast({.title = std::string("a")});
        const auto b = f.service.toast(
            {.title = std::string("b"), .action = ToastAction{"Annuler", [&] { acted = true; }}});
        const auto c = f.service.toast({.title = std::string("c")});
        QTRY_VERIFY(f.toaster->isVisible());

        // The parts of a card are found by object name, so these names are relied on here.
        auto *close = f.toaster->cardFor(a.id())->findChild<QToolButton *>("ToastClose");
        QCOMPARE(close->accessibleName(), QStringLiteral("Fermer"));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!f.service.find(a.id())->open);

        auto *action = f.toaster->cardFor(b.id())->findChild<QPushButton *>("ToastAction");
        // Checked first, because a click sent to a hidden button would prove nothing about what
        // the user can reach.
        QVERIFY(action->isVisibleTo(f.toaster->cardFor(b.id())));
        QTest::mouseClick(action, Qt::LeftButton);
        QVERIFY(acted);
        QVERIFY(!f.service.find(b.id())->open);

        // A short drag springs back; one of 50 px or more dismisses.
        QWidget *card = f.toaster->cardFor(c.id());
        const QPoint start(20, 10);
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        QTest::mouseMove(card, start + QPoint(30, 0));
        QTest::mouseRelease(card, Qt::LeftButton, {}, start + QPoint(30, 0));
        // 30 px is under the threshold, so the release leaves the toast open.
        QVERIFY(f.service.find(c.id())->open);
        // The card must be back in place before the next drag, or that drag would begin from a
        // shifted position.
        QTRY_COMPARE(card->x(), Toaster::kPadding);
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        // Exactly the threshold: the limit itself already counts as a swipe.
        QTest::mouseMove(card, start + QPoint(Toaster::kSwipeThreshold, 0));
        QTest::mouseRelease(card, Qt::LeftButton, {}, start + QPoint(Toaster::kSwipeThreshold, 0));
        QVERIFY(!f.service.find(c.id())->open);

        // Closed cards slide away and the stack hides once none is left.
        QTRY_VERIFY(f.toaster->isHidden());
        // Hiding follows the open toasts, not the list: the three closed ones are still in the
        // service, waiting for their removal timers.
        QCOMPARE(f.service.toasts().size(), std::size_t(3));
    }

    // A press on the action runs it, whatever happens to the card before the release: a tap on
    // a touch screen, with no pointer resting on the toast first, prints the receipt.
    void aPressOnTheActionAlwaysRunsIt_data()
    {
        QTest::addColumn<QString>("beforeRelease");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("its time runs out") << "closed";
        QTest::newRow("newer toasts push it out") << "pushed out";
    }

    void aPressOnTheActionAlwaysRunsIt()
    {
        QFETCH(QString, beforeRelease);
        Frame f(QSize(1200, 700));
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // A counter and not a flag, so that an action run twice, once on press and once on
        // release, would show.
        int printed = 0;
        const auto toast
            = f.service.toast({.title = std::string("Vente enregistrée avec succès"),
                               .action = ToastAction{"Imprimer le reçu", [&printed] { ++printed; }},
                               .duration = 6000});
        QWidget *card = f.toaster->cardFor(toast.id());
        QTRY_COMPARE(card->x(), Toaster::kPadding);
        auto *action = card->findChild<QPushButton *>("ToastAction");
        // Taken in window coordinates before the press, because the card may slide away or be
        // dropped before the release needs the same point.
        const QPoint at = action->mapTo(&f.window, action->rect().center());

        QTest::mousePress(f.window.windowHandle(), Qt::LeftButton, {}, at);
        if (beforeRelease == "closed") {
            f.service.dismiss(toast.id());
            // Waits until the card has finished sliding out, so that the release comes when
            // nothing is visible under the pointer.
            QTRY_VERIFY(card->isHidden());
        } else if (beforeRelease == "pushed out") {
            // Three newer toasts fill the list and push this one out while the button is still
            // held.
            for (int i = 0; i < 3; ++i)
                f.service.toast({.title = "Nouveau " + std::to_string(i)});
            QVERIFY(!f.toaster->cardFor(toast.id()));
        }
        QTest::mouseRelease(f.window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(printed, 1);
        // The toast may have left the list, as when pushed out, or still be there closed; find()
        // is tested for null before it is used.
        QVERIFY(!f.service.find(toast.id()) || !f.service.find(toast.id())->open);
    }

    // The pointer resting on the toasts holds their time; leaving them lets it run again.
    void theToastsWaitWhileThePointerRestsOnThem()
    {
        Frame f(QSize(1200, 700));
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const auto toast = f.service.toast({.title = std::string("Vente enregistrée avec succès"),
                                            .action = ToastAction{"Imprimer le reçu", [] {}}});
        QWidget *card = f.toaster->cardFor(toast.id());
        QTRY_COMPARE(card->x(), Toaster::kPadding);
        // Puts the pointer at a known place off the cards first, so that the next move is a real
        // entry.
        QTest::mouseMove(f.window.windowHandle(), f.content->mapTo(&f.window, QPoint(5, 5)));
        QVERIFY(!f.service.durationsPaused());
        QTest::mouseMove(f.window.windowHandle(), card->mapTo(&f.window, card->rect().center()));
        QTRY_VERIFY(f.service.durationsPaused());
        QTest::mouseMove(f.window.windowHandle(), f.content->mapTo(&f.window, QPoint(5, 5)));
        QTRY_VERIFY(!f.service.durationsPaused());
    }

    void pointerFocusAndInactiveWindowPauseTheDurations()
    {
        Frame f(QSize(1000, 700));
        f.service.toast({.title = std::string("a")});
        QTRY_VERIFY(f.toaster->isVisible());
        QVERIFY(!f.service.durationsPaused());

        // Sent straight to the toaster, so the result does not depend on where the real pointer
        // is. The three causes of a pause are tried one after the other, each ended before the
        // next, so no cause can hide another.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(f.toaster, &enter);
        QVERIFY(f.service.durationsPaused());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f.toaster, &leave);
        QVERIFY(!f.service.durationsPaused());

        QEvent deactivate(QEvent::WindowDeactivate);
        // These go to the window, not the toaster, which has to watch its window to notice them.
        QApplication::sendEvent(&f.window, &deactivate);
        QVERIFY(f.service.durationsPaused());
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f.window, &activate);
        QVERIFY(!f.service.durationsPaused());

        f.toaster->cardFor("1")->setFocus();
        QTRY_VERIFY(f.service.durationsPaused());
        f.content->setFocus();
        QTRY_VERIFY(!f.service.durationsPaused());
    }

    void f8FocusesTheToastsAndEscapeDismisses()
    {
        Frame f(QSize(1000, 700));
        QCOMPARE(f.toaster->accessibleName(), QStringLiteral("Notifications (F8)"));
        f.service.toast({.title = std::string("ancien")});
        const auto newest = f.service.toast({.title = std::string("nouveau")});
        // Without an active window there is no focus widget, and the focus checks below could not
        // succeed.
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.content->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.content);

        // The key is sent to the button, so F8 has to work from outside the toasts.
        QTest::keyClick(f.content, Qt::Key_F8);
        QTRY_COMPARE(QApplication::focusWidget(), f.toaster->cardFor(newest.id()));
        QVERIFY(f.service.durationsPaused());

        // Escape goes to the card that F8 focused, the newest.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!f.service.find(newest.id())->open);
    }
};

QTEST_MAIN(ToasterTest)
#include "ToasterTest.moc"
