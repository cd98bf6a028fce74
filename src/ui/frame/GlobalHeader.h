#pragma once

#include "ui/frame/SyncButton.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tilva::ui {

class AuthController;
class Router;
class ToastService;

// The bar at the top of every screen but the login screen, 56 px high: "Tilva" on the left,
// the synchronisation button on the right. Shown only while a user is logged in; each time it
// is shown anew, its button starts afresh (idle, nothing pending, not syncing).
class GlobalHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalHeader)

public:
    static constexpr int kHeight = 56;

    GlobalHeader(AuthController &auth, Router &router, SyncButton::Operations operations,
                 ToastService &toasts, QWidget *parent = nullptr);

    QLabel *title() const { return title_; }
    // The button while the header is shown; null otherwise.
    SyncButton *syncButton() const { return button_; }
    // Whether the header belongs on screen now.
    bool wanted() const;

public slots:
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<AuthController> auth_;
    QPointer<Router> router_;
    SyncButton::Operations operations_;
    QPointer<ToastService> toasts_;
    QHBoxLayout *layout_;
    QLabel *title_;
    QPointer<SyncButton> button_;
};

} // namespace tilva::ui
