#pragma once

#include "domain/Cashier.h"
#include "domain/Permissions.h"
#include "ui/frame/Screen.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/products/ProductCatalogue.h"

#include <QPointer>

#include <array>

class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

struct ScreenContext;
class CardGridView;
class ConfirmDialog;
class SummaryCard;
class PictureCache;
class ProductCardDelegate;
class ProductFormDialog;
class ProductListModel;
struct ProductFormValues;

// "/products": the business's catalogue with its four figures, the search, a card per product,
// the spreadsheet export, and for those with the right to manage products the add, edit and
// delete dialogs. The list is read when a user is given, when the user changes and after every
// add, edit or delete, and each read runs the low-stock check.
class ProductsScreen final : public Screen
{
    Q_OBJECT

public:
    // A reload shorter than this keeps the list on screen instead of flashing the loading view.
    static constexpr int kLoadingViewDelayMs = 300;

    // The route's screen: the window's user, its toasts, and the back arrow leading home.
    explicit ProductsScreen(ScreenContext &context, QWidget *parent = nullptr);
    // The screen on its own, given the user with setUser().
    ProductsScreen(app::Shop &services, ToastService &toasts, QWidget *parent = nullptr);
    ~ProductsScreen() override;

    // The logged-in user, or none once logged out (the list is then emptied). A different one
    // reads the list again.
    void setUser(const std::optional<domain::Cashier> &user);
    const std::optional<domain::Cashier> &user() const { return user_; }
    // True once the first read has ended.
    bool hasLoaded() const { return loadedOnce_; }

    bool isLoading() const { return loading_; }
    bool showsLoadingView() const;
    bool canManage() const { return canManage_; }
    // What the logged-in user may see and change here.
    const domain::Rights &rights() const { return rights_; }
    const CataloguePtr &catalogue() const { return catalogue_; }

    QLabel *countLabel() const { return count_; }
    QPushButton *exportButton() const { return export_; }
    QPushButton *addButton() const { return add_; }
    SummaryCard *summaryCard(int i) const { return figures_.at(static_cast<std::size_t>(i)); }
    QLineEdit *searchField() const { return search_; }
    CardGridView *productGrid() const { return grid_; }
    ProductListModel *productModel() const { return model_; }
    ProductCardDelegate *cardDelegate() const { return delegate_; }
    ProductFormDialog *addDialog() const { return addDialog_; }
    ProductFormDialog *editDialog() const { return editDialog_; }
    // The empty card's text, or an empty text while product cards show.
    QString emptyText() const;

    // What the card buttons do, for the keyboard and the tests.
    void openAdd();
    void openEdit(int row);
    void askDelete(int row);

signals:
    void listLoaded();
    void actionFinished();
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The parts of the screen, top to bottom, then the keys and the connections between them.
    void buildTitleRow(QWidget *content, QVBoxLayout *layout);
    // The figures and the search, which scroll away above the cards.
    QWidget *buildHeader(QWidget *content);
    void buildGrid(QWidget *content, QVBoxLayout *layout, QWidget *header);
    void buildDialogs();
    void buildKeys();
    void connectParts();
    void loadList();
    void setList(CataloguePtr catalogue);
    void setLoading(bool loading);
    void refreshRights();
    void render();
    void adaptToWidth();
    // The shown figures, so many per row; a hidden one takes no room.
    void placeFigures(bool force);
    void submitAdd(const ProductFormValues &values);
    // A barcode that another live product of the business carries is refused under its
    // field; otherwise `save` goes on with the values.
    void checkBarcodeThen(ProductFormDialog *dialog, const ProductFormValues &values,
                          void (ProductsScreen::*save)(const ProductFormValues &));
    void submitEdit(const ProductFormValues &values);
    void deleteProduct(const std::string &id, const std::string &name);
    // The end of an add, edit or delete: the error toast, or the success toast, the dialog
    // closed and the list read again.
    void finishAction(bool succeeded, const QString &error, const QString &title,
                      const QString &message, QDialog *dialog);
    void exportList();
    // The end of a read of the list, whatever it gave: the screen leaves its loading state.
    void finishLoad();

    app::Shop &services_;
    ToastService &toasts_;
    Notifier notifier_;
    std::optional<domain::Cashier> user_;
    bool loadedOnce_ = false;
    CataloguePtr catalogue_;
    bool loading_ = true;
    bool canManage_ = false;
    domain::Rights rights_;
    int figuresPerRow_ = 0;

    QStackedWidget *pages_ = nullptr;
    QTimer *loadingDelay_ = nullptr;
    QLabel *count_ = nullptr;
    QPushButton *export_ = nullptr;
    QPushButton *add_ = nullptr;
    QGridLayout *figureGrid_ = nullptr;
    std::array<SummaryCard *, 4> figures_{};
    QLineEdit *search_ = nullptr;
    CardGridView *grid_ = nullptr;
    ProductListModel *model_ = nullptr;
    PictureCache *pictures_ = nullptr;
    ProductCardDelegate *delegate_ = nullptr;
    ProductFormDialog *addDialog_ = nullptr;
    ProductFormDialog *editDialog_ = nullptr;
    QPointer<ConfirmDialog> confirm_;
};

} // namespace tilva::ui
