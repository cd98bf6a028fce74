/*
 * Builds a card with an icon, a message and a retry button, and passes the button's click on as
 * retryRequested. It reads nothing itself: the owner starts the read and reports its course
 * through setRetrying().
 */
#include "ui/widgets/LoadErrorCard.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tilva::ui {

LoadErrorCard::LoadErrorCard(const QString &message, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("LoadErrorCard"));
    makeCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        iconPixmap(Icon::CircleAlert, palette::red600, QSize(40, 40), devicePixelRatioF()));
    message_ = new QLabel(message, this);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    setTextRole(message_, TextRole::Subheading);
    retry_ = new QPushButton(themedIcon(Icon::RefreshCw, palette::slate700),
                             QStringLiteral("Réessayer"), this);
    retry_->setAccessibleName(QStringLiteral("Réessayer"));
    setButtonVariant(retry_, ButtonVariant::Outline);
    retry_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(message_);
    layout->addWidget(retry_, 0, Qt::AlignHCenter);
    // Set once from the constructor's message; a later text change through messageLabel() does not
    // reach it.
    setAccessibleName(message);
    connect(retry_, &QPushButton::clicked, this, &LoadErrorCard::retryRequested);
}

// A disabled button emits no click, so no second request comes from it during a read. The owner
// must pass false once the read ends, or the button stays disabled.
void LoadErrorCard::setRetrying(bool retrying)
{
    retry_->setEnabled(!retrying);
}

} // namespace tilva::ui
