#pragma once

#include <QToolButton>

namespace tilva::ui {

struct ScreenContext;

// The left arrow at the top left of every screen but home and login; it returns to "/".
// Its accessible name is "Retour".
class BackButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackButton)

public:
    explicit BackButton(ScreenContext &context, QWidget *parent = nullptr);
};

} // namespace tilva::ui
