/*
 * Runs the products screen on a real shop and checks what a user meets there: cards, figures,
 * toasts, dialogs, rights and the exported file. A test logs in, adds the products it needs and
 * calls open(), which builds the screen for that user and waits for the list. Changes made through
 * the dialogs go through waitReload(), so the checks after them see the list as read again.
 * Outcomes are looked up both in the widgets and in the database. The look of a card is tested by
 * painting it twice, to a PDF for its words and to an image for its colours.
 */
#include "../pos/ScreenTestShop.h"

#include "DocumentReaders.h"

#include "ui/frame/DisplayText.h"
#include "ui/frame/Palette.h"
#include "ui/screens/pos/PosProductDelegate.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/LowStockToasts.h"
#include "ui/screens/products/ProductCardDelegate.h"
#include "ui/screens/products/ProductFormDialog.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/screens/products/ProductsScreen.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/ImagePicker.h"
#include "ui/widgets/NumberField.h"
#include "ui/widgets/SummaryCard.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

namespace {

// Replaces the text by key presses, so the field reacts as it does to a user. An empty text just
// clears the field, which the row "stock left empty" relies on.
void setText(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

class ProductsScreenTest : public QObject
{
    Q_OBJECT

private:
    // The screen works on the shop's services and toasts, so it has to go first. Members are
    // destroyed in reverse order, and cleanup() keeps to the same order.
    std::unique_ptr<ScreenTestShop> shop;
    std::unique_ptr<ProductsScreen> screen;

    // A login has to come first, since the user is read from an optional that only a login fills.
    // A call while a screen exists replaces it, and the new screen reads the list afresh.
    void open(QSize size = QSize(1200, 800))
    {
        screen = std::make_unique<ProductsScreen>(shop->services(), shop->toasts());
        screen->setUser(shop->user());
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(!screen->showsLoadingView());
    }

    // Rows follow the model's own order and filter, so a card is found by its product's id. The
    // result is -1 when the product is not in the list, and a model index made from that is
    // invalid.
    int rowOf(const std::string &id) const
    {
        for (int row = 0; row < screen->productModel()->rowCount(); ++row) {
            if (screen->productModel()->productAt(row)->id() == id)
                return row;
        }
        return -1;
    }

    QVariant cardData(const std::string &id, int role) const
    {
        return screen->productModel()->data(screen->productModel()->index(rowOf(id)), role);
    }

    // Runs an action and waits until the screen has finished with it and read the list again.
    void waitReload(const std::function<void()> &action)
    {
        QSignalSpy loaded(screen.get(), &ProductsScreen::listLoaded);
        action();
        // wait() counts only a signal that comes after it was called. The action must therefore
        // return before the list has been read, and the reload must end in the event loop.
        QVERIFY(loaded.wait(10000));
    }

    // Looks for the dialog under the screen until it is visible, since it need not exist yet when
    // the question is asked. Gives null when the wait runs out, so callers check the result before
    // they use it.
    ConfirmDialog *confirmation() const
    {
        ConfirmDialog *box = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            box = screen->findChild<ConfirmDialog *>();
            return box && box->isVisible();
        });
        return shown ? box : nullptr;
    }

    // The card of a grid's row as its delegate paints it: its words, read back from a PDF,
    // and the pixels of its lower band (the stock row), painted on white.
    struct PaintedCard
    {
        std::vector<std::string> words;
        int redPixels = 0;
        int amberPixels = 0;
    };
    PaintedCard paintCard(CardGridView *grid, const QModelIndex &index, QSize size,
                          int stockBand) const
    {
        // The delegate is called here without its view, so the option is filled by hand: palette,
        // font and state come from the viewport, and the card is put at the origin.
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.widget = grid->viewport();
        option.rect = QRect(QPoint(0, 0), size);
        const QString file = QDir(shop->downloadDir()).filePath(QStringLiteral("card.pdf"));
        QDir().mkpath(shop->downloadDir());
        {
            // The block ends the painter and then the writer, which completes the file; the reader
            // below needs it finished.
            QPdfWriter pdf(file);
            // At 96 dots per inch an A4 page is about 794 units wide, so a card of 300 fits on it
            // at its screen size.
            pdf.setResolution(96);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&pdf);
            grid->itemDelegate()->paint(&painter, option, index);
        }
        PaintedCard card;
        const documents::test::PdfReading pdf(file.toStdString());
        for (const auto &word : pdf.words())
            card.words.push_back(word.text);
        QImage image(size, QImage::Format_RGB32);
        // The image starts with undefined pixels, and a faded card lets its ground show through,
        // so the ground has to be a known colour.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            grid->itemDelegate()->paint(&painter, option, index);
        }
        // Only the lowest rows are counted, so a colour higher up on the card cannot pass for that
        // of the stock.
        for (int y = size.height() - stockBand; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // A pixel of (240, 70, 70) counts as red, with 170 from red to green and 0 from
                // green to blue. One of (245, 160, 10) counts as amber, as green is 150 above
                // blue, and that same distance keeps it out of the reds. White counts as neither.
                const QColor c = image.pixelColor(x, y);
                // Hues, whatever the opacity: a card that cannot be sold is painted faded.
                card.redPixels += c.red() > 180 && c.red() - c.green() > 60
                                  && std::abs(c.green() - c.blue()) < 40;
                card.amberPixels += c.red() > 180 && c.green() - c.blue() > 50;
            }
        }
        return card;
    }

    // Joins the painted words with single spaces, so a phrase may span several of them. It is a
    // plain search: "Stock 3" would also be found in "Stock 30".
    static bool holds(const std::vector<std::string> &words, const std::string &phrase)
    {
        std::string all;
        for (const auto &word : words)
            all += word + ' ';
        return all.find(phrase) != std::string::npos;
    }

private slots:
    void init() { shop = std::make_unique<ScreenTestShop>(); }

    void cleanup()
    {
        screen.reset();
        shop.reset();
    }

    // Two tills sold the last bottles: the product card and the point of sale's card show the
    // stock below zero in red, the product card with the request for a count; a low stock
    // stays amber and a full one plain.
    void aStockBelowZeroOnTheCards()
    {
        QVERIFY(shop->logIn("admin"));
        const auto oil = shop->addProduct("Huile", 1500, 1);
        const auto soap = shop->addProduct("Savon", 250, 3);
        const auto rice = shop->addProduct("Riz", 500, 50);
        // The only bottle is sold here and two more elsewhere, which leaves -2. This comes before
        // open(), as the list is read there.
        shop->sellOnTwoTills(oil, 2);
        open();
        QCOMPARE(cardData(oil.id(), ProductListModel::StockTextRole).toString(), "-2");
        QCOMPARE(cardData(oil.id(), Qt::ToolTipRole).toString(),
                 QStringLiteral("Stock négatif : faites un inventaire"));
        // The spoken text has to carry both the number and the request, since the colour says
        // nothing to a screen reader.
        QVERIFY(cardData(oil.id(), Qt::AccessibleTextRole)
                    .toString()
                    .endsWith(QStringLiteral(", stock -2, Stock négatif : faites un inventaire")));

        // The products screen stays open beside this one, because the loop below paints a card
        // from each.
        auto pos = std::make_unique<PosScreen>(shop->services(), shop->toasts());
        pos->setUser(shop->user());
        pos->resize(1200, 800);
        pos->show();
        QVERIFY(QTest::qWaitForWindowExposed(pos.get()));
        // The product below zero is listed at the point of sale as well.
        QTRY_COMPARE(pos->productModel()->rowCount(), 3);
        const auto posIndex = [&](const std::string &id) {
            for (int row = 0; row < pos->productModel()->rowCount(); ++row) {
                if (pos->productModel()->productAt(row)->id() == id)
                    return pos->productModel()->index(row);
            }
            return QModelIndex();
        };

        // The heights come from the delegates, so the bands of 48 and 30 pixels measured from the
        // bottom fall on the part that shows the stock.
        const QSize productCard(300, ProductCardDelegate::cardHeight(false));
        const QSize posCard(200, PosProductDelegate::kCardHeight);
        // One product for each state. The last field is the phrase expected on the product card,
        // where the request comes before the number.
        const struct
        {
            const char *what;
            std::string id;
            bool red, amber;
            const char *stockLine;
        } cases[] = {
            {"negative", oil.id(), true, false, "Stock négatif : faites un inventaire -2"},
            {"low", soap.id(), false, true, "Stock 3"},
            {"full", rice.id(), false, false, "Stock 50"},
        };
        for (const auto &c : cases) {
            const PaintedCard card = paintCard(
                screen->productGrid(), screen->productModel()->index(rowOf(c.id)), productCard, 48);
            QVERIFY2(holds(card.words, c.stockLine), c.what);
            // More than 20 pixels are asked for, so a few stray ones do not count as a colour.
            // Comparing with the expected flag also proves that the colour is absent where it
            // should be.
            QCOMPARE(card.redPixels > 20, c.red);
            QCOMPARE(card.amberPixels > 20, c.amber);

            const PaintedCard small = paintCard(pos->productGrid(), posIndex(c.id), posCard, 30);
            // The smaller card carries these words too, but only for the product below zero.
            QCOMPARE(holds(small.words, "Stock négatif"), c.red);
            QCOMPARE(small.redPixels > 20, c.red);
            QCOMPARE(small.amberPixels > 20, c.amber);
        }
    }

    void theFiguresAndTheLowStockMarks()
    {
        QVERIFY(shop->logIn("admin"));
        const auto ten = shop->addProduct("Bière", 500, 10, "Boissons");
        const auto nine = shop->addProduct("Jus", 500, 3, "boissons");
        shop->addProduct("Savon", 200, 50, "");
        open();
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("3 produits"));
        QCOMPARE(screen->summaryCard(0)->value(), QStringLiteral("3"));
        // The value at sale prices: 10 x 500, 3 x 500 and 50 x 200 make 16500.
        QCOMPARE(screen->summaryCard(1)->value(), moneyText(5000 + 1500 + 10000));
        QCOMPARE(screen->summaryCard(2)->value(), QStringLiteral("2"));
        QCOMPARE(screen->summaryCard(3)->value(), QStringLiteral("2"));
        // The mark takes in a stock of exactly 10, while the limit of the toast leaves it out.
        QVERIFY(cardData(ten.id(), ProductListModel::LowStockRole).toBool());
        QVERIFY(cardData(nine.id(), ProductListModel::LowStockRole).toBool());
        // The check names the product under 10 only.
        QCOMPARE(shop->toastText("Stock faible"),
                 QStringLiteral("Le produit \"Jus\" a un stock faible (3 restants)"));
        QVERIFY(!shop->toastTitles().contains(QStringLiteral("Attention Stocks")));
        QCOMPARE(shop->toast("Stock faible")->duration, 8000);
    }

    // Each low product is told once per day and per user: a reload of the window repeats
    // nothing, the products that became low since are gathered into one toast, and another day
    // or another user hears them all again.
    void lowStockIsToldOncePerDayAndPerUser()
    {
        using namespace std::chrono;
        QVERIFY(shop->logIn("admin"));
        shop->addProduct("Jus", 500, 3, "Boissons");
        shop->addProduct("Savon", 200, 50, "");
        domain::Day day = 2027y / January / 4;
        // The function holds the day by reference, so giving the variable a new value later on is
        // enough to move the date.
        LowStockToasts::of(shop->toasts()).setToday([&day] { return day; });
        // Gathers the texts in the order shown. The whole list is compared each time, so a
        // repeated toast would show up as one entry too many.
        const auto told = [this] {
            QStringList texts;
            for (const Toast &t : shop->shownToasts())
                if (t.title == std::optional<std::string>("Stock faible"))
                    texts << QString::fromStdString(t.description.value_or(""));
            return texts;
        };
        // Only the screen is made anew. The shop and its toast service stay, and what has already
        // been told is remembered across the reload.
        const auto reload = [this] {
            screen.reset();
            open();
        };

        open();
        QStringList expected{QStringLiteral("Le produit \"Jus\" a un stock faible (3 restants)")};
        QCOMPARE(told(), expected);
        reload();
        QCOMPARE(told(), expected);

        shop->addProduct("Lait", 600, 2, "Frais");
        shop->addProduct("Pain", 250, 1, "Boulangerie");
        shop->addProduct("Riz", 4500, 4, "Céréales");
        reload();
        // The juice was told earlier the same day, so the new toast names only the three products
        // added since; the soap, at 50, is not low.
        expected << QStringLiteral("3 produits en stock faible: Lait, Pain, Riz");
        QCOMPARE(told(), expected);
        reload();
        QCOMPARE(told(), expected);

        day = 2027y / January / 5;
        reload();
        // On the new day all four low products count again. Three are named, and 4 - 3 leaves one
        // for the end of the text.
        expected << QStringLiteral("4 produits en stock faible: Jus, Lait, Pain et 1 autre");
        QCOMPARE(told(), expected);

        // Another login creates another account, so the day and the stock are the same and only
        // the user differs.
        QVERIFY(shop->logIn("admin"));
        reload();
        // The second user is told of the same four products, hence the same text once more.
        expected << expected.back();
        QCOMPARE(told(), expected);
        // Only "Stock faible": no second kind of toast for the same news.
        QVERIFY(!shop->toastTitles().contains(QStringLiteral("Attention Stocks")));
    }

    void aProductSoldAtALossCanBeSavedAndShowsItsMargin()
    {
        QVERIFY(shop->logIn("admin"));
        open();
        QCOMPARE(screen->emptyText(),
                 QStringLiteral("Aucun produit. Commencez par en ajouter un."));
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        ProductFormDialog *dialog = screen->addDialog();
        QTRY_VERIFY(dialog->isVisible());
        // Price and cost start at 0 but the stock starts empty, so a user has to state it.
        QCOMPARE(dialog->priceField()->text(), QStringLiteral("0"));
        QCOMPARE(dialog->costField()->text(), QStringLiteral("0"));
        QVERIFY(dialog->stockField()->text().isEmpty());
        // A cleared price reads 0.
        dialog->priceField()->selectAll();
        QTest::keyClick(dialog->priceField(), Qt::Key_Backspace);
        QCOMPARE(dialog->priceField()->text(), QStringLiteral("0"));
        QTest::keyClicks(dialog->nameField(), "Lampe");
        setText(dialog->priceField(), "100");
        // The cost is still 0 here, below the price of 100, so there is no loss to warn about.
        QVERIFY(!dialog->showsLossWarning());
        setText(dialog->costField(), "150");
        // A cost of 150 over a price of 100 is a loss. The warning only informs: the same form is
        // submitted below and saved.
        QVERIFY(dialog->showsLossWarning());
        QTest::keyClicks(dialog->stockField(), "3");
        QTest::keyClicks(dialog->categoryField(), "Maison");
        waitReload([&] { QTest::mouseClick(dialog->submitButton(), Qt::LeftButton); });
        QCOMPARE(shop->toastText("Produit ajouté"),
                 QStringLiteral("Le produit a été ajouté avec succès au catalogue"));
        QVERIFY(!dialog->isVisible());
        // The reload after the add ran the low-stock check again.
        QCOMPARE(shop->toastText("Stock faible"),
                 QStringLiteral("Le produit \"Lampe\" a un stock faible (3 restants)"));
        const auto stored = shop->storedProducts();
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored.front().cost().valueOr(0), 150.0);
        QCOMPARE(stored.front().category().valueOr(std::string()), std::string("Maison"));
        // 100 - 150 is a margin of -50, yet the text gives the bare 50; the loss is told by the
        // colour, which aLossIsDrawnInTheErrorColour checks.
        QCOMPARE(cardData(stored.front().id(), ProductListModel::MarginTextRole),
                 QVariant(moneyText(50)));
        // Three units at the sale price of 100 make 300; at cost they would make 450.
        QCOMPARE(screen->summaryCard(1)->value(), moneyText(300));
    }

    void theFormRefusesFractionsAndNegativesBeforeCallingAnything_data()
    {
        // The number picks the field from the array in the test below: 0 is the price, 1 the cost
        // and 2 the stock.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("price 12.5")
            << 0 << "12.5"
            << "Veuillez saisir une valeur valide. Les deux valeurs valides les plus proches sont "
               "12 et 13.";
        QTest::newRow("cost -1") << 1 << "-1"
                                 << "La valeur doit être supérieure ou égale à 0.";
        QTest::newRow("stock left empty") << 2 << ""
                                          << "Veuillez renseigner ce champ.";
    }

    void theFormRefusesFractionsAndNegativesBeforeCallingAnything()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // With all rights the price and cost fields are shown and can be edited, so only the typed
        // value can be the reason for a refusal.
        QVERIFY(shop->logInWith("cashier", domain::Permissions::all()));
        open();
        screen->openAdd();
        ProductFormDialog *dialog = screen->addDialog();
        QTRY_VERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->nameField(), "Cahier");
        // The stock is made valid first, so the price and cost rows fail on their own field alone;
        // the stock row clears it again.
        QTest::keyClicks(dialog->stockField(), "4");
        NumberField *fields[] = {dialog->priceField(), dialog->costField(), dialog->stockField()};
        setText(fields[field], text);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorShownFor(fields[field]), message);
        // The first field at fault takes the focus, so the user can correct it at once.
        QTRY_COMPARE(QApplication::focusWidget(), fields[field]);
        QVERIFY(dialog->isVisible());
        // No signal tells that nothing happened, so the test leaves a wrongly started save some
        // time to reach the database before it looks.
        QTest::qWait(50);
        QVERIFY(shop->storedProducts().empty());
        QVERIFY(!shop->toast("Produit ajouté"));
    }

    void theTwoEmptyTexts()
    {
        QVERIFY(shop->logIn("admin"));
        shop->addProduct("Crayon", 100, 20, "Papeterie");
        open();
        QVERIFY(screen->emptyText().isEmpty());
        // The typed text is in neither the case nor the field of the name: it matches the category
        // "Papeterie", whatever the case.
        QTest::keyClicks(screen->searchField(), "PAPET");
        QCOMPARE(screen->productModel()->rowCount(), 1);
        // Accents do count: with è in place of e nothing matches. A search without result has its
        // own text, unlike the one for an empty catalogue.
        screen->searchField()->setText(QStringLiteral("papèterie"));
        QCOMPARE(screen->emptyText(), QStringLiteral("Aucun produit trouvé"));
    }

    void aCashierWithoutTheRightOnlyReads()
    {
        QVERIFY(shop->logIn("cashier", false));
        shop->addProduct("Stylo", 150, 40, "Papeterie");
        open();
        QVERIFY(!screen->canManage());
        QVERIFY(!screen->addButton()->isVisible());
        QVERIFY(screen->exportButton()->isVisible());
        QVERIFY(!screen->cardDelegate()->canManage());
        const QRect card = screen->productGrid()->visualRect(screen->productModel()->index(0));
        // The buttons are painted by the delegate, so a null rectangle means that there is no
        // place on the card to click.
        QVERIFY(
            screen->cardDelegate()->buttonRect(card, ProductCardDelegate::Button::Edit).isNull());
        // Both calls go past the missing buttons, to show that the screen itself refuses them and
        // not just that it hides the way there.
        screen->openEdit(0);
        screen->askDelete(0);
        QTest::qWait(50);
        QVERIFY(!screen->editDialog()->isVisible());
        QVERIFY(!screen->findChild<ConfirmDialog *>());
        QCOMPARE(screen->summaryCard(0)->value(), QStringLiteral("1"));
    }

    void deletingAsksFirst()
    {
        QVERIFY(shop->logIn("admin"));
        const auto kept = shop->addProduct("Bougie", 100, 30, "Maison");
        open();
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("1 produit"));
        const QRect card = screen->productGrid()->visualRect(screen->productModel()->index(0));
        // The delete button is no widget but a painted area, so the click goes to the viewport at
        // the centre of the rectangle that the delegate gives.
        QTest::mouseClick(
            screen->productGrid()->viewport(), Qt::LeftButton, {},
            screen->cardDelegate()->buttonRect(card, ProductCardDelegate::Button::Delete).center());
        ConfirmDialog *box = confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Voulez-vous vraiment supprimer \"Bougie\" ?"));
        // "Annuler" is the default: Enter cancels; so does its button.
        QTRY_COMPARE(QApplication::focusWidget(), box->cancelButton());
        QVERIFY(box->cancelButton()->isDefault() && !box->okButton()->isDefault());
        // The guarded pointer turns null once the dialog is deleted, so the wait below holds
        // whether the dialog is hidden or gone.
        const QPointer<ConfirmDialog> asked = box;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!asked || !asked->isVisible());
        // Leaves a wrongly started delete time to happen before the product is looked up.
        QTest::qWait(50);
        QVERIFY(shop->storedProduct(kept.id()));
        // Opens the same question without the click on the card, this time to answer it by the
        // button.
        screen->askDelete(0);
        box = confirmation();
        QVERIFY(box);
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(shop->storedProduct(kept.id()));

        screen->askDelete(0);
        box = confirmation();
        QVERIFY(box);
        waitReload([&] { QTest::mouseClick(box->okButton(), Qt::LeftButton); });
        QVERIFY(!shop->storedProduct(kept.id()));
        QCOMPARE(shop->toastText("Produit supprimé"),
                 QStringLiteral("\"Bougie\" a été supprimé du catalogue"));
        // French puts zero in the singular, so the label has no s here.
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("0 produit"));
    }

    void aPickedPictureIsStoredAndAnEditKeepsTheStoredOne()
    {
        QVERIFY(shop->logIn("admin"));
        // The download folder serves only as a place for the test's own picture.
        const QString file = QDir(shop->downloadDir()).filePath(QStringLiteral("photo.png"));
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QVERIFY(photo.save(file));
        const auto product = shop->addProduct("Panier tressé", 3000, 5, "Artisanat", 1000);
        open();

        screen->openEdit(rowOf(product.id()));
        ProductFormDialog *dialog = screen->editDialog();
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->stockField()->text(), QStringLiteral("5"));
        dialog->imagePicker()->pickFile(file);
        // The picker need not have the picture ready when pickFile() returns, so the result is
        // polled.
        QTRY_VERIFY(dialog->imagePicker()->picked().has_value());
        QVERIFY(dialog->imagePicker()->picked()->rfind("data:image/png;base64,", 0) == 0);
        waitReload([&] { QTest::mouseClick(dialog->submitButton(), Qt::LeftButton); });
        QCOMPARE(shop->toastText("Produit modifié"),
                 QStringLiteral("Les modifications ont été enregistrées avec succès"));
        const std::string stored = shop->storedProduct(product.id())->image().valueOr("");
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The stored text must equal the file's bytes in base64 behind the prefix, so the picture
        // was neither scaled nor encoded again.
        QCOMPARE(stored, "data:image/png;base64," + saved.readAll().toBase64().toStdString());
        QVERIFY(cardData(product.id(), ProductListModel::HasImageRole).toBool());

        // A second edit that picks nothing keeps the stored picture.
        screen->openEdit(rowOf(product.id()));
        // The pointer from the first edit is still used: the screen shows the same dialog object
        // again.
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->imagePicker()->showsPreview());
        setText(dialog->stockField(), "7");
        waitReload([&] { QTest::mouseClick(dialog->submitButton(), Qt::LeftButton); });
        // The stock was changed in the same save, so the picture was kept by an edit that really
        // wrote the product.
        QCOMPARE(shop->storedProduct(product.id())->image().valueOr(""), stored);
        QCOMPARE(shop->storedProduct(product.id())->stock().valueOr(0), 7.0);
    }

    // Each right off in turn for a cashier who may manage products: what it hides, and that
    // an edit then leaves the stored amounts it could not see or change as they were.
    void aCashierSeesAndChangesOnlyWhatItsRightsAllow_data()
    {
        // In the second column an empty text leaves the rights whole, "*" takes all of them away,
        // and any other text is the name of the one flag to turn off.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("flagOff");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("stockValue");
        QTest::addColumn<bool>("costField");
        QTest::addColumn<bool>("pricesEditable");
        QTest::addColumn<bool>("lossWarning");
        const QStringList all{"Prix de vente", "Prix d'achat", "Marge"};
        QTest::newRow("every right") << "cashier"
                                     << "" << all << true << true << true << true;
        // The loss warning goes along with the cost field, as it would give away that the cost
        // lies above the price; the margin line stays.
        QTest::newRow("no cost prices")
            << "cashier"
            << "canViewCostPrices" << QStringList{"Prix de vente", "Marge"} << true << false << true
            << false;
        QTest::newRow("no margins")
            << "cashier"
            << "canViewMargins" << QStringList{"Prix de vente", "Prix d'achat"} << true << true
            << true << false;
        QTest::newRow("no stock value")
            << "cashier"
            << "canViewStockValue" << all << false << true << true << true;
        // The amounts can all be seen, and the warning with them, but the price field is
        // read-only.
        QTest::newRow("no price edits") << "cashier"
                                        << "canEditPrices" << all << true << true << false << true;
        // The role outweighs the flags: an administrator sees and changes the same as a cashier
        // with every right.
        QTest::newRow("administrator without any flag")
            << "admin"
            << "*" << all << true << true << true << true;
    }

    void aCashierSeesAndChangesOnlyWhatItsRightsAllow()
    {
        QFETCH(QString, role);
        QFETCH(QString, flagOff);
        QFETCH(QStringList, lines);
        QFETCH(bool, stockValue);
        QFETCH(bool, costField);
        QFETCH(bool, pricesEditable);
        QFETCH(bool, lossWarning);
        domain::Permissions permissions = domain::Permissions::all();
        // The flags pass through JSON, so that a row can turn one off by its name.
        Json flags = permissions.toJSON();
        if (flagOff == "*")
            permissions = domain::Permissions::none();
        else if (!flagOff.isEmpty()) {
            flags[flagOff.toStdString()] = false;
            permissions = domain::Permissions::fromJSON(flags);
        }
        QVERIFY(shop->logInWith(role.toStdString(), permissions));
        // The cost of 150 is above the price of 100, so there is a loss to warn about as soon as
        // the dialog opens.
        const auto product = shop->addProduct("Sac de riz", 100, 20, "Épicerie", 150);
        open();

        QCOMPARE(screen->cardDelegate()->amountLabels(), lines);
        QCOMPARE(screen->summaryCard(1)->isVisible(), stockValue);
        // The figures left fill their row.
        const int width = screen->summaryCard(0)->width();
        // Two pixels of slack allow for a row whose width does not divide evenly among its cards.
        QVERIFY(qAbs(screen->summaryCard(3)->width() - width) <= 2);

        screen->openEdit(rowOf(product.id()));
        ProductFormDialog *dialog = screen->editDialog();
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->costField()->isVisible(), costField);
        QCOMPARE(dialog->priceField()->isReadOnly(), !pricesEditable);
        // The stored loss shows its warning only to who may see costs and margins.
        QCOMPARE(dialog->showsLossWarning(), lossWarning);

        // Whatever the fields hold, only what the user may change is written.
        dialog->priceField()->setText(QStringLiteral("400"));
        // A call to setText() also fills a field that is read-only or hidden, so the form now
        // holds values that this user could not have typed. The save has to leave those out.
        dialog->costField()->setText(QStringLiteral("300"));
        dialog->nameField()->setText(QStringLiteral("Riz parfumé"));
        waitReload([&] { QTest::mouseClick(dialog->submitButton(), Qt::LeftButton); });
        const auto stored = shop->storedProduct(product.id());
        QVERIFY(stored);
        QCOMPARE(QString::fromStdString(stored->name()), QStringLiteral("Riz parfumé"));
        QCOMPARE(stored->price().valueOr(0), pricesEditable ? 400.0 : 100.0);
        // A new cost needs both rights, to see costs and to edit prices. With either one missing
        // the stored 150 stays, while the name is saved in each case.
        QCOMPARE(stored->cost().valueOr(0), pricesEditable && costField ? 300.0 : 150.0);
    }

    // Nothing moves as one types: the loss warning shifts no field below it, and a message
    // under a field leaves its neighbour in line.
    void theFormDoesNotJumpAsOneTypes()
    {
        QVERIFY(shop->logIn("admin"));
        open();
        screen->openAdd();
        ProductFormDialog *dialog = screen->addDialog();
        QTRY_VERIFY(dialog->isVisible());
        // Measured from the dialog's corner, so a move of the dialog itself would make no
        // difference.
        const auto at = [dialog](QWidget *field) { return field->mapTo(dialog, QPoint(0, 0)); };
        QTest::keyClicks(dialog->nameField(), "Cahier");
        QTest::keyClicks(dialog->stockField(), "4");
        const QPoint stock = at(dialog->stockField());
        const QPoint cost = at(dialog->costField());
        const QPoint barcode = at(dialog->barcodeField());

        setText(dialog->costField(), QStringLiteral("150"));
        // The price still stands at 0, so a cost of 150 is enough for the warning.
        QTRY_VERIFY(dialog->showsLossWarning());
        // Layout changes are carried out by the event loop; without this call the old places might
        // be compared with themselves.
        QApplication::processEvents();
        QCOMPARE(at(dialog->stockField()), stock);
        QCOMPARE(at(dialog->barcodeField()), barcode);

        setText(dialog->priceField(), QStringLiteral("12.5"));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(!dialog->errorShownFor(dialog->priceField()).isEmpty());
        QApplication::processEvents();
        // The message belongs to the price field, and the cost field is the neighbour that must
        // stay in line.
        QCOMPARE(at(dialog->costField()), cost);
    }

    // Closing a dialog gives the focus back to where it was.
    void theFocusReturnsWhereItWasAfterADialog()
    {
        QVERIFY(shop->logIn("admin"));
        open();
        screen->addButton()->setFocus(Qt::TabFocusReason);
        // The macro compares two values of one type, hence the cast to the type that focusWidget()
        // returns.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->addButton()));
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        ProductFormDialog *dialog = screen->addDialog();
        QTRY_VERIFY(dialog->isVisible());
        // The focus has to have moved into the dialog first, or finding it on the button
        // afterwards would prove nothing.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->nameField()));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->addButton()));
    }

    void aLossIsDrawnInTheErrorColour()
    {
        QVERIFY(shop->logIn("admin"));
        // The margins are -50 and +50. Both have the same amount, so the colour is what tells them
        // apart.
        const auto loss = shop->addProduct("Lait", 100, 20, "", 150);
        const auto profit = shop->addProduct("Thé", 150, 20, "", 100);
        open();
        QCOMPARE(cardData(loss.id(), ProductListModel::MarginTextRole).toString(), moneyText(50));
        const auto index
            = [&](const std::string &id) { return screen->productModel()->index(rowOf(id)); };
        QCOMPARE(ProductCardDelegate::marginColor(index(loss.id())), palette::destructive);
        QCOMPARE(ProductCardDelegate::marginColor(index(profit.id())), palette::emerald700);
    }

    void theExportWritesTheWholeList()
    {
        // The right to manage products is left out on purpose: the export works without it.
        QVERIFY(shop->logIn("cashier", false));
        shop->addProduct("A", 100, 1, "X");
        shop->addProduct("B", 200, 2, "Y");
        open(QSize(800, 600));
        QCOMPARE(screen->exportButton()->text(), QStringLiteral("Exporter"));
        // The filter leaves fewer rows on the screen than the file must hold.
        setText(screen->searchField(), "A");
        QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
        QTRY_VERIFY(shop->toast("Export réussi"));
        // Part of the file name varies, so the file is found by a pattern, and exactly one must
        // match.
        const QStringList files = QDir(shop->downloadDir()).entryList({"produits-*.xlsx"});
        QCOMPARE(files.size(), 1);
        // The toast names the file and leads to its folder.
        QCOMPARE(shop->toastText("Export réussi"),
                 QStringLiteral("La liste des produits a été exportée en Excel : ") + files[0]);
        const auto toast = shop->toast("Export réussi");
        QVERIFY(toast->action);
        QCOMPARE(toast->action->label, std::string("Ouvrir le dossier"));
        // The whole list, not the filtered one: the header and both products.
        QProcess reader;
        // An .xlsx file is a zip archive, and the script counts the row tags in its first sheet.
        // The pattern wants a space or a closing bracket after the name, so longer tag names that
        // begin the same way are not counted.
        reader.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import re, sys, zipfile\n"
                                     "sheet = zipfile.ZipFile(sys.argv[1]).read("
                                     "'xl/worksheets/sheet1.xml').decode()\n"
                                     "print(len(re.findall(r'<row[ >]', sheet)))"),
                      QDir(shop->downloadDir()).filePath(files.front())});
        QVERIFY(reader.waitForFinished(20000));
        // One header and two products make 3; the filtered list would have given 2.
        QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("3"));
        // At a width of 800 the button shows its text, and at 600 it must have dropped it.
        screen->resize(600, 600);
        QTRY_VERIFY(screen->exportButton()->text().isEmpty());
    }
};

QTEST_MAIN(ProductsScreenTest)
#include "ProductsScreenTest.moc"
