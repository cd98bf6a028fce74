#pragma once

#include "domain/Cashier.h"
#include "ui/frame/Screen.h"
#include "ui/screens/history/HistoryPeriod.h"

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

struct ScreenContext;
class JournalListModel;

// "Journal des opérations": what was done on the tills, newest first, for the administrators
// (the route lets no one else in). The entries of the period chosen ("Aujourd'hui", "7 jours",
// "Tout") are read off the GUI thread from the records themselves.
class JournalScreen final : public Screen
{
    Q_OBJECT

public:
    JournalScreen(ScreenContext &context, QWidget *parent = nullptr);
    // The screen on its own, given the user with setUser().
    JournalScreen(app::Shop &services, QWidget *parent = nullptr);

    void setUser(const std::optional<domain::Cashier> &user);
    void setPeriod(HistoryPeriod period);
    HistoryPeriod period() const { return period_; }

    QPushButton *periodButton(HistoryPeriod period) const;
    QListView *list() const { return list_; }
    JournalListModel *model() const { return model_; }
    QLabel *headingLine() const { return heading_; }
    // Whether the list shows no entry, "Aucune opération pour cette période" in its place.
    bool showsEmptyText() const;

signals:
    void backRequested();

private:
    void load();

    app::Shop &services_;
    std::optional<domain::Cashier> user_;
    HistoryPeriod period_ = HistoryPeriod::Today;
    std::array<QPushButton *, 3> periods_{};
    QLabel *heading_ = nullptr;
    QStackedWidget *views_ = nullptr;
    QListView *list_ = nullptr;
    JournalListModel *model_ = nullptr;
};

} // namespace tilva::ui
