/*
 * Asks a question in a modal dialog that ends through QDialog's accept() or reject(), so the
 * answer is the dialog's result. The constructor builds everything once; each time the dialog
 * shows, the focus is put on the cancel button, and after it closes returnFocusOnClose() hands the
 * focus back.
 */
#include "ui/widgets/ConfirmDialog.h"

#include "ui/frame/Theme.h"
#include "ui/widgets/DialogFocus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tilva::ui {

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
    , text_(new QLabel(text, this))
    , ok_(new QPushButton(QStringLiteral("OK"), this))
    , cancel_(new QPushButton(QStringLiteral("Annuler"), this))
{
    setObjectName(QStringLiteral("ConfirmDialog"));
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(18);
    auto *heading = new QLabel(title, this);
    setTextRole(heading, TextRole::Heading);
    layout->addWidget(heading);
    text_->setObjectName(QStringLiteral("ConfirmDialogText"));
    text_->setWordWrap(true);
    // Characters such as < and & show as they are; by default the label would guess whether the
    // text is rich.
    text_->setTextFormat(Qt::PlainText);
    setTextRole(text_, TextRole::Body);
    layout->addWidget(text_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    setButtonVariant(cancel_, ButtonVariant::Outline);
    setButtonVariant(ok_, ButtonVariant::Destructive);
    for (QPushButton *button : {cancel_, ok_}) {
        button->setMinimumSize(96, 40);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    cancel_->setDefault(true);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Its event filter sees the Show event before showEvent() below does, so the earlier focus is
    // noted before the cancel button takes it.
    returnFocusOnClose(this);
}

QString ConfirmDialog::text() const
{
    return text_->text();
}

void ConfirmDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    cancel_->setFocus(Qt::OtherFocusReason);
}

} // namespace tilva::ui
