#pragma once

#include "domain/Cashier.h"
#include "domain/CustomerRepository.h"
#include "ui/frame/Screen.h"

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

struct ScreenContext;
class CustomerListModel;

// "Clients": the business's customers with their balances, searched by name or phone, the
// debtors alone on demand; read off the GUI thread.
class CustomersScreen final : public Screen
{
    Q_OBJECT

public:
    CustomersScreen(ScreenContext &context, QWidget *parent = nullptr);
    // The screen on its own, given the user with setUser().
    CustomersScreen(app::Shop &services, QWidget *parent = nullptr);

    void setUser(const std::optional<domain::Cashier> &user);
    QLineEdit *searchField() const { return search_; }
    QPushButton *debtorsButton() const { return debtors_; }
    QTableView *table() const { return table_; }
    CustomerListModel *model() const { return model_; }
    // Whether "Aucun client" shows in place of the list.
    bool showsEmptyText() const;

signals:
    void backRequested();
    void loaded();

private:
    void load();
    void refilter();

    app::Shop &services_;
    std::optional<domain::Cashier> user_;
    std::vector<domain::CustomerAccount> accounts_;
    QLineEdit *search_ = nullptr;
    QPushButton *debtors_ = nullptr;
    QStackedWidget *views_ = nullptr;
    // Shown instead of the list when the customers could not be read.
    bool failed_ = false;
    QTableView *table_ = nullptr;
    CustomerListModel *model_ = nullptr;
};

} // namespace tilva::ui
