/*
 * Builds the journal page and refills it whenever the user or the period changes. Both setters
 * store their value and call load(), which clears the page when there is no user and otherwise
 * reads the user's business over the bounds of the period in the background. The result comes back
 * to callbacks that update the model, the heading line and the visible page together. The screen
 * can be driven by the authentication state or, through the second constructor, by setUser()
 * alone.
 */
#include "ui/screens/journal/JournalScreen.h"

#include "app/Shop.h"
#include "common/Logger.h"
#include "domain/Journal.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Theme.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/journal/JournalEntryDelegate.h"
#include "ui/screens/journal/JournalListModel.h"
#include "ui/widgets/ListScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tilva::ui {

// The delegated constructor runs to its end first, so the widgets exist and the page is already in
// its empty state before any user arrives. The context is captured by reference and has to outlive
// the screen.
JournalScreen::JournalScreen(ScreenContext &context, QWidget *parent)
    : JournalScreen(context.services, parent)
{
    connect(&context.auth, &AuthController::userChanged, this,
            [this, &context] { setUser(context.auth.user()); });
    connect(this, &JournalScreen::backRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
    // A user who is already known is applied at once, without waiting for userChanged. While the
    // check is still running with no user, nothing is done here and the signal brings the answer.
    if (context.auth.user() || !context.auth.isLoading())
        setUser(context.auth.user());
}

JournalScreen::JournalScreen(app::Shop &services, QWidget *parent)
    : Screen(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("JournalScreen"));
    ListScreenShape shape;
    shape.waiting = ListScreenShape::Waiting::None;
    const ListScreenParts parts = buildListScreen(this, shape);
    QWidget *content = parts.column;

    const ListScreenHeading heading = addListScreenHeading(
        parts, QStringLiteral("Journal des opérations"), QStringLiteral("JournalHeadingLine"));
    connect(heading.back, &QToolButton::clicked, this, &JournalScreen::backRequested);
    heading_ = heading.line;

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    // Carries the last widget of the tab chain: back button, then the periods in the order shown,
    // then the list.
    QWidget *previous = heading.back;
    for (std::size_t i = 0; i < kHistoryPeriods.size(); ++i) {
        const HistoryPeriod period = kHistoryPeriods[i];
        auto *button = new QPushButton(QString::fromUtf8(periodLabel(period)), content);
        button->setAccessibleName(button->text());
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(38);
        connect(button, &QPushButton::clicked, this, [this, period] { setPeriod(period); });
        // Stored by loop position but looked up in periodButton() by enum value, so
        // kHistoryPeriods must list the periods in the order of the enum, and a new period also
        // needs a larger array.
        periods_[i] = button;
        filters->addWidget(button);
        setTabOrder(previous, button);
        previous = button;
    }
    filters->addStretch(1);
    parts.layout->addLayout(filters);

    views_ = new QStackedWidget(content);
    model_ = new JournalListModel(this);
    list_ = new QListView(views_);
    list_->setObjectName(QStringLiteral("JournalList"));
    list_->setAccessibleName(QStringLiteral("Opérations"));
    // Lets the view measure one row and reuse the result, which holds because the delegate gives
    // every row the same height.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setItemDelegate(new JournalEntryDelegate(list_));
    list_->setModel(model_);
    auto *empty = new QLabel(QStringLiteral("Aucune opération pour cette période"), views_);
    empty->setObjectName(QStringLiteral("JournalEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    setTextRole(empty, TextRole::Muted);
    // The order fixes the page indexes used by load() and showsEmptyText(): 0 is the list, 1 the
    // empty text.
    views_->addWidget(list_);
    views_->addWidget(empty);
    parts.layout->addWidget(views_, 1);
    setTabOrder(previous, list_);

    // Has to come last: it restyles the period buttons and calls load(), which touches the model,
    // the heading and the stacked pages.
    setPeriod(HistoryPeriod::Today);
}

QPushButton *JournalScreen::periodButton(HistoryPeriod period) const
{
    return periods_[static_cast<std::size_t>(period)];
}

bool JournalScreen::showsEmptyText() const
{
    return views_->currentIndex() == 1;
}

void JournalScreen::setUser(const std::optional<domain::Cashier> &user)
{
    user_ = user;
    load();
}

// Choosing the current period again is not filtered out, so a second click on its button reads the
// journal afresh.
void JournalScreen::setPeriod(HistoryPeriod period)
{
    period_ = period;
    for (HistoryPeriod p : kHistoryPeriods) {
        QPushButton *button = periodButton(p);
        setButtonVariant(button, p == period ? ButtonVariant::Primary : ButtonVariant::Outline);
        repolish(button);
    }
    load();
}

void JournalScreen::load()
{
    const QString key = QStringLiteral("journal");
    if (!user_) {
        // A read begun for the previous user could otherwise still finish and put that user's
        // entries back on the cleared page. The key must be the one given to runLatest below.
        Background::cancel(this, key);
        model_->setEntries({});
        heading_->clear();
        views_->setCurrentIndex(1);
        return;
    }
    // Worked out from the clock at each load, so a screen left open past midnight gets new bounds
    // at its next load.
    const PeriodBounds bounds = periodBounds(period_, common::now());
    const domain::JournalRange range{user_->businessId.valueOr(std::string()), bounds.start,
                                     bounds.end};
    auto journal = services_.journal();
    // The read works on its own copies of the journal handle and the range and uses nothing of the
    // screen, since it runs off the GUI thread; only the two callbacks touch widgets.
    Background::runLatest(
        this, key, [journal, range] { return journal->read(range); },
        [this](std::vector<domain::JournalEntry> entries) {
            // Counted before the move, after which the vector can no longer be relied on for its
            // size.
            const auto count = static_cast<long long>(entries.size());
            model_->setEntries(std::move(entries));
            heading_->setText(QStringLiteral("%1 opération(s)").arg(count));
            views_->setCurrentIndex(count == 0 ? 1 : 0);
            markLoaded();
        },
        [this](const QString &message) {
            common::logger().error("[Journal] Error loading entries:", message.toStdString());
            // Entries of the earlier load are removed so that they can't pass for those of the
            // period now highlighted; the heading line tells the user about the failure.
            model_->setEntries({});
            heading_->setText(QStringLiteral("Impossible de charger le journal"));
            views_->setCurrentIndex(1);
            // A failed read counts as loaded too, so whatever waits for the screen is released on
            // either outcome.
            markLoaded();
        });
}

} // namespace tilva::ui
