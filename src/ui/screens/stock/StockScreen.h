#pragma once

#include "domain/Cashier.h"
#include "domain/Product.h"
#include "domain/ReceiveGoodsUseCase.h"
#include "domain/StockCount.h"
#include "domain/StockDocument.h"
#include "ui/frame/Screen.h"

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTabWidget;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

struct ScreenContext;
class StockRowsModel;
class ToastService;

// "Stock": receptions, adjustments, counts and each product's history, for those who manage
// products (an administrator, or a cashier holding canManageProducts). Products are found by a
// scan (a barcode and Enter) or by their name; every read and write runs off the GUI thread.
class StockScreen final : public Screen
{
    Q_OBJECT

public:
    StockScreen(ScreenContext &context, QWidget *parent = nullptr);
    // The screen on its own, given the user with setUser(); without toasts or printing.
    StockScreen(app::Shop &services, QWidget *parent = nullptr);

    void setUser(const std::optional<domain::Cashier> &user);

    QTabWidget *tabs() const { return tabs_; }
    // The last outcome shown under the tabs ("Réception enregistrée", a refusal…).
    QLabel *status() const { return status_; }
    QLineEdit *supplierField() const { return supplier_; }
    QLineEdit *referenceField() const { return reference_; }
    QLineEdit *receptionProductField() const { return receptionProduct_; }
    QSpinBox *receptionQuantityField() const { return receptionQuantity_; }
    QSpinBox *receptionCostField() const { return receptionCost_; }
    QPushButton *validateReceptionButton() const { return validateReception_; }
    StockRowsModel *receptionModel() const { return receptionModel_; }
    QLineEdit *adjustmentProductField() const { return adjustProduct_; }
    QComboBox *adjustmentDirection() const { return adjustDirection_; }
    QSpinBox *adjustmentQuantityField() const { return adjustQuantity_; }
    QComboBox *adjustmentMotif() const { return adjustMotif_; }
    QLineEdit *countProductField() const { return countProduct_; }
    QSpinBox *countedField() const { return counted_; }
    QPushButton *validateCountButton() const { return validateCount_; }
    StockRowsModel *countModel() const { return countModel_; }
    QLineEdit *historyProductField() const { return historyProduct_; }
    StockRowsModel *historyModel() const { return historyModel_; }
    // Print or export the last validated reception or count.
    QPushButton *printButton() const { return printButton_; }
    QPushButton *pdfButton() const { return pdfButton_; }

signals:
    void backRequested();
    // A reception, an adjustment or a count was written: its title and summary.
    void recorded(const QString &title, const QString &description);
    // Any request ended (written, refused or failed), for whoever waits on the screen.
    void settled();

private:
    QWidget *buildReception();
    QWidget *buildAdjustment();
    QWidget *buildCount();
    QWidget *buildHistory();
    // Finds the product a scan or a name designates, then hands it to `found`.
    void withProduct(const QString &text, std::function<void(const domain::Product &)> found);
    void addReceptionLine();
    void validateReception();
    void adjust();
    void countLine();
    void validateCount();
    void showHistory();
    void refreshMotifs();
    void refreshSuppliers();
    void refreshCategories();
    void refreshReception();
    void refreshCount();
    void fail(const QString &message);
    void exportLast();
    void printLast();
    std::string businessId() const;
    std::string userId() const;
    bool showsCosts() const;

    app::Shop &services_;
    ToastService *toasts_ = nullptr;
    std::optional<domain::Cashier> user_;
    QTabWidget *tabs_ = nullptr;
    QLabel *status_ = nullptr;
    QLineEdit *supplier_ = nullptr;
    QLineEdit *reference_ = nullptr;
    QLineEdit *receptionProduct_ = nullptr;
    QSpinBox *receptionQuantity_ = nullptr;
    QSpinBox *receptionCost_ = nullptr;
    QLabel *receptionTotal_ = nullptr;
    QPushButton *validateReception_ = nullptr;
    StockRowsModel *receptionModel_ = nullptr;
    std::vector<domain::ReceptionLineInput> receptionLines_;
    std::vector<QString> receptionNames_;
    QLineEdit *adjustProduct_ = nullptr;
    QComboBox *adjustDirection_ = nullptr;
    QSpinBox *adjustQuantity_ = nullptr;
    QComboBox *adjustMotif_ = nullptr;
    QLineEdit *adjustNote_ = nullptr;
    QPushButton *adjustButton_ = nullptr;
    QLineEdit *countProduct_ = nullptr;
    QSpinBox *counted_ = nullptr;
    QCheckBox *zeroUncounted_ = nullptr;
    QComboBox *countScope_ = nullptr;
    QPushButton *validateCount_ = nullptr;
    StockRowsModel *countModel_ = nullptr;
    domain::StockCount count_;
    QLineEdit *historyProduct_ = nullptr;
    StockRowsModel *historyModel_ = nullptr;
    QPushButton *printButton_ = nullptr;
    QPushButton *pdfButton_ = nullptr;
    std::optional<domain::StockDocument> last_;
};

} // namespace tilva::ui
