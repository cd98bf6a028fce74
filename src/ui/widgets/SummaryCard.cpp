/*
 * Lays out a caption above its value on the left and a tinted icon badge at the top right. The two
 * labels hold the texts themselves, so value() and label() read back what is displayed, and
 * setValue changes the display and the accessible description together.
 */
#include "ui/widgets/SummaryCard.h"

#include "ui/frame/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tilva::ui {

SummaryCard::SummaryCard(const QString &label, Icon icon, const QColor &tint, QWidget *parent)
    : QWidget(parent)
{
    makeCard(this);
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    label_ = new QLabel(label, this);
    setTextRole(label_, TextRole::Caption);
    value_ = new QLabel(QStringLiteral("0"), this);
    setTextRole(value_, TextRole::Figure);
    value_->setStyleSheet(QStringLiteral("font-size: 22px;"));
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(label_);
    texts->addWidget(value_);
    layout->addLayout(texts, 1);

    auto *badge = new QLabel(this);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    QColor pale = tint;
    // 28 out of 255 is about 11 % opacity: a pale wash behind an icon drawn in the full tint.
    pale.setAlpha(28);
    badge->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border-radius: 10px;")
                             .arg(pale.red())
                             .arg(pale.green())
                             .arg(pale.blue())
                             .arg(pale.alpha()));
    badge->setPixmap(themedIcon(icon, tint).pixmap(QSize(20, 20), devicePixelRatioF()));
    layout->addWidget(badge, 0, Qt::AlignTop);

    setAccessibleName(label);
}

void SummaryCard::setValue(const QString &value)
{
    value_->setText(value);
    setAccessibleDescription(value);
}

QString SummaryCard::value() const
{
    return value_->text();
}

QString SummaryCard::label() const
{
    return label_->text();
}

} // namespace tilva::ui
