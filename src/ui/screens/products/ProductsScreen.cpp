/*
 * Shows the catalogue as a grid of cards under four figures and a search, and runs adding,
 * editing, deleting and exporting from it. A new user sets the rights and starts a read; the read
 * builds a catalogue on a worker, and setList hands it to the model and the figures back on the
 * GUI thread. Both forms submit through checkBarcodeThen, then submitAdd or submitEdit. These and
 * deleteProduct end in finishAction, which reads the list again after a success. Work given to
 * Background captures copies and shared pointers, not the screen.
 */
#include "ui/screens/products/ProductsScreen.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "documents/ExcelExports.h"
#include "domain/CreateProductUseCase.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/products/BarcodeCheck.h"
#include "ui/screens/products/LowStockToasts.h"
#include "ui/screens/products/ProductCardDelegate.h"
#include "ui/screens/products/ProductFigures.h"
#include "ui/screens/products/ProductFormDialog.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/screens/products/ProductRights.h"
#include "ui/widgets/BackArrow.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/DialogFocus.h"
#include "ui/widgets/EditDeleteCardDelegate.h"
#include "ui/widgets/ListScreen.h"
#include "ui/widgets/PictureCache.h"
#include "ui/widgets/SummaryCard.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace tilva::ui {

namespace {

QString quoted(const std::string &name)
{
    return QStringLiteral("\"%1\"").arg(QString::fromStdString(name));
}

// What one read brings back from the worker: the finished catalogue, and the products to warn
// about, picked from the same rows.
struct Loaded
{
    CataloguePtr catalogue;
    std::vector<domain::Product> low;
};

} // namespace

// Ties the screen to the login and the navigation, which the other constructor leaves out. The
// lambdas keep a reference to the context, so it must outlive the screen.
ProductsScreen::ProductsScreen(ScreenContext &context, QWidget *parent)
    : ProductsScreen(context.services, context.toasts, parent)
{
    connect(&context.auth, &AuthController::userChanged, this,
            [this, &context] { setUser(context.auth.user()); });
    connect(this, &ProductsScreen::backRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
    // While the stored login is still being read, the loading view stays until it is known.
    if (context.auth.user() || !context.auth.isLoading())
        setUser(context.auth.user());
}

// The order of the steps matters. buildGrid needs the header and the search field that buildHeader
// makes, connectParts needs everything built before it, and refreshRights touches the button, the
// delegate, the dialogs and the figures. The empty catalogue set at the end means that catalogue_
// is not null from here on.
ProductsScreen::ProductsScreen(app::Shop &services, ToastService &toasts, QWidget *parent)
    : Screen(parent)
    , services_(services)
    , toasts_(toasts)
    , notifier_(toasts)
{
    setObjectName(QStringLiteral("ProductsScreen"));
    ListScreenShape shape;
    shape.loadingText = QStringLiteral("Chargement des produits...");
    const ListScreenParts parts = buildListScreen(this, shape);
    pages_ = parts.pages;

    buildTitleRow(parts.column, parts.layout);
    buildGrid(parts.column, parts.layout, buildHeader(parts.column));
    buildDialogs();
    buildKeys();
    connectParts();

    refreshRights();
    pages_->setCurrentIndex(0);
    setList(std::make_shared<const ProductCatalogue>());
    adaptToWidth();
}

void ProductsScreen::buildTitleRow(QWidget *content, QVBoxLayout *layout)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QToolButton *back = makeBackArrow(content);
    connect(back, &QToolButton::clicked, this, &ProductsScreen::backRequested);
    titleRow->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Produits & Stock"), content);
    setTextRole(title, TextRole::Title);
    count_ = new QLabel(content);
    setTextRole(count_, TextRole::Muted);
    titles->addWidget(title);
    titles->addWidget(count_);
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    export_ = new QPushButton(themedIcon(Icon::FileText, palette::slate700),
                              QStringLiteral("Exporter"), content);
    // adaptToWidth blanks the button's text on a narrow window; this name still tells assistive
    // tools what it does.
    export_->setAccessibleName(QStringLiteral("Exporter"));
    setButtonVariant(export_, ButtonVariant::Outline);
    export_->setCursor(Qt::PointingHandCursor);
    add_ = new QPushButton(themedIcon(Icon::Plus, palette::white), QStringLiteral("Ajouter"),
                           content);
    add_->setAccessibleName(QStringLiteral("Ajouter"));
    setButtonVariant(add_, ButtonVariant::Primary);
    add_->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(export_, 0, Qt::AlignVCenter);
    titleRow->addWidget(add_, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);
}

QWidget *ProductsScreen::buildHeader(QWidget *content)
{
    // The figures and the search scroll away with the cards, leaving them the window's height.
    auto *header = new QWidget(content);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(16);
    figureGrid_ = new QGridLayout;
    figureGrid_->setSpacing(12);
    // The order is fixed: setList fills the cards by index, and refreshRights and placeFigures
    // treat index 1 as the stock value. The cards get their cells later, from placeFigures.
    figures_ = {
        new SummaryCard(QStringLiteral("Total produits"), Icon::Package, palette::emerald600,
                        content),
        new SummaryCard(QStringLiteral("Valeur stock"), Icon::DollarSign, palette::teal600,
                        content),
        new SummaryCard(QStringLiteral("Stock faible"), Icon::TriangleAlert, palette::amber600,
                        content),
        new SummaryCard(QStringLiteral("Catégories"), Icon::Tag, palette::slate600, content),
    };
    headerLayout->addLayout(figureGrid_);

    search_ = new QLineEdit(content);
    search_->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    search_->setAccessibleName(QStringLiteral("Rechercher un produit"));
    search_->setClearButtonEnabled(true);
    search_->addAction(themedIcon(Icon::Search, palette::slate400), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(42);
    headerLayout->addWidget(search_);
    return header;
}

void ProductsScreen::buildGrid(QWidget *content, QVBoxLayout *layout, QWidget *header)
{
    model_ = new ProductListModel(this);
    pictures_ = new PictureCache(this);
    grid_ = new CardGridView(content);
    grid_->setObjectName(QStringLiteral("ProductGrid"));
    grid_->setAccessibleName(QStringLiteral("Produits"));
    // The delegate holds references to the model and the picture cache, so both are made before
    // it.
    delegate_ = new ProductCardDelegate(*model_, *pictures_, grid_);
    grid_->setItemDelegate(delegate_);
    grid_->setModel(model_);
    grid_->setCardsClickable(false);
    grid_->setCardHeight(ProductCardDelegate::cardHeight(false));
    // Cards with and without a picture differ in height, so the view asks row by row. hasImageAt
    // does not check its row, so the function is meant for rows that the model has.
    grid_->setCardHeightFunction([model = model_](int row) {
        return ProductCardDelegate::cardHeight(model->hasImageAt(row));
    });
    grid_->setHeader(header);
    layout->addWidget(grid_, 1);
    setTabOrder(search_, grid_);
}

// Each form is made once and reused; openAdd and openEdit fill it before showing it.
void ProductsScreen::buildDialogs()
{
    addDialog_ = new ProductFormDialog(ProductFormDialog::Mode::Add, this);
    editDialog_ = new ProductFormDialog(ProductFormDialog::Mode::Edit, this);
    returnFocusOnClose(addDialog_);
    returnFocusOnClose(editDialog_);

    loadingDelay_ = new QTimer(this);
    loadingDelay_->setSingleShot(true);
    loadingDelay_->setInterval(kLoadingViewDelayMs);
    // The flag is tested again when the delay runs out, so the loading view cannot cover a list
    // whose read has ended.
    connect(loadingDelay_, &QTimer::timeout, this, [this] {
        if (loading_)
            pages_->setCurrentIndex(0);
    });
}

// Both keys go through openEdit and askDelete, which check the right and the row, so the keyboard
// allows no more than the buttons do.
void ProductsScreen::buildKeys()
{
    // The keyboard reaches the card buttons: F2 edits the current card, Delete deletes it.
    installEditDeleteKeys(
        grid_, [this](int row) { openEdit(row); }, [this](int row) { askDelete(row); });
}

void ProductsScreen::connectParts()
{
    // The model filters first, then render picks the text for an empty grid from the same search.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_->setSearch(text);
        render();
    });
    connect(export_, &QPushButton::clicked, this, &ProductsScreen::exportList);
    connect(add_, &QPushButton::clicked, this, &ProductsScreen::openAdd);
    connect(delegate_, &ProductCardDelegate::editClicked, this, &ProductsScreen::openEdit);
    connect(delegate_, &ProductCardDelegate::deleteClicked, this, &ProductsScreen::askDelete);
    // The whole viewport is repainted, as the slot takes no argument that would tell which card
    // the picture belongs to.
    connect(pictures_, &PictureCache::pictureReady, grid_->viewport(),
            qOverload<>(&QWidget::update));
    // A submitted form is not saved directly: the barcode is looked up first, and the save named
    // here runs only if the code is free.
    connect(addDialog_, &ProductFormDialog::submitted, this, [this](const ProductFormValues &v) {
        checkBarcodeThen(addDialog_, v, &ProductsScreen::submitAdd);
    });
    connect(editDialog_, &ProductFormDialog::submitted, this, [this](const ProductFormValues &v) {
        checkBarcodeThen(editDialog_, v, &ProductsScreen::submitEdit);
    });
}

ProductsScreen::~ProductsScreen() = default;

void ProductsScreen::setUser(const std::optional<domain::Cashier> &user)
{
    // Being told of the same user again does not repeat the read. Until a first load has finished,
    // even an equal user goes on, so that the first load can start.
    if (loadedOnce_ && user == user_)
        return;
    const bool wasLoading = loading_;
    user_ = user;
    // Rights come before the list, so the new cards are not drawn with the former user's buttons
    // and amounts.
    refreshRights();
    // Logged out while nothing is read: the list goes. During a read, the read ends at once.
    if (!user_ && !wasLoading)
        setList(std::make_shared<const ProductCatalogue>());
    else
        loadList();
}

// Page 0 is the loading view and page 1 the list. During the delay of a reload this is still
// false, although a read is under way.
bool ProductsScreen::showsLoadingView() const
{
    return pages_->currentIndex() == 0;
}

QString ProductsScreen::emptyText() const
{
    return grid_->shownEmptyText();
}

void ProductsScreen::setLoading(bool loading)
{
    loading_ = loading;
    if (loading) {
        // The first read shows the loading view at once; a reload only when it takes a while.
        if (!loadedOnce_)
            pages_->setCurrentIndex(0);
        else
            loadingDelay_->start();
    } else {
        // A reload that ends within the delay stops the timer before it fires, so the cards stay
        // on screen without a flicker.
        loadingDelay_->stop();
        pages_->setCurrentIndex(1);
    }
}

// Starts a read for the current user. Its three ways out, nobody logged in, success and failure,
// all go through finishLoad, without which the loading view would stay.
void ProductsScreen::loadList()
{
    setLoading(true);
    if (!user_) {
        // Nobody to read for: a read still under way is dropped.
        Background::cancel(this, QStringLiteral("list"));
        finishLoad();
        return;
    }
    // Copied on the GUI thread, since user_ may change while the worker runs. A user without a
    // business id reads with an empty one.
    const std::string businessId = user_->businessId.valueOr(std::string());
    auto getProducts = services_.getProductsUseCase();
    // The key must stay the same as the one given to cancel above, or a logout would not drop this
    // read.
    Background::runLatest(
        this, QStringLiteral("list"),
        [getProducts, businessId] {
            Loaded loaded;
            std::vector<domain::Product> products = getProducts->execute(businessId);
            common::logger().info("[Products] Loaded",
                                  std::to_string(products.size()) + " products");
            // The warnings come from the list just read, not from a second read of the table.
            loaded.low = LowStockToasts::lowOf(products);
            // The move empties `products`, so the low ones and the logged count had to be taken
            // before it.
            loaded.catalogue = std::make_shared<const ProductCatalogue>(std::move(products));
            return loaded;
        },
        [this](Loaded loaded) {
            // The new list goes in before finishLoad brings its page forward, so the old cards do
            // not show in between.
            setList(std::move(loaded.catalogue));
            if (user_)
                LowStockToasts::of(toasts_).tell(user_->id, loaded.low, notifier_);
            finishLoad();
        },
        [this](const QString &message) {
            // The former catalogue stays in place after a failed read; only the message tells of
            // it.
            common::logger().error("[Products] Error loading products:", message.toStdString());
            notifier_.error(QStringLiteral("Erreur"),
                            QStringLiteral("Impossible de charger les produits"));
            finishLoad();
        });
}

// Common end of a load, whether it succeeded or not. The flag is read before it is set, since only
// the first load moves the focus; a later reload must not pull it away from what the user is
// doing. listLoaded comes last, when the page and the focus are settled.
void ProductsScreen::finishLoad()
{
    const bool first = !loadedOnce_;
    loadedOnce_ = true;
    setLoading(false);
    // Arriving on the screen, what is typed goes to the search.
    if (first)
        search_->setFocus(Qt::OtherFocusReason);
    markLoaded();
    emit listLoaded();
}

// Must be given a catalogue, not a null pointer, as its products are read at once. The count and
// the figures come from the whole list, so typing in the search does not alter them.
void ProductsScreen::setList(CataloguePtr catalogue)
{
    catalogue_ = std::move(catalogue);
    model_->setCatalogue(catalogue_);
    const ProductFigures figures = computeProductFigures(catalogue_->products());
    count_->setText(
        QStringLiteral("%1 ").arg(figures.totalProducts)
        + QString::fromUtf8(common::pluralFor(figures.totalProducts, "produit", "produits")));
    figures_[0]->setValue(QString::number(figures.totalProducts));
    figures_[1]->setValue(moneyText(figures.stockValue));
    figures_[2]->setValue(QString::number(figures.lowStock));
    figures_[3]->setValue(QString::number(figures.categories));
    render();
}

// Applies the rights of user_ to what is already built, so it can run at each change of user. With
// nobody logged in, Rights::of gets a null pointer.
void ProductsScreen::refreshRights()
{
    rights_ = domain::Rights::of(user_ ? &*user_ : nullptr);
    canManage_ = canManageProducts(user_);
    add_->setVisible(canManage_);
    delegate_->setCanManage(canManage_);
    delegate_->setShownAmounts(rights_.viewCostPrices, rights_.viewMargins);
    const bool lossWarning = rights_.viewCostPrices && rights_.viewMargins;
    // The add form leaves the amounts editable whatever editPrices says, since a new product has
    // no stored price to keep. When the cost is hidden, the form gives 0 for it.
    addDialog_->setRights(rights_.viewCostPrices, true, lossWarning);
    editDialog_->setRights(rights_.viewCostPrices, rights_.editPrices, lossWarning);
    figures_[1]->setVisible(rights_.viewStockValue);
    // Forced, because the set of cards may change while their number per row does not: on a narrow
    // window four cards and three cards both give 2 per row, and the early return would leave the
    // old cells.
    placeFigures(true);
    // A form left open from before closes when the right to manage is gone.
    if (!canManage_) {
        addDialog_->reject();
        editDialog_->reject();
    }
    // The rights live in the delegate and the model does not signal their change, so the repaint
    // is asked for here.
    grid_->viewport()->update();
}

// Tells an empty catalogue from a search without a match. The cards themselves come from the
// model.
void ProductsScreen::render()
{
    grid_->setEmptyText(search_->text().isEmpty()
                            ? QStringLiteral("Aucun produit. Commencez par en ajouter un.")
                            : QStringLiteral("Aucun produit trouvé"));
}

void ProductsScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    adaptToWidth();
}

void ProductsScreen::adaptToWidth()
{
    const int w = width();
    grid_->setColumns(CardGridView::columnsForWidth(w));
    // At 639 px only the icon remains; at 640 px the word is back.
    export_->setText(w < 640 ? QString() : QStringLiteral("Exporter"));
    placeFigures(false);
}

// Lays out the cards that the user may see. With four cards, 1024 px or more gives one row of 4;
// at 800 px there are 2 per row, and the card at index 3 goes to row 1, column 1. Only the stock
// value can be left out, so at least three cards remain and perRow is never 0.
void ProductsScreen::placeFigures(bool force)
{
    std::vector<SummaryCard *> shown;
    for (SummaryCard *card : figures_) {
        if (card != figures_[1] || rights_.viewStockValue)
            shown.push_back(card);
    }
    const int count = static_cast<int>(shown.size());
    const int perRow = width() >= 1024 ? count : std::min(2, count);
    // Most steps of a resize keep the same number per row, and the grid is then left alone.
    if (!force && perRow == figuresPerRow_)
        return;
    figuresPerRow_ = perRow;
    // Hidden cards are taken out as well, so the stock value leaves no empty cell behind.
    for (SummaryCard *card : figures_)
        figureGrid_->removeWidget(card);
    for (int i = 0; i < count; ++i)
        figureGrid_->addWidget(shown[static_cast<std::size_t>(i)], i / perRow, i % perRow);
    // The layout remembers the stretch of columns no longer used. Going from 4 to 2 per row,
    // columns 2 and 3 must return to 0 or they would still take a share of the width.
    for (int c = 0; c < 4; ++c)
        figureGrid_->setColumnStretch(c, c < perRow ? 1 : 0);
}

void ProductsScreen::openAdd()
{
    if (!canManage_)
        return;
    addDialog_->startEmpty();
    addDialog_->open();
}

// `row` is a row of the filtered list, not of the catalogue; one outside the list gives no product
// and nothing opens. The form copies what it needs, so a later reload does not disturb it.
void ProductsScreen::openEdit(int row)
{
    const domain::Product *product = model_->productAt(row);
    if (!canManage_ || !product)
        return;
    editDialog_->startWith(*product);
    editDialog_->open();
}

// Asks first and returns at once; the deletion starts from the box's finished signal. While
// confirm_ is set, a second request is ignored, so a repeated Delete key does not stack boxes.
void ProductsScreen::askDelete(int row)
{
    const domain::Product *product = model_->productAt(row);
    if (!canManage_ || !product || confirm_)
        return;
    // Copied, because the product belongs to the catalogue and a reload may replace that before
    // the user answers.
    const std::string id = product->id();
    const std::string name = product->name();
    auto *box = new ConfirmDialog(
        QStringLiteral("Supprimer le produit"),
        QStringLiteral("Voulez-vous vraiment supprimer %1 ?").arg(quoted(name)), this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    confirm_ = box;
    connect(box, &QDialog::finished, this, [this, id, name](int result) {
        if (result == QDialog::Accepted)
            deleteProduct(id, name);
        else
            emit actionFinished();
    });
    box->open();
}

// Looks the barcode up on a worker, then either shows the refusal under the field or calls `save`
// with the same values on the GUI thread. The values are held by copy, so typing in the form
// during the lookup does not change what is saved.
void ProductsScreen::checkBarcodeThen(ProductFormDialog *dialog, const ProductFormValues &values,
                                      void (ProductsScreen::*save)(const ProductFormValues &))
{
    if (!user_)
        return;
    auto repository = services_.productRepository();
    const std::string businessId = user_->businessId.valueOr(std::string());
    // When editing, the product's own id goes along, so that its unchanged code can be told from
    // another product's. An empty id means a new product.
    const std::string editedId
        = dialog->mode() == ProductFormDialog::Mode::Edit ? dialog->productId() : std::string();
    Background::run(
        this,
        [repository, barcode = values.barcode, businessId, editedId] {
            return barcodeTakenMessage(*repository, barcode, businessId, editedId);
        },
        [this, dialog, values, save](const std::optional<QString> &taken) {
            if (taken) {
                dialog->showBarcodeError(*taken);
                emit actionFinished();
                return;
            }
            (this->*save)(values);
        });
}

void ProductsScreen::submitAdd(const ProductFormValues &values)
{
    // Tested again, as the user may have logged out while the barcode was looked up.
    if (!user_)
        return;
    domain::CreateProductInput input{
        .name = values.name,
        .price = values.price,
        .cost = values.cost,
        .stock = values.stock,
        .category = values.category,
        .barcode = values.barcode,
        .image = values.pickedImage ? domain::Field<std::string>(*values.pickedImage)
                                    : domain::Field<std::string>(),
        .businessId = user_->businessId.valueOr(std::string()),
    };
    auto useCase = services_.createProductUseCase();
    // A failure comes back as an outcome without a value. Its own text is shown when there is one,
    // the general sentence otherwise.
    Background::run(this, Background::guarded([useCase, input] { return useCase->execute(input); }),
                    [this](Background::Guarded<domain::Product> outcome) {
                        finishAction(
                            outcome.value.has_value(),
                            outcome.error ? QString::fromStdString(*outcome.error)
                                          : QStringLiteral("Impossible d'ajouter le produit"),
                            QStringLiteral("Produit ajouté"),
                            QStringLiteral("Le produit a été ajouté avec succès au catalogue"),
                            addDialog_);
                    });
}

// Sends the changes for the product that the edit form was opened on.
void ProductsScreen::submitEdit(const ProductFormValues &values)
{
    const std::string id = editDialog_->productId();
    // Looked up by id in the current catalogue, since a reload may have replaced the list that the
    // form was filled from. Its stored picture is needed below.
    const domain::Product *product = catalogue_ ? catalogue_->find(id) : nullptr;
    if (!product) {
        // Gone from the list since the dialog opened (deleted meanwhile).
        notifier_.error(QStringLiteral("Erreur"),
                        QStringLiteral("Impossible de modifier le produit"));
        return;
    }
    domain::ProductChanges changes;
    changes.name = values.name;
    // What the user may not change or see is not sent: the stored amount stays.
    if (editDialog_->pricesGiven())
        changes.price = values.price;
    if (editDialog_->costGiven())
        changes.cost = values.cost;
    changes.stock = values.stock;
    changes.category = values.category;
    changes.barcode = values.barcode;
    // A new picture, or else the stored one unchanged.
    changes.image
        = values.pickedImage ? domain::Field<std::string>(*values.pickedImage) : product->image();
    auto useCase = services_.updateProductUseCase();
    // A change of stock is recorded in the name of the user who made it.
    const std::string by = user_ ? user_->id : std::string();
    auto work = [useCase, id, changes, by] { return useCase->execute(id, changes, by); };
    // There are two levels to test: the outer value is missing when the call failed, the inner one
    // when the call ran but found no product.
    Background::run(this, Background::guarded(std::move(work)),
                    [this](Background::Guarded<std::optional<domain::Product>> outcome) {
                        // No product read back means nothing was written: the product is gone.
                        finishAction(
                            outcome.value && *outcome.value,
                            outcome.error ? QString::fromStdString(*outcome.error)
                                          : QStringLiteral("Impossible de modifier le produit"),
                            QStringLiteral("Produit modifié"),
                            QStringLiteral("Les modifications ont été enregistrées avec succès"),
                            editDialog_);
                    });
}

// The name serves only the success message; the id decides what is deleted. The confirmation box
// has already closed, so finishAction gets no dialog.
void ProductsScreen::deleteProduct(const std::string &id, const std::string &name)
{
    auto useCase = services_.deleteProductUseCase();
    Background::run(this, Background::guarded([useCase, id] { return useCase->execute(id); }),
                    [this, name](Background::Guarded<bool> outcome) {
                        // The use case answers false when the database failed.
                        finishAction(outcome.value && *outcome.value,
                                     QStringLiteral("Impossible de supprimer le produit"),
                                     QStringLiteral("Produit supprimé"),
                                     quoted(name) + QStringLiteral(" a été supprimé du catalogue"),
                                     nullptr);
                    });
}

// Common end of adding, editing and deleting. A failure leaves the form open with its contents, to
// correct or retry. A success closes it and reads the list again instead of patching the model, so
// the figures and the low-stock warnings follow too. actionFinished does not wait for that read;
// listLoaded tells of its end.
void ProductsScreen::finishAction(bool succeeded, const QString &error, const QString &title,
                                  const QString &message, QDialog *dialog)
{
    if (!succeeded) {
        notifier_.error(QStringLiteral("Erreur"), error);
        emit actionFinished();
        return;
    }
    notifier_.success(title, message);
    if (dialog)
        dialog->accept();
    loadList();
    emit actionFinished();
}

// Writes the whole catalogue, not just the cards that the search leaves. The work runs on a worker
// and ends in a toast, either the error or the file's name with a button to its folder.
void ProductsScreen::exportList()
{
    // This copy of the pointer keeps the list alive and unchanged for the worker, even if a reload
    // replaces catalogue_ meanwhile.
    const CataloguePtr catalogue = catalogue_;
    // A cashier's file leaves out what that cashier may not see on screen.
    const documents::SheetRights columns{.costs = rights_.viewCostPrices,
                                         .margins = rights_.viewMargins,
                                         .stockValue = rights_.viewStockValue};
    // Disabled until the outcome is back, so two exports cannot run at once from this button.
    export_->setEnabled(false);
    Background::run(
        this, Background::guarded([catalogue, columns, folder = services_.workspace().downloadDir] {
            return documents::exportProductsExcel(folder, catalogue->products(), columns).string();
        }),
        [this](Background::Guarded<std::string> outcome) {
            // Comes before the outcome is looked at, so a failed export can be tried again.
            export_->setEnabled(true);
            if (!outcome.value) {
                common::logger().error("[Products] Export failed:",
                                       outcome.error.value_or("(not an error)"));
                notifier_.error(QStringLiteral("Erreur"),
                                outcome.error
                                    ? QString::fromStdString(*outcome.error)
                                    : QStringLiteral("Impossible d'exporter les produits"));
                emit actionFinished();
                return;
            }
            // Where the file went, and the way to its folder.
            const QFileInfo file(QString::fromStdString(*outcome.value));
            const QString folder = file.absolutePath();
            ToastProps toast;
            toast.title = std::string("Export réussi");
            toast.description = QStringLiteral("La liste des produits a été exportée en Excel : %1")
                                    .arg(file.fileName())
                                    .toStdString();
            // The folder is captured by value, because the toast's button may be pressed long
            // after this handler has returned.
            toast.action = ToastAction{"Ouvrir le dossier", [folder] {
                                           QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                                       }};
            toasts_.toast(std::move(toast));
            emit actionFinished();
        });
}

} // namespace tilva::ui
