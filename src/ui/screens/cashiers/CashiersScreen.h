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
class QVBoxLayout;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

class ConfirmDialog;
class CardGridView;
class CashierCardDelegate;
class CashierFormDialog;
class CashierListModel;
class LoadErrorCard;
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
    // The list could never be read: the load error stands where the cards would.
    bool showsLoadError() const;

    QLabel *countLabel() const { return count_; }
    QPushButton *addButton() const { return add_; }
    CardGridView *cashierGrid() const { return grid_; }
    CashierListModel *cashierModel() const { return model_; }
    CashierFormDialog *dialog() const { return dialog_; }
    LoadErrorCard *loadErrorCard() const { return loadError_; }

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
    // The pages of the list.
    static constexpr int kCardsPage = 0;
    static constexpr int kEmptyPage = 1;
    static constexpr int kErrorPage = 2;

    // The parts of the screen, top to bottom, then the keys and the connections between them.
    void buildTitleRow(QWidget *content, QVBoxLayout *layout);
    // The cards, or the empty card when there are none.
    void buildList(QWidget *content, QVBoxLayout *layout);
    void buildKeys();
    void connectParts();
    void takeUser();
    void loadList();
    // The end of a read of the list, whatever it gave: the screen leaves its loading state.
    void finishLoad();
    void showList();
    void submit(const CashierForm &form);
    void finishSave(const std::optional<domain::Cashier> &saved, bool added, const QString &error);
    void deleteCashier(const std::string &id);

    ScreenContext &context_;
    app::Shop &services_;
    Notifier notifier_;
    std::optional<domain::Cashier> user_;
    bool listLoading_ = true;
    // Set once a read of the list succeeded; until then no count or empty card is shown.
    bool listRead_ = false;
    bool saving_ = false;
    // The end of the next read puts the focus where the user starts.
    bool placeFocus_ = true;

    QStackedWidget *pages_ = nullptr;
    QLabel *count_ = nullptr;
    QPushButton *add_ = nullptr;
    QStackedWidget *listPages_ = nullptr;
    CardGridView *grid_ = nullptr;
    CashierListModel *model_ = nullptr;
    CashierCardDelegate *delegate_ = nullptr;
    CashierFormDialog *dialog_ = nullptr;
    LoadErrorCard *loadError_ = nullptr;
    QPointer<ConfirmDialog> confirm_;
};

} // namespace tilva::ui
