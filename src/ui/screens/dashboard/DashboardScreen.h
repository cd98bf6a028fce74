#pragma once

#include "domain/Cashier.h"
#include "ui/frame/Screen.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/dashboard/DashboardLoad.h"
#include "ui/screens/dashboard/DashboardPeriod.h"
#include "ui/screens/dashboard/DashboardRights.h"
#include "ui/widgets/RangeSelection.h"

#include <QList>

#include <array>
#include <optional>

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

struct ScreenContext;
class LineBarChart;
class RangeCalendar;
class SummaryCard;

// "/dashboard": how the business did over a chosen period. The four figures, the sales and
// profit charts, the best sellers and the busy parts of the day, an alert for the products
// that run low, and the period's sales report as a PDF. Every change of period or of the
// custom range reads everything again on a worker; the latest choice wins.
class DashboardScreen final : public Screen
{
    Q_OBJECT

public:
    static constexpr std::size_t kLowStockShown = DashboardData::kLowStockShown;

    explicit DashboardScreen(ScreenContext &context, QWidget *parent = nullptr);
    // The screen on its own, given the user with setUser().
    DashboardScreen(app::Shop &services, ToastService &toasts, QWidget *parent = nullptr);
    ~DashboardScreen() override;

    // The logged-in user; a different one reads everything again. Nobody: the loading view
    // stays and nothing is read.
    void setUser(const std::optional<domain::Cashier> &user);
    void setPeriod(Period period);
    Period period() const { return period_; }
    const TimeRange &customRange() const { return custom_; }
    // The custom range of the chosen days, the last one included; read again at once.
    void chooseDays(QDate first, QDate last);

    bool isLoading() const { return loading_; }
    bool showsLoadingView() const;
    const DashboardData &data() const { return data_; }
    DashboardRights rights() const { return rights_; }

    QComboBox *periodSelect() const { return periodSelect_; }
    QPushButton *rangeButton() const { return rangeButton_; }
    QPushButton *exportButton() const { return export_; }
    RangeCalendar *calendar() const { return calendar_; }
    QFrame *calendarPopup() const { return calendarPopup_; }
    QFrame *lowStockCard() const { return lowStock_; }
    QLabel *lowStockLine() const { return lowStockLine_; }
    QList<QLabel *> lowStockNames() const;
    QPushButton *allProductsLink() const { return allProducts_; }
    QLabel *periodHeading() const { return heading_; }
    // VENTES, BÉNÉFICES, TRANSACTIONS, MARGE MOYENNE.
    SummaryCard *figureCard(int i) const { return figures_.at(static_cast<std::size_t>(i)); }
    // "Ventes à crédit", then "Encaissements clients": shown with the revenue.
    SummaryCard *creditCard(int i) const { return credit_.at(static_cast<std::size_t>(i)); }
    int figureColumns() const { return figureColumns_; }
    LineBarChart *salesChart() const { return salesChart_; }
    LineBarChart *profitChart() const { return profitChart_; }
    QWidget *salesChartCard() const { return salesCard_; }
    QWidget *profitChartCard() const { return profitCard_; }
    // The texts of the rows shown, one text per row, its parts joined by " | ".
    QStringList topProductRows() const;
    QStringList busyPartRows() const;
    // The empty texts, or an empty text while rows show.
    QString topProductsEmptyText() const;
    QString busyPartsEmptyText() const;

    void openCalendar();
    void exportReport();

signals:
    void dataLoaded();
    void exportFinished();
    void backRequested();
    void productsRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The parts of the screen, top to bottom, built into the content's column.
    void buildTitleRow(QWidget *content, QVBoxLayout *layout);
    void buildCalendar();
    void buildLowStockCard(QWidget *content, QVBoxLayout *layout);
    void buildFigures(QWidget *content, QVBoxLayout *layout);
    void buildCharts(QWidget *content, QVBoxLayout *layout);
    void buildLists(QWidget *content, QVBoxLayout *layout);
    void load();
    void finishLoad();
    void showData(const DashboardData &data);
    void showLowStock();
    void showLists();
    void applyRights();
    void relayout();
    void refreshRangeButton();

    app::Shop &services_;
    ToastService &toasts_;
    Notifier notifier_;
    std::optional<domain::Cashier> user_;
    DashboardRights rights_;
    Period period_ = Period::SevenDays;
    TimeRange custom_;
    // The days the calendar shows chosen, and those of the custom range in force.
    RangeSelection chosen_;
    RangeSelection chosenInForce_;
    DashboardData data_;
    bool loading_ = true;
    bool everLoaded_ = false;
    int figureColumns_ = 0;

    QStackedWidget *pages_ = nullptr;
    QComboBox *periodSelect_ = nullptr;
    QPushButton *rangeButton_ = nullptr;
    QPushButton *export_ = nullptr;
    QFrame *calendarPopup_ = nullptr;
    RangeCalendar *calendar_ = nullptr;
    QFrame *lowStock_ = nullptr;
    QLabel *lowStockLine_ = nullptr;
    QVBoxLayout *lowStockList_ = nullptr;
    QPushButton *allProducts_ = nullptr;
    QLabel *heading_ = nullptr;
    QGridLayout *figureGrid_ = nullptr;
    std::array<SummaryCard *, 4> figures_{};
    std::array<SummaryCard *, 2> credit_{};
    QGridLayout *chartGrid_ = nullptr;
    QWidget *salesCard_ = nullptr;
    QWidget *profitCard_ = nullptr;
    LineBarChart *salesChart_ = nullptr;
    LineBarChart *profitChart_ = nullptr;
    QGridLayout *listGrid_ = nullptr;
    QWidget *topCard_ = nullptr;
    QWidget *busyCard_ = nullptr;
    QVBoxLayout *topRows_ = nullptr;
    QVBoxLayout *busyRows_ = nullptr;
    QLabel *topEmpty_ = nullptr;
    QLabel *busyEmpty_ = nullptr;
    QStringList topRowTexts_;
    QStringList busyRowTexts_;
};

} // namespace tilva::ui
