/*
 * Runs the stock screen: receiving goods, adjusting one product, counting, and looking at a
 * product's history, each on its own tab. Every tab starts from a typed or scanned text that
 * withProduct() turns into a product before the tab's own step goes on. Receptions and counts
 * gather their lines in memory and are recorded on validation, while an adjustment is recorded at
 * once. A validated reception or count is kept in last_, which the footer buttons print or export.
 * Results show in the status line, and setUser() decides whether the tabs are open.
 */
#include "ui/screens/stock/StockScreen.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "documents/ReceiptLayout.h"
#include "documents/StockDocumentPdf.h"
#include "documents/StockDocumentText.h"
#include "domain/AdjustStockUseCase.h"
#include "domain/CountStockUseCase.h"
#include "domain/NumberText.h"
#include "domain/Permissions.h"
#include "domain/StockDocumentRepository.h"
#include "domain/StockHistory.h"
#include "storage/StockSettings.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/printing/PrintJob.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/stock/StockRowsModel.h"
#include "ui/widgets/BackArrow.h"
#include "ui/widgets/ListScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

QString money(double amount)
{
    return fromStd(common::formatCurrency(amount));
}

QLineEdit *productField(QWidget *parent, const QString &name)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(QStringLiteral("Scanner ou rechercher un produit"));
    field->setAccessibleName(name);
    field->setClearButtonEnabled(true);
    return field;
}

// Takes whole numbers only, from the given minimum up to a ceiling shared by all the boxes.
// Quantities for receptions and adjustments start at 1, whereas a cost or a counted stock may be
// 0.
QSpinBox *numberBox(QWidget *parent, const QString &name, int minimum, int value)
{
    auto *box = new QSpinBox(parent);
    box->setRange(minimum, 100'000'000);
    box->setValue(value);
    box->setAccessibleName(name);
    return box;
}

QPushButton *button(QWidget *parent, const QString &text, ButtonVariant variant)
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    setButtonVariant(b, variant);
    return b;
}

// The view does not take ownership of the model. The models of this screen are children of the
// screen itself, so they live as long as the tables that show them.
QTableView *table(QWidget *parent, StockRowsModel *model, const QString &name)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setAccessibleName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return view;
}

QStringList headerOf(const std::vector<std::string> &texts)
{
    QStringList header;
    for (const std::string &text : texts)
        header << fromStd(text);
    return header;
}

} // namespace

// The delegated constructor builds all the widgets first, which setUser() relies on because it
// touches the tabs and the status line. This one adds what needs the whole context: toasts, the
// signed-in user and navigation.
StockScreen::StockScreen(ScreenContext &context, QWidget *parent)
    : StockScreen(context.services, parent)
{
    toasts_ = &context.toasts;
    connect(&context.auth, &AuthController::userChanged, this,
            [this, &context] { setUser(context.auth.user()); });
    connect(this, &StockScreen::backRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
    connect(this, &StockScreen::recorded, this,
            [&context](const QString &title, const QString &text) {
                context.toasts.toast(
                    ToastProps{.title = title.toStdString(), .description = text.toStdString()});
            });
    // While the sign-in is still loading and there is no user, nothing is applied, so the refusal
    // text does not appear too early. The userChanged connection above applies the user when it
    // changes.
    if (context.auth.user() || !context.auth.isLoading())
        setUser(context.auth.user());
}

StockScreen::StockScreen(app::Shop &services, QWidget *parent)
    : Screen(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("StockScreen"));
    ListScreenShape shape;
    shape.waiting = ListScreenShape::Waiting::None;
    const ListScreenParts parts = buildListScreen(this, shape);
    QWidget *content = parts.column;

    auto *titleRow = new QHBoxLayout;
    QToolButton *back = makeBackArrow(content);
    connect(back, &QToolButton::clicked, this, &StockScreen::backRequested);
    titleRow->addWidget(back, 0, Qt::AlignTop);
    auto *title = new QLabel(QStringLiteral("Stock"), content);
    setTextRole(title, TextRole::Title);
    titleRow->addWidget(title, 1);
    parts.layout->addLayout(titleRow);

    tabs_ = new QTabWidget(content);
    tabs_->setObjectName(QStringLiteral("StockTabs"));
    // The four builders run before the status label and the footer buttons exist. The refresh
    // methods they call at their end must therefore not touch those.
    tabs_->addTab(buildReception(), QStringLiteral("Réception de marchandises"));
    tabs_->addTab(buildAdjustment(), QStringLiteral("Ajustement de stock"));
    tabs_->addTab(buildCount(), QStringLiteral("Inventaire"));
    tabs_->addTab(buildHistory(), QStringLiteral("Historique du stock"));
    parts.layout->addWidget(tabs_, 1);

    auto *footer = new QHBoxLayout;
    status_ = new QLabel(content);
    status_->setObjectName(QStringLiteral("StockStatus"));
    status_->setWordWrap(true);
    setTextRole(status_, TextRole::Muted);
    footer->addWidget(status_, 1);
    printButton_ = button(content, QStringLiteral("Imprimer"), ButtonVariant::Outline);
    pdfButton_ = button(content, QStringLiteral("Exporter en PDF"), ButtonVariant::Outline);
    // Both stay off until a reception or a count has been validated, as there is no document in
    // last_ before that.
    printButton_->setEnabled(false);
    pdfButton_->setEnabled(false);
    connect(printButton_, &QPushButton::clicked, this, &StockScreen::printLast);
    connect(pdfButton_, &QPushButton::clicked, this, &StockScreen::exportLast);
    footer->addWidget(printButton_);
    footer->addWidget(pdfButton_);
    parts.layout->addLayout(footer);
    markLoaded();
}

// The table model, the total label and the validate button must all exist before the
// refreshReception() call at the end, which writes to each of them.
QWidget *StockScreen::buildReception()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    supplier_ = new QLineEdit(page);
    supplier_->setAccessibleName(QStringLiteral("Fournisseur"));
    // The completer starts on an empty QStringListModel. refreshSuppliers() later casts the
    // completer's model back to that type to fill it, so the type cannot be changed here alone.
    supplier_->setCompleter(new QCompleter(new QStringListModel(supplier_), supplier_));
    supplier_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    reference_ = new QLineEdit(page);
    reference_->setAccessibleName(QStringLiteral("Référence"));
    form->addRow(QStringLiteral("Fournisseur"), supplier_);
    form->addRow(QStringLiteral("Référence"), reference_);
    layout->addLayout(form);

    auto *line = new QHBoxLayout;
    receptionProduct_ = productField(page, QStringLiteral("Produit"));
    receptionQuantity_ = numberBox(page, QStringLiteral("Quantité"), 1, 1);
    receptionCost_ = numberBox(page, QStringLiteral("Prix d'achat unitaire"), 0, 0);
    auto *add = button(page, QStringLiteral("Ajouter"), ButtonVariant::Secondary);
    line->addWidget(receptionProduct_, 3);
    line->addWidget(new QLabel(QStringLiteral("Quantité"), page));
    line->addWidget(receptionQuantity_, 1);
    line->addWidget(new QLabel(QStringLiteral("Prix d'achat unitaire"), page));
    line->addWidget(receptionCost_, 1);
    line->addWidget(add);
    layout->addLayout(line);
    // Enter in the product field does the same as the button, so lines can be added one after
    // another from the keyboard.
    connect(receptionProduct_, &QLineEdit::returnPressed, this, &StockScreen::addReceptionLine);
    connect(add, &QPushButton::clicked, this, &StockScreen::addReceptionLine);

    // The titles come from the documents code, chosen by the kind of document. refreshReception()
    // has to give its cells in the same order: name, quantity, unit cost, amount.
    receptionModel_ = new StockRowsModel(headerOf(documents::stockDocumentHeader(
                                             {.kind = std::string(domain::kStockReceipt)}, false)),
                                         this);
    layout->addWidget(table(page, receptionModel_, QStringLiteral("Articles reçus")), 1);
    auto *bottom = new QHBoxLayout;
    receptionTotal_ = new QLabel(page);
    setTextRole(receptionTotal_, TextRole::Heading);
    bottom->addWidget(receptionTotal_, 1);
    validateReception_
        = button(page, QStringLiteral("Valider la réception"), ButtonVariant::Primary);
    connect(validateReception_, &QPushButton::clicked, this, &StockScreen::validateReception);
    bottom->addWidget(validateReception_);
    layout->addLayout(bottom);
    refreshReception();
    return page;
}

QWidget *StockScreen::buildAdjustment()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    adjustProduct_ = productField(page, QStringLiteral("Produit"));
    adjustDirection_ = new QComboBox(page);
    // Index 0 removes stock and index 1 adds it. refreshMotifs() and adjust() both test for index
    // 1, so the order of these entries must stay.
    adjustDirection_->addItems({QStringLiteral("Retirer"), QStringLiteral("Ajouter")});
    adjustDirection_->setAccessibleName(QStringLiteral("Sens"));
    adjustQuantity_ = numberBox(page, QStringLiteral("Quantité"), 1, 1);
    adjustMotif_ = new QComboBox(page);
    adjustMotif_->setAccessibleName(QStringLiteral("Motif"));
    adjustNote_ = new QLineEdit(page);
    adjustNote_->setAccessibleName(QStringLiteral("Note"));
    adjustNote_->setMaxLength(200);
    adjustButton_
        = button(page, QStringLiteral("Enregistrer l'ajustement"), ButtonVariant::Primary);
    form->addRow(QStringLiteral("Produit"), adjustProduct_);
    form->addRow(QString(), adjustDirection_);
    form->addRow(QStringLiteral("Quantité"), adjustQuantity_);
    form->addRow(QStringLiteral("Motif"), adjustMotif_);
    form->addRow(QStringLiteral("Note"), adjustNote_);
    form->addRow(QString(), adjustButton_);
    // The list of reasons depends on the direction and is rebuilt on each change. The first entry
    // was already selected before this connection was made, hence the explicit refreshMotifs()
    // call below.
    connect(adjustDirection_, &QComboBox::currentIndexChanged, this, &StockScreen::refreshMotifs);
    connect(adjustButton_, &QPushButton::clicked, this, &StockScreen::adjust);
    connect(adjustProduct_, &QLineEdit::returnPressed, this, &StockScreen::adjust);
    connect(adjustNote_, &QLineEdit::returnPressed, this, &StockScreen::adjust);
    refreshMotifs();
    return page;
}

QWidget *StockScreen::buildCount()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *line = new QHBoxLayout;
    countProduct_ = productField(page, QStringLiteral("Produit"));
    counted_ = numberBox(page, QStringLiteral("Compté"), 0, 0);
    auto *add = button(page, QStringLiteral("Compter"), ButtonVariant::Secondary);
    line->addWidget(countProduct_, 3);
    line->addWidget(new QLabel(QStringLiteral("Compté"), page));
    line->addWidget(counted_, 1);
    line->addWidget(add);
    layout->addLayout(line);
    connect(countProduct_, &QLineEdit::returnPressed, this, &StockScreen::countLine);
    connect(add, &QPushButton::clicked, this, &StockScreen::countLine);
    // The false passed here must match the one refreshCount() passes for the rows, so that titles
    // and cells are laid out alike.
    countModel_ = new StockRowsModel(
        headerOf(documents::stockDocumentHeader({.kind = std::string(domain::kStockCount)}, false)),
        this);
    layout->addWidget(table(page, countModel_, QStringLiteral("Produits comptés")), 1);
    auto *bottom = new QHBoxLayout;
    zeroUncounted_ = new QCheckBox(QStringLiteral("Mettre à 0 les produits non comptés"), page);
    zeroUncounted_->setAccessibleName(zeroUncounted_->text());
    countScope_ = new QComboBox(page);
    countScope_->setAccessibleName(QStringLiteral("Produits concernés"));
    // Index 0 stands for no limit to a category. refreshCategories() keeps this entry when it
    // replaces the others, and validateCount() sends a category only for a higher index.
    countScope_->addItem(QStringLiteral("Tous les produits"));
    bottom->addWidget(zeroUncounted_);
    bottom->addWidget(countScope_, 1);
    validateCount_ = button(page, QStringLiteral("Valider l'inventaire"), ButtonVariant::Primary);
    connect(validateCount_, &QPushButton::clicked, this, &StockScreen::validateCount);
    bottom->addWidget(validateCount_);
    layout->addLayout(bottom);
    // Nothing is counted yet, so this leaves the table empty and the validate button off.
    refreshCount();
    return page;
}

QWidget *StockScreen::buildHistory()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    historyProduct_ = productField(page, QStringLiteral("Produit"));
    layout->addWidget(historyProduct_);
    connect(historyProduct_, &QLineEdit::returnPressed, this, &StockScreen::showHistory);
    // These six titles follow the order in which showHistory() builds the cells of a row.
    historyModel_ = new StockRowsModel({QStringLiteral("Date"), QStringLiteral("Type"),
                                        QStringLiteral("Quantité"), QStringLiteral("Stock après"),
                                        QStringLiteral("Utilisateur"), QStringLiteral("N°")},
                                       this);
    layout->addWidget(table(page, historyModel_, QStringLiteral("Historique du stock")), 1);
    return page;
}

// Keeps its own copy of the user, from which businessId(), userId() and showsCosts() read later.
// It may run again at any change of user, so it sets both the open and the closed state.
void StockScreen::setUser(const std::optional<domain::Cashier> &user)
{
    user_ = user;
    // Rights::of() gets a null pointer when nobody is signed in, so that case goes through the
    // same check as a user's role.
    const bool allowed = domain::Rights::of(user_ ? &*user_ : nullptr).manageProducts;
    tabs_->setEnabled(allowed);
    if (!allowed)
        status_->setText(QStringLiteral("Accès réservé aux gestionnaires des produits"));
    else
        status_->clear();
    // Both return at once without a user, since the business they read for comes from the user.
    refreshSuppliers();
    refreshCategories();
}

void StockScreen::refreshCategories()
{
    if (!user_)
        return;
    auto products = services_.productRepository();
    const std::string business = businessId();
    Background::runLatest(
        this, QStringLiteral("categories"),
        [products, business] { return products->getCategories(business); },
        [this](std::vector<std::string> categories) {
            // Index 1 is removed until only the first entry is left: with four entries that is
            // three removals, and "Tous les produits" is never touched.
            while (countScope_->count() > 1)
                countScope_->removeItem(1);
            for (const std::string &category : categories)
                countScope_->addItem(fromStd(category));
        },
        [](const QString &message) {
            // A failure goes to the log only; the list keeps its entries and the status line stays
            // free for the user's own actions.
            common::logger().error("[Stock] Error loading categories:", message.toStdString());
        });
}

// Gives an empty string both when nobody is signed in and when the user has no business.
std::string StockScreen::businessId() const
{
    return user_ ? user_->businessId.valueOr(std::string()) : std::string();
}

std::string StockScreen::userId() const
{
    return user_ ? user_->id : std::string();
}

// Asked when a document is printed or exported, so the rights of the user signed in at that moment
// decide whether it carries costs.
bool StockScreen::showsCosts() const
{
    return domain::Rights::of(user_ ? &*user_ : nullptr).viewCostPrices;
}

// The common ending for an action that cannot go on. It emits settled just as a successful action
// does, so whoever waits for that signal is also told of a failure.
void StockScreen::fail(const QString &message)
{
    status_->setText(message);
    emit settled();
}

// Returns before the product is known: found is called later, once the lookup has ended, so work
// that depends on the product belongs inside it. It is not called for a blank text, for a product
// that is not found or for a failed lookup; these three go to fail().
void StockScreen::withProduct(const QString &text,
                              std::function<void(const domain::Product &)> found)
{
    const std::string term = text.trimmed().toStdString();
    if (term.empty()) {
        fail(QStringLiteral("Indiquez un produit"));
        return;
    }
    auto products = services_.productRepository();
    const std::string business = businessId();
    // A scan is a barcode; anything else is searched by name, the first match taken.
    Background::run(
        this,
        [products, term, business]() -> std::optional<domain::Product> {
            if (auto scanned = products->findByBarcode(term, business))
                return scanned;
            // Reached only when no barcode equals the term. Both lookups are given the user's
            // business.
            auto matches = products->search(term, business);
            if (matches.empty())
                return std::nullopt;
            return matches.front();
        },
        [this, found = std::move(found)](std::optional<domain::Product> product) {
            if (!product) {
                fail(QStringLiteral("Produit introuvable"));
                return;
            }
            found(*product);
        },
        [this](const QString &message) { fail(message); });
}

void StockScreen::addReceptionLine()
{
    withProduct(receptionProduct_->text(), [this](const domain::Product &product) {
        // Each call appends a line, so the same product entered twice gives two lines that are not
        // merged. Nothing is stored until validateReception().
        receptionLines_.push_back({product.id(), static_cast<double>(receptionQuantity_->value()),
                                   static_cast<double>(receptionCost_->value())});
        // The names run parallel to receptionLines_: refreshReception() uses one index for both.
        // The two must grow and be cleared together, or a line would get the wrong name or read
        // past the end.
        receptionNames_.push_back(fromStd(product.name()));
        receptionProduct_->clear();
        // Only the quantity goes back to its start; the unit cost keeps its value for the next
        // line.
        receptionQuantity_->setValue(1);
        refreshReception();
        status_->clear();
        emit settled();
    });
}

// Rebuilds the whole table, the total and the state of the button from receptionLines_, so it has
// to follow every change to them. With 3 units at 500 and 2 at 1000 the amounts are 1500 and 2000
// and the total is 3500. Without lines the total is 0 and validation is off.
void StockScreen::refreshReception()
{
    std::vector<QStringList> rows;
    double total = 0;
    for (std::size_t i = 0; i < receptionLines_.size(); ++i) {
        const auto &line = receptionLines_[i];
        rows.push_back({receptionNames_[i], fromStd(domain::numberToText(line.quantity)),
                        money(line.unitCost), money(line.quantity * line.unitCost)});
        total += line.quantity * line.unitCost;
    }
    receptionModel_->setRows(std::move(rows));
    receptionTotal_->setText(QStringLiteral("Total: ") + money(total));
    validateReception_->setEnabled(!receptionLines_.empty());
}

void StockScreen::refreshSuppliers()
{
    if (!user_)
        return;
    auto documents = services_.stockDocumentRepository();
    const std::string business = businessId();
    Background::runLatest(
        this, QStringLiteral("suppliers"),
        [documents, business] { return documents->suppliers(business); },
        [this](std::vector<std::string> names) {
            QStringList list;
            for (const std::string &name : names)
                list << fromStd(name);
            // The cast is valid because buildReception() gave the completer a QStringListModel.
            // Replacing its strings leaves the text already typed as it is.
            static_cast<QStringListModel *>(supplier_->completer()->model())->setStringList(list);
        },
        [](const QString &message) {
            common::logger().error("[Stock] Error loading suppliers:", message.toStdString());
        });
}

void StockScreen::validateReception()
{
    // Nothing to record. The button is off in that case too, but this method does not depend on
    // it.
    if (receptionLines_.empty())
        return;
    domain::ReceptionInput input{.supplier = supplier_->text().toStdString(),
                                 .reference = reference_->text().toStdString(),
                                 .lines = receptionLines_,
                                 .businessId = businessId(),
                                 .cashierId = userId()};
    auto receive = services_.receiveGoodsUseCase();
    // Off while the reception is being recorded, so it cannot be sent twice. Both endings call
    // refreshReception(), which sets the button again by whether lines remain.
    validateReception_->setEnabled(false);
    Background::run(
        this,
        [receive, input, store = services_.localStorage()]() mutable {
            // "Coût d'achat" as the settings hold it when the reception is validated.
            input.costMethod = storage::StockSettings::read(store).costMethod;
            return receive->execute(input);
        },
        [this](domain::ReceptionResult result) {
            // Counts the lines, not the units: two lines of 10 units each read as "2 article(s)".
            const auto articles = static_cast<long long>(result.document.lines.size());
            QString text = QStringLiteral("N° %1 · %2 article(s)")
                               .arg(fromStd(result.document.number))
                               .arg(articles);
            // Warnings do not stop the reception, which is already recorded here. Each goes on a
            // line of its own, in the status line and in the text sent with recorded.
            for (const std::string &warning : result.warnings)
                text += QLatin1Char('\n') + fromStd(warning);
            status_->setText(QStringLiteral("Réception enregistrée\n") + text);
            // Moves the document away, so the number and the line count had to be put into the
            // text before this.
            last_ = std::move(result.document);
            // Printing reports through the toast service, so without one only the PDF export
            // opens.
            printButton_->setEnabled(toasts_ != nullptr);
            pdfButton_->setEnabled(true);
            // Lines and names are cleared together to stay parallel, and before
            // refreshReception(), which then shows an empty table and turns validation off.
            receptionLines_.clear();
            receptionNames_.clear();
            supplier_->clear();
            reference_->clear();
            refreshReception();
            // The reception may have brought in a supplier not seen before, so the suggestions are
            // read again.
            refreshSuppliers();
            emit recorded(QStringLiteral("Réception enregistrée"), text);
            emit settled();
        },
        [this](const QString &message) {
            // The lines are still there after a failure, so this turns the button back on and the
            // user can try again without typing them anew.
            refreshReception();
            fail(message);
        });
}

// Clears the list before filling it with the reasons for the chosen direction, so a reason picked
// for the other direction does not stay selected.
void StockScreen::refreshMotifs()
{
    adjustMotif_->clear();
    for (const std::string &motif : domain::adjustmentMotifs(adjustDirection_->currentIndex() == 1))
        adjustMotif_->addItem(fromStd(motif));
}

// Works in two steps, each handed to the background: the product is looked up, then the adjustment
// is recorded for it. Unlike the reception and the count, it has no list to validate and does not
// change last_.
void StockScreen::adjust()
{
    withProduct(adjustProduct_->text(), [this](const domain::Product &product) {
        // The quantity is always positive and the direction travels apart from it: taking out 5 is
        // a quantity of 5 with adding set to false. The sign comes back in the movement's delta.
        domain::StockAdjustmentInput input{.productId = product.id(),
                                           .adding = adjustDirection_->currentIndex() == 1,
                                           .quantity
                                           = static_cast<double>(adjustQuantity_->value()),
                                           .motif = adjustMotif_->currentText().toStdString(),
                                           .note = adjustNote_->text().toStdString(),
                                           .businessId = businessId(),
                                           .cashierId = userId()};
        auto adjustments = services_.adjustStockUseCase();
        Background::run(
            this, [adjustments, input] { return adjustments->execute(input); },
            [this, name = fromStd(product.name())](domain::StockMovement movement) {
                // Only a gain gets a sign added here, so a delta of 5 reads "+5"; a loss is shown
                // just as numberToText() writes it.
                const QString text = QStringLiteral("%1 · %2").arg(
                    name, fromStd((movement.delta() > 0 ? "+" : "")
                                  + domain::numberToText(movement.delta())));
                status_->setText(QStringLiteral("Ajustement enregistré\n") + text);
                // The product, the note and the quantity are emptied only after success, so a
                // failed adjustment can be sent again as typed.
                adjustProduct_->clear();
                adjustNote_->clear();
                adjustQuantity_->setValue(1);
                emit recorded(QStringLiteral("Ajustement enregistré"), text);
                emit settled();
            },
            [this](const QString &message) { fail(message); });
    });
}

// Adds to the count held in memory; the stock itself is left alone until validateCount() sends the
// lines.
void StockScreen::countLine()
{
    withProduct(countProduct_->text(), [this](const domain::Product &product) {
        // The theoretical stock is the one read now, as the line is counted.
        count_.count(product, static_cast<double>(counted_->value()));
        countProduct_->clear();
        counted_->setValue(0);
        refreshCount();
        status_->clear();
        emit settled();
    });
}

// Wraps the counted lines in a StockDocument that has only a kind and lines, which lets
// stockDocumentRows() lay them out under the titles chosen in buildCount(). It has to run after
// every change to count_, since it also sets the validate button.
void StockScreen::refreshCount()
{
    std::vector<QStringList> rows;
    const domain::StockDocument sheet{.kind = std::string(domain::kStockCount),
                                      .lines = count_.lines()};
    for (const std::vector<std::string> &row : documents::stockDocumentRows(sheet, false)) {
        QStringList texts;
        for (const std::string &cell : row)
            texts << fromStd(cell);
        rows.push_back(std::move(texts));
    }
    countModel_->setRows(std::move(rows));
    validateCount_->setEnabled(!count_.empty());
}

void StockScreen::validateCount()
{
    const bool zero = zeroUncounted_->isChecked();
    // Setting uncounted products to 0 changes stock that is not in the table, so it is confirmed
    // first. Any answer but Ok leaves the count as it was, and without the tick no question is
    // asked.
    if (zero
        && QMessageBox::question(this, QStringLiteral("Inventaire"),
                                 QStringLiteral("Mettre à 0 les produits non comptés ?"),
                                 QMessageBox::Ok | QMessageBox::Cancel)
               != QMessageBox::Ok) {
        return;
    }
    domain::CountInput input{.lines = count_.lines(),
                             .zeroUncounted = zero,
                             .businessId = businessId(),
                             .cashierId = userId()};
    // The first entry means all products, so the category is left unset for it; a higher index
    // sends its text as the category.
    if (countScope_->currentIndex() > 0)
        input.category = countScope_->currentText().toStdString();
    auto counts = services_.countStockUseCase();
    // Off until the answer is back, so one count is not recorded twice; refreshCount() sets it
    // again in both endings.
    validateCount_->setEnabled(false);
    Background::run(
        this, [counts, input] { return counts->execute(input); },
        [this](domain::StockDocument document) {
            // Both the number and the differences are read before the document is moved into last_
            // below.
            const QString text = QStringLiteral("N° %1 · %2 écart(s)")
                                     .arg(fromStd(document.number))
                                     .arg(document.differences());
            status_->setText(QStringLiteral("Inventaire validé\n") + text);
            last_ = std::move(document);
            printButton_->setEnabled(toasts_ != nullptr);
            pdfButton_->setEnabled(true);
            // Starts a new count. This comes before refreshCount(), which then empties the table
            // and turns validation off.
            count_ = {};
            // The tick does not carry over, so the next count sets nothing to 0 unless the user
            // asks for it again.
            zeroUncounted_->setChecked(false);
            refreshCount();
            emit recorded(QStringLiteral("Inventaire validé"), text);
            emit settled();
        },
        [this](const QString &message) {
            // count_ is untouched by a failure, so the lines stay on screen and validation opens
            // again.
            refreshCount();
            fail(message);
        });
}

// Two steps again: the product is found first, then its movements are read by its id.
void StockScreen::showHistory()
{
    withProduct(historyProduct_->text(), [this](const domain::Product &product) {
        auto history = services_.stockHistory();
        Background::runLatest(
            this, QStringLiteral("history"),
            [history, id = product.id()] { return history->forProduct(id); },
            [this](std::vector<domain::StockHistoryRow> found) {
                std::vector<QStringList> rows;
                for (const domain::StockHistoryRow &row : found) {
                    // The cells follow the titles set in buildHistory(). As with adjustments, only
                    // a gain gets a plus sign: 3 reads "+3".
                    rows.push_back(
                        {fromStd(common::formatDate(row.createdAt)), fromStd(row.type),
                         fromStd((row.delta > 0 ? "+" : "") + domain::numberToText(row.delta)),
                         fromStd(domain::numberToText(row.stockAfter)), fromStd(row.user),
                         fromStd(row.number)});
                }
                // Replaces the former product's rows even when the new product has none, so the
                // table does not go on showing another product's history.
                historyModel_->setRows(std::move(rows));
                status_->clear();
                emit settled();
            },
            [this](const QString &message) { fail(message); });
    });
}

void StockScreen::exportLast()
{
    // There is nothing to export before the first validated reception or count.
    if (!last_)
        return;
    auto getBusiness = services_.getBusiness();
    const std::string user = userId();
    const bool costs = showsCosts();
    // The document, the user's id and the right to see costs are copied as the export starts.
    // Another validation or a change of user meanwhile does not alter the file being written.
    Background::run(
        this,
        [document = *last_, getBusiness, user, costs, folder = services_.workspace().downloadDir] {
            // The shop's details are fetched as part of this work, so the file carries them as
            // they stand at the export and not as they were at validation.
            return documents::exportStockDocumentPDF(folder, document, getBusiness->execute(user),
                                                     costs);
        },
        [this](const std::filesystem::path &written) {
            // Names the file alone, without its folder.
            status_->setText(QStringLiteral("PDF enregistré : ")
                             + QString::fromStdString(written.filename().string()));
            emit settled();
        },
        [this](const QString &message) { fail(message); });
}

void StockScreen::printLast()
{
    // Besides a document this needs the toast service, which is dereferenced below.
    if (!last_ || !toasts_)
        return;
    auto getBusiness = services_.getBusiness();
    // Like the export, the lambda holds its own copy of the document and of the right to see
    // costs. It composes the text when the print job calls it, reading the shop's details at that
    // moment.
    printing::PrintJob::start(
        this, *toasts_, services_.localStorage(),
        [document = *last_, getBusiness, user = userId(), costs = showsCosts()] {
            return documents::textLines(
                documents::stockDocumentText(document, getBusiness->execute(user), costs));
        },
        QStringLiteral("Document imprimé"));
}

} // namespace tilva::ui
