#pragma once

#include "domain/Product.h"

#include "ui/widgets/FormDialog.h"

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tilva::ui {

class ImagePicker;
class LabeledField;
class NumberField;

// What the product form submits once its own checks pass.
struct ProductFormValues
{
    std::string name;
    double price = 0;
    // Left at 0 when the form does not give it (see ProductFormDialog::costGiven).
    double cost = 0;
    double stock = 0;
    std::string category;
    std::string barcode;
    // The newly picked picture (a data: URL), none when nothing new was picked.
    std::optional<std::string> pickedImage;
};

// The add and edit dialogs of the products screen: the picture, the name, both prices side by
// side with the live loss warning under them, the stock beside the category, the barcode. The
// form refuses a required field left empty, a negative number or one with a fractional part
// before anything is called: the first refused field explains why and takes the focus.
class ProductFormDialog final : public FormDialog
{
    Q_OBJECT

public:
    enum class Mode { Add, Edit };

    ProductFormDialog(Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return mode_; }
    // Empty form, both prices at 0, no picture.
    void startEmpty();
    // The form filled from the product; its stored picture shows until another is picked.
    void startWith(const domain::Product &product);
    const std::string &productId() const { return productId_; }

    // What the user may see and change here: without the cost, its field is hidden (the form
    // then gives no cost); with prices fixed, both amounts are read-only and not given; the
    // loss warning needs both the cost and the margins.
    void setRights(bool showCost, bool pricesEditable, bool showLossWarning);
    bool pricesGiven() const { return pricesEditable_; }
    bool costGiven() const { return showCost_ && pricesEditable_; }

    // Runs the checks; the values when they pass.
    std::optional<ProductFormValues> validatedValues();
    bool showsLossWarning() const;

    QLineEdit *nameField() const { return name_; }
    NumberField *priceField() const { return price_; }
    NumberField *costField() const { return cost_; }
    NumberField *stockField() const { return stock_; }
    QLineEdit *categoryField() const { return category_; }
    QLineEdit *barcodeField() const { return barcode_; }
    ImagePicker *imagePicker() const { return picker_; }
    QPushButton *submitButton() const { return submit_; }
    // The message under a field, empty when it shows none.
    QString errorShownFor(QWidget *field) const;
    // A code another product already carries: the message under "Code-barres", which takes
    // the focus.
    void showBarcodeError(const QString &message);

signals:
    void submitted(const tilva::ui::ProductFormValues &values);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void clearErrors();
    void updateLossWarning();
    LabeledField *rowOf(QWidget *field) const;

    Mode mode_;
    std::string productId_;
    ImagePicker *picker_ = nullptr;
    QLineEdit *name_ = nullptr;
    NumberField *price_ = nullptr;
    NumberField *cost_ = nullptr;
    NumberField *stock_ = nullptr;
    QLineEdit *category_ = nullptr;
    QLineEdit *barcode_ = nullptr;
    QWidget *lossWarning_ = nullptr;
    QPushButton *submit_ = nullptr;
    bool showCost_ = true;
    bool pricesEditable_ = true;
    bool lossWarningAllowed_ = true;
};

} // namespace tilva::ui
