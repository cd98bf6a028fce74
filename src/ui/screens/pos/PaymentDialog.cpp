/*
 * Collects how a sale is paid and asks, through confirmRequested(), for it to be recorded; it
 * records nothing itself. The state is total_, method_ and the texts in the fields: a change of
 * total or method goes through render(), which shows the panel of the method and refreshes the
 * figures, while typing refreshes only the cash or credit part. The owner sets the total and the
 * customers, reads the answers through the getters, brackets the recording with setRecording() and
 * calls clearEntries() once it succeeds. Showing and hiding the dialog also creates and removes
 * the veil over the parent window.
 */
#include "ui/screens/pos/PaymentDialog.h"

#include "domain/MobileMoney.h"

#include "domain/PaymentMethod.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/screens/pos/PaymentRules.h"
#include "ui/widgets/NumberField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

Icon methodIcon(std::string_view method)
{
    if (method == domain::kPaymentMobileMoney)
        return Icon::Smartphone;
    if (method == domain::kPaymentCard)
        return Icon::ShoppingCart;
    if (method == domain::kPaymentCredit)
        return Icon::Users;
    // Cash has no test of its own: it lands here, as does a value that matches no method.
    return Icon::Banknote;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

// A pale rounded row: label left, amount right.
QWidget *amountRow(const QString &label, QLabel *value, const QColor &background,
                   const QColor &border, QWidget *parent)
{
    auto *row = new QWidget(parent);
    // A plain QWidget needs this attribute to paint the background and border of its style sheet.
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setObjectName(QStringLiteral("PaymentAmountRow"));
    // The rule names the row's id, so the border and background do not spread to the labels inside
    // it.
    row->setStyleSheet(QStringLiteral("#PaymentAmountRow { background: %1; border: 1px solid %2; "
                                      "border-radius: 10px; }")
                           .arg(background.name(), border.name()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *caption = new QLabel(label, row);
    QFont font = caption->font();
    font.setWeight(QFont::Medium);
    caption->setFont(font);
    layout->addWidget(caption);
    layout->addStretch(1);
    // The layout moves the label under the row, whatever parent it was created with; the caller
    // keeps its pointer to change the text later.
    layout->addWidget(value);
    return row;
}

// A pale veil over the dialog's window: a press on it closes the dialog.
class OutsideVeil final : public QWidget
{
public:
    // The veil is a child of the window, so it covers that window's widgets but not the dialog,
    // which is a window of its own.
    OutsideVeil(QDialog *dialog, QWidget *window)
        : QWidget(window)
        , dialog_(dialog)
    {
        setObjectName(QStringLiteral("PaymentDialogVeil"));
        setAccessibleName(QStringLiteral("Fermer"));
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An alpha of 70 out of 255 covers about 27 %, so the cart stays readable underneath.
        QPainter(this).fillRect(rect(), QColor(15, 23, 42, 70));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The press ends here and does not travel on to the window behind. Rejecting hides the
        // dialog, whose hideEvent() then disposes of this veil while this handler is still
        // running.
        event->accept();
        dialog_->reject();
    }

private:
    // Not owned: the dialog creates the veil and disposes of it.
    QDialog *dialog_;
};

} // namespace

PaymentDialog::PaymentDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Finaliser la vente"));
    // Not modal: the veil stands in for it, and lets a click outside reach the dialog.
    setModal(false);
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 24);
    layout->setSpacing(16);

    auto *title = new QLabel(QStringLiteral("Finaliser la vente"), this);
    setTextRole(title, TextRole::Heading);
    layout->addWidget(title);

    totalValue_ = new QLabel(this);
    totalValue_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;")
                                   .arg(palette::emerald700.name()));
    layout->addWidget(amountRow(QStringLiteral("Total à payer"), totalValue_, palette::emerald50,
                                palette::emerald200, this));

    layout->addWidget(fieldLabel(QStringLiteral("Mode de paiement"), this));
    auto *methodRow = new QHBoxLayout;
    methodRow->setSpacing(10);
    methods_ = new QButtonGroup(this);
    methods_->setExclusive(true);
    // Credit is added to a copy for these buttons only; the shared list stays without it, and the
    // deposit's own list relies on that.
    std::vector<domain::PaymentMethodOption> options(domain::kPaymentMethods.begin(),
                                                     domain::kPaymentMethods.end());
    options.push_back({domain::kPaymentCredit, "Crédit client"});
    for (const domain::PaymentMethodOption &option : options) {
        auto *button = new QToolButton(this);
        button->setText(
            QString::fromUtf8(option.label.data(), static_cast<qsizetype>(option.label.size())));
        button->setAccessibleName(button->text());
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setMinimumHeight(84);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        // The property ties a button to its method: the click handler, render() and methodButton()
        // all read it, so the visible label can change freely.
        button->setProperty(
            "method",
            QString::fromLatin1(option.value.data(), static_cast<qsizetype>(option.value.size())));
        button->setObjectName(QStringLiteral("PaymentMethodButton"));
        methods_->addButton(button);
        methodRow->addWidget(button);
    }
    // The colour marks are replaced as plain text, so a mark must not be the beginning of another
    // one used here: replacing "@slate50" would also eat into a "@slate500". The :checked:focus
    // rule is the more specific one and keeps the focus ring visible on the green of the chosen
    // button.
    setStyleSheet(QStringLiteral(
                      "QToolButton#PaymentMethodButton { background: @white; border: 1px solid "
                      "@slate200; border-radius: 10px; padding: 10px 6px; font-weight: 600; "
                      "color: @slate700; }"
                      "QToolButton#PaymentMethodButton:hover { background: @slate50; border-color: "
                      "@emerald500; }"
                      "QToolButton#PaymentMethodButton:checked { background: @emerald600; "
                      "border-color: @emerald600; color: @white; }"
                      "QToolButton#PaymentMethodButton:focus { border: 2px solid @emerald500; }"
                      "QToolButton#PaymentMethodButton:checked:focus { border: 2px solid "
                      "@emerald800; }")
                      .replace(QStringLiteral("@white"), palette::white.name())
                      .replace(QStringLiteral("@slate200"), palette::slate200.name())
                      .replace(QStringLiteral("@slate50"), palette::slate50.name())
                      .replace(QStringLiteral("@slate700"), palette::slate700.name())
                      .replace(QStringLiteral("@emerald500"), palette::emerald500.name())
                      .replace(QStringLiteral("@emerald600"), palette::emerald600.name())
                      .replace(QStringLiteral("@emerald800"), palette::emerald800.name()));
    layout->addLayout(methodRow);

    cashPanel_ = new QWidget(this);
    auto *cash = new QVBoxLayout(cashPanel_);
    cash->setContentsMargins(0, 0, 0, 0);
    cash->setSpacing(8);
    auto *amountLabel = fieldLabel(QStringLiteral("Montant reçu"), cashPanel_);
    amount_ = new NumberField(cashPanel_);
    // The field is given no lower bound; whether the amount covers the total is judged in
    // renderCash(), which shows the message.
    amount_->setRules({.required = false, .minimum = std::nullopt, .step = 0.01});
    amount_->setAccessibleName(QStringLiteral("Montant reçu"));
    amountLabel->setBuddy(amount_);
    changeValue_ = new QLabel(cashPanel_);
    changeValue_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;")
                                    .arg(palette::emerald700.name()));
    changeRow_ = amountRow(QStringLiteral("Monnaie à rendre"), changeValue_, palette::emerald50,
                           palette::emerald200, cashPanel_);
    insufficient_ = new QLabel(QStringLiteral("Le montant reçu est insuffisant"), cashPanel_);
    setTextRole(insufficient_, TextRole::Error);
    cash->addWidget(amountLabel);
    cash->addWidget(amount_);
    cash->addWidget(changeRow_);
    cash->addWidget(insufficient_);
    layout->addWidget(cashPanel_);

    mobilePanel_ = new QWidget(this);
    auto *mobile = new QVBoxLayout(mobilePanel_);
    mobile->setContentsMargins(0, 0, 0, 0);
    mobile->setSpacing(8);
    auto *numberLabel = fieldLabel(QStringLiteral("Numéro Mobile Money"), mobilePanel_);
    number_ = new QLineEdit(mobilePanel_);
    number_->setPlaceholderText(QStringLiteral("Ex: +225 07 XX XX XX XX"));
    number_->setAccessibleName(QStringLiteral("Numéro Mobile Money"));
    // Only a hint for on-screen keyboards, not a validator: a real keyboard can still type other
    // characters, and mobileMoneyNumber() returns the text as it stands.
    number_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    numberLabel->setBuddy(number_);
    mobile->addWidget(numberLabel);
    mobile->addWidget(number_);
    // The operator and the code of its confirmation message, to match the operator's statement.
    auto *details = new QHBoxLayout;
    details->setSpacing(8);
    // A combo box selects the first item it receives, so the first operator of the list is the
    // answer when the user touches nothing.
    operator_ = new QComboBox(mobilePanel_);
    operator_->setAccessibleName(QStringLiteral("Opérateur"));
    for (const std::string &name : domain::defaultMobileMoneyOperators())
        operator_->addItem(QString::fromStdString(name));
    reference_ = new QLineEdit(mobilePanel_);
    reference_->setPlaceholderText(QStringLiteral("Référence de la transaction"));
    reference_->setAccessibleName(QStringLiteral("Référence de la transaction"));
    reference_->setMaxLength(40);
    details->addWidget(operator_, 1);
    details->addWidget(reference_, 2);
    mobile->addLayout(details);
    layout->addWidget(mobilePanel_);
    // Must come before the render() that ends the constructor, which uses the credit panel and its
    // fields.
    buildCreditPanel(layout);

    layout->addStretch(1);
    confirm_ = new QPushButton(QStringLiteral("Confirmer la vente"), this);
    setButtonVariant(confirm_, ButtonVariant::Primary);
    confirm_->setMinimumHeight(46);
    // Enter in a text field presses this button.
    confirm_->setDefault(true);
    confirm_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(confirm_);

    // buttonClicked comes from a user's click, not from setChecked(), so the setChecked() calls in
    // render() do not lead back here.
    connect(methods_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        method_ = button->property("method").toString().toStdString();
        render();
        focusFirstField();
    });
    connect(amount_, &QLineEdit::textChanged, this, [this] { renderCash(); });
    // On the screen itself F9 holds the cart; here it chooses the credit.
    auto *credit = new QShortcut(QKeySequence(Qt::Key_F9), this);
    // The shortcut clicks no button, so it repeats what the click handler does: set the method,
    // render, then move the focus.
    connect(credit, &QShortcut::activated, this, [this] {
        setMethod(std::string(domain::kPaymentCredit));
        focusFirstField();
    });
    // The flag is tested as well as the button being disabled, so the signal stays silent during a
    // recording however the click was produced.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (!recording_)
            emit confirmRequested();
    });
    // Brings the widgets in line with the initial state, cash and a total of 0. It stays last
    // because it touches the widgets of all the panels.
    render();
}

// The total feeds the amount's placeholder, the change and the credit figures, hence the full
// render. Entries already typed are kept and judged against the new total.
void PaymentDialog::setTotal(double total)
{
    total_ = total;
    render();
}

// Leaves the focus where it is; a caller that wants it in the method's panel calls
// focusFirstField() afterwards.
void PaymentDialog::setMethod(const std::string &method)
{
    method_ = method;
    render();
}

QString PaymentDialog::mobileMoneyNumber() const
{
    return number_->text();
}

QString PaymentDialog::mobileMoneyOperator() const
{
    return operator_->currentText();
}

QString PaymentDialog::transactionReference() const
{
    // Trimmed, so that spaces pasted around the code do not become part of it; the phone number
    // above is returned untrimmed.
    return reference_->text().trimmed();
}

QString PaymentDialog::amountReceived() const
{
    return amount_->text();
}

// Also left as they were: the operator, the deposit's method and the day in the date field. That
// day no longer counts, since dueDate() gives nothing once its box is unchecked.
void PaymentDialog::clearEntries()
{
    number_->clear();
    reference_->clear();
    amount_->clear();
    // An acompte, a new customer or a date belongs to the sale just recorded.
    deposit_->clear();
    newName_->clear();
    newPhone_->clear();
    // If it was checked, this runs the toggled handler, which hides the name and phone row and
    // enables the customer list again.
    newCustomer_->setChecked(false);
    hasDueDate_->setChecked(false);
    render();
}

void PaymentDialog::setRecording(bool recording)
{
    recording_ = recording;
    // Enter is covered too: the dialog does not press a disabled default button.
    confirm_->setEnabled(!recording);
}

// Returns null when no button carries that method.
QAbstractButton *PaymentDialog::methodButton(const std::string &method) const
{
    for (QAbstractButton *button : methods_->buttons()) {
        if (button->property("method").toString().toStdString() == method)
            return button;
    }
    return nullptr;
}

QString PaymentDialog::cashFeedback() const
{
    // isHidden() tells a widget's own flag, where isVisible() would be false for everything until
    // the dialog is on screen. As it ignores the parents, the panel has to be tested first: with
    // another method chosen, the change row inside may still be flagged as shown.
    if (cashPanel_->isHidden())
        return {};
    if (!changeRow_->isHidden())
        return QStringLiteral("Monnaie à rendre ") + changeValue_->text();
    if (!insufficient_->isHidden())
        return insufficient_->text();
    return {};
}

void PaymentDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event can come again while a veil is already there, which must not add a second one.
    // Without a parent there is no window to cover, and so no veil.
    if (!veil_ && parentWidget()) {
        QWidget *window = parentWidget()->window();
        veil_ = new OutsideVeil(this, window);
        // The veil is in no layout, so the dialog watches the window and resizes the veil itself
        // in eventFilter().
        window->installEventFilter(this);
        // A child added to a window already on screen starts hidden, and has to be raised above
        // the widgets there.
        veil_->show();
        veil_->raise();
    }
    focusFirstField();
}

void PaymentDialog::hideEvent(QHideEvent *event)
{
    if (veil_) {
        // Undoes the installEventFilter() of showEvent(), and needs the veil to reach the window,
        // so it comes before the pointer is cleared.
        veil_->window()->removeEventFilter(this);
        veil_->hide();
        // Not a plain delete: when the click on the veil closes the dialog, this runs inside the
        // veil's own mousePressEvent(). Clearing the pointer lets the next show build a new veil
        // and makes outsideArea() return null.
        veil_->deleteLater();
        veil_ = nullptr;
    }
    QDialog::hideEvent(event);
}

bool PaymentDialog::eventFilter(QObject *watched, QEvent *event)
{
    // When the window grows from 1280x720 to 1600x900, the veil takes the new 1600x900 rectangle,
    // leaving no strip of the cart open to clicks. The event is only observed: the window still
    // handles it.
    if (veil_ && watched == veil_->parentWidget() && event->type() == QEvent::Resize)
        veil_->setGeometry(veil_->parentWidget()->rect());
    return QDialog::eventFilter(watched, event);
}

// Redraws everything that depends on total_ and method_. It changes neither of them and none of
// the typed texts, so it can be called at any time after construction.
void PaymentDialog::render()
{
    totalValue_->setText(moneyText(total_));
    amount_->setPlaceholderText(amountPlaceholder(total_));
    for (QAbstractButton *button : methods_->buttons()) {
        const bool selected = button->property("method").toString().toStdString() == method_;
        // The group is exclusive and refuses to uncheck its current button. Going from cash to
        // card, the false given to cash has no effect; the true given to card is what unchecks it.
        button->setChecked(selected);
        const std::string method = button->property("method").toString().toStdString();
        button->setIcon(
            themedIcon(methodIcon(method), selected ? palette::white : palette::slate700));
    }
    // Card matches none of the three tests and shows no panel, having nothing to enter.
    cashPanel_->setVisible(method_ == domain::kPaymentCash);
    mobilePanel_->setVisible(method_ == domain::kPaymentMobileMoney);
    creditPanel_->setVisible(method_ == domain::kPaymentCredit);
    // renderCash() comes last because it ends by fitting the dialog's size, which needs the
    // panels' visibility and the credit text settled.
    renderCredit();
    renderCash();
}

// Builds the credit panel into the given layout. The signals are connected at the end, once the
// widgets their handlers use exist.
void PaymentDialog::buildCreditPanel(QVBoxLayout *layout)
{
    creditPanel_ = new QWidget(this);
    auto *credit = new QVBoxLayout(creditPanel_);
    credit->setContentsMargins(0, 0, 0, 0);
    credit->setSpacing(8);
    auto *customerLabel = fieldLabel(QStringLiteral("Client"), creditPanel_);
    auto *customerRow = new QHBoxLayout;
    customer_ = new QComboBox(creditPanel_);
    customer_->setEditable(true);
    // Typed text must never become an item: the position in this list is also the index in
    // customers_, and an extra row would match no customer.
    customer_->setInsertPolicy(QComboBox::NoInsert);
    customer_->setAccessibleName(QStringLiteral("Client"));
    customer_->lineEdit()->setPlaceholderText(QStringLiteral("Rechercher un client..."));
    // By name or phone, wherever the typed text falls in "{name} · {phone}".
    customer_->completer()->setFilterMode(Qt::MatchContains);
    // An editable combo box completes inline by default, which can only extend a text from its
    // beginning; matches in the middle need the popup.
    customer_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    customerLabel->setBuddy(customer_);
    newCustomer_ = new QPushButton(QStringLiteral("Nouveau client"), creditPanel_);
    newCustomer_->setCheckable(true);
    setButtonVariant(newCustomer_, ButtonVariant::Outline);
    customerRow->addWidget(customer_, 1);
    customerRow->addWidget(newCustomer_);
    newCustomerRow_ = new QWidget(creditPanel_);
    auto *newRow = new QHBoxLayout(newCustomerRow_);
    newRow->setContentsMargins(0, 0, 0, 0);
    newName_ = new QLineEdit(newCustomerRow_);
    newName_->setPlaceholderText(QStringLiteral("Nom"));
    newName_->setAccessibleName(QStringLiteral("Nom"));
    newPhone_ = new QLineEdit(newCustomerRow_);
    newPhone_->setPlaceholderText(QStringLiteral("Téléphone"));
    newPhone_->setAccessibleName(QStringLiteral("Téléphone"));
    newRow->addWidget(newName_, 1);
    newRow->addWidget(newPhone_, 1);
    creditFigures_ = new QLabel(creditPanel_);
    creditFigures_->setWordWrap(true);
    auto *depositLabel = fieldLabel(QStringLiteral("Acompte versé"), creditPanel_);
    auto *depositRow = new QHBoxLayout;
    deposit_ = new NumberField(creditPanel_);
    deposit_->setRules({.required = false, .minimum = 0.0, .step = 1});
    deposit_->setAccessibleName(QStringLiteral("Acompte versé"));
    depositLabel->setBuddy(deposit_);
    depositMethod_ = new QComboBox(creditPanel_);
    depositMethod_->setAccessibleName(QStringLiteral("Mode de l'acompte"));
    // The shared list has no credit entry, so a deposit cannot itself be put on credit. The label
    // is what the user sees, the value is the item data that depositMethod() returns.
    for (const domain::PaymentMethodOption &option : domain::kPaymentMethods) {
        depositMethod_->addItem(
            QString::fromUtf8(option.label.data(), static_cast<qsizetype>(option.label.size())),
            QString::fromLatin1(option.value.data(), static_cast<qsizetype>(option.value.size())));
    }
    depositRow->addWidget(deposit_, 1);
    depositRow->addWidget(depositMethod_);
    auto *dueRow = new QHBoxLayout;
    hasDueDate_ = new QCheckBox(QStringLiteral("Date de paiement prévue"), creditPanel_);
    // Proposes one week from the day the dialog is built: on the 28th of a 30-day month, the 5th
    // of the next.
    dueDate_ = new QDateEdit(QDate::currentDate().addDays(7), creditPanel_);
    dueDate_->setCalendarPopup(true);
    dueDate_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dueDate_->setAccessibleName(QStringLiteral("Date de paiement prévue"));
    // toggled is sent only on a change, so the state matching the unchecked box has to be set by
    // hand.
    dueDate_->setEnabled(false);
    dueRow->addWidget(hasDueDate_);
    dueRow->addWidget(dueDate_, 1);
    credit->addWidget(customerLabel);
    credit->addLayout(customerRow);
    credit->addWidget(newCustomerRow_);
    credit->addWidget(creditFigures_);
    credit->addWidget(depositLabel);
    credit->addLayout(depositRow);
    credit->addLayout(dueRow);
    layout->addWidget(creditPanel_);

    connect(customer_, &QComboBox::currentIndexChanged, this, [this] { renderCredit(); });
    connect(deposit_, &QLineEdit::textChanged, this, [this] { renderCredit(); });
    connect(hasDueDate_, &QCheckBox::toggled, dueDate_, &QWidget::setEnabled);
    // While a new customer is being entered the list is disabled, chosenCustomer() returns null,
    // and the figures start from a balance and a ceiling of 0.
    connect(newCustomer_, &QPushButton::toggled, this, [this](bool on) {
        newCustomerRow_->setVisible(on);
        customer_->setEnabled(!on);
        if (on)
            newName_->setFocus(Qt::OtherFocusReason);
        renderCredit();
    });
    // As with the date, no toggled signal has run yet to hide the row.
    newCustomerRow_->setVisible(false);
}

void PaymentDialog::setCustomers(std::vector<domain::CustomerAccount> accounts)
{
    // The choice is remembered by customer id, not by position, as the new list may be ordered
    // differently. It has to be read before the list is cleared.
    const QString kept = customer_->currentData().toString();
    customers_ = std::move(accounts);
    // Clearing and filling move the current index, and each move would run renderCredit() on a
    // half-filled list. The signals are held back and the figures refreshed once at the end.
    const QSignalBlocker block(customer_);
    customer_->clear();
    // One item per account, in the same order, so that item i stands for customers_[i];
    // chosenCustomer() depends on it.
    for (const domain::CustomerAccount &account : customers_) {
        const auto &c = account.customer.fields();
        QString text = QString::fromStdString(c.name);
        if (c.phone.hasValue())
            text += QStringLiteral(" · ") + QString::fromStdString(*c.phone);
        customer_->addItem(text, QString::fromStdString(c.id));
    }
    // Filling an empty list selects its first item, so the choice is set again explicitly. If the
    // former customer is gone, findData() gives -1 and nobody is chosen, rather than whoever comes
    // first.
    customer_->setCurrentIndex(customer_->findData(kept));
    renderCredit();
}

// The pointer leads into customers_ and is valid only until the next setCustomers(). The text is
// compared too, because editing it can leave the index behind: with "{name} · {phone}" chosen and
// the phone then erased, the index still points at the customer but the result is null.
const domain::CustomerAccount *PaymentDialog::chosenCustomer() const
{
    if (makesNewCustomer())
        return nullptr;
    const int index = customer_->currentIndex();
    // A typed text that matches no customer chooses nobody.
    if (index < 0 || index >= static_cast<int>(customers_.size())
        || customer_->currentText() != customer_->itemText(index))
        return nullptr;
    return &customers_[static_cast<std::size_t>(index)];
}

bool PaymentDialog::makesNewCustomer() const
{
    return newCustomer_->isChecked();
}

QString PaymentDialog::newCustomerName() const
{
    return newName_->text();
}

QString PaymentDialog::newCustomerPhone() const
{
    return newPhone_->text();
}

QString PaymentDialog::depositText() const
{
    // The text as typed; renderCredit() hands the same text to creditSummary() to work out the
    // rest.
    return deposit_->text();
}

std::string PaymentDialog::depositMethod() const
{
    return depositMethod_->currentData().toString().toStdString();
}

std::optional<std::string> PaymentDialog::dueDate() const
{
    if (!hasDueDate_->isChecked())
        return std::nullopt;
    // The field displays day, month, year, but the result puts the year first, whatever the
    // display format.
    return dueDate_->date().toString(Qt::ISODate).toStdString();
}

void PaymentDialog::renderCredit()
{
    // The panel exists only once buildCreditPanel() has run; before that there is nothing to fill.
    if (!creditPanel_)
        return;
    const domain::CustomerAccount *chosen = chosenCustomer();
    // With nobody chosen the balance counts as 0, so the rest to pay can still be worked out from
    // the total and the deposit.
    const double balance = chosen ? chosen->balance : 0;
    const double limit = chosen ? chosen->customer.creditLimit() : 0;
    const CreditSummary summary = creditSummary(total_, balance, deposit_->text());
    QStringList lines;
    // The balance lines appear only when there is a customer, existing or new, since a 0 for
    // nobody would read as a real balance. That makes one line without a customer and four with
    // one, plus the refusal, if any, at the end.
    if (chosen || makesNewCustomer()) {
        lines << QStringLiteral("Solde actuel: ") + moneyText(balance)
              << QStringLiteral("Plafond: ") + moneyText(limit);
    }
    lines << QStringLiteral("Reste à payer: ") + moneyText(summary.rest);
    if (chosen || makesNewCustomer())
        lines << QStringLiteral("Nouveau solde: ") + moneyText(summary.newBalance);
    if (!summary.refusal.isEmpty())
        lines << summary.refusal;
    creditFigures_->setText(lines.join(QLatin1Char('\n')));
}

void PaymentDialog::renderCash()
{
    const CashChange change = cashChange(total_, amount_->text());
    // At most one of the two shows; in a state other than these both are hidden, and
    // cashFeedback() is then empty.
    changeRow_->setVisible(change.state == CashChange::State::Change);
    insufficient_->setVisible(change.state == CashChange::State::Insufficient);
    changeValue_->setText(moneyText(change.change));
    // A dialog does not shrink by itself when its contents are hidden, so it is fitted again here,
    // after each switch of panel too, since render() ends with this method.
    adjustSize();
}

// Puts the cursor where the chosen method expects typing first. Card has no field, so the confirm
// button takes the focus and Enter is enough.
void PaymentDialog::focusFirstField()
{
    if (method_ == domain::kPaymentCash)
        amount_->setFocus(Qt::OtherFocusReason);
    else if (method_ == domain::kPaymentMobileMoney)
        number_->setFocus(Qt::OtherFocusReason);
    else if (method_ == domain::kPaymentCredit)
        customer_->setFocus(Qt::OtherFocusReason);
    else
        confirm_->setFocus(Qt::OtherFocusReason);
}

} // namespace tilva::ui
