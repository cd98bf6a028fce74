/*
 * Binds the till's keys to controls that already exist and writes the key into the tooltip and
 * accessible description of the control it drives. install() reads the struct's pointers
 * unchecked, so the caller fills them and printLastReceipt first. It runs once per screen: a
 * second run would give the same keys two shortcuts, and Qt then reports an ambiguous activation
 * instead of running either.
 */
#include "ui/screens/pos/CounterKeys.h"

#include "domain/PaymentMethod.h"
#include "ui/screens/pos/PaymentDialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace tilva::ui {

namespace {

void describe(QWidget *control, const QString &label, const QString &key)
{
    control->setToolTip(QStringLiteral("%1 (%2)").arg(label, key));
    control->setAccessibleDescription(QStringLiteral("Raccourci: %1").arg(key));
}

// The parent owns the shortcut and, with the context, decides where the key works.
QShortcut *shortcut(const QKeySequence &keys, QWidget *parent, Qt::ShortcutContext context)
{
    auto *made = new QShortcut(keys, parent);
    made->setContext(context);
    return made;
}

} // namespace

void CounterKeys::install() const
{
    // Only while the focus is on the screen itself: the payment dialog has keys of its own.
    const auto onScreen = Qt::WidgetWithChildrenShortcut;
    describe(search, QStringLiteral("Rechercher un produit"), QStringLiteral("F2"));
    // The lambda copies the pointer rather than capturing this, so the CounterKeys object may go
    // once install() returns.
    QObject::connect(shortcut(Qt::Key_F2, screen, onScreen), &QShortcut::activated, search,
                     [field = search] {
                         field->setFocus(Qt::ShortcutFocusReason);
                         field->selectAll();
                     });
    describe(checkout, checkout->text(), QStringLiteral("F4"));
    QObject::connect(shortcut(Qt::Key_F4, screen, onScreen), &QShortcut::activated, checkout,
                     [button = checkout] {
                         if (button->isEnabled())
                             button->click();
                     });
    QObject::connect(shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), screen, onScreen),
                     &QShortcut::activated, screen, printLastReceipt);

    const std::pair<std::string_view, Qt::Key> methods[] = {
        {domain::kPaymentCash, Qt::Key_F5},
        {domain::kPaymentMobileMoney, Qt::Key_F6},
        {domain::kPaymentCard, Qt::Key_F7},
    };
    for (const auto &[method, key] : methods) {
        QAbstractButton *button = payment->methodButton(std::string(method));
        // A method the dialog has no button for leaves its key unbound.
        if (!button)
            continue;
        describe(button, button->text(), QKeySequence(key).toString(QKeySequence::NativeText));
        // click() and not setChecked(), because the dialog changes its method on
        // QButtonGroup::buttonClicked, which a check made by code does not emit.
        QObject::connect(shortcut(key, payment, Qt::WindowShortcut), &QShortcut::activated, button,
                         [button] { button->click(); });
    }
    describe(payment->confirmButton(), payment->confirmButton()->text(), QStringLiteral("Entrée"));
}

} // namespace tilva::ui
