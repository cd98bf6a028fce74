/*
 * Lists a business's sales over a period, narrowed by a search, and opens, shares, prints, refunds
 * or exports them. The period gives the bounds and the typed text the search; applySearch() turns
 * both into reads on a worker, and showList() shows the outcome. Its listLoaded signal then starts
 * the read of the refunds. With no search the first cards come ahead of the full list of keys;
 * with one, keys and first page come together. Exports read their sales again from the same bounds
 * and search. Nothing is read before setUser() has been called.
 */
#include "ui/screens/history/HistoryScreen.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "documents/ExcelExports.h"
#include "documents/PdfExports.h"
#include "documents/ReceiptLayout.h"
#include "domain/Permissions.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/printing/PrintJob.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/history/HistoryHeading.h"
#include "ui/screens/history/HistoryRights.h"
#include "ui/screens/history/ReceiptText.h"
#include "ui/screens/history/RefundFlow.h"
#include "ui/screens/history/RefundListModel.h"
#include "ui/screens/history/SaleCardDelegate.h"
#include "ui/screens/history/SaleDetailsDialog.h"
#include "ui/screens/history/SaleListModel.h"
#include "ui/widgets/BackArrow.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/ListScreen.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tilva::ui {

namespace {

// The unsearched list opens with kFirstRows sales and a search with kPageSize; both must fill
// exactly one page of the model.
static_assert(HistoryScreen::kFirstRows == SaleListModel::kPageSize);

const QString kListKey = QStringLiteral("list");
const QString kKeysKey = QStringLiteral("keys");

// What a search gives at once: its keys, their count and total, and the first page.
struct Searched
{
    std::vector<domain::SaleKey> keys;
    domain::SaleSummary summary;
    // Stays empty when the unsearched list reads its keys, since its first cards are already up by
    // then.
    std::vector<domain::KeyedSale> head;
};

// What an unsearched period gives first: enough for the heading and the first cards, without
// waiting for the key of each sale.
struct Opened
{
    domain::SaleSummary summary;
    std::vector<domain::KeyedSale> first;
};

// The first keys as plain numbers, in their order, at most limit of them: with a limit of 50, 1200
// keys give 50 numbers and 20 keys give 20.
std::vector<std::int64_t> keysOf(const std::vector<domain::SaleKey> &keys, std::size_t limit)
{
    std::vector<std::int64_t> out;
    out.reserve(std::min(limit, keys.size()));
    for (std::size_t i = 0; i < keys.size() && i < limit; ++i)
        out.push_back(keys[i].key);
    return out;
}

// Both arguments are taken by value and moved into the matcher, which runs on a worker and must
// not depend on the screen. An empty search gives an empty matcher, the same as passing none to
// findKeys().
domain::SaleMatcher matcherOf(SaleSearch search, std::shared_ptr<std::atomic<bool>> stop)
{
    if (search.isEmpty())
        return {};
    return [search = std::move(search), stop = std::move(stop)](
               std::string_view id, const std::vector<std::string_view> &names) {
        // Once the flag is up each remaining row is refused without comparing any text, so an
        // outdated scan ends quickly. Its short result does no harm because it is dropped. Relaxed
        // order is enough, as the flag guards no other data.
        return !stop->load(std::memory_order_relaxed) && search.matches(id, names);
    };
}

} // namespace

HistoryScreen::HistoryScreen(ScreenContext &context, QWidget *parent)
    : HistoryScreen(context.services, context.toasts, parent)
{
    // The user is fetched from the controller at each change, so login, logout and a switch of
    // user take the same path through setUser().
    connect(&context.auth, &AuthController::userChanged, this,
            [this, &context] { setUser(context.auth.user()); });
    connect(this, &HistoryScreen::backRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
    // The user may have been settled before this screen existed, and then no signal would come.
    // While the login is still being loaded with no user known, the screen waits for userChanged
    // instead of showing an empty history.
    if (context.auth.user() || !context.auth.isLoading())
        setUser(context.auth.user());
}

HistoryScreen::HistoryScreen(app::Shop &services, ToastService &toasts, QWidget *parent)
    : Screen(parent)
    , services_(services)
    , notifier_(toasts)
    , toasts_(toasts)
    , scanStop_(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("HistoryScreen"));
    // The list stays on screen while it is read: no loading view.
    ListScreenShape shape;
    shape.waiting = ListScreenShape::Waiting::None;
    const ListScreenParts parts = buildListScreen(this, shape);
    QWidget *content = parts.column;
    QVBoxLayout *layout = parts.layout;

    // The order counts: buildList() places the search field in the tab order, so the filters come
    // first, and connectParts() needs the buttons, the list and the dialog to exist.
    buildTitleRow(content, layout);
    buildFilters(content, layout);
    buildList(content, layout);
    details_ = new SaleDetailsDialog(this);
    connectParts();

    // This only marks the button, because no user has been given yet and setPeriod() then reads
    // nothing. The calls after it touch the heading, the export buttons and the delegate, so they
    // too must follow the building.
    setPeriod(HistoryPeriod::Today);
    refreshRights();
    renderHeading();
    adaptToWidth();
}

void HistoryScreen::buildTitleRow(QWidget *content, QVBoxLayout *layout)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QToolButton *back = makeBackArrow(content);
    connect(back, &QToolButton::clicked, this, &HistoryScreen::backRequested);
    titleRow->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Historique des ventes"), content);
    setTextRole(title, TextRole::Title);
    heading_ = new QLabel(content);
    heading_->setObjectName(QStringLiteral("HistoryHeadingLine"));
    setTextRole(heading_, TextRole::Muted);
    titles->addWidget(title);
    titles->addWidget(heading_);
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    reportPdf_ = new QPushButton(themedIcon(Icon::FileText, palette::slate700),
                                 QStringLiteral("PDF"), content);
    workbook_ = new QPushButton(themedIcon(Icon::Download, palette::slate700),
                                QStringLiteral("Excel"), content);
    for (QPushButton *b : {reportPdf_, workbook_}) {
        // Taken while the button still has its text: adaptToWidth() empties that text on a narrow
        // screen, and the accessible name then remains the button's only wording.
        b->setAccessibleName(b->text());
        setButtonVariant(b, ButtonVariant::Outline);
        b->setCursor(Qt::PointingHandCursor);
        titleRow->addWidget(b, 0, Qt::AlignVCenter);
    }
    layout->addLayout(titleRow);
}

void HistoryScreen::buildFilters(QWidget *content, QVBoxLayout *layout)
{
    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    for (std::size_t i = 0; i < kHistoryPeriods.size(); ++i) {
        const HistoryPeriod period = kHistoryPeriods[i];
        auto *button = new QPushButton(QString::fromUtf8(periodLabel(period)), content);
        button->setAccessibleName(button->text());
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(38);
        connect(button, &QPushButton::clicked, this, [this, period] { setPeriod(period); });
        // Stored by position in kHistoryPeriods, which periodButton() relies on.
        periods_[i] = button;
        filters->addWidget(button);
    }
    search_ = new QLineEdit(content);
    search_->setPlaceholderText(QStringLiteral("Rechercher une vente..."));
    search_->setAccessibleName(QStringLiteral("Rechercher une vente"));
    search_->setClearButtonEnabled(true);
    search_->addAction(themedIcon(Icon::Search, palette::slate400), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(38);
    filters->addWidget(search_, 1);
    layout->addLayout(filters);
}

void HistoryScreen::buildList(QWidget *content, QVBoxLayout *layout)
{
    // The model comes before the delegate and the height function, since both are handed it.
    model_ = new SaleListModel(services_.saleRepository(), this);
    list_ = new CardGridView(content);
    list_->setObjectName(QStringLiteral("SaleList"));
    list_->setAccessibleName(QStringLiteral("Ventes"));
    delegate_ = new SaleCardDelegate(*model_, list_);
    list_->setItemDelegate(delegate_);
    list_->setColumns(1);
    list_->setCardHeight(SaleCardDelegate::cardHeight(1));
    // Cards differ in height with what linesAt() gives for their row, so the view asks row by row.
    // The model pointer is captured directly, which keeps the function free of the screen.
    list_->setCardHeightFunction(
        [model = model_](int row) { return SaleCardDelegate::cardHeight(model->linesAt(row)); });
    list_->setModel(model_);
    refundModel_ = new RefundListModel(this);
    refundList_ = new QListView(content);
    refundList_->setObjectName(QStringLiteral("RefundList"));
    refundList_->setAccessibleName(QStringLiteral("Remboursements"));
    refundList_->setModel(refundModel_);
    refundList_->setUniformItemSizes(true);
    refundList_->setMaximumHeight(150);
    // Hidden until loadRefunds() finds a card to show, so a period without refunds leaves the
    // whole height to the sales.
    refundList_->hide();
    layout->addWidget(refundList_);
    layout->addWidget(list_, 1);
    setTabOrder(search_, list_);
}

void HistoryScreen::connectParts()
{
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Typing goes to applySearch() and not to loadPeriod(): the bounds stay those of the last
        // load while the text narrows the list.
        searchRule_ = SaleSearch(text);
        applySearch();
    });
    connect(list_, &CardGridView::cardTriggered, this, [this](const QModelIndex &index) {
        // A press on a card's share button also triggers the card. The delegate tells whether the
        // press was the button's, and the details then stay closed.
        if (delegate_->takeButtonPress())
            return;
        openDetails(index.row());
    });
    connect(delegate_, &SaleCardDelegate::shareClicked, this, &HistoryScreen::shareRow);
    // A page of sales can arrive after its rows are on screen, so the viewport is painted again.
    // The empty qOverload picks the update() without arguments among its overloads.
    connect(model_, &SaleListModel::pageLoaded, list_->viewport(), qOverload<>(&QWidget::update));
    connect(reportPdf_, &QPushButton::clicked, this, &HistoryScreen::exportReport);
    connect(workbook_, &QPushButton::clicked, this, &HistoryScreen::exportWorkbook);
    connect(details_, &SaleDetailsDialog::shareRequested, this, [this] {
        if (details_->sale())
            share(*details_->sale());
    });
    connect(details_, &SaleDetailsDialog::pdfRequested, this, &HistoryScreen::exportReceipt);
    connect(details_, &SaleDetailsDialog::printRequested, this, &HistoryScreen::printReceipt);
    connect(details_, &SaleDetailsDialog::excelRequested, this, &HistoryScreen::exportSaleWorkbook);
    // The flow works on the dialog's sale, so it is made after the dialog. It starts with the user
    // known so far, and setUser() passes on each later one.
    refundFlow_ = new RefundFlow(services_, toasts_, notifier_, details_, this);
    refundFlow_->setUser(user_);
    connect(details_, &SaleDetailsDialog::voidRequested, refundFlow_,
            [this] { refundFlow_->start(domain::kRefundVoid); });
    connect(details_, &SaleDetailsDialog::refundRequested, refundFlow_,
            [this] { refundFlow_->start(domain::kRefundRefund); });
    // The dialog names a slip by its index in its own refunds(). With at(), an index past the end
    // throws instead of reading beyond the list.
    connect(details_, &SaleDetailsDialog::slipPrintRequested, refundFlow_, [this](int i) {
        refundFlow_->printSlip(details_->refunds().at(static_cast<std::size_t>(i)));
    });
    connect(details_, &SaleDetailsDialog::slipPdfRequested, refundFlow_, [this](int i) {
        refundFlow_->exportSlip(details_->refunds().at(static_cast<std::size_t>(i)));
    });
    // The sale's own card never changes; the list and its heading count the refund.
    connect(refundFlow_, &RefundFlow::recorded, this, &HistoryScreen::loadPeriod);
    // The refunds follow each end of a list load, a failed one included, and so use the same
    // bounds and search as the sales.
    connect(this, &HistoryScreen::listLoaded, this, &HistoryScreen::loadRefunds);
    // The keyboard opens a refund's sale through activated and the mouse through clicked. Where
    // one click sends both, the two reads share a key in openSale() and the later one wins.
    connect(refundList_, &QListView::activated, this, [this](const QModelIndex &index) {
        openSale(index.data(RefundListModel::SaleIdRole).toString().toStdString());
    });
    connect(refundList_, &QListView::clicked, this, [this](const QModelIndex &index) {
        openSale(index.data(RefundListModel::SaleIdRole).toString().toStdString());
    });
}

HistoryScreen::~HistoryScreen()
{
    // A scan may still be running on a worker. It holds its own share of the flag, so it can read
    // it after the screen is gone, and then stops matching.
    scanStop_->store(true);
}

QPushButton *HistoryScreen::periodButton(HistoryPeriod period) const
{
    // The enumerator's value is the index, as kHistoryPeriods lists the periods in the order of
    // the enum: Week is 1 and finds periods_[1]. A new period must keep both orders equal.
    return periods_[static_cast<std::size_t>(period)];
}

QString HistoryScreen::emptyText() const
{
    return list_->shownEmptyText();
}

void HistoryScreen::setUser(const std::optional<domain::Cashier> &user)
{
    // An empty user_ can mean that nobody is logged in or that no one has said yet. userGiven_
    // tells them apart, so a first call with no user still goes through and settles the list.
    if (userGiven_ && user == user_)
        return;
    userGiven_ = true;
    user_ = user;
    if (refundFlow_)
        refundFlow_->setUser(user_);
    refreshRights();
    // The former user's business must not head the next user's receipts. Until the new one is
    // read, receipts and reports are made with no business.
    business_.reset();
    businessRead_ = false;
    if (user_) {
        auto getBusiness = services_.getBusiness();
        const std::string userId = user_->id;
        Background::runLatest(
            this, QStringLiteral("business"),
            [getBusiness, userId] { return getBusiness->execute(userId); },
            [this](std::optional<domain::Business> business) {
                business_ = std::move(business);
                businessRead_ = true;
            },
            [this](const QString &message) {
                common::logger().error("[History] Error loading business:", message.toStdString());
                // A failed read counts as finished too: the business stays empty and the screen
                // goes on without it.
                businessRead_ = true;
            });
    } else {
        // A read begun for the former user would otherwise fill business_ after the logout.
        Background::cancel(this, QStringLiteral("business"));
    }
    loadPeriod();
}

void HistoryScreen::setPeriod(HistoryPeriod period)
{
    period_ = period;
    for (HistoryPeriod p : kHistoryPeriods) {
        QPushButton *button = periodButton(p);
        setButtonVariant(button, p == period ? ButtonVariant::Primary : ButtonVariant::Outline);
        button->setChecked(false);
        repolish(button);
    }
    if (userGiven_)
        loadPeriod();
}

void HistoryScreen::loadPeriod()
{
    // The clock is read once per load, and the list, the refunds and the exports all share these
    // bounds. With Today loaded at 10:00, a sale of 10:05 appears only after the next
    // loadPeriod(), not while typing.
    bounds_ = periodBounds(period_, common::now());
    applySearch();
}

void HistoryScreen::applySearch()
{
    // Only the newest choice of period and search text is shown: older answers are dropped,
    // and a scan they started gives up.
    scanStop_->store(true);
    // A new flag rather than the old one lowered again: the old scan still holds the old flag and
    // would resume matching if it were reset.
    scanStop_ = std::make_shared<std::atomic<bool>>(false);
    // The second read of an unsearched list runs under its own key, so a new read under kListKey
    // does not replace it. Left alone, its late keys could overwrite the result of a newer search.
    Background::cancel(this, kKeysKey);
    // With nobody logged in the running read is cancelled and the list emptied, yet showList()
    // still runs, so those waiting for listLoaded are told.
    if (!user_) {
        Background::cancel(this, kListKey);
        model_->clear();
        visible_ = {};
        loading_ = false;
        failed_ = false;
        showList();
        return;
    }
    loading_ = true;
    auto sales = services_.saleRepository();
    const std::string businessId = user_->businessId.valueOr(std::string());
    const PeriodBounds bounds = bounds_;
    // No search: one read brings the summary and the first rows, and a second one, started from
    // its answer, brings the keys. A long period thus shows its first cards without waiting for
    // all its keys.
    if (searchRule_.isEmpty()) {
        auto statistics = services_.salesStatistics();
        Background::runLatest(
            this, kListKey,
            [sales, statistics, businessId, bounds] {
                Opened opened;
                opened.summary = statistics->summarize(businessId, bounds.start, bounds.end);
                opened.first = sales->findFirst(businessId, bounds.start, bounds.end, kFirstRows);
                return opened;
            },
            [this, sales, statistics, businessId, bounds](Opened opened) {
                // Every sale of the period has a key: room is made for them all at once.
                const auto expected
                    = static_cast<std::size_t>(std::max<std::int64_t>(opened.summary.count, 0));
                // A first figure for the heading, from the statistics; the count made along with
                // the keys replaces it.
                visible_ = opened.summary;
                model_->setFirst(std::move(opened.first));
                loading_ = false;
                failed_ = false;
                showList();
                // The rest of the list, by key, once the first cards are up.
                Background::runLatest(
                    this, kKeysKey,
                    [sales, statistics, businessId, bounds, expected] {
                        // No matcher and no hint are given, so findKeys() keeps the whole period
                        // and fills the summary as it goes. The refunds then come off the total:
                        // 500 of sales with 40 refunded in the period give 460, even when the
                        // refunded sale is older.
                        Searched all;
                        all.keys = sales->findKeys(businessId, bounds.start, bounds.end, {},
                                                   &all.summary, {}, expected);
                        // Refunds count on their own dates, as in every figure.
                        all.summary.total
                            -= statistics->refunded(businessId, bounds.start, bounds.end);
                        return all;
                    },
                    [this](Searched all) {
                        // The heading counts what the list holds, unreadable rows left out.
                        visible_ = all.summary;
                        // The second argument is empty because setFirst() has already supplied the
                        // first sales.
                        model_->setKeys(std::move(all.keys), {});
                        renderHeading();
                        emit keysLoaded();
                    },
                    [this](const QString &message) {
                        // The first cards stay; the rest of the list cannot be read.
                        common::logger().error("[History] Error loading sales:",
                                               message.toStdString());
                        notifier_.error(QStringLiteral("Erreur"),
                                        QStringLiteral("Impossible de charger les ventes"));
                    });
            },
            [this](const QString &message) {
                common::logger().error("[History] Error loading sales:", message.toStdString());
                loadFailed();
            });
        return;
    }
    // The matcher copies the search and the newest flag here, on the screen's thread. The worker
    // therefore never reads searchRule_ or scanStop_, which the next keystroke replaces.
    const domain::SaleMatcher matcher = matcherOf(searchRule_, scanStop_);
    const std::string hint = searchRule_.hint();
    Background::runLatest(
        this, kListKey,
        [sales, businessId, bounds, matcher, hint] {
            Searched searched;
            searched.keys = sales->findKeys(businessId, bounds.start, bounds.end, matcher,
                                            &searched.summary, hint);
            // Only the first page is read in full, whatever the number of matches; the model gets
            // the other sales as keys.
            searched.head = sales->findByKeys(keysOf(searched.keys, SaleListModel::kPageSize));
            return searched;
        },
        [this](Searched searched) {
            visible_ = searched.summary;
            model_->setKeys(std::move(searched.keys), std::move(searched.head));
            loading_ = false;
            failed_ = false;
            showList();
            emit keysLoaded();
        },
        [this](const QString &message) {
            common::logger().error("[History] Error searching sales:", message.toStdString());
            loadFailed();
        });
}

// The end of a failed first read or search. visible_ is left alone, so the heading keeps agreeing
// with the cards still shown.
void HistoryScreen::loadFailed()
{
    // What the list shows stays, and an empty list does not claim there is no sale.
    notifier_.error(QStringLiteral("Erreur"), QStringLiteral("Impossible de charger les ventes"));
    loading_ = false;
    failed_ = true;
    showList();
}

// The common end of a load, whether it succeeded, failed or had no user. loading_, failed_ and
// visible_ must be set before the call, since the empty text, the heading and the listeners of
// listLoaded depend on them.
void HistoryScreen::showList()
{
    list_->setEmptyText(failed_ ? QStringLiteral("Impossible de charger les ventes")
                                : historyEmptyText(!search_->text().isEmpty()));
    renderHeading();
    markLoaded();
    emit listLoaded();
}

// The revenue right governs the PDF button and the total in the heading. The workbook stays
// available, with its columns cut to the user's rights in exportWorkbook().
void HistoryScreen::refreshRights()
{
    revenue_ = tilva::ui::canViewRevenue(user_);
    reportPdf_->setVisible(revenue_);
    renderHeading();
}

void HistoryScreen::renderHeading()
{
    heading_->setText(historyHeadingLine(visible_, revenue_));
}

// The zero timer lets the show event finish before the focus moves. The search field is the
// timer's context, so the call is dropped if the field is destroyed first.
void HistoryScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // One comes here to find a sale: the search has the keys when the screen opens.
    QTimer::singleShot(0, search_, [search = search_] { search->setFocus(Qt::OtherFocusReason); });
}

void HistoryScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    adaptToWidth();
}

void HistoryScreen::adaptToWidth()
{
    // At 639 pixels the two export buttons keep only their icons; at 640 their texts are back.
    const bool narrow = width() < 640;
    reportPdf_->setText(narrow ? QString() : QStringLiteral("PDF"));
    workbook_->setText(narrow ? QString() : QStringLiteral("Excel"));
    // Resize events come in streams while a window is dragged, so the cards are repainted only
    // when the limit is crossed.
    if (delegate_->isNarrow() != narrow) {
        delegate_->setNarrow(narrow);
        list_->viewport()->update();
    }
}

namespace {

// The two sets differ: all goes to the sales model, while cards holds just the refunds of the
// period that match the search.
struct RefundsRead
{
    std::vector<domain::Refund> all;
    std::vector<RefundCard> cards;
};

// Both ends are included and a missing bound leaves its side open, so the empty bounds of All
// accept any date.
bool within(const PeriodBounds &bounds, common::Instant at)
{
    return (!bounds.start || at >= *bounds.start) && (!bounds.end || at <= *bounds.end);
}

} // namespace

// Reads the refunds for the bounds and search in force. Both are copied before the worker starts,
// and a newer call replaces this one under the same key.
void HistoryScreen::loadRefunds()
{
    if (!user_)
        return;
    auto refunds = services_.refundRepository();
    auto sales = services_.saleRepository();
    const std::string businessId = user_->businessId.valueOr(std::string());
    const PeriodBounds bounds = bounds_;
    const std::string search = searchRule_.text().trimmed().toStdString();
    Background::runLatest(
        this, QStringLiteral("refunds"),
        [refunds, sales, businessId, bounds, search] {
            RefundsRead read;
            // Read without bounds, because the model is given the refunds of all dates; the loop
            // below cuts only the cards to the period.
            read.all = refunds->findByDateRange(businessId, std::nullopt, std::nullopt);
            // A refund's card shows on its own date, as its figures count.
            for (const domain::Refund &refund : read.all) {
                if (!within(bounds, refund.createdAt()))
                    continue;
                // One more read for each refund in the period, for the sake of the sale's number.
                // When the sale is not found or has no number, a reference made from its id stands
                // in, so the refund is still listed.
                const std::optional<domain::Sale> sale = sales->findById(refund.saleId());
                RefundCard card{refund, sale && sale->number().hasValue()
                                            ? *sale->number()
                                            : common::formatReference(refund.saleId())};
                // The search is applied after the card is complete, so that it can match the
                // number or reference found for the sale.
                if (cardMatches(card, search))
                    read.cards.push_back(std::move(card));
            }
            return read;
        },
        [this](RefundsRead read) {
            model_->setRefunds(read.all);
            // The cards are tested before the next line moves them away; the other way round the
            // list could be hidden with refunds in it.
            refundList_->setVisible(!read.cards.empty());
            refundModel_->setCards(std::move(read.cards));
            emit refundsLoaded();
        },
        [](const QString &message) {
            // Only logged: the sales are already up, and the refund cards shown before stay.
            common::logger().error("[History] Error loading refunds:", message.toStdString());
        });
}

// A refund of this period can belong to a sale made before it, which the list does not hold. The
// sale is therefore read by its id instead of being looked up in the model.
void HistoryScreen::openSale(const std::string &saleId)
{
    auto sales = services_.saleRepository();
    Background::runLatest(
        this, QStringLiteral("refundSale"), [sales, saleId] { return sales->findById(saleId); },
        [this](std::optional<domain::Sale> sale) {
            if (!sale)
                return;
            // The dialog gets its sale first, then the flow loads what concerns that sale, in the
            // same order as openDetails().
            details_->showSale(*sale);
            refundFlow_->loadFor(*sale);
        },
        [](const QString &message) {
            common::logger().error("[History] Error loading sale:", message.toStdString());
        });
}

void HistoryScreen::openDetails(int row)
{
    // saleAt() may give null, and the click then does nothing.
    if (const domain::Sale *sale = model_->saleAt(row)) {
        details_->showSale(*sale);
        refundFlow_->loadFor(*sale);
    }
}

void HistoryScreen::shareRow(int row)
{
    if (const domain::Sale *sale = model_->saleAt(row))
        share(*sale);
}

// The business may still be loading or may have failed to load; the receipt is then written
// without it.
void HistoryScreen::share(const domain::Sale &sale)
{
    // The desktop has no share facility: the receipt goes to the clipboard.
    QGuiApplication::clipboard()->setText(QString::fromStdString(receiptText(sale, business_)));
    notifier_.success(QStringLiteral("Reçu copié"),
                      QStringLiteral("Le reçu a été copié dans le presse-papiers"));
}

// Runs one export on a worker: write gets the business's products and makes the file, and the end
// is reported with a toast and exportFinished. As write runs away from the screen's thread,
// callers capture copies and never the screen. The template is defined here because its uses are
// all in this file.
template<typename Write>
void HistoryScreen::runExport(QPushButton *button, Write write, const QString &title,
                              const QString &text)
{
    if (!user_)
        return;
    auto products = services_.productRepository();
    const std::string businessId = user_->businessId.valueOr(std::string());
    // Off until the outcome is in, so a second click cannot start the same export twice.
    if (button)
        button->setEnabled(false);
    // The export can outlast the button, so the answer goes through a guarded pointer that turns
    // null when the button is destroyed.
    QPointer<QPushButton> guard(button);
    // run() and not runLatest(): a report and a workbook may be under way together, and neither
    // may replace the other. guarded() hands an exception over as an outcome without a value, so
    // success and failure share one ending and the button is enabled again in both.
    Background::run(this, Background::guarded([products, businessId, write = std::move(write)] {
                        write(products->findAll(businessId));
                        return true;
                    }),
                    [this, guard, title, text](Background::Guarded<bool> outcome) {
                        if (guard)
                            guard->setEnabled(true);
                        if (!outcome.value) {
                            common::logger().error("[History] Export failed:",
                                                   outcome.error.value_or("(not an error)"));
                            notifier_.error(QStringLiteral("Erreur"),
                                            QStringLiteral("Impossible d'exporter le fichier"));
                        } else {
                            notifier_.success(title, text);
                        }
                        emit exportFinished();
                    });
}

namespace {

// The visible sales in full, for the exports over the list: the period as loaded, the search
// as typed.
std::vector<domain::Sale> visibleSales(domain::SaleRepository &sales, const std::string &businessId,
                                       const PeriodBounds &bounds, const SaleSearch &search)
{
    // A flag of its own that nobody raises. With the screen's flag, a key typed during the export
    // would make the matcher refuse the remaining sales and leave them out of the file.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    const std::vector<domain::SaleKey> keys = sales.findKeys(
        businessId, bounds.start, bounds.end, matcherOf(search, stop), nullptr, search.hint());
    std::vector<domain::Sale> out;
    out.reserve(keys.size());
    // The limit is the number of keys, so they are all asked for. The sales are moved out of the
    // temporary result, which saves copying each with its lines.
    for (domain::KeyedSale &sale : sales.findByKeys(keysOf(keys, keys.size())))
        out.push_back(std::move(sale.sale));
    return out;
}

} // namespace

void HistoryScreen::exportReport()
{
    // The right is checked here as well as by hiding the button, since this method can be called
    // without a click.
    if (!revenue_ || !user_)
        return;
    auto sales = services_.saleRepository();
    auto refunds = services_.refundRepository();
    const std::string businessId = user_->businessId.valueOr(std::string());
    // Bounds, search, period and business are copied now, so the report matches the choice at the
    // click even if the screen changes while it is written.
    const PeriodBounds bounds = bounds_;
    const SaleSearch search = searchRule_;
    const HistoryPeriod period = period_;
    const std::optional<domain::Business> business = business_;
    runExport(
        reportPdf_,
        [sales, refunds, businessId, bounds, search, period, business,
         folder = services_.workspace().downloadDir](const std::vector<domain::Product> &products) {
            const std::vector<domain::Sale> visible
                = visibleSales(*sales, businessId, bounds, search);
            const common::Instant now = common::now();
            // Refunds count on their own dates, whatever the dates of their sales.
            documents::exportSalesReportPDF(
                folder, visible, products, reportStart(period, now), now, business,
                refunds->findByDateRange(businessId, bounds.start, bounds.end));
        },
        QStringLiteral("Export réussi"), QStringLiteral("Le rapport PDF a été téléchargé"));
}

void HistoryScreen::exportWorkbook()
{
    // A user is enough here, unlike for the PDF report: the rights decide the columns, not whether
    // there is a file.
    if (!user_)
        return;
    auto sales = services_.saleRepository();
    auto customers = services_.customerRepository();
    const std::string businessId = user_->businessId.valueOr(std::string());
    const PeriodBounds bounds = bounds_;
    const SaleSearch search = searchRule_;
    // A cashier's file leaves out the profit that cashier may not see on screen.
    const domain::Rights rights = domain::Rights::of(&*user_);
    // Settled before the worker starts, so the file follows the rights of the user who asked for
    // it even if another logs in meanwhile.
    const documents::SheetRights columns{.costs = rights.viewCostPrices,
                                         .margins = rights.viewMargins,
                                         .stockValue = rights.viewStockValue};
    auto refunds = services_.refundRepository();
    runExport(
        workbook_,
        [sales, refunds, customers, businessId, bounds, search, columns,
         folder = services_.workspace().downloadDir](const std::vector<domain::Product> &products) {
            documents::exportSalesExcel(
                folder, visibleSales(*sales, businessId, bounds, search), products, columns,
                refunds->findByDateRange(businessId, bounds.start, bounds.end),
                customers->accounts(businessId));
        },
        QStringLiteral("Export réussi"), QStringLiteral("Le fichier Excel a été téléchargé"));
}

void HistoryScreen::exportReceipt()
{
    if (!details_->sale())
        return;
    // A copy, because the dialog may show another sale or none while the file is being written.
    const domain::Sale sale = *details_->sale();
    const std::optional<domain::Business> business = business_;
    runExport(
        details_->pdfButton(),
        [sale, business,
         folder = services_.workspace().downloadDir](const std::vector<domain::Product> &products) {
            documents::exportReceiptPDF(folder, sale, products, business);
        },
        QStringLiteral("Reçu exporté"), QStringLiteral("Le reçu PDF a été téléchargé"));
}

void HistoryScreen::printReceipt()
{
    if (!details_->sale())
        return;
    // The text is put together at once from the sale on show and marked as a duplicate, so it no
    // longer depends on the dialog.
    const std::vector<std::string> lines
        = documents::textLines(receiptText(*details_->sale(), business_, ReceiptCopy::Duplicate));
    details_->printButton()->setEnabled(false);
    // The lines and the logo are captured by value; a change of user or business during printing
    // does not reach this job. The logo falls back to an empty text when there is no business or
    // it has none.
    printing::PrintJob::start(
        this, toasts_, services_.localStorage(), [lines] { return lines; },
        QStringLiteral("Reçu imprimé"), std::nullopt,
        [this](const std::optional<std::string> &error) {
            // Enabled again whether or not printing worked. printFinished carries true when the
            // job reports no error.
            details_->printButton()->setEnabled(true);
            emit printFinished(!error);
        },
        [logo = business_ ? business_->logo.valueOr(std::string()) : std::string()] {
            return logo;
        });
}

void HistoryScreen::exportSaleWorkbook()
{
    if (!details_->sale())
        return;
    // Copied for the same reason as in exportReceipt(). runExport() also checks that there is a
    // user.
    const domain::Sale sale = *details_->sale();
    runExport(
        details_->excelButton(),
        [sale,
         folder = services_.workspace().downloadDir](const std::vector<domain::Product> &products) {
            documents::exportSaleDetailsExcel(folder, sale, products);
        },
        QStringLiteral("Export réussi"),
        QStringLiteral("Le détail de la vente a été exporté en Excel"));
}

} // namespace tilva::ui
