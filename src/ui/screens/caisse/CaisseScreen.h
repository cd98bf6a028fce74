#pragma once

#include "common/Time.h"
#include "domain/CashUp.h"
#include "domain/Cashier.h"
#include "domain/Till.h"
#include "ui/frame/Screen.h"

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

struct ScreenContext;
class ToastService;

// What the "Caisse" screen shows, read off the GUI thread in one go.
struct CaisseState
{
    domain::Till till;
    std::optional<domain::CashSession> open{};
    std::optional<domain::CashSummary> report{};
    double keptFloat = 0;
    // For administrators: the business's sessions of today, every till's, from pulled records.
    std::vector<domain::CashSession> today{};
    std::vector<domain::Till> tills{};
};

// Whether the user sees expected amounts before counting and the history: administrators and
// users with canViewRevenue; the others count blind.
bool seesExpectedCash(const domain::Cashier &user);
// A session open for more than 24 hours.
bool isLongOpen(const domain::CashSession &session, common::Instant now);

// "Caisse": the drawer of this till. The open session's figures, the movements, the X and the
// close with its Z; the closes of the till; for administrators, today's tills of the business.
// Every read and write runs off the GUI thread and never waits on the network.
class CaisseScreen final : public Screen
{
    Q_OBJECT

public:
    CaisseScreen(ScreenContext &context, QWidget *parent = nullptr);
    // The screen on its own, given the user with setUser().
    CaisseScreen(app::Shop &services, ToastService &toasts, QWidget *parent = nullptr);

    void setUser(const std::optional<domain::Cashier> &user);
    // The clock the 24-hour warning reads.
    void setClock(std::function<common::Instant()> clock);

    QLabel *headingLine() const { return heading_; }
    QLabel *warningLine() const { return warning_; }
    QPlainTextEdit *figures() const { return figures_; }
    QPushButton *openButton() const { return open_; }
    QPushButton *cashInButton() const { return cashIn_; }
    QPushButton *cashOutButton() const { return cashOut_; }
    QPushButton *xButton() const { return x_; }
    QPushButton *closeButton() const { return close_; }
    QPushButton *historyButton() const { return history_; }
    const std::optional<CaisseState> &state() const { return state_; }

    void openSession();
    void recordMovement(std::string_view type);
    void closeSession();
    void showX();
    void showHistory();

signals:
    void backRequested();
    // After each load, once the screen shows the state read.
    void stateShown();
    void sessionClosed(qint64 zNumber);

private:
    void load();
    void showState(CaisseState state);
    std::string businessId() const;
    std::string userId() const;

    app::Shop &services_;
    ToastService &toasts_;
    std::optional<domain::Cashier> user_;
    std::optional<CaisseState> state_;
    std::function<common::Instant()> clock_ = [] { return common::now(); };
    QLabel *heading_ = nullptr;
    QLabel *warning_ = nullptr;
    QPlainTextEdit *figures_ = nullptr;
    QLabel *tills_ = nullptr;
    QPushButton *open_ = nullptr;
    QPushButton *cashIn_ = nullptr;
    QPushButton *cashOut_ = nullptr;
    QPushButton *x_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *history_ = nullptr;
};

} // namespace tilva::ui
