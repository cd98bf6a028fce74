/*
 * Builds a fixed-size, icon-only tool button whose click asks the context's navigator for the home
 * route.
 */
#include "ui/screens/BackButton.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/screens/ScreenContext.h"

namespace tilva::ui {

BackButton::BackButton(ScreenContext &context, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("BackButton"));
    // The button has no text, so this name is what assistive technology can announce.
    setAccessibleName(QStringLiteral("Retour"));
    setToolTip(QStringLiteral("Retour"));
    setIcon(themedIcon(Icon::ArrowLeft, palette::slate700));
    setIconSize(QSize(20, 20));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setButtonVariant(this, ButtonVariant::Ghost);
    // Captures the context by reference, so it must outlive the button.
    connect(this, &QToolButton::clicked, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
}

} // namespace tilva::ui
