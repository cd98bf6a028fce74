/*
 * Keeps the header bar in step with the login state and the current route. Both signals lead to
 * refresh(), which asks wanted() and then shows the bar with a new SyncButton, or hides it and
 * drops the button. A click on the title goes to the router through the event filter.
 */
#include "ui/frame/GlobalHeader.h"

#include "ui/frame/AuthController.h"
#include "ui/frame/AuthGuard.h"
#include "ui/frame/Router.h"
#include "ui/frame/ToastService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace tilva::ui {

GlobalHeader::GlobalHeader(AuthController &auth, Router &router, SyncButton::Operations operations,
                           ToastService &toasts, QWidget *parent)
    : QWidget(parent)
    , auth_(&auth)
    , router_(&router)
    , operations_(std::move(operations))
    , toasts_(&toasts)
    , layout_(new QHBoxLayout(this))
    , title_(new QLabel(QStringLiteral("Tilva"), this))
{
    setObjectName(QStringLiteral("GlobalHeader"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(kHeight);
    setAccessibleName(QStringLiteral("En-tête"));

    title_->setObjectName(QStringLiteral("GlobalHeaderTitle"));
    title_->setAccessibleName(QStringLiteral("Tilva"));
    // The name leads home from any screen, as on most sites.
    title_->setToolTip(QStringLiteral("Accueil"));
    title_->setCursor(Qt::PointingHandCursor);
    title_->installEventFilter(this);

    layout_->setContentsMargins(16, 0, 12, 0);
    layout_->setSpacing(8);
    layout_->addWidget(title_);
    layout_->addStretch(1);

    connect(&auth, &AuthController::userChanged, this, &GlobalHeader::refresh);
    connect(&router, &Router::routeChanged, this, &GlobalHeader::refresh);
    // An explicit hide keeps the parent's show() from revealing the bar before refresh() has found
    // it wanted.
    hide();
    refresh();
}

bool GlobalHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == title_ && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The release must fall inside the title, so a press dragged off it does not navigate.
        if (mouse->button() == Qt::LeftButton
            && title_->rect().contains(mouse->position().toPoint()) && router_) {
            router_->navigate(QStringLiteral("/"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool GlobalHeader::wanted() const
{
    return auth_ && router_ && auth_->isAuthenticated() && !isPublicRoute(router_->currentRoute());
}

void GlobalHeader::refresh()
{
    const bool show = wanted();
    // Returns only when visibility and button both match the wanted state, so moving between two
    // screens that show the header keeps the same button and its state.
    if (show == !isHidden() && show == bool(button_))
        return;
    if (show) {
        if (!button_ && toasts_) {
            button_ = new SyncButton(operations_, *toasts_, this);
            layout_->addWidget(button_);
        }
        setVisible(true);
    } else {
        setVisible(false);
        // The next showing starts with a new button and therefore a fresh state.
        if (button_) {
            layout_->removeWidget(button_);
            button_->hide();
            button_->deleteLater();
            // Deletion is deferred, so the pointer is cleared at once; otherwise a refresh()
            // before the deletion would take the dying button for a usable one.
            button_ = nullptr;
        }
    }
}

} // namespace tilva::ui
