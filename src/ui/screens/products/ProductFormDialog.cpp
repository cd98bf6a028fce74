/*
 * Builds the product form once, then fills, checks and empties it for as many openings as the
 * screen asks. startEmpty is the common ground: the constructor ends with it, and startWith begins
 * with it before copying a product in. A change of either amount reaches updateLossWarning, and a
 * click on the submit button must pass validatedValues before submitted is emitted. Messages
 * appear in the LabeledField around an input, which rowOf finds through the parent widget.
 * setRights decides which amounts are checked and given.
 */
#include "ui/screens/products/ProductFormDialog.h"

#include "ui/frame/DisplayText.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/screens/products/ScanField.h"
#include "ui/widgets/ImagePicker.h"
#include "ui/widgets/LabeledField.h"
#include "ui/widgets/NumberField.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tilva::ui {

namespace {

// Whole numbers of at least 0, as the form asks for prices and stock.
constexpr NumberRules kWholeAtLeastZero{.required = true, .minimum = 0.0, .step = 1};

// zeroWhenCleared is true for the two amounts and false for the stock, which can therefore stand
// empty until the check refuses it as required.
NumberField *numberField(QWidget *parent, bool zeroWhenCleared)
{
    auto *field = new NumberField(parent);
    field->setRules(kWholeAtLeastZero);
    field->setZeroWhenCleared(zeroWhenCleared);
    return field;
}

QString textOf(const domain::Field<std::string> &field)
{
    return field.hasValue() ? QString::fromStdString(*field) : QString();
}

// An absent number becomes an empty text, not 0, so a product without a recorded stock opens with
// that field blank.
QString numberOf(const domain::Field<double> &field)
{
    return field.hasValue() ? numberText(*field) : QString();
}

} // namespace

ProductFormDialog::ProductFormDialog(Mode mode, QWidget *parent)
    : FormDialog(0.85, 320, parent)
    , mode_(mode)
{
    const bool add = mode == Mode::Add;
    const QString title
        = add ? QStringLiteral("Ajouter un produit") : QStringLiteral("Modifier le produit");
    setWindowTitle(title);
    setMinimumWidth(460);

    QWidget *content = fieldArea();
    content->setObjectName(QStringLiteral("ProductFormContent"));
    QVBoxLayout *layout = fieldLayout();

    auto *heading = new QLabel(title, content);
    setTextRole(heading, TextRole::Heading);
    layout->addWidget(heading);

    picker_ = new ImagePicker(content);
    layout->addWidget(new LabeledField(QStringLiteral("Photo du produit"), picker_, content));

    name_ = new QLineEdit(content);
    layout->addWidget(new LabeledField(QStringLiteral("Nom du produit *"), name_, content));

    auto *prices = new QHBoxLayout;
    prices->setSpacing(12);
    price_ = numberField(content, true);
    cost_ = numberField(content, true);
    prices->addWidget(new LabeledField(QStringLiteral("Prix de vente *"), price_, content), 1);
    prices->addWidget(new LabeledField(QStringLiteral("Prix d'achat *"), cost_, content), 1);
    layout->addLayout(prices);

    lossWarning_ = new QWidget(content);
    auto *loss = new QHBoxLayout(lossWarning_);
    loss->setContentsMargins(0, 0, 0, 0);
    loss->setSpacing(6);
    auto *lossIcon = new QLabel(lossWarning_);
    lossIcon->setPixmap(themedIcon(Icon::TriangleAlert, palette::red600)
                            .pixmap(QSize(16, 16), devicePixelRatioF()));
    auto *lossText = new QLabel(
        QStringLiteral("Attention: Vente à perte (Le coût est supérieur au prix)"), lossWarning_);
    setTextRole(lossText, TextRole::Error);
    lossText->setWordWrap(true);
    loss->addWidget(lossIcon, 0, Qt::AlignTop);
    loss->addWidget(lossText, 1);
    // Its place is kept while it is hidden, so the fields below never move as one types.
    QSizePolicy keep = lossWarning_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lossWarning_->setSizePolicy(keep);
    layout->addWidget(lossWarning_);

    auto *stockRow = new QHBoxLayout;
    stockRow->setSpacing(12);
    stock_ = numberField(content, false);
    category_ = new QLineEdit(content);
    stockRow->addWidget(
        new LabeledField(add ? QStringLiteral("Stock initial *") : QStringLiteral("Stock *"),
                         stock_, content),
        1);
    stockRow->addWidget(new LabeledField(QStringLiteral("Catégorie"), category_, content), 1);
    layout->addLayout(stockRow);

    barcode_ = new QLineEdit(content);
    layout->addWidget(new LabeledField(QStringLiteral("Code-barres"), barcode_, content));
    // A scanner ends its code with Enter: the code is filled in, the dialog stays open.
    keepEnterInField(barcode_);

    submit_ = new QPushButton(add ? QStringLiteral("Ajouter le produit")
                                  : QStringLiteral("Enregistrer les modifications"),
                              foot());
    setButtonVariant(submit_, ButtonVariant::Primary);
    submit_->setMinimumHeight(44);
    // The default button answers Enter from the one-line fields; the barcode was taken out of this
    // just above.
    submit_->setDefault(true);
    submit_->setCursor(Qt::PointingHandCursor);
    buttonRow()->addWidget(submit_);
    // Height beyond the form's own goes below it, never between the fields.
    layout->addStretch(1);

    // textChanged also fires for setText and clear, so filling the form by code moves the warning
    // as typing does.
    connect(price_, &QLineEdit::textChanged, this, &ProductFormDialog::updateLossWarning);
    connect(cost_, &QLineEdit::textChanged, this, &ProductFormDialog::updateLossWarning);
    connect(picker_, &ImagePicker::layoutChanged, this, &ProductFormDialog::fitHeight);
    // The dialog does not close here. The screen accepts it once the save has succeeded, so a
    // refused save keeps what was typed.
    connect(submit_, &QPushButton::clicked, this, [this] {
        if (const std::optional<ProductFormValues> values = validatedValues())
            emit submitted(*values);
    });
    // Comes last, because it touches the fields, their rows and the warning, which must all exist
    // by now.
    startEmpty();
}

// The barcode's row is reset too, since an earlier opening may have left a message there; the
// category has no check and so no message.
void ProductFormDialog::startEmpty()
{
    productId_.clear();
    picker_->reset();
    name_->clear();
    price_->setValue(0);
    cost_->setValue(0);
    stock_->clear();
    category_->clear();
    barcode_->clear();
    for (QWidget *field : {static_cast<QWidget *>(name_), static_cast<QWidget *>(price_),
                           static_cast<QWidget *>(cost_), static_cast<QWidget *>(stock_),
                           static_cast<QWidget *>(barcode_)})
        rowOf(field)->resetError();
    // An amount whose text did not change emits nothing, so the warning is brought up to date
    // explicitly.
    updateLossWarning();
}

void ProductFormDialog::startWith(const domain::Product &product)
{
    startEmpty();
    // Set after startEmpty, which clears it. The screen later finds the product to save by this
    // id.
    productId_ = product.id();
    name_->setText(QString::fromStdString(product.name()));
    price_->setText(numberOf(product.price()));
    // The cost goes in after the price: with a price of 1500 and a cost of 900, the other order
    // would pass through 900 over 0 and flash the warning.
    cost_->setText(numberOf(product.cost()));
    stock_->setText(numberOf(product.stock()));
    category_->setText(textOf(product.category()));
    barcode_->setText(textOf(product.barcode()));
    picker_->setStoredPicture(product.image().valueOr(std::string()));
    updateLossWarning();
}

// The messages are all worked out first, then taken in the order below. The first one that is not
// empty ends the run with nullopt, so a press shows one refusal at a time.
std::optional<ProductFormValues> ProductFormDialog::validatedValues()
{
    struct Check
    {
        QWidget *field;
        QString message;
    };
    // Amounts that the user may not set are not checked, since the refusal would point at a field
    // that cannot be corrected: a stored price of 12.5 passes when prices are fixed, though the
    // form's rule wants whole numbers.
    const Check checks[] = {
        {name_,
         name_->text().isEmpty() ? QStringLiteral("Veuillez renseigner ce champ.") : QString()},
        {price_, pricesEditable_ ? price_->validationMessage() : QString()},
        {cost_, costGiven() ? cost_->validationMessage() : QString()},
        {stock_, stock_->validationMessage()},
    };
    clearErrors();
    for (const Check &check : checks) {
        if (check.message.isEmpty())
            continue;
        rowOf(check.field)->showError(check.message);
        // A message longer than its kept line grows the dialog rather than scroll the form.
        fitHeight();
        check.field->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    ProductFormValues values;
    values.name = name_->text().toStdString();
    // Filled in even when prices are fixed, so a receiver must ask pricesGiven before using it.
    values.price = price_->value().value_or(0);
    values.cost = costGiven() ? cost_->value().value_or(0) : 0;
    values.stock = stock_->value().value_or(0);
    values.category = category_->text().toStdString();
    values.barcode = barcode_->text().toStdString();
    values.pickedImage = picker_->picked();
    return values;
}

// isHidden tells the warning's own state; isVisible would also be false whenever the dialog itself
// is closed.
bool ProductFormDialog::showsLossWarning() const
{
    return !lossWarning_->isHidden();
}

// Hides the whole cost row, label included, but leaves the amount in the field: costGiven, not an
// empty field, is what keeps a hidden cost out of the values.
void ProductFormDialog::setRights(bool showCost, bool pricesEditable, bool showLossWarning)
{
    showCost_ = showCost;
    pricesEditable_ = pricesEditable;
    lossWarningAllowed_ = showLossWarning;
    rowOf(cost_)->setVisible(showCost);
    for (NumberField *field : {price_, cost_}) {
        field->setReadOnly(!pricesEditable);
        // Tab skips a read-only amount, while a click still reaches it to select and copy.
        field->setFocusPolicy(pricesEditable ? Qt::StrongFocus : Qt::ClickFocus);
        repolish(field);
    }
    // Without the warning's permission its place is not kept either.
    QSizePolicy policy = lossWarning_->sizePolicy();
    policy.setRetainSizeWhenHidden(showLossWarning);
    lossWarning_->setSizePolicy(policy);
    updateLossWarning();
}

// Called once the form's own checks have passed and the lookup has found the code on another
// product.
void ProductFormDialog::showBarcodeError(const QString &message)
{
    rowOf(barcode_)->showError(message);
    fitHeight();
    barcode_->setFocus(Qt::OtherFocusReason);
}

QString ProductFormDialog::errorShownFor(QWidget *field) const
{
    LabeledField *row = rowOf(field);
    return row ? row->shownError() : QString();
}

// The same dialog object is opened again and again, so the focus is put back on the name each
// time.
void ProductFormDialog::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    name_->setFocus(Qt::OtherFocusReason);
}

// QDialog sends accept and reject through here. The submitted values hold their own copy of the
// picture, so discarding it does not touch a save.
void ProductFormDialog::done(int result)
{
    // Closing the dialog, by any means, discards the picture picked in it.
    picker_->discardPicked();
    QDialog::done(result);
}

// The barcode is not among these: its message comes from the screen's lookup, not from
// validatedValues.
void ProductFormDialog::clearErrors()
{
    for (QWidget *field : {static_cast<QWidget *>(name_), static_cast<QWidget *>(price_),
                           static_cast<QWidget *>(cost_), static_cast<QWidget *>(stock_)})
        rowOf(field)->clearError();
}

// A cost of 1200 over a price of 1000 is a loss; 1000 over 1000 is not. An amount without a value
// counts as 0.
void ProductFormDialog::updateLossWarning()
{
    const double price = price_->value().value_or(0);
    const double cost = cost_->value().value_or(0);
    const bool loss = lossWarningAllowed_ && cost > price;
    // True when the state shown differs from the one wanted: hidden during a loss, or shown
    // without one. The height is thus refitted on a change, not at each key.
    if (lossWarning_->isHidden() == loss) {
        lossWarning_->setVisible(loss);
        fitHeight();
    }
}

// Works only while the input is the direct child of its LabeledField; one more widget between them
// gives nullptr. Apart from errorShownFor, the callers use the result unchecked.
LabeledField *ProductFormDialog::rowOf(QWidget *field) const
{
    return field ? qobject_cast<LabeledField *>(field->parentWidget()) : nullptr;
}

} // namespace tilva::ui
