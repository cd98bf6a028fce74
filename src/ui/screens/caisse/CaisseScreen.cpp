/*
 * Runs the cash drawer screen: opening a session, cash in and out, the X report, the closing and
 * the list of past closings. A background load gathers a CaisseState, showState draws it and keeps
 * it in state_, and the actions read state_ to decide what is possible. An action asks its
 * questions in a modal dialog, does its work in the background and, when it has changed something,
 * loads again instead of editing the figures on screen. What a user may see rests on
 * seesExpectedCash: without that right, the figures and the closing count are blind. The user must
 * be set before anything is loaded.
 */
#include "ui/screens/caisse/CaisseScreen.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "documents/CashReport.h"
#include "domain/DomainError.h"
#include "domain/LocalDay.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/caisse/CashMovementDialog.h"
#include "ui/screens/caisse/CloseSessionDialog.h"
#include "ui/screens/caisse/OpenSessionDialog.h"
#include "ui/screens/caisse/ZReportDialog.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/ListScreen.h"

#include <QDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tilva::ui {

namespace {

QString money(double amount)
{
    return QString::fromStdString(common::formatCurrency(amount));
}

QString dateOf(common::Instant at)
{
    return QString::fromStdString(common::formatDate(at));
}

// `keys` is only shown in the tooltip. The shortcut itself is set with bindKeys, so the two must
// be changed together.
QPushButton *actionButton(const QString &text, const QString &keys, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    if (!keys.isEmpty())
        button->setToolTip(QStringLiteral("%1 (%2)").arg(text, keys));
    return button;
}

// The keys of the screen; none fires while a dialog is up, as they belong to this window.
void bindKeys(QWidget *screen, const QKeySequence &keys, QPushButton *button)
{
    auto *shortcut = new QShortcut(keys, screen);
    // Fires only while the focus is on the screen or one of its children.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        // showState hides the buttons that do not fit the state, and the key must obey the same
        // rule: Ctrl+E does nothing while the till is closed.
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}

// A blind count shows the sales and movements, never what the drawer should hold.
QString blindFigures(const domain::CashSummary &report)
{
    const domain::CashFigures &f = report.figures;
    return QStringLiteral("Fond de caisse: %1\nTickets: %2\nEntrées d'espèces: %3\nSorties "
                          "d'espèces: %4")
        .arg(money(f.openingFloat))
        .arg(f.ticketCount)
        .arg(money(f.entries), money(f.exits));
}

} // namespace

// The one test for showing the expected cash. The figures, the X and history buttons, the question
// before a large exit and the blind closing count all use it, so a change here reaches all of
// them. A user without stored permissions is judged on permissionsOrNone.
bool seesExpectedCash(const domain::Cashier &user)
{
    return user.isAdmin() || user.permissionsOrNone().canViewRevenue;
}

// Strictly more than 24 hours: a session opened exactly 24 hours ago is not yet long open, and a
// closed one never is.
bool isLongOpen(const domain::CashSession &session, common::Instant now)
{
    return session.isOpen() && now - session.openedAt > std::chrono::hours(24);
}

// Adds the login and the navigation to the constructor below, which works without a ScreenContext.
CaisseScreen::CaisseScreen(ScreenContext &context, QWidget *parent)
    : CaisseScreen(context.services, context.toasts, parent)
{
    connect(&context.auth, &AuthController::userChanged, this,
            [this, &context] { setUser(context.auth.user()); });
    connect(this, &CaisseScreen::backRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
    // A known user, or a finished check that found none, is taken at once. While the check is
    // still running, userChanged brings the answer later.
    if (context.auth.user() || !context.auth.isLoading())
        setUser(context.auth.user());
}

CaisseScreen::CaisseScreen(app::Shop &services, ToastService &toasts, QWidget *parent)
    : Screen(parent)
    , services_(services)
    , toasts_(toasts)
{
    setObjectName(QStringLiteral("CaisseScreen"));
    ListScreenShape shape;
    shape.waiting = ListScreenShape::Waiting::None;
    const ListScreenParts parts = buildListScreen(this, shape);
    QWidget *content = parts.column;

    const ListScreenHeading heading = addListScreenHeading(parts, QStringLiteral("Caisse"),
                                                           QStringLiteral("CaisseHeadingLine"));
    connect(heading.back, &QToolButton::clicked, this, &CaisseScreen::backRequested);
    heading_ = heading.line;

    warning_ = new QLabel(content);
    warning_->setObjectName(QStringLiteral("CaisseLongOpenWarning"));
    warning_->setWordWrap(true);
    warning_->setStyleSheet(QStringLiteral("color: #b45309; background: #fef3c7; padding: 8px; "
                                           "border-radius: 8px;"));
    warning_->hide();
    parts.layout->addWidget(warning_);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    open_ = actionButton(QStringLiteral("Ouvrir la caisse"), {}, content);
    cashIn_ = actionButton(QStringLiteral("Entrée d'espèces"), QStringLiteral("Ctrl+E"), content);
    cashOut_ = actionButton(QStringLiteral("Sortie d'espèces"), QStringLiteral("Ctrl+D"), content);
    x_ = actionButton(QStringLiteral("Rapport X"), {}, content);
    close_
        = actionButton(QStringLiteral("Clôturer la caisse"), QStringLiteral("Ctrl+Maj+C"), content);
    history_ = actionButton(QStringLiteral("Historique des clôtures"), {}, content);
    setButtonVariant(open_, ButtonVariant::Primary);
    setButtonVariant(close_, ButtonVariant::Primary);
    // This order sets both the place in the grid, three to a row, and the tab order: close_ has
    // index 4 and lands in row 1, column 1, counted from 0.
    const std::array buttons{open_, cashIn_, cashOut_, x_, close_, history_};
    QWidget *previous = heading.back;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        grid->addWidget(buttons[i], int(i / 3), int(i % 3));
        setTabOrder(previous, buttons[i]);
        previous = buttons[i];
    }
    parts.layout->addLayout(grid);
    connect(open_, &QPushButton::clicked, this, &CaisseScreen::openSession);
    // Both movement buttons share one method and differ just in the type they pass.
    connect(cashIn_, &QPushButton::clicked, this, [this] { recordMovement(domain::kCashIn); });
    connect(cashOut_, &QPushButton::clicked, this, [this] { recordMovement(domain::kCashOut); });
    connect(x_, &QPushButton::clicked, this, &CaisseScreen::showX);
    connect(close_, &QPushButton::clicked, this, &CaisseScreen::closeSession);
    connect(history_, &QPushButton::clicked, this, &CaisseScreen::showHistory);
    bindKeys(this, QKeySequence(Qt::CTRL | Qt::Key_E), cashIn_);
    bindKeys(this, QKeySequence(Qt::CTRL | Qt::Key_D), cashOut_);
    bindKeys(this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), close_);

    figures_ = new QPlainTextEdit(content);
    figures_->setObjectName(QStringLiteral("CaisseFigures"));
    figures_->setAccessibleName(QStringLiteral("Chiffres de la session"));
    figures_->setReadOnly(true);
    figures_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    parts.layout->addWidget(figures_, 1);
    tills_ = new QLabel(content);
    tills_->setObjectName(QStringLiteral("CaisseTillsToday"));
    tills_->setWordWrap(true);
    tills_->hide();
    parts.layout->addWidget(tills_);
    setTabOrder(previous, figures_);
    // Shows a closed till until the first load answers. It also fills state_, so setClock can
    // redraw from now on; with no open session in it, movements and closing stay out of reach.
    showState(CaisseState{.till = domain::Till({.label = "Caisse", .code = "C1"})});
}

void CaisseScreen::setUser(const std::optional<domain::Cashier> &user)
{
    user_ = user;
    load();
}

// Redraws at once, because the long-open warning and the print time of the provisional report
// depend on the clock. The function must be callable: load and showState call it without a test.
void CaisseScreen::setClock(std::function<common::Instant()> clock)
{
    clock_ = std::move(clock);
    if (state_)
        showState(*state_);
}

// Empty both without a user and for a user without a business; load then leaves out the list of
// tills.
std::string CaisseScreen::businessId() const
{
    return user_ ? user_->businessId.valueOr(std::string()) : std::string();
}

std::string CaisseScreen::userId() const
{
    return user_ ? user_->id : std::string();
}

void CaisseScreen::load()
{
    if (!user_) {
        // Uses the same key as the load below, so that a load begun for the previous user is the
        // one cancelled.
        Background::cancel(this, QStringLiteral("caisse"));
        return;
    }
    // The worker gets copies of what it needs, so it does not touch user_ or other members, which
    // belong to the GUI thread.
    const bool admin = user_->isAdmin();
    const std::string business = businessId();
    auto cashUp = services_.cashUp();
    auto tills = services_.tillRepository();
    auto cash = services_.cashRepository();
    const common::Instant startOfDay = domain::startOfLocalDay(clock_());
    Background::runLatest(
        this, QStringLiteral("caisse"),
        [cashUp, tills, cash, admin, business, startOfDay] {
            CaisseState state{.till = tills->local()};
            state.open = cashUp->openSession();
            // The report exists only with an open session; showState relies on this to choose
            // between the figures and the closed-till text.
            if (state.open)
                state.report = cashUp->currentReport();
            state.keptFloat = cashUp->keptFloat();
            // For other users, or without a business, both lists stay empty and the block with the
            // day's tills is hidden.
            if (admin && !business.empty()) {
                state.today = cash->findSince(startOfDay, business);
                state.tills = tills->findByBusiness(business);
            }
            return state;
        },
        [this](CaisseState state) {
            showState(std::move(state));
            // Called on failure as well, so the screen counts as loaded whatever the outcome.
            markLoaded();
            emit stateShown();
        },
        [this](const QString &message) {
            common::logger().error("[Caisse] Error loading the session:", message.toStdString());
            // Just the heading changes; state_ and the buttons keep what was last shown.
            heading_->setText(QStringLiteral("Impossible de charger la caisse"));
            markLoaded();
        });
}

// Draws everything that depends on the session and on the user's rights, then keeps the state for
// the actions. Each visibility is set anew on every call, so no earlier state has to be undone.
void CaisseScreen::showState(CaisseState state)
{
    const bool open = state.open.has_value();
    const QString label = QString::fromStdString(state.till.label());
    // Both values go in with one arg call, so a till label that contains "%2" is not taken for a
    // placeholder.
    heading_->setText(open ? QStringLiteral("%1 · Session ouverte depuis %2")
                                 .arg(label, dateOf(state.open->openedAt))
                           : QStringLiteral("%1 · Caisse fermée").arg(label));
    const bool longOpen = open && isLongOpen(*state.open, clock_());
    warning_->setVisible(longOpen);
    if (longOpen)
        warning_->setText(QStringLiteral("Caisse ouverte depuis le %1. Pensez à la clôturer.")
                              .arg(dateOf(state.open->openedAt)));
    // Without a user this is false, so the blind view is the default.
    const bool sees = user_ && seesExpectedCash(*user_);
    open_->setVisible(!open);
    for (QPushButton *button : {cashIn_, cashOut_, close_})
        button->setVisible(open);
    // The X report needs an open session as well as the right; the history needs just the right,
    // since past closings can be read while the till is closed.
    x_->setVisible(open && sees);
    history_->setVisible(sees);
    if (state.report) {
        // With the right, the full cash report is written as provisional text; without it, the
        // figures leave out the expected cash.
        figures_->setPlainText(
            sees ? QString::fromStdString(documents::cashReportText(
                {.summary = *state.report, .provisional = true, .printedAt = clock_()}))
                 : blindFigures(*state.report));
    } else {
        figures_->setPlainText(QStringLiteral("Caisse fermée. Fond conservé à la dernière "
                                              "clôture: %1")
                                   .arg(money(state.keptFloat)));
    }
    if (!state.tills.empty()) {
        QStringList lines{QStringLiteral("Caisses du jour")};
        for (const domain::Till &till : state.tills) {
            QString line = QString::fromStdString(till.code() + " · " + till.label()) + " : ";
            QString status = QStringLiteral("aucune session aujourd'hui");
            // The first session found for a till decides its line, so the outcome depends on the
            // order in which findSince returns them. A till without a match keeps the "aucune
            // session" text.
            for (const domain::CashSession &s : state.today) {
                if (s.tillId != till.id())
                    continue;
                // A closed session shows its Z number, or 0 if it has none, and its closing time,
                // or else the time of its last update.
                status = s.isOpen() ? QStringLiteral("ouverte depuis %1").arg(dateOf(s.openedAt))
                                    : QStringLiteral("dernier Z n° %1 le %2")
                                          .arg(s.zNumber.value_or(0))
                                          .arg(dateOf(s.closedAt.value_or(s.updatedAt)));
                break;
            }
            lines << line + status;
        }
        tills_->setText(lines.join('\n'));
        tills_->show();
    } else {
        tills_->hide();
    }
    // Done last, as the move empties `state` and the code above still reads it. The parameter is a
    // copy, so setClock can pass state_ itself.
    state_ = std::move(state);
}

void CaisseScreen::openSession()
{
    if (!user_ || !state_)
        return;
    // The float kept at the last closing is passed on to the dialog.
    OpenSessionDialog dialog(state_->keptFloat, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Gathered before the background call, so the session is opened for the user who accepted the
    // dialog even if the user changes meanwhile.
    const domain::OpenSessionInput input{
        .openingFloat = dialog.openingFloat(), .cashierId = userId(), .businessId = businessId()};
    auto cashUp = services_.cashUp();
    Background::run(
        this, [cashUp, input] { return cashUp->open(input); },
        [this](const domain::CashSession &session) {
            // The amount comes from the session returned by open, not from what was typed.
            toasts_.toast(ToastProps{.title = std::string("Caisse ouverte"),
                                     .description = "Fond de caisse: "
                                                    + common::formatCurrency(session.openingFloat),
                                     .variant = ToastVariant::Success});
            load();
        },
        [this](const QString &message) {
            toasts_.toast(
                ToastProps{.title = message.toStdString(), .variant = ToastVariant::Destructive});
            // Loads after a failure too, so the buttons match the stored state again if the one on
            // screen was out of date.
            load();
        });
}

// Handles cash in and cash out alike; only an exit can lead to the extra question. An open session
// is required, as a movement belongs to one.
void CaisseScreen::recordMovement(std::string_view type)
{
    if (!user_ || !state_ || !state_->open)
        return;
    CashMovementDialog dialog(type, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const domain::CashMovement typed = dialog.movement();
    // An exit beyond the drawer is asked, never refused; a blind count keeps the figure hidden.
    if (typed.type == domain::kCashOut && state_->report && seesExpectedCash(*user_)) {
        // Compared with the figures of the last load. With 50 expected, an exit of 80 leaves -30
        // and is asked about, while an exit of 50 leaves 0 and passes without a question.
        const double left = state_->report->figures.expectedCash() - typed.amount;
        if (left < 0) {
            ConfirmDialog confirm(
                QStringLiteral("Sortie d'espèces"),
                QStringLiteral("Les espèces attendues deviendraient négatives (%1). Continuer ?")
                    .arg(money(left)),
                this);
            if (confirm.exec() != QDialog::Accepted)
                return;
        }
    }
    // The dialog knows nothing of the user, so the cashier's id is added here.
    const domain::CashMovementInput input{.type = typed.type,
                                          .amount = typed.amount,
                                          .reason = typed.reason,
                                          .note = typed.note,
                                          .cashierId = userId()};
    auto cashUp = services_.cashUp();
    Background::run(
        this, [cashUp, input] { return cashUp->recordMovement(input); },
        [this](const domain::CashMovement &movement) {
            toasts_.toast(ToastProps{
                .title = std::string("Mouvement enregistré"),
                .description
                = (movementWord(movement.type)
                   + QStringLiteral(" de %1: %2")
                         .arg(money(movement.amount), QString::fromStdString(movement.reason)))
                      .toStdString(),
                .variant = ToastVariant::Success});
            load();
        },
        [this](const QString &message) {
            toasts_.toast(
                ToastProps{.title = message.toStdString(), .variant = ToastVariant::Destructive});
        });
}

void CaisseScreen::closeSession()
{
    if (!user_ || !state_ || !state_->open || !state_->report)
        return;
    // The second argument asks for a blind count when the user may not see the expected cash.
    CloseSessionDialog dialog(*state_->report, !seesExpectedCash(*user_), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    domain::CloseSessionInput input = dialog.input();
    input.cashierId = userId();
    auto cashUp = services_.cashUp();
    auto business = services_.businessRepository();
    // The business is looked up by its administrator's user id. For anyone else this stays empty,
    // the lookup is skipped and the report carries no business details.
    const std::string owner = user_->isAdmin() ? user_->id : std::string();
    Background::run(
        this,
        [cashUp, input, business, owner] {
            // The closing comes first, because the report is built on the summary it returns, Z
            // number included.
            domain::ClosedSession closed = cashUp->close(input);
            documents::CashReportInput report{.summary = closed.summary,
                                              .printedAt = common::now()};
            if (!owner.empty())
                report.business = business->getByUserId(owner);
            return report;
        },
        [this](const documents::CashReportInput &report) {
            // A positive variance gets a plus sign in the toast; zero and negative amounts stay as
            // formatCurrency writes them.
            const double variance = report.summary.variance();
            toasts_.toast(ToastProps{.title = std::string("Caisse clôturée"),
                                     .description = "Rapport Z n° "
                                                    + std::to_string(report.summary.zNumber)
                                                    + " · Écart: " + (variance > 0 ? "+" : "")
                                                    + common::formatCurrency(variance),
                                     .variant = ToastVariant::Success});
            // The reload and the signal come before the dialog, as exec does not return until the
            // dialog is closed. Its own event loop lets the reload finish behind it.
            load();
            emit sessionClosed(report.summary.zNumber);
            ZReportDialog z(report, services_, toasts_, {}, this);
            z.exec();
        },
        [this](const QString &message) {
            toasts_.toast(
                ToastProps{.title = message.toStdString(), .variant = ToastVariant::Destructive});
            load();
        });
}

void CaisseScreen::showX()
{
    if (!state_ || !state_->report)
        return;
    // Shows the report of the last load, not a fresh reading, and marks it as provisional. The
    // empty callback means that no reprint is recorded.
    ZReportDialog x({.summary = *state_->report, .provisional = true, .printedAt = clock_()},
                    services_, toasts_, {}, this);
    x.exec();
}

void CaisseScreen::showHistory()
{
    // Tested again here, although showState already hides the button from users without the right.
    if (!user_ || !seesExpectedCash(*user_))
        return;
    auto cashUp = services_.cashUp();
    Background::run(
        this, [cashUp] { return cashUp->history(); },
        [this](const std::vector<domain::CashSession> &closes) {
            // The dialog lives on the stack and owns the widgets below, so they are gone once exec
            // returns and this callback ends.
            QDialog dialog(this);
            dialog.setWindowTitle(QStringLiteral("Historique des clôtures"));
            dialog.setObjectName(QStringLiteral("CashHistoryDialog"));
            auto *layout = new QVBoxLayout(&dialog);
            // The 8 columns must stay in step with the header labels and with the cells built for
            // each row.
            auto *table = new QTableWidget(int(closes.size()), 8, &dialog);
            table->setObjectName(QStringLiteral("CashHistoryTable"));
            table->setHorizontalHeaderLabels(
                {QStringLiteral("N°"), QStringLiteral("Caisse"), QStringLiteral("Ouverture"),
                 QStringLiteral("Clôture"), QStringLiteral("Ventes"),
                 QStringLiteral("Espèces attendues"), QStringLiteral("Espèces comptées"),
                 QStringLiteral("Écart")});
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->horizontalHeader()->setStretchLastSection(true);
            for (int row = 0; row < int(closes.size()); ++row) {
                // The amounts are worked out from the stored session, with the same function that
                // the reprint below uses, so the row and the report agree.
                const domain::CashSummary s = domain::CashUp::summaryOf(closes[row]);
                const QStringList cells{
                    QString::number(s.zNumber),
                    QString::fromStdString(s.tillCode),
                    dateOf(closes[row].openedAt),
                    dateOf(closes[row].closedAt.value_or(closes[row].updatedAt)),
                    money(s.figures.totalSales()),
                    money(s.figures.expectedCash()),
                    money(s.countedCash),
                    money(s.variance())};
                for (int column = 0; column < cells.size(); ++column)
                    table->setItem(row, column, new QTableWidgetItem(cells[column]));
            }
            // Selecting a row at the start lets "Voir" work at once.
            if (!closes.empty())
                table->selectRow(0);
            layout->addWidget(table, 1);
            auto *buttons = new QHBoxLayout;
            auto *view = new QPushButton(QStringLiteral("Voir"), &dialog);
            auto *closeButton = new QPushButton(QStringLiteral("Fermer"), &dialog);
            buttons->addWidget(view);
            buttons->addStretch(1);
            buttons->addWidget(closeButton);
            layout->addLayout(buttons);
            connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::accept);
            // The table row is used as the index into `closes`, which holds as long as the table
            // keeps its order; sorting by column would need another link between the two. The list
            // is captured by value, so the handler has its own copy.
            connect(view, &QPushButton::clicked, &dialog, [this, table, closes] {
                const int row = table->currentRow();
                // With an empty table, currentRow is -1 and the click does nothing.
                if (row < 0 || row >= int(closes.size()))
                    return;
                const domain::CashSession session = closes[std::size_t(row)];
                auto cashUp = services_.cashUp();
                // Read at the click, so a reprint is put down to the user who asked for it.
                const std::string user = userId();
                // Tied to the screen and not to the history dialog, so closing that dialog does
                // not leave the work with a dead guard.
                Background::run(
                    this,
                    [cashUp, session] {
                        // Marked as a duplicate, with the rectifications of the session read
                        // afresh from the store.
                        return documents::CashReportInput{
                            .summary = domain::CashUp::summaryOf(session),
                            .duplicate = true,
                            .rectifications = cashUp->rectificationsOf(session.id),
                            .printedAt = common::now()};
                    },
                    [this, cashUp, session, user](const documents::CashReportInput &report) {
                        // The dialog is handed a callback that records the reprint of this
                        // session; the report shown right after a closing and the X report pass
                        // none.
                        ZReportDialog z(
                            report, services_, toasts_,
                            [cashUp, session, user] { cashUp->recordReprint(session, user); },
                            this);
                        z.exec();
                    });
            });
            dialog.resize(760, 420);
            dialog.exec();
        });
}

} // namespace tilva::ui
