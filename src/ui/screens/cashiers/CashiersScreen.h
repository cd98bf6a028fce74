#pragma once

#include "domain/Cashier.h"
#include "ui/frame/Screen.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/cashiers/CashierRules.h"

#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

class ConfirmDialog;
class CardGridView;
class CashierCardDelegate;
class CashierFormDialog;
class CashierListModel;
struct ScreenContext;

// "/cashiers", for administrators: the cashiers of the business as cards with their rights, and
// the dialogs that add, change and delete them. Anybody else is sent home without seeing it.
// The list is read when the user is known, when it changes and after every save; a deletion
// takes the card away.
class CashiersScreen final : public Screen
{
    Q_OBJECT

public:
    explicit CashiersScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~CashiersScreen() override;

    bool isListLoading() const { return listLoading_; }
    bool showsLoadingView() const;
    bool showsEmptyCard() const;

    QLabel *countLabel() const { return count_; }
    QPushButton *addButton() const { return add_; }
    CardGridView *cashierGrid() const { return grid_; }
    CashierListModel *cashierModel() const { return model_; }
    CashierFormDialog *dialog() const { return dialog_; }

    // What the card buttons do, for the keyboard and the tests.
    void openAdd();
    void openEdit(int row);
    void askDelete(int row);

signals:
    void listLoaded();
    // A save or a deletion has ended, whatever its outcome.
    void actionFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void takeUser();
    void loadList();
    void showList();
    void submit(const CashierForm &form);
    void finishSave(const std::optional<domain::Cashier> &saved, bool added, const QString &error);
    void deleteCashier(const std::string &id);

    ScreenContext &context_;
    app::Shop &services_;
    Notifier notifier_;
    std::optional<domain::Cashier> user_;
    bool listLoading_ = true;
    bool saving_ = false;

    QStackedWidget *pages_ = nullptr;
    QLabel *count_ = nullptr;
    QPushButton *add_ = nullptr;
    QStackedWidget *listPages_ = nullptr;
    CardGridView *grid_ = nullptr;
    CashierListModel *model_ = nullptr;
    CashierCardDelegate *delegate_ = nullptr;
    CashierFormDialog *dialog_ = nullptr;
    QPointer<ConfirmDialog> confirm_;
};

} // namespace tilva::ui
