/*
 * Shows a business's takings, profit, charts, best sellers, busy hours and low stock for a chosen
 * period. The constructor builds the widgets once; later changes of user, period or days end in
 * load, which reads on a background worker and comes back to showData and finishLoad. data_ holds
 * the last result and rights_ what the user may see, so applyRights can redraw the lists without
 * reading again. relayout alone places the figure, chart and list cards in their grids, from the
 * width and the rights. The calendar's choice lives in chosen_ until it is complete, with
 * chosenInForce_ to fall back on.
 */
#include "ui/screens/dashboard/DashboardScreen.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "documents/PdfExports.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/products/LowStockToasts.h"
#include "ui/screens/products/ProductFigures.h"
#include "ui/widgets/BackArrow.h"
#include "ui/widgets/LineBarChart.h"
#include "ui/widgets/ListScreen.h"
#include "ui/widgets/RangeCalendar.h"
#include "ui/widgets/SummaryCard.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace tilva::ui {

namespace {

// Widths at which relayout changes the arrangement: below 640 the figures stand one to a row, from
// 640 two, from 1024 four.
constexpr int kNarrow = 640;
constexpr int kWide = 1024;
const QColor kOrange(0xea, 0x58, 0x0c);

QDate toQDate(Day day)
{
    return QDate(static_cast<int>(day.year()), static_cast<int>(unsigned(day.month())),
                 static_cast<int>(unsigned(day.day())));
}

// Expects a valid date: a null QDate has year, month and day 0, which is no calendar day.
// refreshRangeButton tests isValid before calling for that reason.
Day toDay(QDate date)
{
    return Day{std::chrono::year(date.year()), std::chrono::month(unsigned(date.month())),
               std::chrono::day(unsigned(date.day()))};
}

// The crown of the best sellers' heading, drawn as the line icons are: a 2 px outline.
QPixmap crownPixmap(const QColor &color, int size, qreal ratio)
{
    // The pixmap is allocated in device pixels and then told its ratio, so the painter works in
    // logical units: size 20 at ratio 2 gives 40 × 40 pixels. It must be filled before painting,
    // as a new pixmap's content is undefined.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The coordinates below lie on a 24-unit grid. At size 20 the factor is about 0.83, so the
    // base line at y 21 lands at 17.5, and the pen's width shrinks alike.
    painter.scale(size / 24.0, size / 24.0);
    QPainterPath crown;
    crown.moveTo(3, 7);
    crown.lineTo(7.5, 11.5);
    crown.lineTo(12, 4);
    crown.lineTo(16.5, 11.5);
    crown.lineTo(21, 7);
    crown.lineTo(19, 18);
    crown.lineTo(5, 18);
    crown.closeSubpath();
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(crown);
    painter.drawLine(QPointF(5, 21), QPointF(19, 21));
    return pixmap;
}

QLabel *iconLabel(const QPixmap &pixmap, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    // The label takes the logical size: a 40-pixel pixmap at ratio 2 gets a 20-pixel label, and
    // the layout cannot stretch it.
    label->setFixedSize(pixmap.deviceIndependentSize().toSize());
    return label;
}

QLabel *iconLabel(Icon icon, const QColor &color, int size, QWidget *parent)
{
    return iconLabel(iconPixmap(icon, color, QSize(size, size), parent->devicePixelRatioF()),
                     parent);
}

// Where a popup of `size` opens for the button at `button`: under it, its left edge on the
// button's, moved left and, failing room below, above the button, so as to stay in `bounds`.
QPoint popupPlace(const QRect &button, QSize size, const QRect &bounds)
{
    constexpr int kGap = 4;
    constexpr int kMargin = 8;
    const QRect inside = bounds.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // QRect's right and bottom are the last pixels inside, hence the + 1. With bounds 800 wide
    // from 0, the inside ends at 791; a popup 280 wide for a button at 700 moves left to 512. The
    // next line gives the left margin the last word when the popup is wider than the space.
    int x = std::min(button.left(), inside.right() + 1 - size.width());
    x = std::max(x, inside.left());
    int y = button.bottom() + 1 + kGap;
    // The popup goes above only if it overflows below and fits above. When neither side has room
    // it stays under the button.
    if (y + size.height() > inside.bottom() + 1
        && button.top() - kGap - size.height() >= inside.top())
        y = button.top() - kGap - size.height();
    return {x, y};
}

QLabel *rankCircle(int rank, QWidget *parent)
{
    auto *label = new QLabel(QString::number(rank), parent);
    label->setFixedSize(28, 28);
    label->setAlignment(Qt::AlignCenter);
    // The radius is half the fixed 28-pixel side, which makes the square a circle; change both
    // together.
    label->setStyleSheet(QStringLiteral("background: #d1fae5; color: #047857; border-radius: 14px;"
                                        " font-weight: 600; font-size: 13px;"));
    return label;
}

// A white card with a heading (its icon before it) over a body the caller fills.
QWidget *titledCard(const QString &title, QLabel *icon, QVBoxLayout **body, QWidget *parent)
{
    // The heading is item 0 of the card's layout, and `body` receives that same layout, so what
    // the caller adds follows the heading. showLists counts on this position when it clears rows.
    auto *card = new QWidget(parent);
    makeCard(card);
    card->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    if (icon) {
        // The caller made the icon under another parent; from here the card owns it.
        icon->setParent(card);
        head->addWidget(icon);
    }
    auto *label = new QLabel(title, card);
    setTextRole(label, TextRole::Heading);
    head->addWidget(label);
    head->addStretch(1);
    layout->addLayout(head);
    *body = layout;
    card->setAccessibleName(title);
    return card;
}

// Empties the layout from index `keep` on, leaving the first items in place. Each removal shifts
// the rest down, so the same index is taken until none is left.
void clearLayout(QVBoxLayout *layout, int keep)
{
    while (layout->count() > keep) {
        QLayoutItem *item = layout->takeAt(keep);
        // A layout item does not own its widget, so both are deleted. A stretch has no widget and
        // only its item goes. The deletion is immediate: pointers to widgets of the old rows end
        // here.
        if (QWidget *w = item->widget())
            delete w;
        delete item;
    }
}

} // namespace

DashboardScreen::DashboardScreen(ScreenContext &context, QWidget *parent)
    : DashboardScreen(context.services, context.toasts, parent)
{
    // The other constructor has already built the widgets that setUser changes. The lambdas hold
    // `context` by reference, so it must outlive the screen.
    connect(&context.auth, &AuthController::userChanged, this,
            [this, &context] { setUser(context.auth.user()); });
    connect(this, &DashboardScreen::backRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
    connect(this, &DashboardScreen::productsRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/products")); });
    // A user who signed in before the connection above was made sent a signal this screen could
    // not hear, so they are handed over directly.
    if (context.auth.user())
        setUser(context.auth.user());
}

DashboardScreen::DashboardScreen(app::Shop &services, ToastService &toasts, QWidget *parent)
    : Screen(parent)
    , services_(services)
    , toasts_(toasts)
    , notifier_(toasts)
    , custom_(openingCustomRange(common::now()))
{
    setObjectName(QStringLiteral("DashboardScreen"));
    // The calendar starts on the days of custom_. Opened on 19 December at 15:00, the range
    // reaches back 7 × 24 hours, so the button reads from the 12th to the 19th. chosenInForce_
    // keeps a copy for when a new choice is abandoned halfway.
    chosen_ = {toQDate(localDay(custom_.start)), toQDate(localDay(custom_.end))};
    chosenInForce_ = chosen_;
    ListScreenShape shape;
    shape.loadingText = QStringLiteral("Chargement du tableau de bord...");
    shape.scrolls = true;
    const ListScreenParts parts = buildListScreen(this, shape);
    pages_ = parts.pages;
    QWidget *content = parts.column;
    content->setObjectName(QStringLiteral("DashboardContent"));
    QVBoxLayout *layout = parts.layout;

    // The calls follow the order on the page, each adding to the end of the column. They must all
    // come before applyRights and showData, which use the cards, lists and grids made here.
    buildTitleRow(content, layout);
    buildCalendar();
    buildLowStockCard(content, layout);
    heading_ = new QLabel(content);
    setTextRole(heading_, TextRole::Subheading);
    layout->addWidget(heading_);
    buildFigures(content, layout);
    buildCharts(content, layout);
    buildLists(content, layout);
    layout->addStretch(1);

    // The signal `activated` comes from the user's choice and not from setCurrentIndex, so
    // setPeriod can update the select without being called again.
    connect(periodSelect_, &QComboBox::activated, this, [this](int index) {
        // Choosing the period already shown reads nothing again.
        if (index >= 0 && static_cast<Period>(index) != period_)
            setPeriod(static_cast<Period>(index));
    });
    connect(rangeButton_, &QPushButton::clicked, this, &DashboardScreen::openCalendar);
    connect(export_, &QPushButton::clicked, this, &DashboardScreen::exportReport);
    // This fires for a half-made choice too: the button then shows the start alone, and nothing is
    // read until rangeChosen.
    connect(calendar_, &RangeCalendar::selectionChanged, this,
            [this](const RangeSelection &selection) {
                chosen_ = selection;
                refreshRangeButton();
            });
    // Hiding comes first because it runs eventFilter, which may put the old selection back.
    // chooseDays then stores the new days over whatever the filter left.
    connect(calendar_, &RangeCalendar::rangeChosen, this, [this](QDate from, QDate to) {
        calendarPopup_->hide();
        chooseDays(from, to);
    });

    refreshRangeButton();
    applyRights();
    // Nothing is loaded yet: this brings the cards and lists to their empty state behind the
    // loading page.
    showData(data_);
    pages_->setCurrentIndex(0);
    relayout();
}

void DashboardScreen::buildTitleRow(QWidget *content, QVBoxLayout *layout)
{
    // The title row.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QToolButton *back = makeBackArrow(content);
    connect(back, &QToolButton::clicked, this, &DashboardScreen::backRequested);
    titleRow->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Tableau de Bord"), content);
    setTextRole(title, TextRole::Title);
    auto *subtitle = new QLabel(QStringLiteral("Analyse de performance"), content);
    setTextRole(subtitle, TextRole::Muted);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    // The text stays empty until refreshRangeButton writes it, at the end of the constructor.
    rangeButton_
        = new QPushButton(themedIcon(Icon::Calendar, palette::slate700), QString(), content);
    setButtonVariant(rangeButton_, ButtonVariant::Outline);
    rangeButton_->setCursor(Qt::PointingHandCursor);
    periodSelect_ = new QComboBox(content);
    periodSelect_->setPlaceholderText(QStringLiteral("Période"));
    periodSelect_->setAccessibleName(QStringLiteral("Période"));
    periodSelect_->setMinimumWidth(180);
    // Each entry lands at the index equal to its Period value, which is what allows the casts in
    // setPeriod and in the select's handler.
    for (const PeriodEntry &entry : periodEntries())
        periodSelect_->addItem(QString::fromUtf8(entry.entry), QString::fromLatin1(entry.key));
    periodSelect_->setCurrentIndex(static_cast<int>(period_));
    export_ = new QPushButton(themedIcon(Icon::Download, palette::slate700),
                              QStringLiteral("Exporter"), content);
    // The name is set apart from the text because relayout removes the text on a narrow screen,
    // leaving the icon alone.
    export_->setAccessibleName(QStringLiteral("Exporter"));
    setButtonVariant(export_, ButtonVariant::Outline);
    export_->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(rangeButton_, 0, Qt::AlignVCenter);
    titleRow->addWidget(periodSelect_, 0, Qt::AlignVCenter);
    titleRow->addWidget(export_, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);
}

void DashboardScreen::buildCalendar()
{
    // The calendar, in a popup under the range button.
    calendarPopup_ = new QFrame(this, Qt::Popup);
    calendarPopup_->setObjectName(QStringLiteral("CalendarPopup"));
    calendarPopup_->setStyleSheet(QStringLiteral(
        "#CalendarPopup { background: white; border: 1px solid #e5e7eb; border-radius: 8px; }"));
    auto *popupLayout = new QVBoxLayout(calendarPopup_);
    // One pixel on each side keeps the calendar from covering the frame's border.
    popupLayout->setContentsMargins(1, 1, 1, 1);
    calendar_ = new RangeCalendar(calendarPopup_);
    popupLayout->addWidget(calendar_);
    // The filter is how the screen learns that the calendar closed, whichever way it was closed.
    calendarPopup_->installEventFilter(this);
}

void DashboardScreen::buildLowStockCard(QWidget *content, QVBoxLayout *layout)
{
    // The low-stock alert.
    lowStock_ = new QFrame(content);
    lowStock_->setObjectName(QStringLiteral("LowStockCard"));
    lowStock_->setStyleSheet(QStringLiteral(
        "#LowStockCard { background: #fff7ed; border: 1px solid #fdba74; border-radius: 12px; }"
        " #LowStockCard QLabel { background: transparent; }"));
    auto *lowLayout = new QVBoxLayout(lowStock_);
    lowLayout->setContentsMargins(18, 14, 18, 14);
    lowLayout->setSpacing(6);
    auto *lowHead = new QHBoxLayout;
    lowHead->addWidget(iconLabel(Icon::TriangleAlert, kOrange, 20, lowStock_));
    lowHead->addWidget(makeLabel(QStringLiteral("Alerte stock faible"), 16, QFont::DemiBold,
                                 QColor(0x9a, 0x34, 0x12), lowStock_));
    lowHead->addStretch(1);
    lowLayout->addLayout(lowHead);
    lowStockLine_ = makeLabel(QString(), 14, QFont::Normal, QColor(0xc2, 0x41, 0x0c), lowStock_);
    lowLayout->addWidget(lowStockLine_);
    // The rows have a layout of their own, so showLowStock can clear it whole and leave the
    // heading, the count line and the link alone.
    lowStockList_ = new QVBoxLayout;
    lowStockList_->setSpacing(4);
    lowLayout->addLayout(lowStockList_);
    allProducts_ = new QPushButton(lowStock_);
    setButtonVariant(allProducts_, ButtonVariant::Link);
    allProducts_->setCursor(Qt::PointingHandCursor);
    allProducts_->setStyleSheet(QStringLiteral("color: #c2410c;"));
    lowLayout->addWidget(allProducts_, 0, Qt::AlignLeft);
    connect(allProducts_, &QPushButton::clicked, this, &DashboardScreen::productsRequested);
    layout->addWidget(lowStock_);
    // Hidden until showLowStock finds a count above zero.
    lowStock_->hide();
}

void DashboardScreen::buildFigures(QWidget *content, QVBoxLayout *layout)
{
    figureGrid_ = new QGridLayout;
    figureGrid_->setSpacing(12);
    // The positions matter: showData, applyRights and relayout address these cards by index, 0
    // sales, 1 profit, 2 transactions, 3 margin. They are not put in the grid here, as their
    // places depend on the width and the rights.
    figures_ = {
        new SummaryCard(QStringLiteral("VENTES"), Icon::DollarSign, palette::emerald600, content),
        new SummaryCard(QStringLiteral("BÉNÉFICES"), Icon::TrendingUp, palette::teal600, content),
        new SummaryCard(QStringLiteral("TRANSACTIONS"), Icon::ShoppingCart,
                        QColor(0x02, 0x84, 0xc7), content),
        new SummaryCard(QStringLiteral("MARGE MOYENNE"), Icon::ChartColumn, palette::amber600,
                        content),
    };
    layout->addLayout(figureGrid_);
    // What was sold on trust and what customers paid back: apart from the money of the sales.
    credit_ = {
        new SummaryCard(QStringLiteral("VENTES À CRÉDIT"), Icon::Users, palette::amber600, content),
        new SummaryCard(QStringLiteral("ENCAISSEMENTS CLIENTS"), Icon::Banknote,
                        palette::emerald600, content),
    };
    auto *creditRow = new QHBoxLayout;
    creditRow->setSpacing(12);
    for (SummaryCard *card : credit_)
        creditRow->addWidget(card, 1);
    layout->addLayout(creditRow);
}

void DashboardScreen::buildCharts(QWidget *content, QVBoxLayout *layout)
{
    // One variable serves both cards: each titledCard call points it at the new card's layout, so
    // a chart must be added before the next card is made.
    QVBoxLayout *body = nullptr;
    chartGrid_ = new QGridLayout;
    chartGrid_->setSpacing(16);
    salesCard_ = titledCard(QStringLiteral("Ventes sur la période"), nullptr, &body, content);
    salesChart_ = new LineBarChart(LineBarChart::Style::Bars, palette::emerald600,
                                   QStringLiteral("sales"), salesCard_);
    salesChart_->setAccessibleName(QStringLiteral("Ventes sur la période"));
    body->addWidget(salesChart_);
    profitCard_ = titledCard(QStringLiteral("Bénéfices sur la période"), nullptr, &body, content);
    profitChart_ = new LineBarChart(LineBarChart::Style::Line, palette::teal600,
                                    QStringLiteral("profit"), profitCard_);
    profitChart_->setAccessibleName(QStringLiteral("Bénéfices sur la période"));
    body->addWidget(profitChart_);
    layout->addLayout(chartGrid_);
}

void DashboardScreen::buildLists(QWidget *content, QVBoxLayout *layout)
{
    listGrid_ = new QGridLayout;
    listGrid_->setSpacing(16);
    topCard_
        = titledCard(QStringLiteral("Produits les plus vendus"),
                     iconLabel(crownPixmap(palette::amber500, 20, devicePixelRatioF()), content),
                     &topRows_, content);
    // Created under the card, then moved into the box below, which takes its parent from it. The
    // box must therefore be made before setParent.
    topEmpty_ = new QLabel(QStringLiteral("Aucune vente cette semaine"), topCard_);
    busyCard_
        = titledCard(QStringLiteral("Périodes de forte activité"),
                     iconLabel(Icon::Clock, palette::teal600, 20, content), &busyRows_, content);
    busyEmpty_ = new QLabel(QStringLiteral("Aucune donnée disponible"), busyCard_);
    for (auto [rows, empty, icon] : {std::tuple{topRows_, topEmpty_, Icon::Package},
                                     std::tuple{busyRows_, busyEmpty_, Icon::Clock}}) {
        auto *box = new QWidget(empty->parentWidget());
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 24, 0, 24);
        QLabel *faded = iconLabel(icon, palette::slate300, 44, box);
        boxLayout->addWidget(faded, 0, Qt::AlignHCenter);
        empty->setParent(box);
        setTextRole(empty, TextRole::Muted);
        boxLayout->addWidget(empty, 0, Qt::AlignHCenter);
        // The box becomes item 1, right after the heading. showLists keeps the first two items and
        // shows or hides this one by that index.
        rows->addWidget(box);
    }
    layout->addLayout(listGrid_);
}

DashboardScreen::~DashboardScreen() = default;

// Signals that repeat the same user cost no new read once a load has ended. Before that, the call
// goes through even for an equal user, so the first load gets started. Rights are applied before
// loading, so what the new user may not see is hidden while the read runs.
void DashboardScreen::setUser(const std::optional<domain::Cashier> &user)
{
    if (everLoaded_ && user == user_)
        return;
    user_ = user;
    rights_ = dashboardRights(user_);
    applyRights();
    load();
}

// Choosing Custom reads at once, over the opening range or the days last chosen, and brings up the
// range button for changing them.
void DashboardScreen::setPeriod(Period period)
{
    period_ = period;
    periodSelect_->setCurrentIndex(static_cast<int>(period));
    refreshRangeButton();
    load();
}

// Puts the chosen days in force and reads them. period_ is left alone: load uses custom_ only
// while the period is Custom, which is also when the button leading to the calendar is visible.
void DashboardScreen::chooseDays(QDate first, QDate last)
{
    chosen_ = {std::min(first, last), std::max(first, last)};
    // From now on a choice abandoned halfway returns to these days.
    chosenInForce_ = chosen_;
    custom_ = rangeOfDays(toDay(first), toDay(last));
    calendar_->setSelection(chosen_);
    refreshRangeButton();
    load();
}

bool DashboardScreen::showsLoadingView() const
{
    return pages_->currentIndex() == 0;
}

void DashboardScreen::refreshRangeButton()
{
    rangeButton_->setVisible(period_ == Period::Custom);
    // An invalid date in the selection means that end is not chosen yet. It becomes an empty
    // optional, which rangeButtonText words as a start alone or as an invitation to choose.
    const std::optional<Day> from
        = chosen_.from.isValid() ? std::optional<Day>(toDay(chosen_.from)) : std::nullopt;
    const std::optional<Day> to
        = chosen_.to.isValid() ? std::optional<Day>(toDay(chosen_.to)) : std::nullopt;
    rangeButton_->setText(QString::fromStdString(rangeButtonText(from, to)));
    rangeButton_->setAccessibleName(rangeButton_->text());
}

void DashboardScreen::openCalendar()
{
    // The calendar is given the selection again at each opening, so it drops the half-made choice
    // that eventFilter may have discarded.
    calendar_->setSelection(chosen_);
    calendar_->showMonthOf(chosen_.from.isValid() ? chosen_.from
                                                  : toQDate(localDay(custom_.start)));
    // The popup must have its final size before it is placed, since popupPlace decides from that
    // size whether it fits below the button.
    calendarPopup_->adjustSize();
    const QRect button(rangeButton_->mapToGlobal(QPoint(0, 0)), rangeButton_->size());
    const QWidget *frame = window();
    // The popup is kept within the application's window rather than the whole display. Button and
    // bounds are both in global coordinates, as popupPlace compares them.
    const QRect bounds(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    calendarPopup_->move(popupPlace(button, calendarPopup_->size(), bounds));
    calendarPopup_->show();
    calendar_->setFocus();
}

// Starts a read for the current user and period and returns at once; the results arrive in the
// callbacks below. It can be called again while a read is running: runLatest and cancel share the
// key "load", so a newer call takes the older one's place.
void DashboardScreen::load()
{
    loading_ = true;
    pages_->setCurrentIndex(0);
    if (!user_) {
        // Nobody to read for: the loading view stays, and a read under way is dropped.
        Background::cancel(this, QStringLiteral("load"));
        return;
    }
    const std::string businessId = user_->businessId.valueOr(std::string());
    // The bounds are fixed once, before the work starts, so the sales, the refunds and the credit
    // figures cover the same period even if midnight passes meanwhile.
    const TimeRange period = periodRange(period_, common::now(), custom_);
    auto products = services_.productRepository();
    auto sales = services_.saleRepository();
    auto refunds = services_.refundRepository();
    heading_->setText(QString::fromUtf8(periodEntry(period_).heading));
    // The work captures what it needs by value and touches no widget or member of the screen, as
    // it runs off the interface's thread. Only the two callbacks after it use `this`.
    Background::runLatest(
        this, QStringLiteral("load"),
        [products, sales, refunds, accounts = services_.customerAccounts(), businessId, period] {
            DashboardData data
                = loadDashboard(*products, *sales, businessId, period, refunds.get());
            // loadDashboard leaves the credit part at its defaults, so it is filled here from the
            // customer accounts.
            data.credit = accounts->figures(period, businessId);
            return data;
        },
        [this](DashboardData loaded) {
            // data_ must be replaced before showData runs, because showLowStock and showLists read
            // the member and not the argument.
            data_ = std::move(loaded);
            showData(data_);
            // The toast is given the whole low list, not just the few rows on the card, together
            // with the user's id.
            if (user_)
                LowStockToasts::of(toasts_).tell(user_->id, data_.low, notifier_);
            finishLoad();
        },
        [this](const QString &message) {
            common::logger().error("[Dashboard] Error loading dashboard:", message.toStdString());
            // data_ keeps what it held before. The screen still leaves its loading page through
            // finishLoad, so the user can choose another period and try again.
            notifier_.error(QStringLiteral("Erreur"),
                            QStringLiteral("Impossible de charger les données du tableau de bord"));
            finishLoad();
        });
}

// Both outcomes of a read end here. everLoaded_ therefore means that a load has finished, not that
// it succeeded, and from then on setUser ignores an unchanged user.
void DashboardScreen::finishLoad()
{
    loading_ = false;
    everLoaded_ = true;
    pages_->setCurrentIndex(1);
    markLoaded();
    emit dataLoaded();
}

// Fills the cards and charts from `data`, then the low-stock card and the lists from data_.
// Callers pass data_ itself so the two agree. Values are set on hidden cards too: rights decide
// only whether a card is seen.
void DashboardScreen::showData(const DashboardData &data)
{
    figures_[0]->setValue(moneyText(data.figures.sales));
    figures_[1]->setValue(moneyText(data.figures.profit));
    figures_[2]->setValue(QString::number(data.figures.transactions));
    figures_[3]->setValue(QString::fromStdString(marginText(averageMargin(data.figures))));
    credit_[0]->setValue(moneyText(data.credit.creditSales));
    credit_[1]->setValue(moneyText(data.credit.payments));
    std::vector<LineBarChart::Point> salesPoints;
    std::vector<LineBarChart::Point> profitPoints;
    // Both charts get one point for each chart entry, under the same labels, so they line up when
    // read side by side.
    for (const ChartPoint &p : data.chart) {
        salesPoints.push_back({QString::fromStdString(p.label), p.sales});
        profitPoints.push_back({QString::fromStdString(p.label), p.profit});
    }
    salesChart_->setPoints(std::move(salesPoints));
    profitChart_->setPoints(std::move(profitPoints));
    showLowStock();
    showLists();
}

void DashboardScreen::showLowStock()
{
    const std::vector<domain::Product> &low = data_.lowStock.lowest;
    const std::size_t count = data_.lowStock.count;
    lowStock_->setVisible(count > 0);
    // Cleared before the early return, so a count that falls to zero leaves no old rows for
    // lowStockNames to find.
    clearLayout(lowStockList_, 0);
    if (count == 0)
        return;
    lowStockLine_->setText(QString::number(count)
                           + QStringLiteral(" produit(s) nécessite(nt) un réapprovisionnement"));
    // The rows stop at the limit, while the sentence above and the link below give the full count.
    // With 12 products low, the link reads 12 however few rows are drawn.
    for (std::size_t i = 0; i < low.size() && i < kLowStockShown; ++i) {
        auto *row = new QWidget(lowStock_);
        row->setObjectName(QStringLiteral("LowStockRow"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(iconLabel(Icon::Package, kOrange, 16, row));
        auto *name = makeLabel(QString::fromStdString(low[i].name()), 14, QFont::Medium,
                               palette::slate900, row);
        name->setObjectName(QStringLiteral("LowStockName"));
        rowLayout->addWidget(name);
        rowLayout->addStretch(1);
        // A product without a recorded stock is shown as 0, and so without the warning for
        // negative stock.
        const double stock = low[i].stock().valueOr(0.0);
        // Tills that sold the same last units leave a stock below zero: only a count mends it.
        const bool negative = stock < 0;
        if (negative) {
            rowLayout->addWidget(makeLabel(QString::fromUtf8(kNegativeStockWarning), 13,
                                           QFont::Medium, palette::red600, row));
        }
        rowLayout->addWidget(makeLabel(QStringLiteral("Stock: ") + numberText(stock), 13,
                                       negative ? QFont::DemiBold : QFont::Normal,
                                       negative ? palette::red600 : QColor(0xc2, 0x41, 0x0c), row));
        lowStockList_->addWidget(row);
    }
    // The link appears only when some low products have no row here.
    allProducts_->setVisible(count > kLowStockShown);
    allProducts_->setText(QStringLiteral("Voir tous les produits (%1)").arg(count));
}

// The labels belong to the current rows. The next showLowStock deletes them, so the pointers must
// not be kept past a load.
QList<QLabel *> DashboardScreen::lowStockNames() const
{
    QList<QLabel *> names;
    for (int i = 0; i < lowStockList_->count(); ++i) {
        if (QWidget *row = lowStockList_->itemAt(i)->widget())
            names << row->findChild<QLabel *>(QStringLiteral("LowStockName"));
    }
    return names;
}

void DashboardScreen::showLists()
{
    // The heading and the empty-state box stay; the old rows and the stretch added at the end of
    // the last call go. Without removing that stretch, new rows would pile up below it.
    clearLayout(topRows_, 2);
    clearLayout(busyRows_, 2);
    topRowTexts_.clear();
    busyRowTexts_.clear();
    // Item 1 is the box with the faded icon and its sentence, put there by buildLists.
    topRows_->itemAt(1)->widget()->setVisible(data_.topProducts.empty());
    busyRows_->itemAt(1)->widget()->setVisible(data_.busyParts.empty());

    int rank = 0;
    for (const TopProduct &top : data_.topProducts) {
        auto *row = new QWidget(topCard_);
        row->setObjectName(QStringLiteral("TopProductRow"));
        row->setStyleSheet(
            QStringLiteral("#TopProductRow { background: #f9fafb; border-radius: 8px; }"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(10, 8, 12, 8);
        rowLayout->setSpacing(10);
        rowLayout->addWidget(rankCircle(++rank, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString name = QString::fromStdString(top.name);
        const QString units = numberText(top.quantity) + QLatin1Char(' ')
                              + QString::fromUtf8(common::pluralFor(top.quantity, "unité vendue",
                                                                    "unités vendues"));
        texts->addWidget(makeLabel(name, 14, QFont::Medium, palette::slate900, row));
        texts->addWidget(makeLabel(units, 12, QFont::Normal, palette::slate500, row));
        rowLayout->addLayout(texts, 1);
        // The same parts make the accessible name and the text topProductRows returns. Revenue
        // joins them only with the right to see it, so a row has three parts or four, and a screen
        // reader is told no more than the eye sees.
        QStringList parts{QString::number(rank), name, units};
        if (rights_.revenue) {
            const QString revenue = moneyText(top.revenue);
            rowLayout->addWidget(makeLabel(revenue, 14, QFont::DemiBold, palette::emerald700, row));
            parts << revenue;
        }
        row->setAccessibleName(parts.join(QStringLiteral(", ")));
        topRows_->addWidget(row);
        topRowTexts_ << parts.join(QStringLiteral(" | "));
    }

    // The second list has its own ranking, starting again at 1.
    rank = 0;
    for (const BusyPart &part : data_.busyParts) {
        auto *block = new QWidget(busyCard_);
        block->setObjectName(QStringLiteral("BusyPartBlock"));
        block->setStyleSheet(
            QStringLiteral("#BusyPartBlock { background: #f9fafb; border-radius: 8px; }"));
        block->setAttribute(Qt::WA_StyledBackground, true);
        auto *blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(10, 8, 12, 8);
        blockLayout->setSpacing(6);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(rankCircle(++rank, block));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString label = QString::fromUtf8(dayPartLabel(part.part));
        const QString count = QString::number(part.sales) + QLatin1Char(' ')
                              + QString::fromUtf8(common::pluralFor(static_cast<double>(part.sales),
                                                                    "vente", "ventes"));
        texts->addWidget(makeLabel(label, 14, QFont::Medium, palette::slate900, block));
        texts->addWidget(makeLabel(count, 12, QFont::Normal, palette::slate500, block));
        top->addLayout(texts, 1);
        QStringList parts{QString::number(rank), label, count};
        blockLayout->addLayout(top);
        // This right covers both the revenue and the average sale, with the rule between them. A
        // block has three parts without it and five with it.
        if (rights_.revenue) {
            const QString revenue = moneyText(part.revenue);
            top->addWidget(makeLabel(revenue, 14, QFont::DemiBold, palette::teal700, block));
            auto *rule = new QFrame(block);
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("background: #e5e7eb;"));
            blockLayout->addWidget(rule);
            const QString average = QStringLiteral("Panier moyen: ") + moneyText(part.average);
            blockLayout->addWidget(makeLabel(average, 12, QFont::Normal, palette::slate600, block));
            parts << revenue << average;
        }
        block->setAccessibleName(parts.join(QStringLiteral(", ")));
        busyRows_->addWidget(block);
        busyRowTexts_ << parts.join(QStringLiteral(" | "));
    }
    // The two cards share their row's height: the shorter one keeps its rows at the top.
    topRows_->addStretch(1);
    busyRows_->addStretch(1);
}

QStringList DashboardScreen::topProductRows() const
{
    return topRowTexts_;
}

QStringList DashboardScreen::busyPartRows() const
{
    return busyRowTexts_;
}

// Judged from the data and not from the label's visibility, which is false while the loading page
// covers the lists.
QString DashboardScreen::topProductsEmptyText() const
{
    return data_.topProducts.empty() ? topEmpty_->text() : QString();
}

QString DashboardScreen::busyPartsEmptyText() const
{
    return data_.busyParts.empty() ? busyEmpty_->text() : QString();
}

// Brings the widgets in line with rights_. The transactions card is not touched, as its count is
// shown whatever the rights. The lists are rebuilt because their revenue labels are created or
// left out row by row and cannot simply be hidden.
void DashboardScreen::applyRights()
{
    export_->setVisible(rights_.revenue);
    salesCard_->setVisible(rights_.revenue);
    profitCard_->setVisible(rights_.margins);
    figures_[0]->setVisible(rights_.revenue);
    figures_[1]->setVisible(rights_.margins);
    figures_[3]->setVisible(rights_.margins);
    for (SummaryCard *card : credit_)
        card->setVisible(rights_.revenue);
    showLists();
    // No real layout has 0 columns, so relayout cannot take its early return. Without this, a
    // change of rights at the same width would leave the cards in their old places.
    figureColumns_ = 0;
    relayout();
}

bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A range left half-chosen when the calendar closes changes nothing: the button reads the
    // range in force again.
    if (watched == calendarPopup_ && event->type() == QEvent::Hide && !chosen_.isComplete()) {
        chosen_ = chosenInForce_;
        refreshRangeButton();
    }
    // The event is passed on, so the popup still closes as usual.
    return Screen::eventFilter(watched, event);
}

void DashboardScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // Cheap enough for every step of a resize: relayout stops early unless the number of columns
    // changes.
    relayout();
}

// Arranges the figures, charts and lists for the present width and rights. It acts only when the
// column count differs from figureColumns_, so a change that does not alter the width must reset
// that field first, as applyRights does.
void DashboardScreen::relayout()
{
    const int w = width();
    export_->setText(w < kNarrow ? QString() : QStringLiteral("Exporter"));
    // A width of 1100 gives 4 columns, 800 gives 2 and 500 gives 1; exactly 1024 and 640 belong to
    // the larger arrangement.
    const int columns = w >= kWide ? 4 : w >= kNarrow ? 2 : 1;
    // The charts and the lists go side by side exactly when the figures go four in a row.
    if (columns == figureColumns_)
        return;
    figureColumns_ = columns;
    // Removing a card from the grid neither deletes nor hides it. The cards leave their old cells
    // before being given new ones.
    for (SummaryCard *card : figures_)
        figureGrid_->removeWidget(card);
    // What the rights hide takes no room: the others share the row.
    std::vector<QWidget *> shown;
    for (SummaryCard *card : figures_) {
        if (card == figures_[2] || (card == figures_[0] ? rights_.revenue : rights_.margins))
            shown.push_back(card);
    }
    // The transactions card is in the list whatever the rights, so perRow is at least 1 and the
    // divisions below are sound. Without the margins right, two cards remain and fill a wide row
    // as halves. With four cards and two columns, the last lands in row 1, column 1.
    const int perRow = std::min(columns, static_cast<int>(shown.size()));
    for (int i = 0; i < static_cast<int>(shown.size()); ++i)
        figureGrid_->addWidget(shown[static_cast<std::size_t>(i)], i / perRow, i % perRow);
    // All four columns are set each time: going from four to two, columns 2 and 3 would otherwise
    // keep their stretch and hold empty space.
    for (int c = 0; c < 4; ++c)
        figureGrid_->setColumnStretch(c, c < perRow ? 1 : 0);
    const bool wide = w >= kWide;
    chartGrid_->removeWidget(salesCard_);
    chartGrid_->removeWidget(profitCard_);
    shown.clear();
    if (rights_.revenue)
        shown.push_back(salesCard_);
    if (rights_.margins)
        shown.push_back(profitCard_);
    // Wide, the index is the column in row 0; otherwise it is the row in column 0.
    for (int i = 0; i < static_cast<int>(shown.size()); ++i)
        chartGrid_->addWidget(shown[static_cast<std::size_t>(i)], wide ? 0 : i, wide ? i : 0);
    chartGrid_->setColumnStretch(0, 1);
    // A chart shown alone gets the full width, since the second column then has no stretch.
    chartGrid_->setColumnStretch(1, wide && shown.size() > 1 ? 1 : 0);
    listGrid_->removeWidget(topCard_);
    listGrid_->removeWidget(busyCard_);
    // Both lists are placed whatever the rights, as only the revenue inside their rows is subject
    // to them.
    listGrid_->addWidget(topCard_, 0, 0);
    listGrid_->addWidget(busyCard_, wide ? 0 : 1, wide ? 1 : 0);
    listGrid_->setColumnStretch(0, 1);
    listGrid_->setColumnStretch(1, wide ? 1 : 0);
}

// Writes the sales report of the current period as a PDF in the download folder, on a background
// worker. It reads the sales again, and in full, instead of using data_, which keeps only the
// worked-out figures. The range is the period itself, without the extra days load may read for the
// chart.
void DashboardScreen::exportReport()
{
    // Checked here as well as by hiding the button, so the right holds for a call that does not
    // come from a click.
    if (!user_ || !rights_.revenue)
        return;
    const std::string businessId = user_->businessId.valueOr(std::string());
    const TimeRange period = periodRange(period_, common::now(), custom_);
    auto products = services_.productRepository();
    auto sales = services_.saleRepository();
    auto refunds = services_.refundRepository();
    // Disabled while the export runs, so a second click cannot start another. The callback enables
    // it again whether the export succeeded or failed.
    export_->setEnabled(false);
    const std::filesystem::path folder = services_.workspace().downloadDir;
    Background::run(
        this, Background::guarded([products, sales, refunds, businessId, period, folder] {
            const std::vector<domain::Sale> list
                = sales->findByDateRange(period.start, period.end, businessId);
            // The path is turned into a string, which becomes the value of the guarded outcome.
            return documents::exportSalesReportPDF(
                       folder, list, products->findAll(businessId), period.start, period.end,
                       std::nullopt, refunds->findByDateRange(businessId, period.start, period.end))
                .string();
        }),
        [this](Background::Guarded<std::string> outcome) {
            export_->setEnabled(true);
            // Having a value means success. Otherwise the error goes to the log, with a fixed text
            // when there is none, and the user gets a general message.
            if (outcome.value) {
                notifier_.success(QStringLiteral("Export réussi"),
                                  QStringLiteral("Le rapport PDF a été téléchargé"));
            } else {
                common::logger().error("[Dashboard] Export failed:",
                                       outcome.error.value_or("(not an error)"));
                notifier_.error(QStringLiteral("Erreur"),
                                QStringLiteral("Impossible d'exporter le rapport"));
            }
            // Sent after success and failure alike, once the button is usable again.
            emit exportFinished();
        });
}

} // namespace tilva::ui
