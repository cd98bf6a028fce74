#pragma once

#include "ui/frame/Screen.h"

class QToolButton;

namespace tilva::ui {

// Shown for every route that has no screen: "404", a thin vertical rule and
// "This page could not be found.", centred, black on white (white on black in dark mode).
// Like every screen but home, it has the back arrow to "/"; Escape and Alt+Left go there too,
// through the router that shows it.
class NotFoundScreen final : public Screen
{
    Q_OBJECT

public:
    explicit NotFoundScreen(QWidget *parent = nullptr);

    QToolButton *backButton() const { return back_; }

signals:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();
    void goHome();

    QToolButton *back_ = nullptr;
    // Unset until the first styling, so that the first call always applies.
    int dark_ = -1;
};

} // namespace tilva::ui
