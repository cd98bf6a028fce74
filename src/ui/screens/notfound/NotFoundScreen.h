#pragma once

#include "ui/frame/Screen.h"

namespace tilva::ui {

// Shown for every route that has no screen: "404", a thin vertical rule and
// "This page could not be found.", centred, black on white (white on black in dark mode).
class NotFoundScreen final : public Screen
{
    Q_OBJECT

public:
    explicit NotFoundScreen(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    // Unset until the first styling, so that the first call always applies.
    int dark_ = -1;
};

} // namespace tilva::ui
