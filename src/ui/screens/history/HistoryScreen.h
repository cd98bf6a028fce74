#pragma once

#include "domain/Business.h"
#include "domain/Cashier.h"
#include "domain/SaleRepository.h"
#include "ui/frame/Screen.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/history/HistoryPeriod.h"
#include "ui/screens/history/SaleSearch.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

class CardGridView;
class RefundFlow;
class RefundListModel;
struct ScreenContext;
class SaleCardDelegate;
class SaleDetailsDialog;
class SaleListModel;

// "/history": the business's sales of today, the last seven days or all time, newest first,
// searched by product name or sale id; one sale's details; the text receipt copied for
// sharing; the sales report and receipt PDFs and the two workbooks. The list reads its sales
// a page at a time, so a shop of a million sales opens and scrolls without holding them.
class HistoryScreen final : public Screen
{
    Q_OBJECT

public:
    // The sales read with the count and the total, so the first cards show at once: one page
    // of the list, which the keys then extend.
    static constexpr int kFirstRows = 50;

    explicit HistoryScreen(ScreenContext &context, QWidget *parent = nullptr);
    // The screen on its own, given the user with setUser().
    HistoryScreen(app::Shop &services, ToastService &toasts, QWidget *parent = nullptr);
    ~HistoryScreen() override;

    // The logged-in user, or none (the list is then emptied). A different one reads the
    // business and the period again.
    void setUser(const std::optional<domain::Cashier> &user);
    const std::optional<domain::Cashier> &user() const { return user_; }

    void setPeriod(HistoryPeriod period);
    HistoryPeriod period() const { return period_; }
    // The visible sales' count and total, as the heading shows them.
    const domain::SaleSummary &visibleSummary() const { return visible_; }
    const std::optional<domain::Business> &business() const { return business_; }
    bool businessKnown() const { return businessRead_; }
    // True while a read of the list is under way.
    bool isLoading() const { return loading_; }
    bool canViewRevenue() const { return revenue_; }

    QLabel *headingLine() const { return heading_; }
    QPushButton *reportButton() const { return reportPdf_; }
    QPushButton *workbookButton() const { return workbook_; }
    QPushButton *periodButton(HistoryPeriod period) const;
    QLineEdit *searchField() const { return search_; }
    CardGridView *saleList() const { return list_; }
    SaleListModel *saleModel() const { return model_; }
    SaleCardDelegate *cardDelegate() const { return delegate_; }
    SaleDetailsDialog *detailsDialog() const { return details_; }
    // Voids and refunds from the details.
    RefundFlow *refundFlow() const { return refundFlow_; }
    // The refunds of the period or the search, as cards above the sales.
    QListView *refundList() const { return refundList_; }
    RefundListModel *refundModel() const { return refundModel_; }
    // The sale a refund card names, in the details.
    void openSale(const std::string &saleId);
    // The empty card's text, or an empty text while sale cards show.
    QString emptyText() const;

    // What the cards and buttons do, for the keyboard and the tests.
    void openDetails(int row);
    void shareRow(int row);
    void share(const domain::Sale &sale);
    void exportReport();
    void exportWorkbook();
    void exportReceipt();
    // The selected sale's receipt on the chosen printer, off the GUI thread.
    void printReceipt();
    void exportSaleWorkbook();

signals:
    // The list shown after a change of period, search or user.
    void listLoaded();
    // All the keys of the list have arrived (the whole list can be scrolled).
    void keysLoaded();
    void exportFinished();
    // A print from the details has ended; `success` false when "Impression impossible" showed.
    void printFinished(bool success);
    void backRequested();
    // The refunds behind the cards' badges have been read.
    void refundsLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The parts of the screen, top to bottom, into the content's column, then their wiring.
    void buildTitleRow(QWidget *content, QVBoxLayout *layout);
    void buildFilters(QWidget *content, QVBoxLayout *layout);
    void buildList(QWidget *content, QVBoxLayout *layout);
    void connectParts();
    void loadPeriod();
    void loadRefunds();
    void applySearch();
    void showList();
    // A read of the list failed: the error toast, and the list as it was.
    void loadFailed();
    void refreshRights();
    void renderHeading();
    void adaptToWidth();
    // Runs an export on a worker: the products first, then `write`; its toast at the end.
    template<typename Write>
    void runExport(QPushButton *button, Write write, const QString &title, const QString &text);

    app::Shop &services_;
    Notifier notifier_;
    ToastService &toasts_;
    std::optional<domain::Cashier> user_;
    bool userGiven_ = false;
    HistoryPeriod period_ = HistoryPeriod::Today;
    PeriodBounds bounds_;
    SaleSearch searchRule_;
    domain::SaleSummary visible_;
    std::optional<domain::Business> business_;
    bool businessRead_ = false;
    bool loading_ = false;
    // The last read of the list failed.
    bool failed_ = false;
    bool revenue_ = false;
    // Set when a newer search makes a scan under way pointless.
    std::shared_ptr<std::atomic<bool>> scanStop_;

    QLabel *heading_ = nullptr;
    QPushButton *reportPdf_ = nullptr;
    QPushButton *workbook_ = nullptr;
    std::array<QPushButton *, 3> periods_{};
    QLineEdit *search_ = nullptr;
    CardGridView *list_ = nullptr;
    SaleListModel *model_ = nullptr;
    SaleCardDelegate *delegate_ = nullptr;
    SaleDetailsDialog *details_ = nullptr;
    RefundFlow *refundFlow_ = nullptr;
    QListView *refundList_ = nullptr;
    RefundListModel *refundModel_ = nullptr;
};

} // namespace tilva::ui
