/*
 * Opens the product and cashier forms as dialogs over a real window and checks how they behave at
 * the sizes and with the keys a user would use. A test calls openWindow(), builds its dialog as a
 * child of that window, fills it and shows it with openDialog(), then measures widgets in the
 * dialog's own coordinates. It covers buttons that must stay in sight, fields that must not move
 * when an error message goes, and Enter as a way to send. The data tables carry the form as an
 * int, cast back to the enum in the test.
 */
#include "domain/Product.h"
#include "ui/frame/FormField.h"
#include "ui/frame/Theme.h"
#include "ui/screens/cashiers/CashierFormDialog.h"
#include "ui/screens/products/ProductFormDialog.h"
#include "ui/widgets/NumberField.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

using namespace tilva;
using namespace tilva::ui;

namespace {

enum class Form { Product, Cashier };

// A product whose form is as tall as it gets: a stored picture and a sale at a loss.
domain::Product tallestProduct()
{
    // A real PNG is encoded in memory, so the form has a picture it can decode and no file is
    // needed.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x0d, 0x94, 0x88));
    QByteArray png;
    QBuffer buffer(&png);
    // save() needs a device open for writing; what it writes lands directly in png.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    domain::ProductInit init;
    init.id = "prod_tall";
    init.name = std::string("Savon de Marseille");
    // The price of 100 is below the cost of 150, which is what brings up the loss warning.
    init.price = 100.0;
    init.cost = 150.0;
    init.stock = 8.0;
    init.category = std::string("Maison");
    init.barcode = std::string("6111");
    init.image = "data:image/png;base64," + png.toBase64().toStdString();
    return domain::Product(init);
}

// Where the widget stands in the dialog's own coordinates.
QRect placeIn(const QWidget *widget, const QWidget *dialog)
{
    // mapTo() needs the dialog to be an ancestor of the widget.
    return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
}

} // namespace

// The dialogs are made with new and not deleted by the tests: the window is their parent, and
// resetting it in cleanup() takes them along.
class FormDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    void openWindow(QSize size)
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    static void openDialog(QDialog *dialog)
    {
        // open() returns at once, where exec() would hold the test until the dialog closed.
        dialog->open();
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Lets the last layout requests run, so that positions read afterwards are final.
        QApplication::processEvents();
    }

private slots:
    // The theme needs a QApplication, while instance() is typed as the core class, hence the cast.
    void initTestCase() { applyTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void cleanup() { window.reset(); }

    // However tall the form, the buttons show whole inside the dialog, which stays inside the
    // window: the fields scroll, the buttons do not.
    void theButtonsStayInSight_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("product, 800 x 600") << int(Form::Product) << QSize(800, 600);
        QTest::newRow("product, 1366 x 768") << int(Form::Product) << QSize(1366, 768);
        QTest::newRow("cashier, 800 x 600") << int(Form::Cashier) << QSize(800, 600);
        QTest::newRow("cashier, 1366 x 768") << int(Form::Cashier) << QSize(1366, 768);
    }

    void theButtonsStayInSight()
    {
        QFETCH(int, form);
        QFETCH(QSize, windowSize);
        openWindow(windowSize);
        QDialog *dialog = nullptr;
        std::vector<QPushButton *> buttons;
        if (Form(form) == Form::Product) {
            auto *product = new ProductFormDialog(ProductFormDialog::Mode::Edit, window.get());
            product->startWith(tallestProduct());
            // Makes sure the tall case is really tall: without the warning the form would be
            // shorter and the checks below would prove less.
            QVERIFY(product->showsLossWarning());
            buttons = {product->submitButton()};
            dialog = product;
        } else {
            auto *cashier = new CashierFormDialog(window.get());
            buttons = {cashier->cancelButton(), cashier->submitButton()};
            dialog = cashier;
        }
        // Opened only once the form is filled, so the dialog is measured with its picture and
        // warning in place.
        openDialog(dialog);
        QVERIFY2(dialog->height() <= windowSize.height(),
                 qPrintable(QStringLiteral("dialog %1 px high").arg(dialog->height())));

        // Taken once for the whole dialog; each button's own picture is compared with it below.
        const QImage shot = dialog->grab().toImage();
        for (QPushButton *button : buttons) {
            const QRect place = placeIn(button, dialog);
            QVERIFY2(dialog->rect().contains(place),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a dialog %6x%7")
                                    .arg(button->text())
                                    .arg(place.x())
                                    .arg(place.y())
                                    .arg(place.width())
                                    .arg(place.height())
                                    .arg(dialog->width())
                                    .arg(dialog->height())));
            // Nothing around it cuts it: no scrolled viewport hides any part of it.
            QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
            // The dialog's picture shows the button where it stands.
            const QImage own = button->grab().toImage();
            // Anything covering the button would change this pixel in the dialog's picture. With
            // the button at (300, 500) and its middle at (50, 18), the pixel compared is (350,
            // 518).
            const QPoint middle = own.rect().center();
            QCOMPARE(shot.pixelColor(place.topLeft() + middle), own.pixelColor(middle));
        }
    }

    // A refused price is explained under its field; typing in the field takes the message
    // back, and the fields around and below it stay where they are, keystroke by keystroke.
    void typingAfterARefusalMovesNoField()
    {
        openWindow(QSize(1366, 768));
        auto *dialog = new ProductFormDialog(ProductFormDialog::Mode::Add, window.get());
        dialog->startEmpty();
        openDialog(dialog);
        // Name and stock are filled in so that the price is the entry under test.
        QTest::keyClicks(dialog->nameField(), "Cahier");
        QTest::keyClicks(dialog->stockField(), "4");
        dialog->priceField()->setFocus();
        dialog->priceField()->selectAll();
        QTest::keyClicks(dialog->priceField(), "12.5");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The rest of the test means nothing unless the refusal is really showing.
        QVERIFY(!dialog->errorShownFor(dialog->priceField()).isEmpty());
        // The message must have taken its room before the positions are recorded.
        QApplication::processEvents();

        const std::vector<QWidget *> fields{dialog->nameField(),    dialog->costField(),
                                            dialog->stockField(),   dialog->categoryField(),
                                            dialog->barcodeField(), dialog->submitButton()};
        // Recorded while the message shows and compared while it goes, so the room it took has to
        // stay when it disappears.
        std::vector<QPoint> before;
        for (QWidget *field : fields)
            before.push_back(field->mapTo(dialog, QPoint(0, 0)));

        // The very value that was refused is typed again, so the message goes because of the
        // typing and not because the price became acceptable.
        dialog->priceField()->selectAll();
        // Iterating a QByteArray gives the four characters alone; the bare literal would add its
        // closing null.
        for (const char key : QByteArray("12.5")) {
            QTest::keyClicks(dialog->priceField(), QString(QLatin1Char(key)));
            // A layout change waits in the event queue, so it has to run after each key for a
            // shift to be seen.
            QApplication::processEvents();
            for (std::size_t i = 0; i < fields.size(); ++i)
                QCOMPARE(fields[i]->mapTo(dialog, QPoint(0, 0)), before[i]);
        }
        QVERIFY(dialog->errorShownFor(dialog->priceField()).isEmpty());
        // Taking the message back must not cost a keystroke or alter the text.
        QCOMPARE(dialog->priceField()->text(), QStringLiteral("12.5"));

        // A form opened anew starts without the room an old message took, and without a
        // code refused the last time.
        dialog->showBarcodeError(QStringLiteral("Ce code-barres est déjà utilisé"));
        dialog->startEmpty();
        QVERIFY(dialog->errorShownFor(dialog->barcodeField()).isEmpty());
    }

    // Enter in any text field of a form sends it, as the button does, wherever the field
    // stands in the scrolled form; a barcode scanner's Enter stays in the code's field.
    void enterInAFieldSendsTheForm_data()
    {
        QTest::addColumn<int>("form");
        // An index into the list the test builds for that form; rows and lists must keep the same
        // order.
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("sends");
        QTest::newRow("product name") << int(Form::Product) << 0 << true;
        QTest::newRow("sale price") << int(Form::Product) << 1 << true;
        QTest::newRow("cost price") << int(Form::Product) << 2 << true;
        QTest::newRow("stock") << int(Form::Product) << 3 << true;
        QTest::newRow("category") << int(Form::Product) << 4 << true;
        // A scanner ends its code with Enter, which must not send a half-filled form.
        QTest::newRow("barcode") << int(Form::Product) << 5 << false;
        QTest::newRow("user name") << int(Form::Cashier) << 0 << true;
        QTest::newRow("password") << int(Form::Cashier) << 1 << true;
    }

    void enterInAFieldSendsTheForm()
    {
        QFETCH(int, form);
        QFETCH(int, field);
        QFETCH(bool, sends);
        openWindow(QSize(800, 600));
        int sent = 0;
        QDialog *dialog = nullptr;
        std::vector<QWidget *> fields;
        if (Form(form) == Form::Product) {
            auto *product = new ProductFormDialog(ProductFormDialog::Mode::Add, window.get());
            product->startEmpty();
            connect(product, &ProductFormDialog::submitted, this, [&sent] { ++sent; });
            fields = {product->nameField(),  product->priceField(),    product->costField(),
                      product->stockField(), product->categoryField(), product->barcodeField()};
            dialog = product;
            openDialog(dialog);
            // Name and stock are enough for this form to send; the other fields keep what
            // startEmpty() gave them.
            QTest::keyClicks(product->nameField(), "Cahier");
            QTest::keyClicks(product->stockField(), "4");
        } else {
            auto *cashier = new CashierFormDialog(window.get());
            connect(cashier, &CashierFormDialog::submitted, this, [&sent] { ++sent; });
            fields = {cashier->usernameField()->edit(), cashier->passwordField()->edit()};
            dialog = cashier;
            openDialog(dialog);
            QTest::keyClicks(cashier->usernameField()->edit(), "awa");
            QTest::keyClicks(cashier->passwordField()->edit(), "secret");
        }
        // at() throws on an index outside the list, so a wrong row fails instead of reading past
        // its end.
        QWidget *target = fields.at(static_cast<std::size_t>(field));
        target->setFocus(Qt::TabFocusReason);
        // Focus arrives only once the dialog is active, so it is polled before the key is pressed.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        // Exactly one: this catches an Enter that does nothing as well as one handled by both the
        // field and the default button. Nothing is awaited, so the signal has to come during the
        // key press.
        QCOMPARE(sent, sends ? 1 : 0);
    }
};

// Creates the QApplication that initTestCase() casts to, then runs the private slots as tests.
QTEST_MAIN(FormDialogTest)
#include "FormDialogTest.moc"
