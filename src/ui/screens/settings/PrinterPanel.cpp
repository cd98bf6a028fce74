/*
 * Edits the choice of receipt printer and prints a test page with it. The constructor builds the
 * fields with both buttons off, then a worker reads the stored choice and the system's printer
 * names, and show() puts them into the fields and turns the buttons on. The data behind each entry
 * of printer_ ties the parts together: refreshFields() picks the visible fields by it, and
 * formChoice() turns it into the address to parse. Saving and testing both start from
 * formChoice(), so a test uses what the fields say, stored or not.
 */
#include "ui/screens/settings/PrinterPanel.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "documents/ReceiptLayout.h"
#include "storage/LocalStorage.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/FormField.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/printing/PrintJob.h"
#include "ui/printing/ReceiptPrinter.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/settings/SettingsCard.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

namespace tilva::ui {

namespace {

using documents::PrinterChoice;
using documents::PrinterTarget;

// Data of the three fixed entries. System printers carry "system:" and their name instead, so a
// printer that happens to be called "none" or "tcp" is not mistaken for one of these.
const QString kNone = QStringLiteral("none");
const QString kNetwork = QStringLiteral("tcp");
const QString kDevice = QStringLiteral("file");

} // namespace

PrinterPanel::PrinterPanel(ScreenContext &context, QWidget *parent)
    : QFrame(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("PrinterPanel"));
    QVBoxLayout *form
        = makeSettingsCard(this, Icon::Printer, QStringLiteral("Imprimante"),
                           QStringLiteral("L'imprimante qui reçoit les reçus de la caisse"));

    printer_ = new QComboBox(this);
    printer_->setMinimumHeight(40);
    // The first entry added to an empty combo box becomes the current one, so the form starts with
    // no printer until the stored choice is read.
    printer_->addItem(QStringLiteral("Aucune imprimante"), kNone);
    printer_->addItem(QStringLiteral("Imprimante thermique (réseau)"), kNetwork);
    printer_->addItem(QStringLiteral("Imprimante thermique (USB)"), kDevice);
    form->addWidget(labelledField(QStringLiteral("Imprimante"), printer_, this));

    network_ = new QWidget(this);
    auto *networkRow = new QHBoxLayout(network_);
    networkRow->setContentsMargins(0, 0, 0, 0);
    networkRow->setSpacing(16);
    address_
        = new FormField(QStringLiteral("Adresse de l'imprimante"), FormField::Kind::Text, network_);
    address_->setPlaceholder(QStringLiteral("192.168.1.100"));
    address_->setRequired(true);
    port_ = new QSpinBox(network_);
    // The range of usable TCP ports; 0 cannot be entered.
    port_->setRange(1, 65535);
    port_->setValue(PrinterTarget::kDefaultPort);
    port_->setMinimumHeight(40);
    networkRow->addWidget(address_, 3);
    networkRow->addWidget(labelledField(QStringLiteral("Port"), port_, network_), 1, Qt::AlignTop);
    form->addWidget(network_);

    device_ = new FormField(QStringLiteral("Périphérique"), FormField::Kind::Text, this);
    device_->setPlaceholder(QStringLiteral("/dev/usb/lp0"));
    device_->setRequired(true);
    form->addWidget(device_);

    width_ = new QComboBox(this);
    width_->setMinimumHeight(40);
    // The data is the width in millimetres. show() looks it up by the number of the RollWidth
    // value, so a new width needs an entry here with that same number, and a case in formChoice().
    width_->addItem(QStringLiteral("80 mm"), 80);
    width_->addItem(QStringLiteral("58 mm"), 58);
    form->addWidget(labelledField(QStringLiteral("Largeur du rouleau"), width_, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    save_ = new QPushButton(themedIcon(Icon::Save, palette::white),
                            QStringLiteral("Enregistrer l'imprimante"), this);
    setButtonVariant(save_, ButtonVariant::Primary);
    test_ = new QPushButton(themedIcon(Icon::Printer, palette::emerald600),
                            QStringLiteral("Imprimer un test"), this);
    setButtonVariant(test_, ButtonVariant::Outline);
    for (QPushButton *button : {save_, test_}) {
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(button->text());
        button->setEnabled(false);
        buttons->addWidget(button, 1);
    }
    form->addLayout(buttons);

    // Connected after the entries are added, so filling the box does not call refreshFields()
    // before the other widgets exist.
    connect(printer_, &QComboBox::currentIndexChanged, this, &PrinterPanel::refreshFields);
    connect(save_, &QPushButton::clicked, this, &PrinterPanel::save);
    connect(test_, &QPushButton::clicked, this, &PrinterPanel::printTest);
    // No index has changed since the connection, so this first call is what hides the network and
    // device fields.
    refreshFields();

    // The store is a file and the print system may be slow to answer: both read on a worker.
    Background::run(
        this,
        [store = context_.services.localStorage()] {
            // The worker works on its own store object and does not touch the panel. If reading
            // fails, the other callback shows a default choice and no system printers, so the
            // panel still becomes usable.
            const auto stored = store.get(storage::LocalStorage::Key::Printer);
            return std::pair{PrinterChoice::fromStoredText(stored), printing::systemPrinterNames()};
        },
        [this](std::pair<PrinterChoice, QStringList> read) { show(read.first, read.second); },
        [this](const QString &) { show(PrinterChoice{}, {}); });
}

// Runs once, from one of the two callbacks of the read. A second call would insert the system
// printers again.
void PrinterPanel::show(const PrinterChoice &choice, const QStringList &systemPrinters)
{
    // Index 0 stays "Aucune imprimante" and the system's printers go before the thermal ones: two
    // names give none, first, second, network, USB.
    int at = 1;
    for (const QString &name : systemPrinters) {
        printer_->insertItem(at++, name, QStringLiteral("system:") + name);
    }
    // A choice without a target leaves the box on its first entry.
    if (choice.target) {
        const PrinterTarget &target = *choice.target;
        const QString name = QString::fromStdString(target.name);
        switch (target.kind) {
        case PrinterTarget::Kind::Network:
            // Looked up by data because the inserted system printers have moved the fixed entries.
            // Changing the index also calls refreshFields(), which shows the fields filled next.
            printer_->setCurrentIndex(printer_->findData(kNetwork));
            address_->edit()->setText(name);
            port_->setValue(target.port);
            break;
        case PrinterTarget::Kind::Device:
            printer_->setCurrentIndex(printer_->findData(kDevice));
            device_->edit()->setText(name);
            break;
        case PrinterTarget::Kind::System: {
            // An entry inserted above is found only if this text equals its "system:" data.
            const QString uri = QString::fromStdString(target.uri());
            // A printer that is switched off or gone still shows as the one chosen.
            if (printer_->findData(uri) < 0) {
                // A target without a name is shown as the default printer. Its own address is kept
                // as the data, so saving again parses the same text.
                printer_->insertItem(
                    1, name.isEmpty() ? QStringLiteral("Imprimante par défaut") : name, uri);
            }
            printer_->setCurrentIndex(printer_->findData(uri));
            break;
        }
        }
    }
    width_->setCurrentIndex(width_->findData(static_cast<int>(choice.width)));
    // Must be set before refreshFields(), which leaves both buttons off without it. That call is
    // needed even here, because a stored choice of no printer changes no index and so sends no
    // signal.
    loaded_ = true;
    refreshFields();
    emit loaded();
}

// The one place that works out which fields show and which buttons work. Saving and testing turn
// their button off themselves and call this at the end to restore it.
void PrinterPanel::refreshFields()
{
    const QString kind = printer_->currentData().toString();
    network_->setVisible(kind == kNetwork);
    // Hiding a field does not clear it, so an address typed earlier is still there when the user
    // switches back.
    device_->setVisible(kind == kDevice);
    save_->setEnabled(loaded_);
    // A test needs a printer, while saving works without one: that stores the choice of having
    // none.
    test_->setEnabled(loaded_ && kind != kNone);
}

// No value means a field was refused; a choice with an empty target means that no printer is
// wanted. Callers must tell the two apart.
std::optional<PrinterChoice> PrinterPanel::formChoice()
{
    PrinterChoice choice;
    // Anything but 58 counts as 80 mm, including a box with no current entry, whose data reads as
    // 0.
    choice.width = width_->currentData().toInt() == 58 ? documents::RollWidth::Mm58
                                                       : documents::RollWidth::Mm80;
    const QString kind = printer_->currentData().toString();
    if (kind == kNone) {
        return choice;
    }
    // Stays null for a system printer, which has nothing to type: the entry's data is already the
    // whole address.
    FormField *field = nullptr;
    QString uri = kind;
    if (kind == kNetwork) {
        field = address_;
        uri = QStringLiteral("tcp://%1:%2").arg(address_->value().trimmed()).arg(port_->value());
    } else if (kind == kDevice) {
        field = device_;
        uri = QStringLiteral("file:") + device_->value().trimmed();
    }
    // The field's own check comes first, so an empty address gets that message and not the one
    // about a wrong format.
    if (field && !validateFields({field})) {
        return std::nullopt;
    }
    try {
        // The parser decides what a valid address is. Its PrintError becomes a message under the
        // field; other exceptions pass through to the caller.
        choice.target = PrinterTarget::parse(uri.toStdString());
    } catch (const documents::PrintError &) {
        if (field) {
            field->showError(kind == kNetwork
                                 ? QStringLiteral("Adresse invalide: indiquez une adresse IP ou "
                                                  "un nom, sans espace")
                                 : QStringLiteral("Chemin de périphérique invalide"));
            field->edit()->setFocus();
        }
        return std::nullopt;
    }
    // Removes the message a former refused attempt may have left.
    if (field) {
        field->clearError();
    }
    return choice;
}

void PrinterPanel::save()
{
    const auto choice = formChoice();
    if (!choice) {
        return;
    }
    // Stops a second click while the store is written. Both callbacks end in refreshFields(),
    // which turns the button on again.
    save_->setEnabled(false);
    Notifier notifier(context_.toasts);
    Background::run(
        this,
        [store = context_.services.localStorage(), text = choice->toStoredText()] {
            store.set(storage::LocalStorage::Key::Printer, text);
        },
        [this, notifier]() mutable {
            notifier.success(QStringLiteral("Imprimante enregistrée"),
                             QStringLiteral("Les reçus seront imprimés avec ce choix"));
            refreshFields();
            emit saved();
        },
        [this, notifier](const QString &message) mutable {
            notifier.error(QStringLiteral("Erreur"), message);
            refreshFields();
        });
}

void PrinterPanel::printTest()
{
    const auto choice = formChoice();
    if (!choice || !choice->target) {
        return;
    }
    test_->setEnabled(false);
    // The id is copied here because the worker must not look at the login while the GUI thread may
    // change it. It is empty when nobody is logged in.
    const std::string userId = context_.auth.user() ? context_.auth.user()->id : std::string();
    // The job keeps a reference to the shop's services and not to the panel, so they must outlive
    // it.
    app::Shop &services = context_.services;
    const documents::RollWidth width = choice->width;
    printing::PrintJob::start(
        this, context_.toasts, services.localStorage(),
        [&services, userId, width] {
            // Stays empty without a user, a stored shop or a name; the test page is laid out all
            // the same.
            std::string shopName;
            if (!userId.empty()) {
                if (const auto shop = services.getBusiness()->execute(userId)) {
                    shopName = shop->name.valueOr(std::string());
                }
            }
            return documents::testPageLines(shopName, width, common::formatDate(common::now()));
        },
        QStringLiteral("Page de test imprimée"), choice,
        [this](const std::optional<std::string> &error) {
            // Works the state out afresh instead of just enabling the button, since the user may
            // have switched to no printer while the page was printing.
            refreshFields();
            emit testFinished(!error);
        });
}

} // namespace tilva::ui
